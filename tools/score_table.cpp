/*
 * Helpers for printing score tables, loading a module to be scored and judging two sets of segment
 * scores. difference() reduces the paired scores to a mean and its standard error, verdict()
 * weighs these against a margin, and verdictWord() names the outcome.
 */
#include "tools/score_table.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <span>

#include "core/report.h"
#include "util/command_line.h"
#include "util/files.h"

namespace warbler::audio {

void say(const std::string &line) {
    printLines(stdout, std::span(&line, 1));
}

std::string fixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string baseName(const std::string &path) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is returned.
    return path.substr(path.find_last_of('/') + 1);
}

bool loadForScoring(const std::string &name, Module &module, OptionSet &options, ModuleData &data,
                    std::vector<std::uint8_t> &bytes) {
    resetOptions(options);
    const LoadResult loaded = loadModule(name, module, options);
    if (loaded != LoadResult::ok) {
        const MessageLines m = commandLineLoadFailureMessage(loaded, module);
        sayError(scoreProgram, name + " " + m.first + " " + m.second);
        return false;
    }
    if (int error = 0;
        !readWholeFile(name, bytes, std::numeric_limits<std::size_t>::max(), &error)) {
        sayError(scoreProgram, name + ": " + openFailureReason(error));
        return false;
    }
    // Needs both the loaded module and the file's raw bytes, so it comes after both reads.
    data = moduleData(module, bytes);
    return true;
}

Difference difference(const SegmentScores &a, const SegmentScores &b) {
    Difference d;
    for (std::size_t k = 0; k < scoreSegments; ++k)
        d.mean += (b[k] - a[k]) / scoreSegments;
    double sq = 0;
    for (std::size_t k = 0; k < scoreSegments; ++k) {
        const double dk = b[k] - a[k] - d.mean;
        sq += dk * dk;
    }
    const double n = scoreSegments;
    // The sample variance sq / (n - 1), divided by n for the variance of the mean.
    d.standardError = std::sqrt(sq / (n - 1) / n);
    return d;
}

int verdict(const Difference &d, double margin) {
    // The larger bound counts: a standard error of 0.2 and a margin of 0.3 give 0.4, so a mean of
    // 0.5 is 1 and one of exactly 0.4 is 0.
    const double threshold = std::max(2.0 * d.standardError, margin);
    return d.mean > threshold ? 1 : d.mean < -threshold ? -1 : 0;
}

std::string verdictWord(int verdict) {
    return verdict > 0 ? "better" : verdict < 0 ? "WORSE" : "same";
}

} // namespace warbler::audio
