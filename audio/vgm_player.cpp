#include "audio/vgm_player.h"

#include <algorithm>
#include <utility>

#include <gme/gme.h>

#include "core/vgm.h"

namespace warbler {

VgmPlayer::VgmPlayer(VgmPlayer &&other) noexcept : emu(std::exchange(other.emu, nullptr)) {}

VgmPlayer &VgmPlayer::operator=(VgmPlayer &&other) noexcept {
    if (this != &other) {
        closeVgmPlayer(*this);
        emu = std::exchange(other.emu, nullptr);
    }
    return *this;
}

VgmPlayer::~VgmPlayer() {
    closeVgmPlayer(*this);
}

bool openVgmPlayer(VgmPlayer &player, std::span<const std::uint8_t> vgm, std::string &error) {
    closeVgmPlayer(player);
    if (const char *failure =
            gme_open_data(vgm.data(), static_cast<long>(vgm.size()), &player.emu, vgmSampleRate)) {
        error = failure;
        player.emu = nullptr;
        return false;
    }
    // Without these the library drops leading silence, ends a track at a long pause and
    // fades a looping one out after two rounds.
    gme_ignore_silence(player.emu, 1);
    gme_set_autoload_playback_limit(player.emu, 0);
    if (const char *failure = gme_start_track(player.emu, 0)) {
        error = failure;
        closeVgmPlayer(player);
        return false;
    }
    return true;
}

bool playVgm(VgmPlayer &player, std::int16_t *out, std::size_t samples, std::string &error) {
    // The library counts values, two a sample, in calls of an int's size.
    constexpr std::size_t chunkSamples = 1 << 14;
    for (std::size_t done = 0; done < samples; done += chunkSamples) {
        const std::size_t count = std::min(chunkSamples, samples - done);
        if (const char *failure =
                gme_play(player.emu, static_cast<int>(2 * count), out + 2 * done)) {
            error = failure;
            return false;
        }
    }
    return true;
}

void setAudibleVoices(VgmPlayer &player, std::uint8_t audible) {
    for (std::size_t voice = 0; voice < psgVoices; ++voice)
        gme_mute_voice(player.emu, static_cast<int>(voice), (audible >> voice & 1) == 0);
}

void closeVgmPlayer(VgmPlayer &player) {
    if (player.emu != nullptr)
        gme_delete(player.emu);
    player.emu = nullptr;
}

} // namespace warbler
