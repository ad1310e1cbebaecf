#include "core/tuning.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/pattern.h"

namespace warbler {

namespace {

constexpr std::uint8_t noSample = 255;
constexpr std::size_t moduleChannels = 4;
constexpr int largestShift = 6; // octaves; a song never needs more than the PSG's range

// In a pattern whose noise channel plays module channel `noiseSource`, every other module
// channel plays on a tone channel (channel 3 on the tone channel given up for it).
bool playsOnTone(std::size_t channel, std::uint8_t noiseSource) {
    return channel != noiseSource;
}

struct NoteSpan {
    std::uint8_t sample;
    std::uint16_t period;
};

// Every note the song's positions play on a tone channel, with the sample it plays, as the
// conversion starts notes: a note takes the cell's sample or, without one, the channel's last
// sample in the same pattern.
std::vector<NoteSpan> toneNotes(const Module &module, const ModuleData &data,
                                const OptionSet &options) {
    std::vector<bool> played(module.highestPattern + 1u, false);
    for (std::size_t pos = 0; pos < module.songLength; ++pos) {
        const std::uint8_t p = module.orderTable[pos];
        if (p <= module.highestPattern)
            played[p] = true;
    }
    std::vector<NoteSpan> notes;
    for (std::size_t p = 0; p < played.size(); ++p) {
        if (!played[p])
            continue;
        const auto cells = patternCells(data, p);
        const std::uint8_t noiseSource = effectiveNoiseChannelSource(options, p);
        std::array<std::uint8_t, moduleChannels> current;
        current.fill(noSample);
        for (std::size_t row = 0; row < 64; ++row)
            for (std::size_t c = 0; c < moduleChannels; ++c) {
                const PatternCell cell = cellAt(cells, row, c);
                if (cell.period == 0)
                    continue;
                if (cell.sampleNumber >= 1 && cell.sampleNumber <= sampleCount)
                    current[c] = static_cast<std::uint8_t>(cell.sampleNumber - 1);
                if (current[c] != noSample && playsOnTone(c, noiseSource))
                    notes.push_back({current[c], cell.period});
            }
    }
    return notes;
}

double correctionFactor(const PitchCorrection &c) {
    return std::exp2(-correctionCents(c) / 1200.0);
}

double finetuneFactor(int finetune) {
    return std::exp2(-finetune / 96.0);
}

// The exact divider a note would need, before any octave folding.
double exactDivider(const SampleTuning &s, std::uint16_t period) {
    return s.dividerPerPeriod * period;
}

} // namespace

SampleCycle sampleCycle(const Module &module, const ModuleData &data, std::size_t sample) {
    const std::uint32_t loopWords = data.repeatLengthWords[sample];
    return measureSampleCycle(data.sampleData[sample], 2u * module.samples[sample].repeatOffset,
                              loopWords > 1 ? 2u * loopWords : 0u);
}

Tuning computeTuning(const Module &module, const ModuleData &data, const OptionSet &options,
                     const ConversionSettings &settings) {
    Tuning t;
    t.rule = settings.tuning;
    const bool bySample = settings.tuning == TuningRule::sample;
    for (std::size_t i = 0; i < sampleCount; ++i) {
        SampleTuning &s = t.samples[i];
        if (module.samples[i].lengthBytes != 0)
            s.cycle = sampleCycle(module, data, i);
        s.pitched = bySample && s.cycle.lengthBytes > 0;
        if (s.pitched)
            s.dividerPerPeriod = psgClock * s.cycle.lengthBytes / (32.0 * amigaClock) *
                                 finetuneFactor(data.finetune[i]);
    }
    const std::vector<NoteSpan> notes = toneNotes(module, data, options);
    for (const NoteSpan &n : notes) {
        SampleTuning &s = t.samples[n.sample];
        ++s.notes;
        s.lowestPeriod = s.lowestPeriod == 0 ? n.period : std::min(s.lowestPeriod, n.period);
        s.highestPeriod = std::max(s.highestPeriod, n.period);
    }
    if (bySample) {
        // The shift that leaves the fewest notes out of place: below the range (folded up by
        // octaves, which bends the tune; each octave counts) or so high that their dividers
        // lose the pitch; a tie goes to fewer folded octaves, then to the smaller shift.
        std::size_t bestCost = SIZE_MAX, bestFolded = SIZE_MAX;
        for (int k = 0; k <= largestShift; ++k) {
            std::size_t folded = 0, imprecise = 0;
            for (const NoteSpan &n : notes) {
                const SampleTuning &s = t.samples[n.sample];
                if (!s.pitched)
                    continue;
                for (double d = std::ldexp(exactDivider(s, n.period), -k); d > highestDivider + 0.5;
                     d /= 2)
                    ++folded;
                imprecise += std::ldexp(exactDivider(s, n.period), -k) < preciseDivider;
            }
            if (folded + imprecise < bestCost ||
                (folded + imprecise == bestCost && folded < bestFolded)) {
                bestCost = folded + imprecise;
                bestFolded = folded;
                t.octaveShift = k;
            }
        }
        for (SampleTuning &s : t.samples)
            if (s.pitched)
                s.dividerPerPeriod = std::ldexp(s.dividerPerPeriod, -t.octaveShift);
        for (const NoteSpan &n : notes) {
            SampleTuning &s = t.samples[n.sample];
            if (s.pitched && exactDivider(s, n.period) > highestDivider + 0.5)
                ++s.foldedNotes;
        }
    }
    for (std::size_t i = 0; i < sampleCount; ++i) {
        SampleTuning &s = t.samples[i];
        const PitchCorrection &c = settings.correction[i];
        if (c == PitchCorrection{})
            continue;
        s.dividerPerPeriod =
            (s.dividerPerPeriod != 0 ? s.dividerPerPeriod : periodRuleFactor) * correctionFactor(c);
    }
    return t;
}

TuningSuggestion suggestTuning(const Module &module, const ModuleData &data,
                               const OptionSet &options) {
    ConversionSettings bySample;
    bySample.tuning = TuningRule::sample;
    const Tuning t = computeTuning(module, data, options, bySample);
    double lowest = 0, highest = 0;
    std::size_t pitched = 0;
    for (const SampleTuning &s : t.samples) {
        if (!s.pitched || s.notes == 0)
            continue;
        // How far the period rule moves the sample's notes from the module's pitch.
        const double cents =
            1200.0 * std::log2(std::ldexp(s.dividerPerPeriod, t.octaveShift) / periodRuleFactor);
        lowest = pitched == 0 ? cents : std::min(lowest, cents);
        highest = pitched == 0 ? cents : std::max(highest, cents);
        ++pitched;
    }
    TuningSuggestion suggestion;
    if (pitched == 0) {
        suggestion.reason = "no pitched sample plays a note: the tuning changes nothing";
        return suggestion;
    }
    const auto semitones = [](double cents) {
        const long tenths = std::lround(cents / 10);
        return (tenths < 0 ? "-" : "+") + std::to_string(std::labs(tenths) / 10) + "." +
               std::to_string(std::labs(tenths) % 10);
    };
    suggestion.rule = TuningRule::sample;
    suggestion.decided = true;
    suggestion.reason = std::to_string(pitched) + " pitched sample(s), which the period rule " +
                        "moves by " + semitones(lowest) +
                        (pitched > 1 ? " to " + semitones(highest) : "") +
                        " semitones: each at its own pitch";
    return suggestion;
}

double dividerPerPeriod(const Tuning &tuning, std::size_t sample) {
    const double f = sample < sampleCount ? tuning.samples[sample].dividerPerPeriod : 0;
    return f != 0 ? f : periodRuleFactor;
}

std::uint16_t tunedDivider(const Tuning &tuning, std::uint8_t sample, std::uint16_t period) {
    const double f = sample < sampleCount ? tuning.samples[sample].dividerPerPeriod : 0;
    if (f == 0)
        return periodToDivider(period);
    double d = f * period;
    while (d > highestDivider + 0.5)
        d /= 2;
    return static_cast<std::uint16_t>(
        std::clamp<long>(std::lround(d), lowestDivider, highestDivider));
}

double modulePitchHz(double cycleBytes, int finetune, std::uint16_t period) {
    return amigaClock / (period * finetuneFactor(finetune)) / cycleBytes;
}

double psgPitchHz(std::uint16_t divider) {
    return psgClock / (32.0 * divider);
}

} // namespace warbler
