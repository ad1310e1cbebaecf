// What the scoring and the spectrograms look at in a sound: short-time spectra (FFTW), the
// onset envelope and the chroma of each frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace warbler::audio {

inline constexpr std::size_t featureRate = 22050; // samples a second of the analysed sound
inline constexpr std::size_t fftSize = 2048;
inline constexpr std::size_t hopSize = 512; // about 23 ms
inline constexpr std::size_t spectrumBins = fftSize / 2 + 1;

// Magnitudes of Hann-windowed frames `hopSize` apart, `spectrumBins` each.
struct Spectrogram {
    std::size_t frames = 0;
    std::vector<float> magnitude; // frame-major
    const float *frame(std::size_t f) const { return magnitude.data() + f * spectrumBins; }
};

// The spectrogram of mono samples at featureRate.
Spectrogram spectrogram(const std::vector<float> &mono);

// Per frame, the positive change of log-compressed magnitude summed over the bins: large
// where notes and drums start. Frame 0 is 0.
std::vector<float> onsetEnvelope(const Spectrogram &s);

using Chroma = std::array<float, 12>; // energy per pitch class, C first; all 0 in silence

// Per frame, the spectrum's energy from 65 Hz to 4.2 kHz folded onto the twelve pitch classes.
std::vector<Chroma> chromagram(const Spectrogram &s);

// Interleaved 16-bit stereo at 44.1 kHz as mono floats (-1..1) at featureRate.
std::vector<float> monoAtFeatureRate(const std::vector<std::int16_t> &stereo44k);

} // namespace warbler::audio
