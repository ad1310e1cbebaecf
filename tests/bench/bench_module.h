// The benchmark module: 128 patterns full of notes and effects, 31 long samples.
#pragma once

#include "tools/mod_builder.h"

namespace warbler::bench {

// Fills a song for the benchmarks by arithmetic alone, so each build gives the same module. Every
// cell of the patterns is worked out from its running number.
inline modbuild::Song largeSong() {
    modbuild::Song song;
    song.name = "benchmark song";
    for (std::size_t i = 0; i < 31; ++i) {
        modbuild::Sample &s = song.samples[i];
        s.name = "sample " + std::to_string(i + 1);
        s.volume = static_cast<std::uint8_t>(20 + i);
        // The loop ends at word 300 at the latest, well inside even the shortest sample of 60000
        // bytes.
        s.repeatOffsetWords = i % 2 == 0 ? 0 : 100;
        s.repeatLengthWords = 200;
        s.data.resize(60000 + 1000 * i);
        for (std::size_t j = 0; j < s.data.size(); ++j)
            s.data[j] = static_cast<std::int8_t>((j * (i + 3)) % 200 - 100);
    }
    song.songLength = 128;
    song.restartPosition = 0;
    for (std::size_t i = 0; i < 128; ++i)
        song.order[i] = static_cast<std::uint8_t>(i);
    const std::uint8_t effects[] = {0x0, 0xC, 0xA, 0x5, 0x6, 0xE, 0xF, 0xD};
    for (std::size_t p = 0; p < 128; ++p)
        for (std::size_t r = 0; r < 64; ++r)
            for (std::size_t c = 0; c < 4; ++c) {
                // Pattern 1, row 2, channel 3 is cell 267.
                const std::size_t n = p * 256 + r * 4 + c;
                const std::uint8_t effect = effects[n % 8];
                std::uint8_t parameter = static_cast<std::uint8_t>(n * 37);
                // Only extended commands A and B come out: cell 5 gives 0xA5, cell 21 gives 0xB5.
                if (effect == 0xE)
                    parameter = static_cast<std::uint8_t>(0xA0 | (n & 0x1F));
                // The range 1 to 31 keeps to speeds, as F parameters from 32 up set the tempo.
                if (effect == 0xF)
                    parameter = static_cast<std::uint8_t>(1 + n % 31);
                song.at(p, r, c) = {static_cast<std::uint16_t>(n % 3 == 0 ? 0 : 113 + n % 800),
                                    static_cast<std::uint8_t>(n % 5 == 0 ? 0 : 1 + n % 31), effect,
                                    parameter};
            }
    return song;
}

} // namespace warbler::bench
