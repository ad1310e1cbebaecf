// Builds four-channel MOD files in memory, for the demo generator and the tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace warbler::modbuild {

// A cell as build packs it into four bytes: 12 bits of period, 4 of effect, 8 each of sample
// number and parameter. Higher bits of period and effect are dropped without notice.
struct Note {
    std::uint16_t period = 0;
    std::uint8_t sample = 0; // 0 = none, 1..31
    std::uint8_t effect = 0;
    std::uint8_t parameter = 0;
};

struct Sample {
    std::string name;
    std::uint8_t volume = 64; // 0..64
    // Offset and length count 16-bit words: 16 and 16 loop bytes 32 to 63. By MOD convention a
    // length of 1 means no loop.
    std::uint16_t repeatOffsetWords = 0;
    std::uint16_t repeatLengthWords = 1;
    std::vector<std::int8_t> data; // even length
    std::int8_t finetune = 0;      // -8..7 eighths of a semitone
};

struct Song {
    std::string name;
    std::array<Sample, 31> samples;
    std::uint8_t songLength = 1;
    std::uint8_t restartPosition = 127;
    std::array<std::uint8_t, 128> order{};
    std::string tag = "M.K.";
    std::vector<std::array<std::array<Note, 4>, 64>> patterns;

    // Adds empty patterns up to the one asked for, so a later call that adds one invalidates
    // references held from earlier calls. Row and channel are not checked, and songLength and
    // order stay as they were.
    Note &at(std::size_t pattern, std::size_t row, std::size_t channel) {
        if (patterns.size() <= pattern)
            patterns.resize(pattern + 1);
        return patterns[pattern][row][channel];
    }
};

// A decaying noise burst from a small linear congruential generator, so the file is the same
// on every machine.
inline std::vector<std::int8_t> noiseBurst(std::size_t length, double amplitude, double decay) {
    std::vector<std::int8_t> data(length);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        // Maps 0..255 to -1..1, so an amplitude up to 127 fits a signed byte when decay is not
        // negative.
        const double noise = static_cast<double>(state >> 16 & 0xFF) / 127.5 - 1.0;
        data[i] = static_cast<std::int8_t>(
            std::lround(amplitude * noise * std::exp(-decay * i / length)));
    }
    return data;
}

// Fills exactly width bytes: short text is padded with zeros, long text is cut and gets no
// terminator. The buffer must already reach offset + width.
inline void putText(std::vector<std::uint8_t> &out, std::size_t offset, std::string_view text,
                    std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        out[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

inline void putBe16(std::vector<std::uint8_t> &out, std::size_t offset, std::uint16_t value) {
    out[offset] = static_cast<std::uint8_t>(value >> 8);
    out[offset + 1] = static_cast<std::uint8_t>(value);
}

// The file bytes: header, the patterns the song holds (as many as it has), sample data.
inline std::vector<std::uint8_t> build(const Song &song) {
    // 20 for the name + 31 * 30 for the sample headers + 2 + 128 for the order + 4 for the tag =
    // 1084.
    std::vector<std::uint8_t> out(1084, 0);
    putText(out, 0, song.name, 20);
    for (std::size_t i = 0; i < 31; ++i) {
        const Sample &s = song.samples[i];
        const std::size_t h = 20 + 30 * i;
        putText(out, h, s.name, 22);
        // Stored in words, hence the even length: an odd last byte would be written below but not
        // counted, shifting the samples after it.
        putBe16(out, h + 22, static_cast<std::uint16_t>(s.data.size() / 2));
        // The low nibble in two's complement: -3 is stored as 13.
        out[h + 24] = static_cast<std::uint8_t>(s.finetune & 0x0F);
        out[h + 25] = s.volume;
        putBe16(out, h + 26, s.repeatOffsetWords);
        putBe16(out, h + 28, s.repeatLengthWords);
    }
    out[950] = song.songLength;
    out[951] = song.restartPosition;
    for (std::size_t i = 0; i < 128; ++i)
        out[952 + i] = song.order[i];
    putText(out, 1080, song.tag, 4);
    // The header has no pattern count. Readers commonly derive it from the highest order entry, so
    // that entry should name the last pattern for the sample data to be found.
    for (const auto &pattern : song.patterns) {
        for (const auto &row : pattern) {
            for (const Note &n : row) {
                // The sample number is split over two bytes: sample 0x12, period 0x1AC and effect
                // 0xC give 0x11, 0xAC, 0x2C, then the parameter.
                out.push_back(
                    static_cast<std::uint8_t>((n.sample & 0xF0) | (n.period >> 8 & 0x0F)));
                out.push_back(static_cast<std::uint8_t>(n.period));
                out.push_back(
                    static_cast<std::uint8_t>((n.sample & 0x0F) << 4 | (n.effect & 0x0F)));
                out.push_back(n.parameter);
            }
        }
    }
    for (const Sample &s : song.samples)
        for (std::int8_t v : s.data)
            out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

} // namespace warbler::modbuild
