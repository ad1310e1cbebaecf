// An independent likeness score that weighs what the onset-and-chroma score does not: the
// drums and the high frequencies. The spectrum is cut into four bands (below 150 Hz, to 600 Hz,
// to 2.4 kHz, above), and in each the onsets (where notes and hits start) and the loudness
// contour of the PSG version are correlated with the original's, on the original's frames.
#pragma once

#include <array>
#include <vector>

#include "tools/audio_features.h"

namespace warbler::audio {

inline constexpr std::size_t scoreBands = 4;

struct BandLikeness {
    double score = 0; // 0..100: 50 x (mean onset correlation + mean loudness correlation)
    std::array<double, scoreBands> onset{};    // per band, -1..1
    std::array<double, scoreBands> loudness{}; // per band, -1..1
};

// The band score of `psg` against `original` (spectrograms at featureRate), the PSG timeline
// stretched by `stretch` and delayed by `lagFrames` feature frames.
BandLikeness compareBands(const Spectrogram &original, const Spectrogram &psg, double stretch,
                          double lagFrames);

} // namespace warbler::audio
