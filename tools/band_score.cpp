/*
 * Scores how closely a PSG rendering follows the original in four frequency bands. Each
 * spectrogram is reduced to an onset and a loudness curve per band, the PSG curves are resampled
 * onto the original's frames, and each pair of curves is correlated. The score is the scaled sum
 * of those correlations.
 */
#include "tools/band_score.h"

#include <cmath>

namespace warbler::audio {

namespace {

// Band b runs from edge b up to, but not including, edge b + 1. Bins are about 10.8 Hz apart, so
// bin 1 falls below 20 Hz and is left out.
constexpr std::array<double, scoreBands + 1> bandEdgesHz = {20, 150, 600, 2400, 11000};
// Lets quiet onsets count: a rise from 0.01 to 0.02 gives about 0.41, one from 1.00 to 1.01 only
// about 0.01.
constexpr float logCompression = 100.0f;

// Per frame of each band: the positive change of log magnitude, and the log of the energy.
struct BandEnvelopes {
    std::array<std::vector<double>, scoreBands> onset, loudness;
};

BandEnvelopes envelopes(const Spectrogram &s) {
    BandEnvelopes e;
    for (std::size_t b = 0; b < scoreBands; ++b) {
        e.onset[b].assign(s.frames, 0.0);
        e.loudness[b].assign(s.frames, 0.0);
    }
    for (std::size_t f = 0; f < s.frames; ++f)
        for (std::size_t k = 1; k < spectrumBins; ++k) {
            const double hz = static_cast<double>(k) * featureRate / fftSize;
            std::size_t b = 0;
            // Ends at scoreBands for a bin at or above the top edge, which the next test skips.
            while (b < scoreBands && hz >= bandEdgesHz[b + 1])
                ++b;
            if (b == scoreBands || hz < bandEdgesHz[0])
                continue;
            const float m = s.frame(f)[k];
            e.loudness[b][f] += static_cast<double>(m) * m;
            if (f > 0) {
                const float rise =
                    std::log1p(logCompression * m) - std::log1p(logCompression * s.frame(f - 1)[k]);
                // Falls are dropped, or a decaying note would cancel a hit in the same band.
                if (rise > 0)
                    e.onset[b][f] += rise;
            }
        }
    for (auto &band : e.loudness)
        for (double &v : band)
            v = std::log10(v + 1e-6); // -60 dB floor: silence is a level too
    return e;
}

double at(const std::vector<double> &v, double position) {
    if (position < 0 || position >= static_cast<double>(v.size() - 1))
        return v.empty() ? 0 : v.front();
    // Interpolates linearly: position 2.25 takes three quarters of v[2] and one quarter of v[3].
    const auto i = static_cast<std::size_t>(position);
    const double t = position - static_cast<double>(i);
    return v[i] * (1 - t) + v[i + 1] * t;
}

// Subtracting the means and dividing by the spreads cancels offset and gain, so an evenly quieter
// version loses nothing. A flat curve gives 0 instead of a division by zero. `b` must be at least
// as long as `a`.
double correlation(const std::vector<double> &a, const std::vector<double> &b) {
    const double n = static_cast<double>(a.size());
    if (a.size() < 2)
        return 0;
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        ma += a[i], mb += b[i];
    ma /= n, mb /= n;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

} // namespace

BandLikeness compareBands(const Spectrogram &original, const Spectrogram &psg, double stretch,
                          double lagFrames) {
    const BandEnvelopes o = envelopes(original), p = envelopes(psg);
    BandLikeness result;
    double sum = 0;
    for (std::size_t b = 0; b < scoreBands; ++b) {
        std::vector<double> onset, loudness;
        for (std::size_t f = 0; f < original.frames; ++f) {
            // With stretch 1.02 and lag 3, original frame 100 reads PSG position 105.
            const double position = static_cast<double>(f) * stretch + lagFrames;
            onset.push_back(at(p.onset[b], position));
            loudness.push_back(at(p.loudness[b], position));
        }
        result.onset[b] = correlation(o.onset[b], onset);
        result.loudness[b] = correlation(o.loudness[b], loudness);
        sum += result.onset[b] + result.loudness[b];
    }
    // Eight correlations of 1 sum to 8, and 50 * 8 / 4 = 100.
    result.score = 50.0 * sum / scoreBands;
    return result;
}

} // namespace warbler::audio
