#include "core/pattern.h"

#include <algorithm>

namespace warbler {

namespace {

constexpr std::uint8_t noSample = 255;
constexpr std::uint8_t breakBit = 0x80;
constexpr std::uint8_t speedBits = 0x1F;
constexpr std::uint16_t whiteNoiseBit = 4;
constexpr std::size_t noiseChannel = 3;
constexpr std::size_t cellBytes = 4;
constexpr std::size_t rowBytes = cellBytes * 4;

struct Cell {
    std::uint16_t period;
    std::uint8_t sampleNumber; // 0 = none
    std::uint8_t effect;
    std::uint8_t parameter;
};

Cell decodeCell(const std::uint8_t *bytes, std::size_t row, std::size_t channel) {
    const std::uint8_t *b = bytes + row * rowBytes + channel * cellBytes;
    return {static_cast<std::uint16_t>((b[0] & 0x0F) << 8 | b[1]),
            static_cast<std::uint8_t>((b[0] & 0xF0) | b[2] >> 4),
            static_cast<std::uint8_t>(b[2] & 0x0F), b[3]};
}

std::int16_t limitVolume(int volume) {
    return static_cast<std::int16_t>(std::clamp(volume, 0, 255));
}

// The fractional steps, each rounded to a 64-bit significand and truncated, in whole numbers
// that give the same results over every input (a test compares them with that arithmetic),
// made into tables at compile time.

// 125000 / (7159090.5 / (32 * period)) is period * 8000000 / 14318181, and the roundings
// never carry the quotient across a whole number.
constexpr std::uint16_t dividerOf(int period) {
    return static_cast<std::uint16_t>(std::clamp(period * 8000000ll / 14318181, 1ll, 1023ll));
}

// m * 255 / 13 / 5 is 51 * m / 13; for these nibbles the roundings leave it just below, so
// where the exact product is a whole number (13 and 26 ticks) the truncation gives one less.
constexpr int slideDeltaOf(int nibble, int ticks) {
    constexpr unsigned roundedBelow = 1 << 1 | 1 << 2 | 1 << 3 | 1 << 4 | 1 << 6 | 1 << 8 | 1 << 12;
    const bool oneLess = ticks % 13 == 0 && ticks != 0 && (roundedBelow >> nibble & 1) != 0;
    return 51 * nibble * ticks / 13 - (oneLess ? 1 : 0);
}

// sampleVolume / 15 * volume / 255 * 15 stays so close to sampleVolume * volume / 255 that
// it never falls below a whole number that one reaches.
constexpr std::uint8_t noteLevelOf(int sampleVolume, int volume) {
    return static_cast<std::uint8_t>(sampleVolume * volume / 255);
}

template <std::size_t Rows, std::size_t Columns, typename T, typename F> constexpr auto table(F f) {
    std::array<std::array<T, Columns>, Rows> out{};
    for (std::size_t i = 0; i < Rows; ++i)
        for (std::size_t j = 0; j < Columns; ++j)
            out[i][j] = static_cast<T>(f(static_cast<int>(i), static_cast<int>(j)));
    return out;
}

constexpr auto slideDeltas = table<16, 31, std::int16_t>(slideDeltaOf); // nibble, ticks 0..30
constexpr auto noteLevels = table<16, 256, std::uint8_t>(noteLevelOf);  // sample volume, volume
constexpr auto dividers = table<1, 4096, std::uint16_t>([](int, int p) { return dividerOf(p); })[0];

void fillRowSpeeds(const std::uint8_t *bytes, ConversionState &state, ConvertedPattern &out) {
    for (std::size_t row = 0; row < rowsPerPattern; ++row) {
        bool patternBreak = false;
        for (std::size_t channel = 0; channel < 4; ++channel) {
            const Cell cell = decodeCell(bytes, row, channel);
            if (cell.effect == 0x0D)
                patternBreak = true;
            if (cell.effect == 0x0F && cell.parameter >= 1 && cell.parameter <= 31)
                state.runningSpeed = cell.parameter;
        }
        out.rowSpeed[row] =
            static_cast<std::uint8_t>(state.runningSpeed | (patternBreak ? breakBit : 0));
    }
}

std::uint16_t noiseControl(std::uint8_t method, std::uint16_t divider,
                           std::uint16_t lastNoiseDivider, std::uint16_t toneChannel2,
                           std::uint8_t &level) {
    switch (method) {
    case 1:
        if (toneChannel2 != 0)
            return 3;
        level = 0;
        return 0;
    case 2:
        if (lastNoiseDivider < divider)
            return 2;
        return lastNoiseDivider == divider ? 1 : 0;
    default:
        return divider < 200 ? 0 : divider <= 600 ? 1 : 2;
    }
}

struct ChannelPass {
    const std::uint8_t *bytes;
    const Module &module;
    const OptionSet &options;
    std::size_t pattern;
    ConversionState &state;
    ConvertedPattern &out;
};

void runChannelPass(const ChannelPass &pass, std::size_t k, std::size_t source) {
    const OptionSet &options = pass.options;
    ConvertedPattern &out = pass.out;
    ConversionState &state = pass.state;
    const std::uint8_t method = effectiveNoiseFrequencyMethod(options, pass.pattern);

    std::uint8_t currentSample = noSample;
    bool sampleEnded = true;
    std::uint16_t divider = 0;
    std::int16_t volume = 0;

    for (std::size_t r = 0; r < rowsPerPattern; ++r) {
        if (k == noiseChannel && options.disableNoiseLongTones != 0)
            sampleEnded = true;
        if (sampleEnded)
            currentSample = noSample;
        const Cell cell = decodeCell(pass.bytes, r, source);

        if (cell.period != 0) {
            // Sample numbers above 31 have no sample behind them: the channel keeps what it has.
            if (cell.sampleNumber >= 1 && cell.sampleNumber <= sampleCount)
                currentSample = static_cast<std::uint8_t>(cell.sampleNumber - 1);
            divider = periodToDivider(cell.period);
            if (currentSample != noSample) {
                const SampleInfo &sample = pass.module.samples[currentSample];
                volume = noteVolume(sample.defaultVolume);
                sampleEnded = sample.repeatOffset == 0;
            }
        }

        std::uint8_t level = 0;
        if (currentSample == noSample) {
            divider = 0;
            volume = 0;
        } else {
            if (cell.effect == 0x0C) {
                volume = scaleVolume(cell.parameter);
                ++state.effectCounts[effectC];
            }
            level = noteLevel(effectiveSampleVolume(options, currentSample), volume);
        }

        std::uint16_t value = divider;
        if (k == noiseChannel) {
            value = noiseControl(method, divider, state.lastNoiseDivider, out.channelValue[r][2],
                                 level);
            if (currentSample != noSample && options.noiseType[currentSample] != 0)
                value |= whiteNoiseBit;
        }
        out.channelValue[r][k] = value;
        out.level[r][k] = level;

        if (cell.period != 0 && options.changeEqualVolumes != 0 && r > 0 &&
            out.level[r - 1][k] == level && out.channelValue[r - 1][k] == divider)
            out.level[r][k] = level >= 4 ? static_cast<std::uint8_t>(level - 4) : 0;

        const int x = cell.parameter >> 4;
        const int y = cell.parameter & 0x0F;
        if ((cell.effect == 0x0A || cell.effect == 0x05 || cell.effect == 0x06) &&
            (x == 0 || y == 0)) {
            const int ticks = (out.rowSpeed[r] & speedBits) - 1;
            volume =
                limitVolume(y == 0 ? volume + slideDelta(x, ticks) : volume - slideDelta(y, ticks));
            ++state.effectCounts[cell.effect == 0x0A   ? effectA
                                 : cell.effect == 0x05 ? effect5
                                                       : effect6];
        }
        if (cell.effect == 0x0E && (x == 0xA || x == 0xB)) {
            volume = limitVolume(x == 0xA ? volume + 4 * y : volume - 4 * y);
            ++state.effectCounts[x == 0xA ? effectEA : effectEB];
        }

        if (k == noiseChannel && cell.period != 0)
            state.lastNoiseDivider = divider;
    }
}

} // namespace

std::uint16_t periodToDivider(std::uint16_t period) {
    return dividers[period & 0x0FFF];
}

int slideDelta(int nibble, int ticks) {
    return slideDeltas[nibble & 0x0F][std::clamp(ticks, 0, 30)];
}

std::uint8_t noteLevel(std::uint8_t sampleVolume, int volume) {
    return noteLevels[std::min<std::uint8_t>(sampleVolume, 15)][std::clamp(volume, 0, 255)];
}

std::int16_t noteVolume(std::uint8_t defaultVolume) {
    // defaultVolume / 15 * 255, rounded twice, is still exactly 17 * defaultVolume.
    return static_cast<std::int16_t>(17 * (defaultVolume & 0x0F));
}

void convertPatternBytes(const std::uint8_t *bytes, std::size_t pattern, const Module &module,
                         const OptionSet &options, ConversionState &state, ConvertedPattern &out) {
    fillRowSpeeds(bytes, state, out);
    const std::uint8_t n = effectiveNoiseChannelSource(options, pattern);
    const ChannelPass pass{bytes, module, options, pattern, state, out};
    for (std::size_t k = 0; k < psgChannels; ++k) {
        const std::size_t source = k == noiseChannel ? n : k == n ? noiseChannel : k;
        runChannelPass(pass, k, source);
    }
}

void convertPattern(ByteFile &moduleFile, std::size_t pattern, const Module &module,
                    const OptionSet &options, ConversionState &state, ConvertedPattern &out) {
    std::array<std::uint8_t, patternBytes> bytes{};
    seekFile(moduleFile, patternDataStart + patternBytes * static_cast<std::uint32_t>(pattern));
    foldIoStatus();
    readBytes(moduleFile, bytes.data(), bytes.size());
    foldIoStatus();
    convertPatternBytes(bytes.data(), pattern, module, options, state, out);
}

} // namespace warbler
