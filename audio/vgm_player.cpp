#include "audio/vgm_player.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <gme/gme.h>
#include <soxr.h>

#include "core/vgm.h"
#include "util/bytes.h"

namespace warbler {

namespace {

constexpr double factorUnits = 65536; // libgme's clock-to-sample factor is kept in these
constexpr std::uint32_t rateSearchHertz = 1000;
constexpr std::size_t vgmClockOffset = 0x0C;
constexpr std::uint32_t vgmClockMask = 0x3FFFFFFF; // bits 31 and 30 name other chips
// The resampler asks for this much at a time; little, so that it holds little ahead.
constexpr std::size_t inputPieceSamples = 256;
constexpr std::size_t outPieceSamples = 1024;
constexpr std::size_t outSlackSamples = 4; // two pointers' worth of 16-bit stereo samples

std::uint32_t headerClock(std::span<const std::uint8_t> vgm) {
    if (vgm.size() < vgmClockOffset + 4)
        return 0;
    return readLe32(vgm.data(), vgmClockOffset) & vgmClockMask;
}

// How far from whole libgme's factor is at `rate`, relative to the factor.
double factorRounding(std::uint32_t rate, std::uint32_t clock) {
    const double factor = rate * factorUnits / clock;
    return std::abs(factor - std::round(factor)) / factor;
}

} // namespace

struct VgmRender {
    Music_Emu *emu = nullptr;
    soxr_t resampler = nullptr;      // none when libgme renders at 44.1 kHz itself
    std::vector<std::int16_t> piece; // what libgme rendered for the resampler last
    std::vector<std::int16_t> out = std::vector<std::int16_t>(2 * outPieceSamples);
    const char *failure = nullptr; // libgme's message from inside the resampler's call
    ~VgmRender() {
        if (resampler != nullptr)
            soxr_delete(resampler);
        if (emu != nullptr)
            gme_delete(emu);
    }
};

namespace {

// Rendering at 44.1 kHz would only round the factor more: the plain library then.
bool resamples(std::uint32_t rate) {
    return rate != vgmSampleRate;
}

bool playEmulator(Music_Emu *emu, std::int16_t *out, std::size_t samples, const char *&failure) {
    // The library counts values, two a sample, in calls of an int's size.
    constexpr std::size_t chunkSamples = 1 << 14;
    for (std::size_t done = 0; done < samples; done += chunkSamples) {
        const std::size_t count = std::min(chunkSamples, samples - done);
        if (const char *error = gme_play(emu, static_cast<int>(2 * count), out + 2 * done)) {
            failure = error;
            return false;
        }
    }
    return true;
}

std::size_t resamplerInput(void *state, soxr_in_t *data, std::size_t requested) {
    VgmRender &render = *static_cast<VgmRender *>(state);
    render.piece.resize(2 * requested);
    if (!playEmulator(render.emu, render.piece.data(), requested, render.failure)) {
        *data = nullptr; // no data and no buffer: the resampler stops with a failure
        return 0;
    }
    *data = render.piece.data();
    return requested;
}

bool startResampler(VgmRender &render, std::uint32_t rate, std::string &error) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags = SOXR_NO_DITHER; // the same file gives the same samples
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t failure = nullptr;
    render.resampler = soxr_create(rate, vgmSampleRate, 2, &failure, &io, &quality, nullptr);
    if (render.resampler == nullptr || failure != nullptr) {
        error = soxr_strerror(failure);
        return false;
    }
    failure = soxr_set_input_fn(render.resampler, resamplerInput, &render, inputPieceSamples);
    if (failure != nullptr) {
        error = soxr_strerror(failure);
        return false;
    }
    return true;
}

} // namespace

VgmPlayer::VgmPlayer() = default;
VgmPlayer::VgmPlayer(VgmPlayer &&other) noexcept = default;
VgmPlayer &VgmPlayer::operator=(VgmPlayer &&other) noexcept = default;
VgmPlayer::~VgmPlayer() = default;

std::uint32_t wholeFactorRate(std::uint32_t clock) {
    std::uint32_t best = vgmSampleRate;
    if (clock == 0)
        return best;
    for (std::uint32_t rate = vgmSampleRate - rateSearchHertz;
         rate <= vgmSampleRate + rateSearchHertz; ++rate)
        if (factorRounding(rate, clock) < factorRounding(best, clock))
            best = rate;
    return best;
}

bool openVgmPlayer(VgmPlayer &player, std::span<const std::uint8_t> vgm, std::string &error) {
    closeVgmPlayer(player);
    auto render = std::make_unique<VgmRender>();
    const std::uint32_t rate = wholeFactorRate(headerClock(vgm));
    if (const char *failure =
            gme_open_data(vgm.data(), static_cast<long>(vgm.size()), &render->emu, rate)) {
        error = failure;
        render->emu = nullptr;
        return false;
    }
    // Without these the library drops leading silence, ends a track at a long pause and
    // fades a looping one out after two rounds.
    gme_ignore_silence(render->emu, 1);
    gme_set_autoload_playback_limit(render->emu, 0);
    if (const char *failure = gme_start_track(render->emu, 0)) {
        error = failure;
        return false;
    }
    if (resamples(rate) && !startResampler(*render, rate, error))
        return false;
    player.render = std::move(render);
    return true;
}

bool isVgmPlayerOpen(const VgmPlayer &player) {
    return player.render != nullptr;
}

bool playVgm(VgmPlayer &player, std::int16_t *out, std::size_t samples, std::string &error) {
    VgmRender &render = *player.render;
    if (render.resampler == nullptr) {
        if (playEmulator(render.emu, out, samples, render.failure))
            return true;
        error = render.failure;
        return false;
    }
    // The library reads a pointer per channel at the buffer it is given, also from an
    // interleaved one, so it writes into one of its own that always has room for that.
    std::size_t done = 0;
    while (done < samples) {
        const std::size_t count =
            soxr_output(render.resampler, render.out.data(),
                        std::min(samples - done, render.out.size() / 2 - outSlackSamples));
        if (count == 0) {
            error = render.failure != nullptr ? render.failure
                                              : soxr_strerror(soxr_error(render.resampler));
            return false;
        }
        std::copy_n(render.out.data(), 2 * count, out + 2 * done);
        done += count;
    }
    return true;
}

void setAudibleVoices(VgmPlayer &player, std::uint8_t audible) {
    for (std::size_t voice = 0; voice < psgVoices; ++voice)
        gme_mute_voice(player.render->emu, static_cast<int>(voice), (audible >> voice & 1) == 0);
}

void closeVgmPlayer(VgmPlayer &player) {
    player.render.reset();
}

} // namespace warbler
