#include "core/tuning.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/channel_walk.h"
#include "core/conversion_plan.h"
#include "core/pattern.h"

namespace warbler {

namespace {

constexpr int largestShift = 6; // octaves; a song never needs more than the PSG's range
// Above this a note is out of place: the PSG's square turns shrill, and its dividers (56 and
// below) lose the pitch by up to a sixth of a semitone.
constexpr double highestPlaceHz = 1500.0;
// A note an octave above it costs as much as this many octaves folded.
constexpr double highOctaveCost = 2.0;

struct NoteSpan {
    std::uint8_t sample;
    std::uint16_t period;
};

// Every note the song starts on a tone channel (as `options` route the channels), in the
// order and as often as the song plays it, with `settings`' structure: the channel walk's.
std::vector<NoteSpan> toneNotes(const Module &module, const ModuleData &data,
                                const OptionSet &options, const ConversionSettings &settings) {
    std::vector<NoteSpan> notes;
    for (const WalkedRow &walked : walkSong(module, data, plannedEffectTable(settings))) {
        const std::uint8_t noiseSource = effectiveNoiseChannelSource(options, walked.place.pattern);
        for (std::size_t c = 0; c < moduleChannels; ++c) {
            const ChannelNote &note = walked.notes[c];
            if (note.starts && c != noiseSource)
                notes.push_back({note.sample, note.period});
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

// The whole song's shift in octaves that puts its notes best: each octave a note still lies
// below the PSG's range costs one (it folds up by it, which bends the tune), each octave a
// note lies above highestPlaceHz costs highOctaveCost (all of it heard, and off pitch); a tie
// goes to the smaller shift.
int bestShift(const Tuning &t, const std::vector<NoteSpan> &notes) {
    int best = 0;
    double bestCost = 0;
    for (int k = 0; k <= largestShift; ++k) {
        double cost = 0;
        for (const NoteSpan &n : notes) {
            const SampleTuning &s = t.samples[n.sample];
            if (!s.pitched)
                continue;
            double d = std::ldexp(exactDivider(s, n.period), -k);
            for (; d > highestDivider + 0.5; d /= 2)
                cost += 1;
            cost += highOctaveCost * std::max(0.0, std::log2(psgClock / (32 * d) / highestPlaceHz));
        }
        if (k == 0 || cost < bestCost - 1e-9) {
            best = k;
            bestCost = cost;
        }
    }
    return best;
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
    const std::vector<NoteSpan> notes = toneNotes(module, data, options, settings);
    for (const NoteSpan &n : notes) {
        SampleTuning &s = t.samples[n.sample];
        ++s.notes;
        s.lowestPeriod = s.lowestPeriod == 0 ? n.period : std::min(s.lowestPeriod, n.period);
        s.highestPeriod = std::max(s.highestPeriod, n.period);
    }
    if (bySample) {
        t.octaveShift = bestShift(t, notes);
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
