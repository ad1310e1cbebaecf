// What the tables of warbler-score share: their lines, numbers and module names, loading a
// module for scoring, and the verdict on a difference between two scores.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/module.h"
#include "core/module_data.h"
#include "options/options.h"
#include "tools/likeness.h"

namespace warbler::audio {

inline constexpr std::string_view scoreProgram = "warbler-score";

// A line of a table or of a description; module names from files are shown escaped.
void say(const std::string &line);

// `v` with `decimals` decimals.
std::string fixed(double v, int decimals = 1);

// The file name of `path` without its directories.
std::string baseName(const std::string &path);

// Loads the module file `name` with the default options, its bytes and their data; false
// after saying why.
bool loadForScoring(const std::string &name, Module &module, OptionSet &options, ModuleData &data,
                    std::vector<std::uint8_t> &bytes);

// The paired difference b - a of two scores and its standard error over the segments.
struct Difference {
    double mean = 0;
    double standardError = 0;
};
using SegmentScores = std::array<double, scoreSegments>;
Difference difference(const SegmentScores &a, const SegmentScores &b);

// -1 clearly worse, 0 within the noise, 1 clearly better: beyond twice the standard error
// and beyond `margin`.
int verdict(const Difference &d, double margin);

// "better", "WORSE" or "same" for a verdict.
std::string verdictWord(int verdict);

} // namespace warbler::audio
