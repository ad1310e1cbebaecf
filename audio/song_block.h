// What playback needs from the converter, in memory: the song data block as the current
// options make it (the conversion writes no file for this), the Game Gear stereo byte, and
// the module file itself for the original. All of it comes from the module's bytes as they
// were read once, so that what plays is what the screen shows, whatever becomes of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/playback.h"
#include "core/module.h"
#include "options/settings.h"

namespace warbler {

enum class SongBlockResult : std::uint8_t {
    ok,
    cannotOpen, // the module file could not be opened again
    readFailed, // a read of its patterns failed, or they end early; the block holds what was read
};

// Converts the module's patterns from `moduleFile` (its bytes, as far as a module reaches)
// with `options` into `block`, and with the conversion settings `settings`
// (core/conversion_plan.h) when they are not the defaults; in the extended format when the
// settings name it; ok or readFailed.
SongBlockResult makeSongBlock(const Module &module, std::span<const std::uint8_t> moduleFile,
                              const OptionSet &options, ReplaySong &block,
                              const ConversionSettings &settings = {});

// The stereo byte the player program writes, if it writes one.
std::optional<std::uint8_t> stereoByte(const OptionSet &options);

// The song block, stereo byte and module bytes (a copy of `moduleFile`) for playing `module`
// with `options` and `settings`; ok or readFailed.
SongBlockResult makePlaybackSong(const Module &module, std::span<const std::uint8_t> moduleFile,
                                 const OptionSet &options, const ConsoleTiming &timing,
                                 PlaybackSong &song, const ConversionSettings &settings = {});

// makePlaybackSong with the module's bytes read from its file now.
SongBlockResult readPlaybackSong(const Module &module, const OptionSet &options,
                                 const ConsoleTiming &timing, PlaybackSong &song,
                                 const ConversionSettings &settings = {});

} // namespace warbler
