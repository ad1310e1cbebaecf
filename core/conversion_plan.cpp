#include "core/conversion_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "core/analysis.h"
#include "core/break_rule.h"
#include "core/pattern_cell.h"
#include "core/report.h"
#include "core/song_data.h"

namespace warbler {

namespace {

constexpr std::uint8_t startSpeed = 6;
constexpr std::uint8_t startTempo = 125; // BPM: 50 ticks a second, the routine's rate
constexpr std::size_t orderPositions = songOrderBytes - 1; // the marker takes the last
constexpr std::size_t highestPatternNumber = 127;

// What one row of the song does to the walk through it.
struct RowEffects {
    RowExit exit;           // where its breaks and jumps send the song
    std::uint8_t delay = 0; // EEx
};

RowEffects readRow(std::span<const std::uint8_t, patternBytes> cells, std::size_t row,
                   std::size_t position, bool targetRows, std::uint8_t &speed,
                   std::uint8_t &tempo) {
    RowEffects e;
    std::array<PatternCell, moduleChannels> rowCells{};
    for (std::size_t c = 0; c < moduleChannels; ++c) {
        const PatternCell cell = rowCells[c] = cellAt(cells, row, c);
        switch (effectOf(cell)) {
        case CellEffect::setSpeed:
            speed = cell.parameter;
            break;
        case CellEffect::setTempo:
            tempo = cell.parameter;
            break;
        case CellEffect::patternDelay:
            e.delay = cell.low();
            break;
        default:
            break;
        }
    }
    e.exit = rowExit(rowCells, position, {true, targetRows});
    return e;
}

// Walks the song as the module plays it, from position 0 until it comes back to a place it
// has played or runs out of positions, filling the order list and the played rows.
// With `byTempo` a pattern entered again at another speed or BPM gets a copy too, so that its
// rows keep the ticks of that tempo.
void walkSong(const Module &module, const ModuleData &data, std::size_t patternRoom, bool byTempo,
              ConversionPlan &plan) {
    // (source, first row, entry speed, entry BPM) of each copy
    std::map<std::array<std::uint8_t, 4>, std::uint8_t> copies;
    std::map<std::pair<std::size_t, std::uint8_t>, std::size_t> entered; // (position, row)
    std::vector<std::uint8_t> order;
    std::optional<std::size_t> loopEntry;
    std::uint8_t speed = startSpeed, tempo = startTempo;
    std::size_t position = 0;
    std::uint8_t startRow = 0;
    const bool targetRows = honoursBreakRows(module, data);
    while (position < module.songLength) {
        if (const auto seen = entered.find({position, startRow}); seen != entered.end()) {
            loopEntry = seen->second;
            break;
        }
        if (order.size() == orderPositions) {
            plan.positionsCut += module.songLength - position;
            break;
        }
        const std::uint8_t source =
            std::min<std::uint8_t>(module.orderTable[position], module.highestPattern);
        std::uint8_t out = source;
        const PlannedPattern &own = plan.patterns[source];
        const bool ownFits =
            !own.played || !byTempo || (own.entrySpeed == speed && own.entryTempo == tempo);
        if (startRow != 0 || !ownFits) {
            const std::array<std::uint8_t, 4> key = {source, startRow, byTempo ? speed : uint8_t{0},
                                                     byTempo ? tempo : uint8_t{0}};
            if (const auto copy = copies.find(key); copy != copies.end()) {
                out = copy->second;
            } else if (plan.patterns.size() < patternRoom) {
                out = static_cast<std::uint8_t>(plan.patterns.size());
                copies[key] = out;
                PlannedPattern p;
                p.source = source;
                p.firstRow = startRow;
                plan.patterns.push_back(p);
            } else if (startRow != 0) {
                ++plan.breakTargetsLost; // played from its first row, as the routine would
                startRow = 0;
            } else {
                ++plan.tempoCopiesLost; // its rows keep the ticks of its first entry
            }
        }
        entered[{position, startRow}] = order.size();
        order.push_back(out);
        PlannedPattern &p = plan.patterns[out];
        const bool first = !p.played;
        p.played = true;
        if (first) {
            p.entrySpeed = speed;
            p.entryTempo = tempo;
        }
        const auto cells = patternCells(data, source);
        std::size_t next = position + 1;
        std::uint8_t nextRow = 0;
        for (std::size_t row = p.firstRow; row < rowsPerPattern; ++row) {
            const RowEffects e = readRow(cells, row, position, targetRows, speed, tempo);
            const std::size_t at = row - p.firstRow;
            if (first) {
                p.speed[at] = speed;
                p.tempo[at] = tempo;
                p.delay[at] = e.delay;
            }
            if (e.exit.leaves) {
                next = e.exit.position;
                nextRow = e.exit.row;
                p.leavesAfter[at] = true;
                break;
            }
            if (row + 1 == rowsPerPattern)
                p.leavesAfter[at] = true;
        }
        position = next;
        startRow = nextRow;
    }
    if (!loopEntry) {
        // The song ends and starts again from its restart position.
        const std::size_t restart =
            module.restartPosition == restartFromStart ? 0 : module.restartPosition;
        const auto at = entered.find({restart, 0});
        loopEntry = at != entered.end() ? at->second : 0;
    }
    plan.order.fill(0);
    std::copy(order.begin(), order.end(), plan.order.begin());
    plan.order[order.size()] = static_cast<std::uint8_t>(songEndBit | *loopEntry);
}

// Each played row's ticks at 50 a second: speed x (1 + delay) x 125 / BPM, the rounding carried
// from row to row so that a pattern lasts what it lasts in the module to within half a tick.
void fillTicks(ConversionPlan &plan) {
    for (PlannedPattern &p : plan.patterns) {
        double exact = 0;
        long given = 0;
        for (std::size_t r = 0; r < rowsPerPattern && p.speed[r] != 0; ++r) {
            exact += p.speed[r] * (1.0 + p.delay[r]) * startTempo / std::max<int>(p.tempo[r], 1);
            long ticks = std::lround(exact) - given;
            if (ticks > rowSpeedBits) {
                ++plan.slowRows;
                ticks = rowSpeedBits;
            }
            ticks = std::max(ticks, 1l);
            given += ticks;
            p.ticks[r] = static_cast<std::uint8_t>(ticks);
        }
    }
}

double songSeconds(const ConversionPlan &plan) {
    double seconds = 0;
    for (std::size_t i = 0; i < orderPositions && (plan.order[i] & songEndBit) == 0; ++i) {
        const PlannedPattern &p = plan.patterns[plan.order[i]];
        for (std::size_t r = 0; r < rowsPerPattern && p.speed[r] != 0; ++r) {
            seconds += rowSeconds(plan, plan.order[i], r, p.speed[r]);
            if (p.leavesAfter[r])
                break;
        }
    }
    return seconds;
}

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
        e.blockLoudness.push_back(static_cast<float>(block / static_cast<double>(end - at)));
    }
    return e;
}

} // namespace

ConversionPlan planConversion(const Module &module, const ModuleData &data,
                              const OptionSet &options, const ConversionSettings &settings,
                              std::uint32_t songAddress) {
    // Copies go after the module's patterns while the song data still ends below the header.
    std::size_t room = highestPatternNumber + 1;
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
    plan.patterns.resize(module.highestPattern + 1u);
    for (std::size_t p = 0; p < plan.patterns.size(); ++p)
        plan.patterns[p].source = static_cast<std::uint8_t>(p);
    for (std::size_t i = 0; i < sampleCount; ++i) {
        plan.headerVolume[i] = data.headerVolume[i];
        plan.finetune[i] = data.finetune[i];
        plan.lengthBytes[i] = module.samples[i].lengthBytes;
        plan.loops[i] = data.repeatLengthWords[i] > 1;
        const SampleKind kind = measureSample(data.sampleData[i], data.repeatLengthWords[i]).kind;
        plan.envelopes[i] = envelopeOf(data.sampleData[i], kind == SampleKind::lowDrum ||
                                                               kind == SampleKind::noiseDrum);
    }
    room = std::clamp(room, plan.patterns.size(), highestPatternNumber + 1);
    if (settings.structure == StructureRule::jumps) {
        walkSong(module, data, room, settings.tempo == TempoRule::bpm, plan);
        fillTicks(plan);
        plan.moduleSeconds = songSeconds(plan);
        return plan;
    }
    // The order list as stored; the rows as the song plays them still give the tempo and the
    // lengths (a pattern entered by a break below its first row counts from its first row).
    ConversionPlan walked = plan;
    walkSong(module, data, plan.patterns.size(), false, walked);
    fillTicks(walked);
    ConversionPlan asPlayed = plan; // with every copy the module's breaks would need
    walkSong(module, data, highestPatternNumber + 1, true, asPlayed);
    plan.moduleSeconds = songSeconds(asPlayed);
    plan.slowRows = walked.slowRows;
    for (std::size_t p = 0; p < plan.patterns.size(); ++p) {
        PlannedPattern &mine = plan.patterns[p];
        const PlannedPattern &played = walked.patterns[p];
        mine.played = played.played;
        mine.speed = played.speed;
        mine.tempo = played.tempo;
        mine.delay = played.delay;
        mine.ticks = played.ticks;
    }
    plan.order = songOrderList(module);
    return plan;
}

ConversionPlan planFromBytes(const Module &module, std::span<const std::uint8_t> fileBytes,
                             const OptionSet &options, const ConversionSettings &settings) {
    return planConversion(module, moduleData(module, fileBytes), options, settings,
                          songFit(module, options).songAddress);
}

EffectTable plannedEffectTable(const ConversionSettings &settings) {
    EffectTable table = standardEffectTable();
    const auto carry = [&table](CellEffect effect, Carriage carriage, std::string_view how) {
        EffectEntry &e = table[static_cast<std::size_t>(effect)];
        e.carriage = carriage;
        e.how = how;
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
    if (plan.slowRows > 0)
        lines.push_back("  " + std::to_string(plan.slowRows) +
                        " row(s) longer than 31 ticks play 31 ticks");
    return lines;
}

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

bool isSpecifiedPlan(const ConversionPlan &plan) {
    return isSpecifiedConversion(plan.settings);
}

std::size_t plannedPatternCount(const ConversionPlan &plan) {
    return plan.patterns.size();
}

double rowSeconds(const ConversionPlan &plan, std::size_t pattern, std::size_t row,
                  std::uint8_t fallbackSpeed) {
    const PlannedPattern *p = pattern < plan.patterns.size() ? &plan.patterns[pattern] : nullptr;
    if (p == nullptr || p->speed[row] == 0)
        return fallbackSpeed * 2.5 / startTempo;
    return p->speed[row] * (1.0 + p->delay[row]) * 2.5 / std::max<int>(p->tempo[row], 1);
}

} // namespace warbler
