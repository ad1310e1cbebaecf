// Where the extended song lands in the ROM of the player program Warbler writes for it, and
// the room below the ROM header: the program is the standard one with TRILLOX.INC in place
// of TRILLO.INC, so its song starts as much later as the one routine is longer than the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/module.h"
#include "core/report.h"
#include "options/options.h"
#include "options/settings.h"

namespace warbler::extended {

// How much longer TRILLOX.INC assembles than TRILLO.INC; tests/player/song_fit_test.cpp holds
// it to the assembler, so a change of either routine shows there.
inline constexpr std::uint32_t trilloxExtraBytes = 3554;

// The room of an extended song of `songBytes` bytes in the program for these output options.
SongFit extendedSongFit(const OptionSet &options, std::size_t songBytes);

// The same for the extended song of `module` (its file's bytes `fileBytes`) converted with
// `options` and the conversion settings `settings`.
SongFit extendedSongFit(const Module &module, std::span<const std::uint8_t> fileBytes,
                        const OptionSet &options, const ConversionSettings &settings);

} // namespace warbler::extended
