/*
 * Builds the ConversionPlan that the song data is written with, and words it for the reports.
 * planFromBytes finds the song's address and calls planConversion, which turns the ROM space into
 * a number of patterns and calls planWithRoom. That one gathers the tuning, sample facts and
 * envelopes, then lets the structure setting choose between the song as played and the patterns as
 * stored. planLines and rowSeconds read the finished plan without changing it, while
 * plannedEffectTable works from the settings alone.
 */
#include "core/conversion_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "core/analysis.h"
#include "core/pattern_cell.h"
#include "core/report.h"
#include "core/song_data.h"
#include "core/song_plan.h"

namespace warbler {

namespace {

constexpr std::size_t highestPatternNumber = 127;
constexpr double startTempo = 125; // BPM: 50 ticks a second, the routine's rate

// Takes the mean of absolute sample values twice: once over the first loudnessWindowBytes, once
// per block along the whole sample. An empty sample gives a start loudness of 0 and no blocks, so
// a reader of blockLoudness must check its size first.
SampleEnvelope envelopeOf(std::span<const std::int8_t> sample, bool drum) {
    SampleEnvelope e;
    e.lasts = !drum;
    const std::size_t start = std::min<std::size_t>(sample.size(), loudnessWindowBytes);
    double sum = 0;
    for (std::size_t i = 0; i < start; ++i)
        sum += std::abs(static_cast<int>(sample[i]));
    e.startLoudness = start > 0 ? sum / static_cast<double>(start) : 0;
    for (std::size_t at = 0; at < sample.size(); at += envelopeBlockBytes) {
        const std::size_t end = std::min(sample.size(), at + envelopeBlockBytes);
        double block = 0;
        for (std::size_t i = at; i < end; ++i)
            block += std::abs(static_cast<int>(sample[i]));
        // The last block is divided by its own length, or its mean would come out too low: 300
        // bytes make blocks of 128, 128 and 44.
        e.blockLoudness.push_back(static_cast<float>(block / static_cast<double>(end - at)));
    }
    return e;
}

} // namespace

std::array<SampleEnvelope, sampleCount> sampleEnvelopes(const Module &module,
                                                        const ModuleData &data) {
    // Drums as the suggestions tell them, by their sound and by the notes the song plays them at.
    const std::array<SampleKind, sampleCount> kinds = sampleKinds(module, data);
    std::array<SampleEnvelope, sampleCount> envelopes{};
    // Both drum kinds clear `lasts`, but their loudness is measured like that of the other
    // samples.
    for (std::size_t i = 0; i < sampleCount; ++i)
        envelopes[i] = envelopeOf(data.sampleData[i], kinds[i] == SampleKind::lowDrum ||
                                                          kinds[i] == SampleKind::noiseDrum);
    return envelopes;
}

ConversionPlan planConversion(const Module &module, const ModuleData &data,
                              const OptionSet &options, const ConversionSettings &settings,
                              std::uint32_t songAddress) {
    // Copies go after the module's patterns while the song data still ends below the header.
    std::size_t room = highestPatternNumber + 1;
    // Tries 128 patterns first and gives up one at a time until the song block ends at or below
    // the ROM header. It stops at the module's own count even if that does not fit, which leaves
    // no room for copies: with highestPattern 9, room never drops below 10.
    while (room > module.highestPattern + 1u &&
           songAddress + songBlockBytes(room) > romHeaderAddress)
        --room;
    return planWithRoom(module, data, options, settings, room);
}

ConversionPlan planWithRoom(const Module &module, const ModuleData &data, const OptionSet &options,
                            const ConversionSettings &settings, std::size_t room) {
    ConversionPlan plan;
    plan.settings = settings;
    plan.tuning = computeTuning(module, data, options, settings);
    // Each of the module's patterns starts out as itself, at the index that is its own number. The
    // planners called below take over from this state, so it has to be in place before them.
    plan.patterns.resize(module.highestPattern + 1u);
    for (std::size_t p = 0; p < plan.patterns.size(); ++p)
        plan.patterns[p].source = static_cast<std::uint8_t>(p);
    for (std::size_t i = 0; i < sampleCount; ++i) {
        plan.headerVolume[i] = data.headerVolume[i];
        plan.finetune[i] = data.finetune[i];
        plan.lengthBytes[i] = module.samples[i].lengthBytes;
        plan.loops[i] = data.repeatLengthWords[i] > 1;
    }
    plan.envelopes = sampleEnvelopes(module, data);
    // `room` counts the module's patterns too, so a caller's smaller value is raised to that
    // count. std::clamp needs its lower bound not to exceed the upper one, so highestPattern must
    // be at most 127.
    room = std::clamp(room, plan.patterns.size(), highestPatternNumber + 1);
    if (settings.structure == StructureRule::jumps)
        planSongAsPlayed(module, data, room, settings.tempo == TempoRule::bpm, plan);
    else
        planPatternsAsStored(module, data, plan);
    // Measured from the module itself, not from the plan, so it does not depend on the structure
    // setting or on copies that found no room.
    plan.moduleSeconds = songSecondsAsPlayed(module, data);
    return plan;
}

ConversionPlan planFromBytes(const Module &module, std::span<const std::uint8_t> fileBytes,
                             const OptionSet &options, const ConversionSettings &settings) {
    return planConversion(module, moduleData(module, fileBytes), options, settings,
                          songFit(module, options).songAddress);
}

// Starts from the standard table and overrides entries by setting: tempo and structure act
// independently, so either, both or neither may apply. walkSong reads the carriage of the jump,
// break and loop entries, so when given this table it also follows those effects.
EffectTable plannedEffectTable(const ConversionSettings &settings) {
    EffectTable table = standardEffectTable();
    const auto carry = [&table](CellEffect effect, Carriage carriage, std::string_view how) {
        EffectEntry &e = table[static_cast<std::size_t>(effect)];
        e.carriage = carriage;
        e.how = how;
        // Both loss slots are overwritten, so a carried effect does not keep the losses its
        // standard entry names.
        if (carriage == Carriage::carried)
            e.lost = {LostEffect::count, LostEffect::count};
    };
    if (settings.tempo == TempoRule::bpm) {
        carry(CellEffect::setTempo, Carriage::carried,
              "each row gets the ticks its speed and BPM take, the rounding carried");
        carry(CellEffect::patternDelay, Carriage::carried,
              "the row lasts as many rows' ticks longer; its notes are not started again");
    }
    if (settings.structure == StructureRule::jumps) {
        carry(CellEffect::positionJump, Carriage::carried,
              "the order list goes on at that position; a jump back becomes the song's loop");
        carry(CellEffect::breakToRow, Carriage::carried,
              "the next position plays a copy of its pattern from that row, where the ROM has "
              "room for it");
        carry(CellEffect::patternLoop, Carriage::carried,
              "the rows play as often as the loop says, in copies of the pattern where the ROM "
              "has room for them");
    }
    return table;
}

std::vector<std::string> planLines(const ConversionPlan &plan) {
    std::vector<std::string> lines;
    if (isSpecifiedPlan(plan))
        return lines;
    const auto fixed = [](double v, int decimals) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", decimals, v);
        return std::string(text);
    };
    lines.push_back("Conversion settings: tuning " +
                    std::string(settingWord(plan.settings.tuning)) + ", volume " +
                    std::string(settingWord(plan.settings.volume)) + ", one_shot " +
                    std::string(settingWord(plan.settings.oneShot)) + ", tempo " +
                    std::string(settingWord(plan.settings.tempo)) + ", structure " +
                    std::string(settingWord(plan.settings.structure)));
    if (plan.settings.tuning == TuningRule::sample)
        lines.push_back("  the song moved up " + std::to_string(plan.tuning.octaveShift) +
                        " octave(s) into the PSG's range");
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const SampleTuning &t = plan.tuning.samples[i];
        const PitchCorrection &c = plan.settings.correction[i];
        // Samples without data are skipped, as are those with neither a pitch nor a correction. A
        // corrected sample without a pitch still gets its line, reading "no pitch found" and then
        // the correction.
        if (plan.lengthBytes[i] == 0 || (t.cycle.lengthBytes == 0 && c == PitchCorrection{}))
            continue;
        std::string line = "  sample " + std::to_string(i + 1) + ": ";
        line += t.cycle.lengthBytes > 0
                    ? "cycle " + fixed(t.cycle.lengthBytes, 2) + " bytes (" +
                          (t.cycle.source == CycleSource::loop ? "loop" : "body") + ", " +
                          std::to_string(t.cycle.confidencePercent) + "% sure)"
                    : std::string("no pitch found");
        if (c != PitchCorrection{})
            line += ", corrected by " + std::to_string(c.semitones) + " semitones " +
                    std::to_string(c.cents) + " cents";
        if (t.foldedNotes > 0)
            line += ", " + std::to_string(t.foldedNotes) +
                    " notes below the PSG's range folded "
                    "up by octaves";
        lines.push_back(line);
    }
    if (plan.breakTargetsLost > 0)
        lines.push_back("  " + std::to_string(plan.breakTargetsLost) +
                        " break target(s) play from row 0: no room for a copy of the pattern");
    if (plan.positionsCut > 0)
        lines.push_back("  the song plays more positions than the order list holds: " +
                        std::to_string(plan.positionsCut) + " cut");
    if (plan.tempoCopiesLost > 0)
        lines.push_back("  " + std::to_string(plan.tempoCopiesLost) +
                        " pattern(s) entered at another tempo keep their first entry's ticks: "
                        "no room for a copy");
    if (plan.loopsLost > 0)
        lines.push_back("  " + std::to_string(plan.loopsLost) +
                        " pattern loop(s) play their rows once: no room for the copies");
    if (plan.slowRows > 0)
        lines.push_back("  " + std::to_string(plan.slowRows) +
                        " row(s) longer than 31 ticks play 31 ticks");
    return lines;
}

// Cuts at the first zero byte and then strips spaces from the end, in that order, so blanks just
// before the zero go too. A field without a zero byte is used whole, because substr accepts npos
// as a length, and a name of blanks alone becomes empty.
SampleNames settingsSampleNames(const Module &module) {
    SampleNames names;
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const auto &raw = module.samples[i].name;
        std::string name(raw.begin(), raw.end());
        name = name.substr(0, name.find('\0'));
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        names[i] = name;
    }
    return names;
}

// Judges by the settings alone; the patterns and the loss counts in the plan are not looked at.
bool isSpecifiedPlan(const ConversionPlan &plan) {
    return isSpecifiedConversion(plan.settings);
}

std::size_t plannedPatternCount(const ConversionPlan &plan) {
    return plan.patterns.size();
}

// `pattern` may lie outside the plan and then gets the fallback time, but `row` is not checked and
// must be below rowsPerPattern.
double rowSeconds(const ConversionPlan &plan, std::size_t pattern, std::size_t row,
                  std::uint8_t fallbackSpeed) {
    const PlannedPattern *p = pattern < plan.patterns.size() ? &plan.patterns[pattern] : nullptr;
    // A speed of 0 marks a row the song does not play. A fallback speed of 6 gives 6 * 2.5 / 125 =
    // 0.12 seconds. This test comes before the hold test, so a held row counts as 0 seconds only
    // if its speed is set.
    if (p == nullptr || p->speed[row] == 0)
        return fallbackSpeed * 2.5 / startTempo;
    if (p->hold[row])
        return 0; // the row it holds lasts its whole time
    // The same formula as the channel walk's clock: speed 6, delay 1 and tempo 125 give 6 * 2 *
    // 2.5 / 125 = 0.24 seconds. Raising the tempo to at least 1 keeps a stored 0 from dividing by
    // zero.
    return p->speed[row] * (1.0 + p->delay[row]) * 2.5 / std::max<int>(p->tempo[row], 1);
}

} // namespace warbler
