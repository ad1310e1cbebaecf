// How alike two renderings of one song sound: the original module played by libopenmpt and
// the PSG version played through the replay model and libgme, compared by onset envelope
// (rhythm) and chroma (harmony) after matching the tempo and the key.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/module.h"
#include "options/settings.h"
#include "tools/audio_features.h"

namespace warbler::audio {

// The original at featureRate, mono, at most `seconds` long; `tempo` is its tempo in the
// first row, after any tempo effect there (125 plays 50 ticks a second). False with
// libopenmpt's message on failure.
bool renderOriginal(std::span<const std::uint8_t> fileBytes, double seconds,
                    std::vector<float> &mono, int &tempo, std::string &error);

// The PSG version of the module file at featureRate, mono, `seconds` long, in the song format
// `settings` names, played as a 60 Hz console plays it (five ticks in six frames).
bool renderPsg(const std::string &moduleFile, Module &module, const OptionSet &options,
               double seconds, std::vector<float> &mono, std::string &error,
               const ConversionSettings &settings = {});

struct Features {
    std::vector<float> onset; // smoothed onset envelope
    std::vector<Chroma> chroma;
    std::vector<float> chromaEnergy; // sum of each chroma frame
};
Features features(const std::vector<float> &mono);

inline constexpr std::size_t scoreSegments = 8;

struct Likeness {
    double score = 0;           // 0..100: the mean of the segment scores
    double onset = 0;           // Pearson correlation of the onset envelopes, -1..1
    double chroma = 0;          // mean correlation of the pitch classes over the original's
                                // sounding frames, in the key that matches best, -1..1
    double lagFrames = 0;       // the PSG version's delay that matches best, in feature frames
    int transposeSemitones = 0; // 0..11: the original moved up this far matches best
    std::array<double, scoreSegments> segmentScores{}; // 50 * (onset + chroma) per eighth
    double chromaInKey = 0; // the pitch classes compared in the module's own key, -1..1
    double scoreInKey = 0;  // 50 * (onset + chromaInKey): what a wrong key costs shows here
};

// Compares the PSG version with the original; `psgFramesPerOriginalFrame` stretches the PSG
// timeline onto the original's (the tempo the conversion does not carry).
Likeness compare(const Features &original, const Features &psg, double psgFramesPerOriginalFrame);

} // namespace warbler::audio
