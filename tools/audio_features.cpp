/*
 * Turns 16-bit stereo into mono floats and derives per-frame features from them. The mono samples
 * become a magnitude spectrogram, and both the onset envelope and the chroma are computed from
 * that one spectrogram, so their frame indices line up. No state is kept between calls, and sound
 * too short for one window gives empty results throughout.
 */
#include "tools/audio_features.h"

#include <cmath>
#include <fftw3.h>
#include <numbers>

namespace warbler::audio {

namespace {

constexpr float logCompression = 100.0f; // log(1 + 100 |X|): loud and quiet notes both count
constexpr double lowestChromaHz = 65.0;
constexpr double highestChromaHz = 4200.0;

} // namespace

Spectrogram spectrogram(const std::vector<float> &mono) {
    Spectrogram s;
    // The sizes are unsigned, so without this return the subtraction below would wrap to a huge
    // frame count.
    if (mono.size() < fftSize)
        return s;
    // Only whole windows count and a shorter tail is dropped: 2559 samples give 1 frame, 2560 give
    // 2.
    s.frames = (mono.size() - fftSize) / hopSize + 1;
    s.magnitude.resize(s.frames * spectrumBins);
    std::vector<double> window(fftSize);
    for (std::size_t i = 0; i < fftSize; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                         static_cast<double>(fftSize));
    double *in = fftw_alloc_real(fftSize);
    fftw_complex *out = fftw_alloc_complex(spectrumBins);
    // The plan is tied to these two buffers, so every frame is copied into the same input before
    // it runs.
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(fftSize), in, out, FFTW_ESTIMATE);
    for (std::size_t f = 0; f < s.frames; ++f) {
        for (std::size_t i = 0; i < fftSize; ++i)
            in[i] = mono[f * hopSize + i] * window[i];
        fftw_execute(plan);
        float *m = s.magnitude.data() + f * spectrumBins;
        // The Hann window sums to fftSize / 2 and a real sine splits over two mirrored bins, so a
        // full-scale sine centred on a bin comes out as about 1.
        for (std::size_t k = 0; k < spectrumBins; ++k)
            m[k] = static_cast<float>(std::hypot(out[k][0], out[k][1]) / (fftSize / 4.0));
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
    return s;
}

std::vector<float> onsetEnvelope(const Spectrogram &s) {
    std::vector<float> envelope(s.frames, 0.0f);
    for (std::size_t f = 1; f < s.frames; ++f) {
        const float *now = s.frame(f);
        const float *before = s.frame(f - 1);
        float flux = 0;
        for (std::size_t k = 1; k < spectrumBins; ++k) {
            const float rise =
                std::log1p(logCompression * now[k]) - std::log1p(logCompression * before[k]);
            // Falling bins are ignored, so a note dying away cannot cancel another one starting.
            if (rise > 0)
                flux += rise;
        }
        envelope[f] = flux;
    }
    return envelope;
}

std::vector<Chroma> chromagram(const Spectrogram &s) {
    // Each bin's pitch class, or -1 outside the range.
    std::vector<int> pitchClass(spectrumBins, -1);
    for (std::size_t k = 1; k < spectrumBins; ++k) {
        const double hz = static_cast<double>(k) * featureRate / fftSize;
        if (hz < lowestChromaHz || hz > highestChromaHz)
            continue;
        // Bin 41 is about 441.4 Hz, which rounds to note 69 and class 9, A. The lower limit keeps
        // the note number positive, so the remainder is a valid index.
        const long midi = std::lround(12.0 * std::log2(hz / 440.0) + 69.0);
        pitchClass[k] = static_cast<int>(midi % 12);
    }
    std::vector<Chroma> chroma(s.frames, Chroma{});
    for (std::size_t f = 0; f < s.frames; ++f) {
        const float *m = s.frame(f);
        for (std::size_t k = 1; k < spectrumBins; ++k)
            if (pitchClass[k] >= 0)
                chroma[f][static_cast<std::size_t>(pitchClass[k])] += m[k] * m[k];
    }
    return chroma;
}

std::vector<float> monoAtFeatureRate(const std::vector<std::int16_t> &stereo44k) {
    // 44.1 kHz to 22.05 kHz: each output sample is the mean of two frames of both channels,
    // a low-pass good enough for the features above.
    std::vector<float> mono(stereo44k.size() / 4);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        const std::int16_t *v = stereo44k.data() + 4 * i;
        mono[i] = static_cast<float>(v[0] + v[1] + v[2] + v[3]) / (4.0f * 32768.0f);
    }
    return mono;
}

} // namespace warbler::audio
