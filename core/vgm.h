// VGM 1.50 for the PSG alone: the writes of each frame, one NTSC frame apart.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/replay_model.h"

namespace warbler {

inline constexpr std::uint32_t vgmSampleRate = 44100;
inline constexpr std::uint32_t psgClock = 3579545;
inline constexpr std::uint32_t cyclesPerFrame = 59736; // 262 lines of 228 cycles

// 44.1 kHz samples from the start to the end of frame `frames`, rounded down; an NTSC frame
// is 735.95 samples, so the waits alternate between 735 and 736 as on the console.
std::uint32_t samplesBeforeFrame(std::uint64_t frames);

// The VGM file: the Game Gear stereo byte first when there is one, then each frame's writes
// followed by a wait of one frame, then the end.
std::vector<std::uint8_t> makeVgm(const std::vector<PsgWrites>& frames, std::optional<std::uint8_t> stereo);

} // namespace warbler
