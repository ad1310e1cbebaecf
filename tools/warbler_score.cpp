// warbler-score: how alike the PSG version sounds to the original module, for the default
// settings, every fixed noise routing and the suggested settings, over a set of modules.
//   warbler-score [-s SECONDS] [--check] MODULE...    the table and its summary
//   warbler-score --formats MODULE...                  the standard format against the extended
//   warbler-score --info MODULE                        what the analysis sees in the module
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "core/conversion_plan.h"
#include "core/report.h"
#include "core/song_data.h"
#include "core/vgm.h"
#include "tools/band_score.h"
#include "tools/format_table.h"
#include "tools/likeness.h"
#include "tools/score_table.h"
#include "tools/song_measures.h"
#include "util/command_line.h"

using namespace warbler;
using audio::baseName;
using audio::Difference;
using audio::fixed;
using audio::say;

namespace {

// Renders each module with libopenmpt and nine times with the PSG conversion, scores each PSG
// render against the original, and prints a Markdown table with a summary. main reads the options
// and calls scoreModule per module; the ModuleScores it fills go to printTable or, with
// --faithful, to printFaithfulTable. The nine results sit in arrays indexed by setting number, and
// that number has two meanings: noise routings in the plain table, conversion rules in the
// faithful one. --info and --formats branch off before any of this.
constexpr std::string_view usageText =
    "Usage: warbler-score [-s SECONDS] [--check] [--faithful | --formats] MODULE...\n"
    "       warbler-score --info MODULE...\n"
    "Scores the PSG version against the original (libopenmpt), 0 to 100, for the defaults,\n"
    "every fixed noise routing and the suggested settings, and prints a table.\n"
    "\n"
    "  -s SECONDS  how much of each song is compared (default 40)\n"
    "  --check     fail unless every render sounds and every score lies within 0 to 100\n"
    "  --faithful  score the conversion settings instead: each alone, the preset, and the\n"
    "              preset over the suggestions, with the song lengths\n"
    "  --formats   score the standard song format against the extended one, both with the\n"
    "              faithful preset, with the contour part (each channel's pitch tick by tick)\n"
    "  --info      print the module's description and the suggestions with their reasons\n";

// The settings compared: 0 the defaults, 1..7 channel n to noise in every pattern with every
// sample periodic or white (channel 3 with white noise is the defaults), 8 the suggestions.
// With --faithful instead: the defaults, the suggestions, each conversion setting alone over
// the defaults, the preset, and the preset over the suggestions.
constexpr std::size_t settingCount = 9;
// The suggestions keep the last index in both tables, so scoreModule can refill 1 to 7 for
// --faithful and leave this entry as it is.
constexpr std::size_t suggestedSetting = 8;
const char *settingNames[settingCount] = {"default", "0 per",   "0 white", "1 per",  "1 white",
                                          "2 per",   "2 white", "3 per",   "suggest"};
// The order must match the indices scoreModule gives to `rules`; printFaithfulTable also reads
// entries 4, 5 and 7 by bare number for its extra columns.
const char *faithfulNames[settingCount] = {"default",  "tuning",    "volume",
                                           "one_shot", "tempo",     "structure",
                                           "faithful", "suggest+f", "suggest"};
// Holds for --faithful only: in the plain table index 6 is channel 2 with white noise.
constexpr std::size_t presetSetting = 6;

// What scoreModule learns of one module. Entry i of each array belongs to setting i; psgSeconds
// and bands are filled with --faithful only and keep their initial values otherwise.
struct ModuleScores {
    std::string name;
    std::size_t patterns = 0;
    std::array<audio::Likeness, settingCount> likeness{};
    double moduleSeconds = 0;                              // libopenmpt's length of the song
    std::array<double, settingCount> psgSeconds{};         // the PSG version's, to its loop or end
    std::array<audio::BandLikeness, settingCount> bands{}; // the independent score
    double nullChange = 0; // the defaults' score moved by a change nobody would hear
    bool rendered = false;
};

// Starts from a copy of the defaults and overwrites just the channel source and the noise type,
// each with one value throughout, so a score that differs from the defaults' comes from the
// routing alone.
OptionSet fixedRouting(const OptionSet &defaults, std::uint8_t channel, std::uint8_t white) {
    OptionSet o = defaults;
    o.noiseChannelSource.fill(channel);
    o.noiseType.fill(white);
    return o;
}

// Loads the module and runs the analysis without rendering any sound. A module that does not load
// is skipped, and main goes on with the next one.
void printInfo(const std::string &name) {
    Module module;
    OptionSet options;
    ModuleData data;
    std::vector<std::uint8_t> bytes;
    if (!audio::loadForScoring(name, module, options, data, bytes))
        return;
    const Suggestions s = suggestSettings(module, data, options);
    say("== " + name);
    for (const std::string &line : infoLines(module, data, options, s))
        say(line);
    // Empty sample slots are left out, but the others keep their slot number, printed from 1;
    // patterns below are printed from 0.
    for (std::size_t i = 0; i < sampleCount; ++i)
        if (module.samples[i].lengthBytes != 0) {
            const SampleTraits &t = s.samples[i];
            say("  sample " + std::to_string(i + 1) + ": periodicity " +
                std::to_string(t.periodicityPercent) + "%, crossings " +
                std::to_string(t.crossingsPerMille) + "/1000, tail " +
                std::to_string(t.tailPercent) + "%" + (t.oneShot ? ", one-shot" : ", loops") +
                ": " + s.noiseType[i].reason);
        }
    for (std::size_t p = 0; p < s.patternCount; ++p)
        say("  pattern " + std::to_string(p) + ": " + s.noiseChannelSource[p].reason +
            (s.noiseFrequencyMethod[p].decided ? "; " + s.noiseFrequencyMethod[p].reason : ""));
}

// Fills `out` step by step, so after a false return it may be half filled and main drops it. The
// original is rendered and analysed once, then each of the nine settings is rendered and compared
// with that same analysis.
bool scoreModule(const std::string &name, double seconds, bool faithfulTable, ModuleScores &out) {
    out.name = baseName(name);
    Module module;
    OptionSet defaults;
    ModuleData data;
    std::vector<std::uint8_t> bytes;
    if (!audio::loadForScoring(name, module, defaults, data, bytes))
        return false;
    // highestPattern is an index counted from 0, hence the one added to get a count.
    out.patterns = module.highestPattern + 1u;
    std::vector<float> originalSound;
    int tempo = 125;
    std::string error;
    if (!audio::renderOriginal(bytes, seconds, originalSound, tempo, error)) {
        sayError(audio::scoreProgram, name + ": " + error);
        return false;
    }
    const audio::Features original = audio::features(originalSound);
    // Only the band score reads the spectrogram, and that is computed with --faithful alone, so
    // the plain table skips the work.
    const audio::Spectrogram originalSpectrum =
        faithfulTable ? audio::spectrogram(originalSound) : audio::Spectrogram{};
    // The conversion plays 50 ticks a second whatever tempo the module sets; a 60 Hz frame is
    // 59736 cycles of the 3.58 MHz clock, so five ticks in six frames come 49.93 times a second.
    const double ticksPerSecond = 5.0 / 6.0 * ntscTiming.psgClock / ntscTiming.cyclesPerFrame;
    // A module at tempo T runs T * 2 / 5 ticks a second: 125 gives 50, 140 gives 56.
    const double originalTicksPerSecond = tempo * 2.0 / 5.0;
    // How much longer the PSG version takes for the same music when it ignores the tempo. At 140
    // it is 56 / 49.93, about 1.12; below about 125 it falls under 1.
    const double stretch = originalTicksPerSecond / ticksPerSecond;
    // Length of the PSG render: the original's seconds, stretched, plus one second to spare so the
    // comparison does not run out of sound at the end. 40 seconds at tempo 140 become about 45.9.
    const double psgSeconds = static_cast<double>(originalSound.size()) / audio::featureRate *
                                  originalTicksPerSecond / ticksPerSecond +
                              1.0;

    std::array<OptionSet, settingCount> settings;
    std::array<ConversionSettings, settingCount> rules{};
    settings[0] = defaults;
    // Integer division picks the channel and the remainder the noise type: i = 4 gives 3 / 2 = 1
    // and 3 % 2 = 1, channel 1 with white noise; i = 7 gives channel 3, periodic. An eighth step
    // would only repeat the defaults.
    for (std::size_t i = 1; i <= 7; ++i)
        settings[i] = fixedRouting(defaults, static_cast<std::uint8_t>((i - 1) / 2),
                                   static_cast<std::uint8_t>((i - 1) % 2));
    settings[suggestedSetting] = defaults;
    applySuggestions(suggestSettings(module, data, defaults), settings[suggestedSetting]);
    // The routings just built are thrown away here. With the options back at the defaults, columns
    // 1 to 6 differ from column 0 by their conversion rules alone.
    if (faithfulTable) {
        for (std::size_t i = 1; i < suggestedSetting; ++i)
            settings[i] = defaults;
        rules[1].tuning = TuningRule::sample;
        rules[2].volume = VolumeCurve::decibel;
        rules[3].oneShot = OneShotLength::sample;
        rules[4].tempo = TempoRule::bpm;
        rules[5].structure = StructureRule::jumps;
        applyFaithfulPreset(rules[presetSetting]);
        applyFaithfulPreset(rules[7]);
        // Has to come after the loop that resets 1 to 7, or the suggestions under the preset would
        // be lost and column 7 would equal column 6.
        settings[7] = settings[suggestedSetting];
    }
    out.moduleSeconds = audio::moduleSongSeconds(bytes);

    // One failed render gives up the whole module, since the tables need a score in each column.
    for (std::size_t i = 0; i < settingCount; ++i) {
        std::vector<float> psg;
        if (!audio::renderPsg(module.fileName, module, settings[i], psgSeconds, psg, error,
                              rules[i])) {
            sayError(audio::scoreProgram, name + ": " + error);
            return false;
        }
        // With the BPM carried the PSG version keeps the module's time itself.
        const double ownTime = 50.0 / ticksPerSecond;
        // The time factor follows the rule of the setting itself, so a preset that carries the BPM
        // is handled like the tempo column. At tempo 140 such a render is compared at 50 / 49.93,
        // about 1.001, instead of 1.12; the wrong factor would set the two songs drifting apart
        // and lower the score.
        out.likeness[i] = audio::compare(original, audio::features(psg),
                                         rules[i].tempo == TempoRule::bpm ? ownTime : stretch);
        if (faithfulTable) {
            // Uses the lag that the comparison above has just found, so that one must run first;
            // both scores then line the two sounds up in the same way.
            out.bands[i] = audio::compareBands(originalSpectrum, audio::spectrogram(psg),
                                               rules[i].tempo == TempoRule::bpm ? ownTime : stretch,
                                               out.likeness[i].lagFrames);
            // The song's length is taken from the converted data and not from the render, which
            // stops at psgSeconds. The plan is built from the same options and rules as the
            // render, so the length belongs to the setting just scored.
            std::vector<std::uint8_t> fileBytes;
            readWholeFile(module.fileName, fileBytes);
            const ConversionPlan plan = planFromBytes(module, fileBytes, settings[i], rules[i]);
            ByteFile file;
            openRead(file, module.fileName);
            ConversionState state;
            const auto song = songDataBlock(file, module, settings[i], state, &plan);
            closeFile(file);
            out.psgSeconds[i] = audio::psgSongSeconds(song, 3600);
        }
        // Done for the defaults only, and last in the pass, because it changes `psg` in place. The
        // factor 0.7 is 20 * log10(0.7), about -3.1 dB.
        if (i == 0) {
            // The null change: a third of a frame of delay and 3 dB less, which no listener
            // would call a different conversion.
            psg.insert(psg.begin(), audio::hopSize / 3, 0.0f);
            for (float &v : psg)
                v *= 0.7f;
            // Keeps its sign, as the plain table prints it; the code that derives the margin takes
            // the absolute value.
            out.nullChange = audio::compare(original, audio::features(psg), stretch).score -
                             out.likeness[0].score;
        }
    }
    out.rendered = !originalSound.empty();
    return true;
}

// instrumentsDisagree for the module file `name`.
bool disagreeingInstruments(const std::string &name) {
    Module module;
    OptionSet options;
    ModuleData data;
    std::vector<std::uint8_t> bytes;
    // Loads the module afresh, since scoreModule keeps its own copy local. A module that does not
    // load counts as not disagreeing.
    return audio::loadForScoring(name, module, options, data, bytes) &&
           audio::instrumentsDisagree(module, data, options);
}

// Prints the --faithful table. `disagree` runs parallel to `all`: entry k of both is the same
// module, which main ensures by pushing to them together.
int printFaithfulTable(const std::vector<ModuleScores> &all, const std::vector<bool> &disagree) {
    // One margin for the whole table: the largest null change, rounded up to the next half, and
    // never below 1. A change of -1.3 gives ceil(2.6) / 2 = 1.5; one of 0.4 gives 0.5 and leaves
    // the margin at 1.
    double margin = 1.0;
    for (const ModuleScores &m : all)
        margin = std::max(margin, std::ceil(std::abs(m.nullChange) * 2.0) / 2.0);
    std::string header = "| module | disagree |";
    std::string rule = "|---|---|";
    // Header and rule grow in the same step, so the table keeps as many alignment cells as columns
    // when a setting is added.
    for (const char *n : faithfulNames)
        header += std::string(" ") + n + " |", rule += "---:|";
    say(header + " in key: default / suggest / faithful | faithful - default | verdict |"
                 " seconds: module / default / tempo / structure / faithful |"
                 " bands: default / suggest / faithful / suggest+f |");
    say(rule + "---|---:|---|---|---|");
    std::array<double, settingCount> sums{};
    int worse = 0, better = 0, disagreeing = 0, betterWhereDisagree = 0, worseWhereDisagree = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
        const ModuleScores &m = all[k];
        std::string line = "| " + m.name + " | " + (disagree[k] ? "yes" : "no") + " |";
        for (std::size_t i = 0; i < settingCount; ++i) {
            line += " " + fixed(m.likeness[i].score) + " |";
            sums[i] += m.likeness[i].score;
        }
        // The defaults go first and the preset second, so a positive gain means that the preset
        // scores higher; the counts below rely on that sign.
        const Difference gain =
            audio::difference(m.likeness[0].segmentScores, m.likeness[presetSetting].segmentScores);
        const int v = audio::verdict(gain, margin);
        // A comparison adds 1 or 0, so a module whose verdict is 0 enters neither count.
        worse += v < 0;
        better += v > 0;
        disagreeing += disagree[k];
        betterWhereDisagree += disagree[k] && v > 0;
        worseWhereDisagree += disagree[k] && v < 0;
        say(line + " " + fixed(m.likeness[0].scoreInKey) + " / " +
            fixed(m.likeness[suggestedSetting].scoreInKey) + " / " +
            fixed(m.likeness[presetSetting].scoreInKey) + " | " + fixed(gain.mean) + " ± " +
            fixed(gain.standardError) + " | " + audio::verdictWord(v) + " | " +
            fixed(m.moduleSeconds) + " / " + fixed(m.psgSeconds[0]) + " / " +
            fixed(m.psgSeconds[4]) + " / " + fixed(m.psgSeconds[5]) + " / " +
            fixed(m.psgSeconds[presetSetting]) + " | " + fixed(m.bands[0].score) + " / " +
            fixed(m.bands[suggestedSetting].score) + " / " + fixed(m.bands[presetSetting].score) +
            " / " + fixed(m.bands[7].score) + " |");
    }
    // With no module scored the divisor is 1 and the means print as zero instead of dividing by
    // zero.
    const double n = static_cast<double>(std::max<std::size_t>(all.size(), 1));
    std::string means = "| mean | |";
    for (double v : sums)
        means += " " + fixed(v / n) + " |";
    double bandDefault = 0, bandSuggest = 0, bandFaithful = 0, bandBoth = 0;
    for (const ModuleScores &m : all) {
        bandDefault += m.bands[0].score;
        bandSuggest += m.bands[suggestedSetting].score;
        bandFaithful += m.bands[presetSetting].score;
        bandBoth += m.bands[7].score;
    }
    say(means + " | | | | " + fixed(bandDefault / n) + " / " + fixed(bandSuggest / n) + " / " +
        fixed(bandFaithful / n) + " / " + fixed(bandBoth / n) + " |");
    say("");
    say("--faithful clearly better than the defaults on " + std::to_string(better) + " of " +
        std::to_string(all.size()) + " modules, clearly worse on " + std::to_string(worse) +
        "; of the " + std::to_string(disagreeing) +
        " whose instruments disagree, clearly better on " + std::to_string(betterWhereDisagree) +
        " (goal: three quarters) and clearly worse on " + std::to_string(worseWhereDisagree) + ".");
    // The verdicts are for reading only and do not touch the exit status.
    return 0;
}

// Prints the plain table. Two baselines matter in its counts: the best fixed routing and the
// suggestions are each compared with the defaults, not with each other.
int printTable(const std::vector<ModuleScores> &all, bool check) {
    double margin = 1.0;
    for (const ModuleScores &m : all)
        margin = std::max(margin, std::ceil(std::abs(m.nullChange) * 2.0) / 2.0);
    std::string header = "| module | patterns |";
    std::string rule = "|---|---:|";
    for (const char *n : settingNames)
        header += std::string(" ") + n + " |", rule += "---:|";
    say(header + " best fixed | suggest - default | verdict | null |");
    say(rule + "---|---:|---|---:|");
    int withBetterFixed = 0, suggestBetterThere = 0, suggestWorse = 0, suggestBetter = 0;
    double sumSuggest = 0, sumBestFixed = 0, sumDefault = 0;
    std::array<double, settingCount> sums{};
    bool sane = true;
    for (const ModuleScores &m : all) {
        std::string line = "| " + m.name + " | " + std::to_string(m.patterns) + " |";
        // Starts at the defaults, so they stay "best" unless a routing scores strictly higher; on
        // a tie the lower index wins. The suggestions are kept out, as they are what this column
        // is held against.
        std::size_t best = 0;
        for (std::size_t i = 0; i < settingCount; ++i) {
            const double s = m.likeness[i].score;
            line += " " + fixed(s) + " |";
            sums[i] += s;
            // Once false it stays false for the rest of the run. A score that is not a number
            // fails the comparisons too.
            sane = sane && s >= 0 && s <= 100 && std::isfinite(s);
            if (i != suggestedSetting && s > m.likeness[best].score)
                best = i;
        }
        const Difference bestGain =
            audio::difference(m.likeness[0].segmentScores, m.likeness[best].segmentScores);
        const Difference gain = audio::difference(m.likeness[0].segmentScores,
                                                  m.likeness[suggestedSetting].segmentScores);
        const int v = audio::verdict(gain, margin);
        const bool fixedHelps = audio::verdict(bestGain, margin) > 0;
        withBetterFixed += fixedHelps;
        // Counts modules where the suggestions clearly beat the defaults as well, even if they
        // stay behind the best routing.
        suggestBetterThere += fixedHelps && v > 0;
        suggestWorse += v < 0;
        suggestBetter += v > 0;
        sumSuggest += m.likeness[suggestedSetting].score;
        // Where no routing beats the defaults this adds the defaults' score, so the mean is never
        // below theirs.
        sumBestFixed += m.likeness[best].score;
        sumDefault += m.likeness[0].score;
        say(line + " " + settingNames[best] + (fixedHelps ? " (clearly)" : "") + " | " +
            fixed(gain.mean) + " ± " + fixed(gain.standardError) + " | " + audio::verdictWord(v) +
            " | " + fixed(m.nullChange) + " |");
        sane = sane && m.rendered;
    }
    const double n = static_cast<double>(std::max<std::size_t>(all.size(), 1));
    std::string means = "| mean | |";
    for (double s : sums)
        means += " " + fixed(s / n) + " |";
    say(means + " " + fixed(sumBestFixed / n) + " | " + fixed((sumSuggest - sumDefault) / n) +
        " | | |");
    // Chosen by the sum over the modules, among the seven routings alone. Unlike `best` above it
    // cannot fall back on the defaults, so its mean may lie below theirs.
    std::size_t bestSingle = 1;
    for (std::size_t i = 1; i < suggestedSetting; ++i)
        if (sums[i] > sums[bestSingle])
            bestSingle = i;
    say("");
    say("Clearly: a difference beyond twice its standard error over " +
        std::to_string(audio::scoreSegments) + " segments and beyond " + fixed(margin) +
        " (the largest change that a third of a frame of delay and 3 dB less make, rounded up to "
        "0.5; at least 1).");
    say("Modules where a fixed routing is clearly better than the defaults: " +
        std::to_string(withBetterFixed) + "; the suggestions clearly better there: " +
        std::to_string(suggestBetterThere) + " (goal: at least two thirds).");
    say("Suggestions clearly better than the defaults on " + std::to_string(suggestBetter) +
        " of " + std::to_string(all.size()) + " modules, clearly worse on " +
        std::to_string(suggestWorse) + " (goal: none).");
    say("Mean score: suggestions " + fixed(sumSuggest / n) +
        ", the best fixed routing per module " + fixed(sumBestFixed / n) +
        ", the best single fixed routing (" + settingNames[bestSingle] + ") " +
        fixed(sums[bestSingle] / n) + ", defaults " + fixed(sumDefault / n) + ".");
    // Tested after the table is printed, so the scores behind a failed check can still be read.
    if (check && !sane) {
        sayError(audio::scoreProgram, "a render was silent or a score left 0 to 100");
        return 1;
    }
    return 0;
}

} // namespace

// Parses the options first and acts afterwards, so their order does not matter. When several modes
// are given, --info wins over --formats, and --formats over --faithful.
int main(int argc, char **argv) {
    double seconds = 40;
    bool check = false, info = false, faithfulTable = false, formatTable = false;
    std::vector<std::string> modules;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usageText.data(), stdout);
            return 0;
        }
        if (arg == "-s" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
            // atof gives 0 for text that is no number, which this range turns away as well. A "-s"
            // at the very end has no value to read and falls through to the usage text.
            if (seconds < 2 || seconds > 600) {
                return usageError(audio::scoreProgram, "SECONDS must be 2 to 600");
            }
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--info") {
            info = true;
        } else if (arg == "--faithful") {
            faithfulTable = true;
        } else if (arg == "--formats") {
            formatTable = true;
        } else if (!arg.starts_with("-")) {
            modules.emplace_back(arg);
        } else {
            std::fputs(usageText.data(), stderr);
            return 2;
        }
    }
    if (modules.empty()) {
        std::fputs(usageText.data(), stderr);
        return 2;
    }
    if (info) {
        for (const std::string &m : modules)
            printInfo(m);
        return 0;
    }
    if (formatTable)
        return audio::printFormatTable(modules, seconds);
    // Only modules that were scored enter the two lists, so counts and means leave the failed ones
    // out.
    std::vector<ModuleScores> all;
    std::vector<bool> disagree;
    for (const std::string &name : modules) {
        ModuleScores scores;
        if (scoreModule(name, seconds, faithfulTable, scores)) {
            all.push_back(scores);
            disagree.push_back(disagreeingInstruments(name));
        } else if (check) {
            // With --check the first module that fails ends the run before any table is printed.
            return 1;
        }
    }
    return faithfulTable ? printFaithfulTable(all, disagree) : printTable(all, check);
}
