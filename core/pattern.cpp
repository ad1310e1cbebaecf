#include "core/pattern.h"

#include <algorithm>
#include <optional>

#include "core/conversion_plan.h"
#include "core/pattern_cell.h"
#include "core/planned_notes.h"

namespace warbler {

namespace {

// The fine volume slides move the volume by 4 per step of the low nibble.
constexpr int fineSlideStep = 4;

constexpr std::uint8_t noSample = 255;

// The values of noiseFrequencyMethod besides 0, the standard frequencies, and the divider
// bands of the standard method.
constexpr std::uint8_t channel2Frequencies = 1;
constexpr std::uint8_t relativeFrequencies = 2;
constexpr std::uint16_t middleRateFrom = 200; // dividers below it take the high rate
constexpr std::uint16_t lowRateAbove = 600;

PatternCell decodeCell(const std::uint8_t *bytes, std::size_t row, std::size_t channel) {
    return cellAt(std::span<const std::uint8_t, patternBytes>(bytes, patternBytes), row, channel);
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

// Row speeds, the first pass: a break in any cell marks its row, and a speed of 1..31 sets
// the running speed (the last one in channel order wins), which carries on into the later
// rows and into the next pattern converted.
void fillRowSpeeds(const std::uint8_t *bytes, ConversionState &state, ConvertedPattern &out) {
    for (std::size_t row = 0; row < rowsPerPattern; ++row) {
        bool patternBreak = false;
        for (std::size_t channel = 0; channel < moduleChannels; ++channel) {
            const PatternCell cell = decodeCell(bytes, row, channel);
            const CellEffect effect = effectOf(cell);
            if (breaksPattern(effect))
                patternBreak = true;
            if (effect == CellEffect::setSpeed)
                state.runningSpeed = cell.parameter;
        }
        out.rowSpeed[row] =
            static_cast<std::uint8_t>(state.runningSpeed | (patternBreak ? patternBreakBit : 0));
    }
}

using Voice = ChannelVoice;

// What every row of one pass reads.
struct PassInput {
    const std::uint8_t *bytes;
    const Module &module;
    const OptionSet &options;
    std::size_t pattern;        // of the options: the module's pattern
    const ConversionPlan *plan; // null: the specified conversion
    std::size_t plannedPattern; // of the song data (a copy's own number)
};

// A cell with a period starts a note at it, whatever its effect. A sample number changes
// the sample (numbers above 31 have none behind them, so the channel keeps what it has);
// with a sample the note takes its default volume and ends after its row when the sample
// does not loop.
void startNote(Voice &voice, const PatternCell &cell, const PassInput &in, bool noise) {
    if (cell.sampleNumber >= 1 && cell.sampleNumber <= sampleCount)
        voice.sample = static_cast<std::uint8_t>(cell.sampleNumber - 1);
    voice.divider = plannedDivider(in.plan, !noise, voice.sample, cell.period);
    voice.lasting = false;
    if (voice.sample != noSample) {
        const SampleInfo &sample = in.module.samples[voice.sample];
        voice.decibels = levelInDecibels(in.plan, voice.sample, noise);
        voice.volume = plannedNoteVolume(in.plan, in.module, voice.sample, voice.decibels);
        voice.sampleEnded =
            sample.repeatOffset == 0 && !loopsFromItsStart(in.plan, voice.sample, noise);
        if (voice.sampleEnded && lastsItsSample(in.plan, voice.sample, noise)) {
            voice.sampleEnded = false;
            voice.lasting = true;
            voice.samplePosition = 0;
            voice.bytesPerSecond = sampleBytesPerSecond(*in.plan, voice.sample, cell.period);
        }
    }
}

// A lasting note sounds in a row while the middle of the row still falls within its sample,
// at its sample's loudness there; `factor` is that loudness against the sample's start.
void followSample(Voice &voice, const PassInput &in, std::size_t row, std::uint8_t rowSpeed,
                  double &factor) {
    if (!voice.lasting || voice.sample == noSample)
        return;
    const double bytes = rowSeconds(*in.plan, in.plannedPattern, row, rowSpeed & rowSpeedBits) *
                         voice.bytesPerSecond;
    const double from = voice.samplePosition;
    voice.samplePosition += bytes;
    if (from + bytes / 2 >= in.plan->lengthBytes[voice.sample]) {
        voice.sample = noSample; // the sample has ended
        voice.lasting = false;
        return;
    }
    factor = envelopeFactor(*in.plan, voice.sample, from, from + bytes);
}

// The row's level 0..15: silence without a sample, otherwise the note volume scaled by the
// sample volume option. Set volume acts in its own row and counts only where a sample sounds.
std::uint8_t rowLevel(Voice &voice, const PatternCell &cell, const OptionSet &options,
                      const ConversionPlan *plan, double factor, EffectCounts &counts) {
    if (voice.sample == noSample) {
        voice.divider = 0;
        voice.volume = 0;
        return 0;
    }
    if (effectOf(cell) == CellEffect::setVolume) {
        voice.volume = scaleVolume(cell.parameter);
        ++counts[setVolumeCount];
    }
    return plannedLevel(plan, voice.decibels, effectiveSampleVolume(options, voice.sample),
                        voice.volume, factor);
}

// The noise channel's control value: a shift rate by the pattern's method, and the white
// noise bit when the sample's noise type asks for it. The channel 2 method follows tone
// channel 2 in the same row, `toneChannel2` (the reason the noise channel is converted
// last), and silences the row when that channel is silent.
std::uint16_t noiseControl(std::uint8_t method, const Voice &voice, std::uint16_t lastNoiseDivider,
                           std::uint16_t toneChannel2, const OptionSet &options,
                           std::uint8_t &level) {
    std::uint16_t control = 0;
    if (method == channel2Frequencies) {
        control = toneChannel2 != 0 ? noiseRateToneChannel2 : noiseRateHigh;
        if (toneChannel2 == 0)
            level = 0;
    } else if (method == relativeFrequencies) {
        // A lower note than the noise channel's last one (a larger divider) takes a lower rate.
        control = lastNoiseDivider < voice.divider    ? noiseRateLow
                  : lastNoiseDivider == voice.divider ? noiseRateMiddle
                                                      : noiseRateHigh;
    } else { // the standard frequencies
        control = voice.divider < middleRateFrom  ? noiseRateHigh
                  : voice.divider <= lowRateAbove ? noiseRateMiddle
                                                  : noiseRateLow;
    }
    if (voice.sample != noSample && options.noiseType[voice.sample] != 0)
        control |= whiteNoiseBit;
    return control;
}

// A note that starts with the divider and level stored in the row above is played 4 steps
// quieter (0 below 4), so that it is heard as a new note. The row above is compared as
// stored, after any lowering there: a third equal note is not lowered.
void lowerRepeatedNote(ConvertedPattern &out, std::size_t row, std::size_t k,
                       std::uint16_t divider) {
    std::uint8_t &level = out.level[row][k];
    if (out.level[row - 1][k] == level && out.channelValue[row - 1][k] == divider)
        level = level >= 4 ? static_cast<std::uint8_t>(level - 4) : 0;
}

// The counter of each effect that moves the volume: the three that slide it by the row's
// speed (with both nibbles set they are other effects, ignored and not counted) and the
// two fine slides.
std::optional<EffectCounter> volumeCounter(CellEffect effect) {
    switch (effect) {
    case CellEffect::tonePortamentoVolumeSlide:
        return portamentoSlideCount;
    case CellEffect::vibratoVolumeSlide:
        return vibratoSlideCount;
    case CellEffect::volumeSlide:
        return volumeSlideCount;
    case CellEffect::fineVolumeSlideUp:
        return fineSlideUpCount;
    case CellEffect::fineVolumeSlideDown:
        return fineSlideDownCount;
    default:
        return std::nullopt;
    }
}

// The volume slides act after the row's level is stored, so they show from the next row
// on. A slide by the high nibble goes up, by the low one down, over the row's ticks after
// the first; a fine slide moves by 4 per step at once.
void slideVolume(Voice &voice, const PatternCell &cell, std::uint8_t rowSpeed,
                 EffectCounts &counts) {
    const std::optional<EffectCounter> counter = volumeCounter(effectOf(cell));
    if (!counter)
        return;
    if (*counter == fineSlideUpCount || *counter == fineSlideDownCount) {
        const int sign = *counter == fineSlideUpCount ? 1 : -1;
        voice.volume = limitVolume(voice.volume + sign * fineSlideStep * cell.low());
    } else {
        const int ticks = (rowSpeed & rowSpeedBits) - 1;
        voice.volume = limitVolume(cell.low() == 0 ? voice.volume + slideDelta(cell.high(), ticks)
                                                   : voice.volume - slideDelta(cell.low(), ticks));
    }
    ++counts[*counter];
}

// One PSG channel through the 64 rows of the pattern. It starts silent, with no sample on
// its module channel.
void runChannelPass(const PassInput &in, std::size_t k, ConversionState &state,
                    ConvertedPattern &out) {
    const OptionSet &options = in.options;
    const std::size_t source = sourceChannel(k, effectiveNoiseChannelSource(options, in.pattern));
    const bool noise = k == noiseChannel;
    const bool longTones = !noise || options.disableNoiseLongTones == 0;
    const std::uint8_t method = effectiveNoiseFrequencyMethod(options, in.pattern);
    const PlannedPattern *planned =
        in.plan != nullptr ? &in.plan->patterns[in.plannedPattern] : nullptr;
    Voice voice = planned != nullptr && planned->continues ? state.voices[k] : Voice{};
    for (std::size_t r = 0; r < rowsPerPattern; ++r) {
        if (planned != nullptr && planned->hold[r] && r > 0) {
            // The row before it, longer than a row can be, sounds on.
            out.channelValue[r][k] = out.channelValue[r - 1][k];
            out.level[r][k] = out.level[r - 1][k];
            continue;
        }
        if (!longTones)
            voice.sampleEnded = true;
        if (voice.sampleEnded)
            voice.sample = noSample;
        const PatternCell cell = decodeCell(in.bytes, r, source);
        if (cell.period != 0)
            startNote(voice, cell, in, noise);
        double factor = 1.0;
        followSample(voice, in, r, out.rowSpeed[r], factor);
        std::uint8_t level = rowLevel(voice, cell, options, in.plan, factor, state.effectCounts);
        out.channelValue[r][k] =
            noise ? noiseControl(method, voice, state.lastNoiseDivider,
                                 out.channelValue[r][rateToneChannel], options, level)
                  : voice.divider;
        out.level[r][k] = level;
        if (cell.period != 0 && options.changeEqualVolumes != 0 && r > 0)
            lowerRepeatedNote(out, r, k, voice.divider);
        slideVolume(voice, cell, out.rowSpeed[r], state.effectCounts);
        if (noise && cell.period != 0)
            state.lastNoiseDivider = voice.divider;
    }
    state.voices[k] = voice;
}

} // namespace

std::size_t sourceChannel(std::size_t k, std::uint8_t n) {
    if (k == noiseChannel)
        return n;
    return k == n ? noiseChannel : k;
}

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
    convertPlannedPattern(bytes, pattern, module, options, nullptr, state, out);
}

void convertPlannedPattern(const std::uint8_t *bytes, std::size_t pattern, const Module &module,
                           const OptionSet &options, const ConversionPlan *plan,
                           ConversionState &state, ConvertedPattern &out) {
    const PlannedPattern *planned =
        plan != nullptr && !isSpecifiedPlan(*plan) ? &plan->patterns[pattern] : nullptr;
    if (planned != nullptr && planned->firstRow != 0 && planned->speed[0] != 0)
        state.runningSpeed = planned->speed[0]; // a copy starts with the speed of its entry
    fillRowSpeeds(bytes, state, out);
    const bool byTempo = planned != nullptr && plan->settings.tempo == TempoRule::bpm;
    if (byTempo) // the slides move as many ticks as the module's row has
        for (std::size_t r = 0; r < rowsPerPattern; ++r)
            if (planned->speed[r] != 0)
                out.rowSpeed[r] =
                    static_cast<std::uint8_t>((out.rowSpeed[r] & patternBreakBit) |
                                              std::min(planned->speed[r], rowSpeedBits));
    const std::size_t optionsPattern = planned != nullptr ? planned->source : pattern;
    const PassInput in{bytes,  module, options, optionsPattern, planned != nullptr ? plan : nullptr,
                       pattern};
    // Channel order matters: the noise channel's channel 2 method reads what tone channel 2
    // got in the same row, so the noise channel goes last.
    static_assert(rateToneChannel < noiseChannel && noiseChannel == psgChannels - 1);
    for (std::size_t k = 0; k < psgChannels; ++k)
        runChannelPass(in, k, state, out);
    if (planned == nullptr)
        return;
    const bool jumps = plan->settings.structure == StructureRule::jumps;
    for (std::size_t r = 0; r < rowsPerPattern; ++r) {
        if (planned->speed[r] == 0)
            continue; // a row the song never plays
        std::uint8_t speed = out.rowSpeed[r];
        if (byTempo)
            speed = static_cast<std::uint8_t>((speed & patternBreakBit) | planned->ticks[r]);
        if (jumps)
            speed = static_cast<std::uint8_t>((speed & rowSpeedBits) |
                                              (planned->leavesAfter[r] ? patternBreakBit : 0));
        out.rowSpeed[r] = speed;
    }
}

void convertPattern(ByteFile &moduleFile, std::size_t pattern, const Module &module,
                    const OptionSet &options, ConversionState &state, ConvertedPattern &out) {
    std::array<std::uint8_t, patternBytes> bytes{};
    seekFile(moduleFile, patternOffset(pattern));
    readBytes(moduleFile, bytes.data(), bytes.size());
    convertPatternBytes(bytes.data(), pattern, module, options, state, out);
}

} // namespace warbler
