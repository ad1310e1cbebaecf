/*
 * Turns a VGM file held in memory into sound samples and wraps samples in a WAV header. The two
 * functions share no state: a caller passes the result of the first to the second and writes the
 * bytes out itself. The emulator lives only within one rendering call, and a failure at any point
 * gives an empty result with a message.
 */
#include "tools/wav_render.h"

#include <gme/gme.h>

#include "core/vgm.h"
#include "util/bytes.h"

namespace warbler {

std::vector<std::int16_t> renderVgm(const std::vector<std::uint8_t>& vgm, std::uint32_t samples, std::string& error) {
    Music_Emu* emu = nullptr;
    if (const char* failure = gme_open_data(vgm.data(), static_cast<long>(vgm.size()), &emu, vgmSampleRate)) {
        error = failure;
        return {};
    }
    // Without this the library drops leading silence and ends a track at a long pause.
    gme_ignore_silence(emu, 1);
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(samples));
    const char* failure = gme_start_track(emu, 0);
    constexpr std::size_t chunk = 4096; // values, an even count
    for (std::size_t done = 0; failure == nullptr && done < out.size(); done += chunk) {
        // Left and right alternate, so each request must be an even number of values. The total is
        // even too, which keeps the shorter last chunk even.
        const std::size_t count = std::min(chunk, out.size() - done);
        failure = gme_play(emu, static_cast<int>(count), out.data() + done);
    }
    // Reached whether or not playing failed, so the emulator is freed on both paths.
    gme_delete(emu);
    if (failure != nullptr) {
        error = failure;
        return {};
    }
    return out;
}

std::vector<std::uint8_t> makeWav(const std::vector<std::int16_t>& interleaved) {
    const auto dataBytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    std::vector<std::uint8_t> out(44 + dataBytes);
    std::uint8_t* h = out.data();
    auto text = [&](std::size_t at, const char* four) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(four[i]);
    };
    text(0, "RIFF");
    // Counts what follows the first 8 bytes: the other 36 of the header and the samples.
    writeLe32(h, 4, 36 + dataBytes);
    text(8, "WAVE");
    text(12, "fmt ");
    writeLe32(h, 16, 16);                 // format block size
    writeLe16(h, 20, 1);                  // PCM
    writeLe16(h, 22, 2);                  // channels
    writeLe32(h, 24, vgmSampleRate);      // frames per second
    writeLe32(h, 28, vgmSampleRate * 4);  // bytes per second
    writeLe16(h, 32, 4);                  // bytes per frame
    writeLe16(h, 34, 16);                 // bits per sample
    text(36, "data");
    writeLe32(h, 40, dataBytes);
    for (std::size_t i = 0; i < interleaved.size(); ++i)
        writeLe16(h, 44 + 2 * i, static_cast<std::uint16_t>(interleaved[i]));
    return out;
}

} // namespace warbler
