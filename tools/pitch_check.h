// The pitch check: a sample's notes played solo, by libopenmpt from the module and by the
// replay model from the PSG version, and the pitch of each tracked in the rendered sound, so
// that the PSG version's tuning is measured against what the module plays.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/conversion_plan.h"
#include "core/module.h"

namespace warbler::pitch {

inline constexpr int renderRate = 44100;

// The pitch in Hz of the sound from `from` for `count` samples (at renderRate), 0 when it has
// none; `confidence` gets how well it repeats (0..1).
double trackPitch(std::span<const float> mono, std::size_t from, std::size_t count,
                  double &confidence);

// The pitch every `hopSamples` over the whole sound, for contours tick by tick (a 50 Hz tick is
// 882 samples); 0 where it has none.
std::vector<double> pitchContour(std::span<const float> mono, std::size_t hopSamples);

// A module of one pattern holding `sample` (0..30) of the module file `fileBytes` as its only
// sample, each of `periods` played for `rowsPerNote` rows on channel 0 at speed 6 and 125 BPM.
std::vector<std::uint8_t> soloModule(const Module &module, std::span<const std::uint8_t> fileBytes,
                                     std::size_t sample, std::span<const std::uint16_t> periods,
                                     std::size_t rowsPerNote);

// `seconds` of the module in `bytes` as libopenmpt plays it, mono at renderRate.
bool renderModule(std::span<const std::uint8_t> bytes, double seconds, std::vector<float> &mono,
                  std::string &error);

// `seconds` of the PSG version of the module in `bytes` (written to `scratchFile` to be
// converted), converted with `plan` (null: the specified conversion), mono at renderRate, as a
// 60 Hz console plays it.
bool renderPsgVersion(std::span<const std::uint8_t> bytes, const std::string &scratchFile,
                      const ConversionPlan *plan, double seconds, std::vector<float> &mono,
                      std::string &error);

// One note of the check.
struct NoteCheck {
    std::uint16_t period = 0;
    double moduleHz = 0;   // tracked in libopenmpt's render
    double analysisHz = 0; // what the measured cycle predicts
    double beforeHz = 0;   // tracked in the PSG version by the period rule
    double afterHz = 0;    // and with the tuning, the song's octave shift taken out
    int foldedOctaves = 0; // the octaves the tuning folds the note up by, below the PSG's range
};

struct SampleCheck {
    std::size_t sample = 0; // 0..30
    SampleTuning tuning;
    std::vector<NoteCheck> notes;
};

// Checks every pitched sample the song plays: its lowest and highest note (and the one between
// them), solo from both sides; `scratchFile` names a file the solo modules are written to.
bool checkModule(const std::string &moduleFile, const std::string &scratchFile,
                 std::vector<SampleCheck> &checks, int &octaveShift, std::string &error);

// 1200 log2(a / b), 0 when either is 0.
double cents(double a, double b);

} // namespace warbler::pitch
