// libgme playing a VGM file held in memory: 16-bit stereo at 44.1 kHz, as many samples at a
// time as the caller asks for, at the console's own speed.
//
// libgme turns PSG clock cycles into output samples with a factor kept in 1/65536ths of a
// sample. At 44.1 kHz that factor is 807.404 for an NTSC clock and 814.836 for a PAL one,
// which the library rounds to 807 and 815: its sound would run 500 ppm fast and 201 ppm slow
// against the file's own time (and the console's), 3 to 4 frames over two minutes. So the
// emulator renders at a rate near 44.1 kHz at which the factor comes out whole, and libsoxr
// brings that to 44.1 kHz. What is left is the library's rounding of the file's time to clock
// cycles: 7 ppm fast at NTSC and 4 ppm at PAL, a third of a sample a second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace warbler {

inline constexpr std::size_t psgVoices = 4; // tone 0-2, noise

struct VgmRender; // the emulator and the resampler behind it

struct VgmPlayer {
    std::unique_ptr<VgmRender> render; // empty while closed
    VgmPlayer();
    VgmPlayer(VgmPlayer &&other) noexcept;
    VgmPlayer &operator=(VgmPlayer &&other) noexcept; // frees what this one played
    ~VgmPlayer();
};

// Opens `vgm` (the library keeps its own copy) at its start, replacing what `player` played;
// false with the library's message in `error`.
bool openVgmPlayer(VgmPlayer &player, std::span<const std::uint8_t> vgm, std::string &error);

// True between a successful open and the close.
bool isVgmPlayerOpen(const VgmPlayer &player);

// The next `samples` samples, left and right interleaved, into `out`; false with the
// library's message in `error`. A file without a loop is silent after its end.
bool playVgm(VgmPlayer &player, std::int16_t *out, std::size_t samples, std::string &error);

// Bit k of `audible` set: PSG voice k (tone 0-2, noise) sounds; clear: it is muted. The
// change reaches the samples played about 20 ms later, what the resampler holds ahead.
void setAudibleVoices(VgmPlayer &player, std::uint8_t audible);

// Frees the emulator; the player is empty afterwards.
void closeVgmPlayer(VgmPlayer &player);

// The rate within 1 kHz of 44.1 kHz at which libgme's factor for a PSG clock of `clock` Hz
// comes out nearest to whole, and so is rounded least.
std::uint32_t wholeFactorRate(std::uint32_t clock);

} // namespace warbler
