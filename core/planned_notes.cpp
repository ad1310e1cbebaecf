/*
 * Answers, note by note, what a conversion plan changes, and falls back to the plain rule when the
 * plan is absent or specified. The result of levelInDecibels is meant to be passed on to
 * plannedNoteVolume and plannedLevel, so that a note's start volume and its levels stay on one
 * scale. The envelope functions turn measured block loudness into a ratio to the sample's start,
 * which plannedLevel can take as its amplitude factor. No state is kept between calls.
 */
#include "core/planned_notes.h"

#include <algorithm>
#include <cmath>

#include "core/pattern.h"

namespace warbler {

namespace {

// Must come before any use of the plan pointer: the && and || chains below rely on it to stop at a
// null plan.
bool active(const ConversionPlan *plan) {
    return plan != nullptr && !isSpecifiedPlan(*plan);
}

constexpr double decibelsPerStep = 2.0;
constexpr int silentLevel = 0;
constexpr int loudestLevel = 15;

} // namespace

std::uint16_t plannedDivider(const ConversionPlan *plan, bool tone, std::uint8_t sample,
                             std::uint16_t period) {
    if (!active(plan) || !tone)
        return periodToDivider(period);
    return tunedDivider(plan->tuning, sample, period);
}

bool levelInDecibels(const ConversionPlan *plan, std::uint8_t sample, bool noise) {
    if (!active(plan) || plan->settings.volume != VolumeCurve::decibel)
        return false;
    const bool drum = !plan->envelopes[sample].lasts;
    const bool pitched = plan->tuning.samples[sample].cycle.lengthBytes > 0;
    return noise ? drum : drum || pitched;
}

std::int16_t plannedNoteVolume(const ConversionPlan *plan, const Module &module,
                               std::uint8_t sample, bool decibels) {
    if (active(plan) && decibels)
        return scaleVolume(plan->headerVolume[sample]);
    return noteVolume(module.samples[sample].defaultVolume);
}

bool lastsItsSample(const ConversionPlan *plan, std::uint8_t sample, bool noise) {
    return active(plan) && plan->settings.oneShot == OneShotLength::sample &&
           plan->lengthBytes[sample] > 0 && !noise && plan->envelopes[sample].lasts;
}

bool loopsFromItsStart(const ConversionPlan *plan, std::uint8_t sample, bool noise) {
    // On the noise channel such a loop (mostly a tone's) would be held as hiss: it keeps the
    // specified cut there.
    return active(plan) && plan->settings.oneShot == OneShotLength::sample && plan->loops[sample] &&
           !noise;
}

double sampleBytesPerSecond(const ConversionPlan &plan, std::uint8_t sample, std::uint16_t period) {
    // 96 finetune units make an octave: 96 halves the period and so doubles the byte rate.
    const double finetune = std::exp2(-plan.finetune[sample] / 96.0);
    return amigaClock / std::max(1.0, period * finetune);
}

double envelopeFactor(const ConversionPlan &plan, std::uint8_t sample, double from, double to) {
    const SampleEnvelope &e = plan.envelopes[sample];
    if (e.startLoudness <= 0 || from >= plan.lengthBytes[sample])
        return 0;
    const auto first = static_cast<std::size_t>(std::max(0.0, from) / envelopeBlockBytes);
    // A plain mean over every block touched, the one holding `to` included: a span from 0 to
    // exactly one block's length averages blocks 0 and 1.
    const auto last = std::min<std::size_t>(
        e.blockLoudness.size(),
        static_cast<std::size_t>(std::max(from, to) / envelopeBlockBytes) + 1);
    double sum = 0;
    for (std::size_t b = first; b < last; ++b)
        sum += e.blockLoudness[b];
    return last > first ? sum / static_cast<double>(last - first) / e.startLoudness : 0;
}

double envelopeLoudness(const SampleEnvelope &e, std::uint32_t lengthBytes, double from,
                        double to) {
    from = std::max(0.0, from);
    to = std::min<double>(to, lengthBytes);
    if (e.startLoudness <= 0 || from >= to)
        return 0;
    double sum = 0;
    for (auto b = static_cast<std::size_t>(from / envelopeBlockBytes);
         b < e.blockLoudness.size() && static_cast<double>(b * envelopeBlockBytes) < to; ++b) {
        const double blockFrom = std::max(from, static_cast<double>(b * envelopeBlockBytes));
        const double blockTo = std::min(to, static_cast<double>((b + 1) * envelopeBlockBytes));
        // Weighted by bytes: three quarters of a span at loudness 8 and one quarter at 4 give 7,
        // which against a start of 14 returns 0.5.
        sum += e.blockLoudness[b] * std::max(0.0, blockTo - blockFrom);
    }
    return sum / (to - from) / e.startLoudness;
}

std::uint8_t plannedLevel(const ConversionPlan *plan, bool decibels, std::uint8_t sampleVolume,
                          int volume, double factor) {
    if (!active(plan) || !decibels) {
        if (factor == 1.0)
            return noteLevel(sampleVolume, volume);
        return noteLevel(sampleVolume, static_cast<int>(std::clamp(volume * factor, 0.0, 255.0)));
    }
    const double amplitude = sampleVolume / 15.0 * std::clamp(volume, 0, 255) / 255.0 * factor;
    // Zero has no logarithm, so silence is answered before the conversion.
    if (amplitude <= 0)
        return silentLevel;
    // Sample volume 15, note volume 255 and factor 0.5 lie 6.02 dB down: 3 steps, so level 12. The
    // clamp holds a factor above 1 at 15.
    const long steps = std::lround(-20.0 * std::log10(amplitude) / decibelsPerStep);
    return static_cast<std::uint8_t>(
        std::clamp<long>(loudestLevel - steps, silentLevel, loudestLevel));
}

} // namespace warbler
