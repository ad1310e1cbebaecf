/*
 * Compares the standard and the extended song format by how close each one's PSG rendering comes
 * to the original module's sound. For each module the original is rendered once and both
 * conversions are measured against it, by likeness and by pitch contour. The rows are all gathered
 * before anything is printed, because the margin for a clear difference comes from the largest
 * null change among them. A module that fails therefore ends the run without a table.
 */
#include "tools/format_table.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/report.h"
#include "core/vgm.h"
#include "extended/effect_table.h"
#include "tools/contour.h"
#include "tools/score_table.h"
#include "util/command_line.h"

namespace warbler::audio {

namespace {

// The order matters: the table reads index 0 as the standard format and index 1 as the extended
// one.
constexpr std::array<SongDataFormat, 2> formats = {SongDataFormat::standard,
                                                   SongDataFormat::extended};

// One format's result for one module. The segment scores are kept beside the total because the
// verdict needs their spread, not just their mean.
struct FormatScore {
    Likeness likeness;
    ContourLikeness contour;
    SegmentScores combined{};
    double score = 0; // with the contour part
};

struct ModuleRow {
    std::string name;
    std::uint32_t effectCells = 0; // cells of effects the extended format carries and the
                                   // standard one does not
    std::array<FormatScore, 2> formats{};
    double nullChange = 0; // the extended's combined score moved by a change nobody hears
};

// The cells whose effects the standard format loses and the extended one carries.
std::uint32_t carriedOnlyByExtended(const Module &module, const ModuleData &data) {
    const LossReport standard = findLostEffects(module, data);
    const LossReport extended = findLostEffects(module, data, extended::extendedEffectTable());
    std::uint32_t cells = 0;
    // Each kind of effect is taken by itself and never below 0, as the counts are unsigned: 12
    // lost against 3 adds 9, while 3 against 12 adds nothing and takes nothing from the other
    // kinds.
    for (std::size_t i = 0; i < lostEffectCount; ++i)
        cells += standard[i].count > extended[i].count ? standard[i].count - extended[i].count : 0;
    return cells;
}

FormatScore scored(const Likeness &likeness, const ContourLikeness &contour) {
    FormatScore f{likeness, contour, {}, scoreWithContour(likeness, contour)};
    for (std::size_t s = 0; s < scoreSegments; ++s)
        f.combined[s] = segmentWithContour(likeness, contour, s);
    return f;
}

// Fills `row` for one module. On false the row is only partly filled and must not be used.
bool scoreModule(const std::string &name, double seconds, ModuleRow &row) {
    row.name = baseName(name);
    Module module;
    OptionSet options;
    ModuleData data;
    std::vector<std::uint8_t> bytes;
    if (!loadForScoring(name, module, options, data, bytes))
        return false;
    row.effectCells = carriedOnlyByExtended(module, data);
    std::vector<float> originalSound;
    int tempo = 125;
    std::string error;
    ChannelContours originalContour;
    if (!renderOriginal(bytes, seconds, originalSound, tempo, error) ||
        !originalContours(bytes, module, seconds, originalContour, error)) {
        sayError(scoreProgram, name + ": " + error);
        return false;
    }
    const Features original = features(originalSound);
    // With the BPM carried the PSG version keeps the module's time: 50 ticks a second at
    // 125 BPM, which a 60 Hz console plays at five ticks in six of its frames.
    const double ticksPerSecond = 5.0 / 6.0 * ntscTiming.psgClock / ntscTiming.cyclesPerFrame;
    // PSG frames per original frame: at 59.92 console frames a second there are 49.93 ticks, so
    // the PSG version runs about 1.001 times as long. Without this stretch the two would drift
    // apart over a long excerpt.
    const double ownTime = 50.0 / ticksPerSecond;
    // The length comes from what was really rendered, which is shorter than `seconds` when the
    // song ends early. The extra second leaves the lag search in compare() frames to read past the
    // end.
    const double psgSeconds =
        static_cast<double>(originalSound.size()) / featureRate * ownTime + 1.0;
    for (std::size_t f = 0; f < formats.size(); ++f) {
        ConversionSettings settings;
        applyFaithfulPreset(settings);
        // Set after the preset, so that the format under test stands whatever the preset writes.
        settings.format = formats[f];
        std::vector<float> psg;
        ChannelContours psgContour;
        if (!renderPsg(module.fileName, module, options, psgSeconds, psg, error, settings) ||
            !psgContours(bytes, module, options, settings, seconds, psgContour, error)) {
            sayError(scoreProgram, name + ": " + error);
            return false;
        }
        const ContourLikeness contour = compareContours(originalContour, psgContour, 1.0);
        row.formats[f] = scored(compare(original, features(psg), ownTime), contour);
        if (formats[f] == SongDataFormat::extended) {
            // The null change: a third of a frame of delay and 3 dB less.
            psg.insert(psg.begin(), hopSize / 3, 0.0f);
            for (float &v : psg)
                v *= 0.7f;
            // The unchanged score was stored before `psg` was altered in place. The contour is
            // reused, so only the likeness part can move; the sign is kept, and the margin takes
            // the absolute value.
            row.nullChange = scored(compare(original, features(psg), ownTime), contour).score -
                             row.formats[f].score;
        }
    }
    return true;
}

// The agreement is multiplied by 100 to read on the scale of the scores beside it.
std::string scoreCells(const FormatScore &f) {
    return fixed(f.likeness.score) + " | " + fixed(100 * f.contour.agreement) + " | " +
           fixed(f.score) + " |";
}

} // namespace

int printFormatTable(const std::vector<std::string> &modules, double seconds) {
    std::vector<ModuleRow> rows;
    for (const std::string &name : modules) {
        ModuleRow row;
        if (!scoreModule(name, seconds, row))
            return 1;
        rows.push_back(row);
    }
    // At least 1 point, otherwise the largest null change rounded up to the next half: 0.6 leaves
    // it at 1.0, 1.2 makes it 1.5. One margin serves every module.
    double margin = 1.0;
    for (const ModuleRow &r : rows)
        margin = std::max(margin, std::ceil(std::abs(r.nullChange) * 2.0) / 2.0);
    say("| module | effect cells | standard: score | contour | with contour | extended: score | "
        "contour | with contour | extended - standard | verdict | score alone | null |");
    say("|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---|---:|");
    int using_ = 0, better = 0, worse = 0, betterAlone = 0, worseAlone = 0;
    std::array<double, 6> sums{};
    for (const ModuleRow &r : rows) {
        // Standard first, extended second: a positive gain, and a positive verdict, favours the
        // extended format.
        const Difference gain = difference(r.formats[0].combined, r.formats[1].combined);
        const int v = verdict(gain, margin);
        const int alone = verdict(
            difference(r.formats[0].likeness.segmentScores, r.formats[1].likeness.segmentScores),
            margin);
        // Gains count only where the module uses effects that the extended format alone carries;
        // losses count on every module, as the extended format should do no harm elsewhere.
        if (r.effectCells > 0) {
            ++using_;
            better += v > 0;
            betterAlone += alone > 0;
        }
        worse += v < 0;
        worseAlone += alone < 0;
        for (std::size_t f = 0; f < 2; ++f) {
            // Slots 0 to 2 are the standard format's and 3 to 5 the extended one's, in the column
            // order of scoreCells().
            sums[3 * f] += r.formats[f].likeness.score;
            sums[3 * f + 1] += 100 * r.formats[f].contour.agreement;
            sums[3 * f + 2] += r.formats[f].score;
        }
        say("| " + r.name + " | " + std::to_string(r.effectCells) + " | " +
            scoreCells(r.formats[0]) + " " + scoreCells(r.formats[1]) + " " + fixed(gain.mean) +
            " ± " + fixed(gain.standardError) + " | " + verdictWord(v) + " | " +
            verdictWord(alone) + " | " + fixed(r.nullChange) + " |");
    }
    // With no modules the divisor is 1, so the means print as zeros instead of dividing by zero.
    const double n = static_cast<double>(std::max<std::size_t>(rows.size(), 1));
    std::string means = "| mean | |";
    for (double s : sums)
        means += " " + fixed(s / n) + " |";
    // Closes the row with empty cells for the four columns that have no mean.
    say(means + " | | | |");
    say("");
    say("Clearly: beyond twice the standard error over " + std::to_string(scoreSegments) +
        " segments and beyond " + fixed(margin) + ".");
    say("Modules that use effects the extended format carries and the standard one does not: " +
        std::to_string(using_) + " of " + std::to_string(rows.size()) +
        "; the extended format clearly better there: " + std::to_string(better) +
        " (goal: two thirds), clearly worse on " + std::to_string(worse) +
        " of all (goal: none). By the score without the contour part: better on " +
        std::to_string(betterAlone) + ", worse on " + std::to_string(worseAlone) + ".");
    return 0;
}

} // namespace warbler::audio
