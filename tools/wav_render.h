// Renders a VGM file to 16-bit stereo PCM at 44.1 kHz with libgme, and writes it as WAV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace warbler {

// Interleaved left/right samples of the whole file, `samples` frames long; on failure an
// empty result and the library's message in `error`.
std::vector<std::int16_t> renderVgm(const std::vector<std::uint8_t>& vgm, std::uint32_t samples, std::string& error);

// The 44-byte RIFF header followed by the samples.
std::vector<std::uint8_t> makeWav(const std::vector<std::int16_t>& interleaved);

} // namespace warbler
