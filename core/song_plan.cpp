#include "core/song_plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "core/channel_walk.h"
#include "core/song_data.h"

namespace warbler {

namespace {

constexpr double startTempo = 125; // BPM: 50 ticks a second, the routine's rate
constexpr std::size_t orderPositions = songOrderBytes - 1; // the marker takes the last

// One row a visit plays, with its time as the module plays it.
struct PlayedRow {
    std::uint8_t row = 0;
    std::uint8_t speed = 6, tempo = 125, delay = 0;
};

// One visit of a position: the rows it plays from its entry until the song goes elsewhere.
struct Visit {
    std::uint8_t pattern = 0;
    std::uint8_t position = 0;
    std::vector<PlayedRow> rows;
};

// A row of the routine's pattern data: the source row it plays, whether it holds the row
// before it on, and its ticks.
struct LaidRow {
    std::uint8_t row = 0;
    bool hold = false;
    std::uint8_t ticks = 0;
    std::size_t played = 0; // the visit's row it belongs to
};

PlayedRow playedRow(const WalkedRow &w) {
    return {w.place.row, w.speed, w.tempo, w.delay};
}

EffectTable asPlayedEffects() {
    ConversionSettings everything;
    everything.tempo = TempoRule::bpm;
    everything.structure = StructureRule::jumps;
    return plannedEffectTable(everything);
}

// The visits of the song as `effects` play it, and the visit (with the row in it) the song
// goes on with after the last; a song that ends goes on with nothing.
struct VisitWalk {
    std::vector<Visit> visits;
    std::optional<std::pair<std::size_t, std::size_t>> goesOn; // visit, row in it
};

VisitWalk walkVisits(const Module &module, const ModuleData &data, const EffectTable &effects) {
    std::size_t goesOnAt = 0;
    const std::vector<WalkedRow> rows = walkSong(module, data, effects, goesOnAt);
    VisitWalk walk;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WalkedRow &w = rows[i];
        if (i == 0 || w.place.position != rows[i - 1].place.position || rows[i - 1].leaves)
            walk.visits.push_back({w.place.pattern, w.place.position, {}});
        if (i == goesOnAt)
            walk.goesOn = {walk.visits.size() - 1, walk.visits.back().rows.size()};
        walk.visits.back().rows.push_back(playedRow(w));
    }
    return walk;
}

// Ticks of 50 a second for each row: speed x (1 + delay) x 125 / BPM, the rounding carried
// from row to row so that the rows last what they last in the module to within half a tick.
std::vector<long> rowTicks(const std::vector<PlayedRow> &rows) {
    std::vector<long> ticks;
    double exact = 0;
    long given = 0;
    for (const PlayedRow &r : rows) {
        exact += r.speed * (1.0 + r.delay) * startTempo / std::max<int>(r.tempo, 1);
        const long t = std::max(1l, std::lround(exact) - given);
        given += t;
        ticks.push_back(t);
    }
    return ticks;
}

// The rows of a visit laid out for the routine: a row of more than 31 ticks (with `byTempo`)
// takes as many rows as it needs, the ticks shared evenly, the rows after its first holding it.
std::vector<LaidRow> layRows(const Visit &visit, bool byTempo) {
    std::vector<LaidRow> laid;
    const std::vector<long> ticks = rowTicks(visit.rows);
    for (std::size_t i = 0; i < visit.rows.size(); ++i) {
        const long t = byTempo ? ticks[i] : visit.rows[i].speed;
        const long parts = std::clamp<long>((t + rowSpeedBits - 1) / rowSpeedBits, 1,
                                            static_cast<long>(rowsPerPattern));
        for (long k = 0; k < parts; ++k) {
            const long share = t * (k + 1) / parts - t * k / parts;
            laid.push_back({visit.rows[i].row, k > 0,
                            static_cast<std::uint8_t>(std::clamp<long>(share, 1, rowSpeedBits)),
                            i});
        }
    }
    return laid;
}

// True when a visit plays its pattern as stored: from row 0, its rows in order, each within 31
// ticks.
bool playsAsStored(const Visit &visit, const std::vector<LaidRow> &laid) {
    for (std::size_t i = 0; i < visit.rows.size(); ++i)
        if (visit.rows[i].row != i)
            return false;
    return laid.size() == visit.rows.size();
}

// The key that tells two visits' laid rows apart: the source, then each row, its hold and
// (with `byTempo`) its ticks.
std::vector<std::uint32_t> layoutKey(const Visit &visit, const std::vector<LaidRow> &laid,
                                     bool byTempo) {
    std::vector<std::uint32_t> key = {visit.pattern};
    for (const LaidRow &r : laid)
        key.push_back(r.row | (r.hold ? 1u << 8 : 0u) | (byTempo ? r.ticks << 9 : 0u));
    return key;
}

// The laid rows in patterns of 64: a row and the rows that hold it stay in one pattern.
std::vector<std::vector<LaidRow>> chunksOf(const std::vector<LaidRow> &laid) {
    std::vector<std::vector<LaidRow>> chunks(1);
    for (std::size_t i = 0; i < laid.size();) {
        std::size_t group = 1;
        while (i + group < laid.size() && laid[i + group].hold)
            ++group;
        if (chunks.back().size() + group > rowsPerPattern)
            chunks.emplace_back();
        chunks.back().insert(chunks.back().end(), laid.begin() + static_cast<long>(i),
                             laid.begin() + static_cast<long>(i + group));
        i += group;
    }
    return chunks;
}

void fillPattern(PlannedPattern &p, const Visit &visit, const std::vector<LaidRow> &rows) {
    p.source = visit.pattern;
    p.firstRow = rows.front().row;
    p.played = true;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const PlayedRow &played = visit.rows[rows[r].played];
        p.sourceRow[r] = rows[r].row;
        p.hold[r] = rows[r].hold;
        p.speed[r] = played.speed;
        p.tempo[r] = played.tempo;
        p.delay[r] = played.delay;
        p.ticks[r] = rows[r].ticks;
    }
    p.leavesAfter[rows.size() - 1] = true;
}

// The module's own pattern as a visit plays it, without copies: its rows from 0 in order, each
// at the time the visit first plays it, ticks past 31 carried to the rows after it and lost
// at the pattern's end. Counts what it cannot carry.
void fillOwnPattern(PlannedPattern &p, const Visit &visit, std::size_t &slowRows) {
    std::array<std::optional<PlayedRow>, rowsPerPattern> first;
    for (const PlayedRow &r : visit.rows)
        if (!first[r.row])
            first[r.row] = r;
    p.played = true;
    double exact = 0;
    long given = 0;
    const std::uint8_t last = visit.rows.back().row;
    for (std::size_t r = 0; r <= last; ++r) {
        const PlayedRow played = first[r].value_or(PlayedRow{
            static_cast<std::uint8_t>(r), visit.rows.front().speed, visit.rows.front().tempo, 0});
        exact += played.speed * (1.0 + played.delay) * startTempo / std::max<int>(played.tempo, 1);
        long ticks = std::lround(exact) - given;
        if (ticks > rowSpeedBits) {
            ++slowRows;
            ticks = rowSpeedBits;
        }
        ticks = std::max(ticks, 1l);
        given += ticks;
        p.sourceRow[r] = static_cast<std::uint8_t>(r);
        p.speed[r] = played.speed;
        p.tempo[r] = played.tempo;
        p.delay[r] = played.delay;
        p.ticks[r] = static_cast<std::uint8_t>(ticks);
    }
    p.leavesAfter[last] = true;
}

std::size_t restartPosition(const Module &module) {
    return module.restartPosition == restartFromStart ? 0 : module.restartPosition;
}

} // namespace

void planSongAsPlayed(const Module &module, const ModuleData &data, std::size_t patternRoom,
                      bool byTempo, ConversionPlan &plan) {
    VisitWalk walk = walkVisits(module, data, asPlayedEffects());
    // A song that comes back into the middle of a visit goes on from there with a visit of
    // its own, a copy from that row, after which it plays on as it did the first time.
    std::optional<std::size_t> loopVisit;
    if (walk.goesOn) {
        const auto [v, row] = *walk.goesOn;
        if (row == 0) {
            loopVisit = v;
        } else {
            Visit rest = walk.visits[v];
            rest.rows.erase(rest.rows.begin(), rest.rows.begin() + static_cast<long>(row));
            walk.visits.push_back(rest);
            loopVisit = v + 1 < walk.visits.size() - 1 ? v + 1 : walk.visits.size() - 1;
        }
    }
    std::map<std::vector<std::uint32_t>, std::vector<std::uint8_t>> copies;
    std::vector<std::optional<std::vector<std::uint32_t>>> own(plan.patterns.size());
    std::vector<std::size_t> visitEntry; // each visit's first place in the order list
    std::vector<std::uint8_t> order;
    for (const Visit &visit : walk.visits) {
        const std::vector<LaidRow> laid = layRows(visit, byTempo);
        const std::vector<std::uint32_t> key = layoutKey(visit, laid, byTempo);
        std::vector<std::uint8_t> numbers;
        std::optional<std::vector<std::uint32_t>> &mine = own[visit.pattern];
        if (const auto copy = copies.find(key); copy != copies.end()) {
            numbers = copy->second;
        } else if (playsAsStored(visit, laid) && (!mine || *mine == key)) {
            if (!mine) {
                mine = key;
                fillPattern(plan.patterns[visit.pattern], visit, laid);
            }
            numbers = {visit.pattern};
        } else {
            const std::vector<std::vector<LaidRow>> chunks = chunksOf(laid);
            if (plan.patterns.size() + chunks.size() <= patternRoom) {
                for (std::size_t c = 0; c < chunks.size(); ++c) {
                    numbers.push_back(static_cast<std::uint8_t>(plan.patterns.size()));
                    PlannedPattern &p = plan.patterns.emplace_back();
                    fillPattern(p, visit, chunks[c]);
                    p.continues = c > 0;
                }
                copies[key] = numbers;
            } else {
                // No room: the module's pattern, as this visit plays it if it is the first.
                const bool fromTarget = visit.rows.front().row != 0;
                const bool loops = !std::ranges::is_sorted(
                    visit.rows, std::less_equal{}, [](const PlayedRow &r) { return r.row; });
                plan.breakTargetsLost += fromTarget;
                plan.loopsLost += loops;
                plan.tempoCopiesLost += !fromTarget && !loops && mine.has_value();
                if (!mine) {
                    mine = key;
                    fillOwnPattern(plan.patterns[visit.pattern], visit, plan.slowRows);
                }
                numbers = {visit.pattern};
            }
        }
        visitEntry.push_back(order.size());
        if (order.size() + numbers.size() > orderPositions) {
            plan.positionsCut += 1;
            continue;
        }
        order.insert(order.end(), numbers.begin(), numbers.end());
    }
    std::size_t loopEntry = 0;
    if (loopVisit) {
        loopEntry = visitEntry[*loopVisit];
    } else {
        // The song ends and starts again from its restart position.
        for (std::size_t v = 0; v < walk.visits.size(); ++v)
            if (walk.visits[v].position == restartPosition(module) &&
                walk.visits[v].rows.front().row == 0) {
                loopEntry = visitEntry[v];
                break;
            }
    }
    plan.order.fill(0);
    std::copy(order.begin(), order.end(), plan.order.begin());
    plan.order[order.size()] =
        static_cast<std::uint8_t>(songEndBit | (loopEntry < order.size() ? loopEntry : 0));
}

void planPatternsAsStored(const Module &module, const ModuleData &data, ConversionPlan &plan) {
    std::vector<bool> done(plan.patterns.size(), false);
    for (const Visit &visit : walkVisits(module, data, standardEffectTable()).visits) {
        if (visit.pattern >= done.size() || done[visit.pattern])
            continue;
        done[visit.pattern] = true;
        fillOwnPattern(plan.patterns[visit.pattern], visit, plan.slowRows);
    }
    plan.order = songOrderList(module);
}

double songSecondsAsPlayed(const Module &module, const ModuleData &data) {
    double seconds = 0;
    for (const WalkedRow &row : walkSong(module, data, asPlayedEffects()))
        seconds += row.speed * (1.0 + row.delay) * 2.5 / std::max<int>(row.tempo, 1);
    return seconds;
}

} // namespace warbler
