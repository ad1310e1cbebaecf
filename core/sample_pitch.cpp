#include "core/sample_pitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace warbler {

namespace {

// A lag whose normalised difference falls below this is taken as the cycle (the first such
// dip, so that a strong second harmonic does not halve the cycle and a cycle repeated twice
// does not double it).
constexpr double dipThreshold = 0.15;
// A whole fraction of that lag is the cycle when it repeats at least this well.
constexpr double fractionThreshold = 0.3;
// In a loop, a lag of the loop's length always matches, the loop being played round: it is
// the cycle only for a short loop; a longer one is searched to half its length.
constexpr std::size_t longestOneCycleLoop = 256;
// A sample's windows agree on a cycle when they lie this close to their median.
constexpr double agreement = 0.03;
constexpr std::size_t bodyWindows = 5;
constexpr std::size_t attackBytes = 256;  // at most; the sound settles after its start
constexpr std::size_t longestLoop = 4096; // compared whole; a longer loop as a body
// Many cycles measure the cycle when their lag lies within this fraction of the one cycle's
// multiple, and the signal repeats after them with at most this share of its energy as the
// difference.
constexpr double multipleSlack = 0.01;
constexpr double multipleDifference = 0.25;
// The part of a one-shot sample a note that plays it through is heard by, in percent.
constexpr std::size_t oneShotHeardFrom = 15, oneShotHeardTo = 75;

double squaredDifference(std::span<const float> x, std::size_t lag, std::size_t width,
                         bool circular) {
    double sum = 0;
    const std::size_t n = x.size();
    for (std::size_t j = 0; j < width; ++j) {
        const std::size_t k = circular ? (j + lag) % n : j + lag;
        const double d = static_cast<double>(x[j]) - x[k];
        sum += d * d;
    }
    return sum;
}

// The lag of the dip at `at` in the differences `d`, refined between whole lags by the
// parabola through its neighbours.
double refinedLag(const std::vector<double> &d, std::size_t at) {
    double lag = static_cast<double>(at);
    if (at >= 1 && at + 1 < d.size()) {
        const double a = d[at - 1], b = d[at], c = d[at + 1];
        const double curve = a - 2 * b + c;
        if (curve > 0)
            lag += std::clamp((a - c) / (2 * curve), -0.5, 0.5);
    }
    return lag;
}

std::vector<float> floatsOf(std::span<const std::int8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

CycleEstimate findCycle(std::span<const float> values, double minLag, double maxLag,
                        bool circular) {
    const std::size_t n = values.size();
    const auto first = static_cast<std::size_t>(std::max(2.0, std::ceil(minLag)));
    auto last = static_cast<std::size_t>(std::max(0.0, std::floor(maxLag)));
    last = circular ? std::min(last, n) : std::min(last, n / 2);
    if (n < 4 || last < first + 1)
        return {};
    const std::size_t width = circular ? n : n - last - 1;
    double energy = 0;
    for (std::size_t j = 0; j < width; ++j)
        energy += static_cast<double>(values[j]) * values[j];
    if (energy <= 0)
        return {};

    // d[lag] for lags 0..last + 1; normalised[lag] = d[lag] / (mean of d[1..lag]).
    std::vector<double> d(last + 2, 0.0), normalised(last + 2, 1.0);
    double running = 0;
    std::size_t best = 0;
    for (std::size_t lag = 1; lag <= last + 1; ++lag) {
        d[lag] = squaredDifference(values, lag, width, circular);
        running += d[lag];
        normalised[lag] = running > 0 ? d[lag] * static_cast<double>(lag) / running : 1.0;
        if (lag <= first)
            continue;
        const std::size_t previous = lag - 1;
        if (best == 0 || normalised[previous] < normalised[best])
            best = previous;
        // The first dip under the threshold, at its lowest point.
        if (previous >= first && normalised[previous] < dipThreshold &&
            normalised[lag] >= normalised[previous]) {
            best = previous;
            break;
        }
    }
    if (best == 0)
        best = last;
    // A cycle that repeats with a small change (vibrato, chorus) dips less at its own length
    // than at twice or three times that: the shortest whole fraction of the lag found that
    // still repeats well is the cycle.
    for (std::size_t k = 4; k >= 2; --k) {
        const std::size_t centre = (best + k / 2) / k;
        if (centre < first + 1)
            continue;
        std::size_t low = centre;
        for (std::size_t lag = centre - 1; lag <= std::min(centre + 1, last); ++lag)
            if (normalised[lag] < normalised[low])
                low = lag;
        if (normalised[low] < fractionThreshold) {
            best = low;
            break;
        }
    }
    const double confidence = std::clamp(1.0 - normalised[best], 0.0, 1.0);
    // One cycle's length is a whole number of values give or take a fraction, and a sampled
    // sound's cycles waver around theirs (a note resampled to bytes alternates cycles of 22
    // and 23): the lag of many cycles, divided by their number, measures the mean cycle, which
    // is the pitch heard. The multiples double while they are within reach and the signal still
    // repeats after them, each found near where the one before puts it.
    double length = refinedLag(d, best);
    for (std::size_t m = 2;; m *= 2) {
        const double expected = length * static_cast<double>(m);
        // Near enough to find the dip, too near to take a neighbouring cycle's.
        const auto reach = static_cast<std::size_t>(
            std::clamp(std::ceil(expected * multipleSlack), 1.0, std::max(1.0, length / 3)));
        const auto centre = static_cast<std::size_t>(std::lround(expected));
        if (centre + reach + 1 > last || centre < reach + 1)
            break;
        std::vector<double> near(2 * reach + 3, 0.0);
        for (std::size_t i = 0; i < near.size(); ++i)
            near[i] = squaredDifference(values, centre - reach - 1 + i, width, circular);
        const auto low = static_cast<std::size_t>(
            std::min_element(near.begin() + 1, near.end() - 1) - near.begin());
        const bool dip = near[low - 1] >= near[low] && near[low + 1] >= near[low];
        if (!dip || near[low] > multipleDifference * 2 * energy)
            break;
        length = (static_cast<double>(centre - reach - 1) + refinedLag(near, low)) /
                 static_cast<double>(m);
    }
    return {length, confidence};
}

namespace {

// The cycle of bytes `from`..`to` of a sample's body, in windows spread over them that must
// agree; `fallback` when they do not (its confidence raised to theirs), or, with `several`,
// when one window covers them.
SampleCycle bodyCycle(std::span<const std::int8_t> data, std::size_t from, std::size_t to,
                      SampleCycle fallback, bool several) {
    to = std::min(to, data.size());
    if (to < from + 16)
        return fallback;
    const std::size_t span = to - from;
    const double maxLag = std::min(longestCycleBytes, static_cast<double>(span) / 3);
    const std::size_t window = std::min<std::size_t>(span, 1024 + static_cast<std::size_t>(maxLag));
    if (several && window == span)
        return fallback;
    // A long middle is read in windows half a window apart: a sample with vibrato in it
    // wavers around its pitch, and windows that fall where it happens to be sharp or flat
    // leave the median off it.
    const std::size_t count = several ? std::max(bodyWindows, 2 * span / window + 1) : bodyWindows;
    std::vector<double> lengths, confidences;
    for (std::size_t w = 0; w < count; ++w) {
        const std::size_t at = from + (span - window) * w / (count - 1);
        const std::vector<float> x = floatsOf(data.subspan(at, window));
        const CycleEstimate e = findCycle(x, shortestCycleBytes, maxLag, false);
        confidences.push_back(e.confidence);
        if (e.length >= shortestCycleBytes && e.confidence * 100 >= pitchedConfidencePercent - 0.5)
            lengths.push_back(e.length);
        if (window == span)
            break; // one window covers the whole body
    }
    const int percent = static_cast<int>(std::lround(median(confidences) * 100));
    fallback.confidencePercent = std::max(fallback.confidencePercent, percent);
    if (lengths.empty())
        return fallback;
    const double m = median(lengths);
    const auto agreeing =
        static_cast<std::size_t>(std::count_if(lengths.begin(), lengths.end(), [m](double l) {
            return std::abs(l - m) <= agreement * m;
        }));
    if (2 * agreeing <= confidences.size() && confidences.size() > 1)
        return fallback;
    return {m, percent, CycleSource::body};
}

} // namespace

SampleCycle measureSampleCycle(std::span<const std::int8_t> data, std::uint32_t repeatOffsetBytes,
                               std::uint32_t repeatLengthBytes) {
    const std::size_t size = data.size();
    SampleCycle none;
    const bool loops = repeatLengthBytes > 2 && repeatOffsetBytes < size;
    if (loops) {
        const std::size_t loop = std::min<std::size_t>(repeatLengthBytes, size - repeatOffsetBytes);
        if (loop >= 4 && loop <= longestLoop) {
            const std::vector<float> x = floatsOf(data.subspan(repeatOffsetBytes, loop));
            const double reach = loop <= longestOneCycleLoop ? double(loop) : loop / 2.0;
            const CycleEstimate e =
                findCycle(x, shortestCycleBytes, std::min(longestCycleBytes, reach), true);
            const int percent = static_cast<int>(std::lround(e.confidence * 100));
            if (e.length >= shortestCycleBytes && percent >= pitchedConfidencePercent)
                return {e.length, percent, CycleSource::loop};
            none.confidencePercent = percent;
        }
    }
    // The body after its attack, in windows spread over its first part, the part most notes
    // play before the next.
    const std::size_t start = std::min(attackBytes, size / 10);
    const std::size_t heard =
        std::max<std::size_t>(size * 2 / 5, std::min<std::size_t>(size, 4096));
    const SampleCycle early = bodyCycle(data, start, heard, none, false);
    if (loops)
        return early;
    // A one-shot's pitch drifts as it decays (a plucked or struck sound flattens or sharpens
    // by a third of a semitone along its body): a note that plays it through is heard at the
    // pitch of its middle, past the attack and before the faded tail, where several windows
    // agree (a short one's middle is too short to tell a drift from a wavering cycle).
    return bodyCycle(data, size * oneShotHeardFrom / 100, size * oneShotHeardTo / 100, early, true);
}

} // namespace warbler
