/*
 * Renders a VGM through a local VgmPlayer, either into one vector or out as a WAV stream. The
 * stream starts with a header sized from the requested sample count, then repeats three steps:
 * play a piece, turn it into bytes, write it. The player frees its emulator on every return, while
 * `out` stays open for the caller.
 */
#include "audio/wav_render.h"

#include <algorithm>

#include "audio/vgm_player.h"
#include "core/vgm.h"
#include "util/bytes.h"

namespace warbler {

namespace {

constexpr std::size_t pieceSamples = 4096;

} // namespace

std::vector<std::int16_t> renderVgm(const std::vector<std::uint8_t> &vgm, std::uint64_t samples,
                                    std::string &error) {
    VgmPlayer player;
    std::vector<std::int16_t> out(2 * samples);
    if (!openVgmPlayer(player, vgm, error) || !playVgm(player, out.data(), samples, error))
        return {};
    return out;
}

std::array<std::uint8_t, wavHeaderBytes> wavHeader(std::uint64_t samples) {
    // Four bytes a sample; up to wavSampleLimit neither this cast nor the sum with 36 below
    // overflows. One second is 44100 * 4 = 176400 data bytes, so the RIFF size is 176436: the 44
    // header bytes less the first 8, plus the data.
    const auto dataBytes = static_cast<std::uint32_t>(samples * 4);
    std::array<std::uint8_t, wavHeaderBytes> header{};
    std::uint8_t *h = header.data();
    auto text = [&](std::size_t at, const char *four) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = static_cast<std::uint8_t>(four[i]);
    };
    text(0, "RIFF");
    writeLe32(h, 4, 36 + dataBytes); // the rest of the file
    text(8, "WAVE");
    text(12, "fmt ");
    writeLe32(h, 16, 16);                // format block size
    writeLe16(h, 20, 1);                 // PCM
    writeLe16(h, 22, 2);                 // channels
    writeLe32(h, 24, vgmSampleRate);     // samples per second
    writeLe32(h, 28, vgmSampleRate * 4); // bytes per second
    writeLe16(h, 32, 4);                 // bytes per sample, both channels
    writeLe16(h, 34, 16);                // bits per value
    text(36, "data");
    writeLe32(h, 40, dataBytes);
    return header;
}

WavResult writeWav(ByteFile &out, const std::vector<std::uint8_t> &vgm, std::uint64_t samples,
                   std::string &error) {
    const std::array<std::uint8_t, wavHeaderBytes> header = wavHeader(samples);
    writeBytes(out, header.data(), header.size());
    if (out.failed)
        return WavResult::writeFailed;
    VgmPlayer player;
    if (!openVgmPlayer(player, vgm, error))
        return WavResult::renderFailed;
    std::vector<std::int16_t> values(2 * pieceSamples);
    std::vector<std::uint8_t> bytes(4 * pieceSamples);
    for (std::uint64_t done = 0; done < samples; done += pieceSamples) {
        // The last piece may be shorter: 10000 samples go out as 4096, 4096 and 1808.
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(pieceSamples, samples - done));
        if (!playVgm(player, values.data(), count, error))
            return WavResult::renderFailed;
        // Converting value by value makes the file little-endian on any host. The cast keeps the
        // bit pattern, so -2 is stored as FE FF.
        for (std::size_t i = 0; i < 2 * count; ++i)
            writeLe16(bytes.data(), 2 * i, static_cast<std::uint16_t>(values[i]));
        writeBytes(out, bytes.data(), 4 * count);
        if (out.failed)
            return WavResult::writeFailed;
    }
    return WavResult::ok;
}

} // namespace warbler
