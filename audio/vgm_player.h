// libgme playing a VGM file held in memory: 16-bit stereo at 44.1 kHz, as many samples at a
// time as the caller asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct Music_Emu;

namespace warbler {

inline constexpr std::size_t psgVoices = 4; // tone 0-2, noise

struct VgmPlayer {
    Music_Emu *emu = nullptr;
    VgmPlayer() = default;
    VgmPlayer(const VgmPlayer &) = delete;
    VgmPlayer &operator=(const VgmPlayer &) = delete;
    VgmPlayer(VgmPlayer &&other) noexcept;
    VgmPlayer &operator=(VgmPlayer &&other) noexcept; // frees what this one played
    ~VgmPlayer();
};

// Opens `vgm` (the library keeps its own copy) at its start, replacing what `player` played;
// false with the library's message in `error`.
bool openVgmPlayer(VgmPlayer &player, std::span<const std::uint8_t> vgm, std::string &error);

// The next `samples` samples, left and right interleaved, into `out`; false with the
// library's message in `error`. A file without a loop is silent after its end.
bool playVgm(VgmPlayer &player, std::int16_t *out, std::size_t samples, std::string &error);

// Bit k of `audible` set: PSG voice k (tone 0-2, noise) sounds; clear: it is muted.
void setAudibleVoices(VgmPlayer &player, std::uint8_t audible);

// Frees the emulator; the player is empty afterwards.
void closeVgmPlayer(VgmPlayer &player);

} // namespace warbler
