// What playback needs from the converter, in memory: the song data block as the current
// options make it (the conversion writes no file for this), the Game Gear stereo byte, and
// the module file itself for the original.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/playback.h"
#include "core/module.h"
#include "options/settings.h"

namespace warbler {

enum class SongBlockResult : std::uint8_t {
    ok,
    cannotOpen, // the module file could not be opened again
    readFailed, // a read of its patterns failed; the block holds what could be read
};

// Converts the module's patterns from its file with `options` into `block`, and with the
// conversion settings `settings` (core/conversion_plan.h) when they are not the defaults.
SongBlockResult makeSongBlock(const Module &module, const OptionSet &options, ReplaySong &block,
                              const ConversionSettings &settings = {});

// The stereo byte the player program writes, if it writes one.
std::optional<std::uint8_t> stereoByte(const OptionSet &options);

// The song block, stereo byte and module bytes for playing `module` with `options`; the
// module bytes stay empty when the file cannot be read whole.
SongBlockResult makePlaybackSong(const Module &module, const OptionSet &options,
                                 const ConsoleTiming &timing, PlaybackSong &song,
                                 const ConversionSettings &settings = {});

} // namespace warbler
