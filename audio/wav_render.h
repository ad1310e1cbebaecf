// A VGM file rendered with libgme to 16-bit stereo at 44.1 kHz: whole in memory, or written
// as a WAV file piece by piece as it renders.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "util/files.h"

namespace warbler {

inline constexpr std::size_t wavHeaderBytes = 44;

// The most samples a WAV file can hold: its sizes are 32-bit byte counts.
inline constexpr std::uint64_t wavSampleLimit = (0xFFFFFFFFull - wavHeaderBytes) / 4;

// Interleaved left/right values of the first `samples` samples; on failure an empty result
// and the library's message in `error`.
std::vector<std::int16_t> renderVgm(const std::vector<std::uint8_t> &vgm, std::uint64_t samples,
                                    std::string &error);

// The RIFF header of a 44.1 kHz 16-bit stereo file of `samples` samples (at most
// wavSampleLimit).
std::array<std::uint8_t, wavHeaderBytes> wavHeader(std::uint64_t samples);

enum class WavResult : std::uint8_t { ok, renderFailed, writeFailed };

// The header and the first `samples` samples of `vgm` to the open file `out`, rendered and
// written a piece at a time, so that memory stays small however long the file is; it stops
// at the first failed write. `error` gets the library's message when rendering fails.
WavResult writeWav(ByteFile &out, const std::vector<std::uint8_t> &vgm, std::uint64_t samples,
                   std::string &error);

} // namespace warbler
