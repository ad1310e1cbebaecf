#include "core/channel_walk.h"

#include "core/break_rule.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

namespace warbler {

namespace {

constexpr std::size_t lastRow = rowsPerPattern - 1;
constexpr double amigaClock = 3546895; // Hz: a sample plays at amigaClock / period bytes a second
constexpr double forever = std::numeric_limits<double>::infinity();
constexpr std::size_t sampleOffsetStep = 256; // bytes per step of 9xx

// The time a row takes: its ticks (speed, times a pattern delay's repeats) of 2.5 / tempo s.
struct Clock {
    double seconds = 0; // at the start of the row
    unsigned speed = 6;
    unsigned tempo = 125;
    unsigned delay = 0; // repeats of the row by a pattern delay

    // Takes the row's speed, tempo and pattern delay from its cells, in channel order.
    void take(const PatternCell &cell) {
        const CellEffect effect = effectOf(cell);
        if (effect == CellEffect::setSpeed)
            speed = cell.parameter;
        else if (effect == CellEffect::setTempo)
            tempo = cell.parameter;
        else if (effect == CellEffect::patternDelay)
            delay = cell.low();
    }
    void endRow() {
        seconds += speed * (1.0 + delay) * 2.5 / tempo;
        delay = 0;
    }
};

// Each channel's pattern loop: the row E60 marked and the repeats left.
struct Loops {
    std::array<std::uint8_t, moduleChannels> row{};
    std::array<std::uint8_t, moduleChannels> left{};
};

// Where the song stands between two rows; the same place and loops play on the same way.
std::uint64_t flowKey(std::size_t position, std::size_t row, const Loops &loops) {
    std::uint64_t key = position << 6 | row;
    for (std::size_t c = 0; c < moduleChannels; ++c)
        key = key << 10 | std::uint64_t{loops.row[c]} << 4 | loops.left[c];
    return key;
}

// Channel `c`'s E6x in `row`: E60 marks the row, E6x goes back to the mark x times over;
// returns the row to go back to.
std::optional<std::size_t> loopBack(Loops &loops, std::size_t c, std::size_t row,
                                    std::uint8_t times) {
    if (times == 0) {
        loops.row[c] = static_cast<std::uint8_t>(row);
        return std::nullopt;
    }
    if (loops.left[c] == 0)
        loops.left[c] = times;
    else if (--loops.left[c] == 0)
        return std::nullopt;
    return loops.row[c];
}

bool tonePortamento(CellEffect effect) {
    return effect == CellEffect::tonePortamento ||
           effect == CellEffect::tonePortamentoVolumeSlide ||
           effect == CellEffect::tonePortamentoDoubleSlide;
}

// When a note of `sample` at `period` that plays from byte `from` at `seconds` runs out.
double endOf(const SampleSounds &samples, std::uint8_t sample, std::uint16_t period,
             std::size_t from, double seconds) {
    if (samples.loops[sample])
        return forever;
    const std::size_t bytes = samples.bytes[sample];
    return seconds + static_cast<double>(bytes - std::min(from, bytes)) * period / amigaClock;
}

// One row of every channel: the cells of `row` in `cells`, stepped at the clock's time.
void walkRow(WalkedRow &walked, std::span<const std::uint8_t, patternBytes> cells, std::size_t row,
             std::array<ChannelWalkState, moduleChannels> &channels, const SampleSounds &samples,
             Clock &clock) {
    for (std::size_t c = 0; c < moduleChannels; ++c) {
        walked.cells[c] = cellAt(cells, row, c);
        walked.notes[c] = stepChannel(channels[c], walked.cells[c], samples, clock.seconds);
        clock.take(walked.cells[c]);
    }
    walked.speed = static_cast<std::uint8_t>(clock.speed);
    walked.tempo = static_cast<std::uint8_t>(clock.tempo);
    walked.delay = static_cast<std::uint8_t>(clock.delay);
}

} // namespace

SampleSounds sampleSounds(const Module &module, const ModuleData &data) {
    SampleSounds samples;
    for (std::size_t i = 0; i < sampleCount; ++i) {
        samples.bytes[i] = static_cast<std::uint32_t>(
            std::min<std::size_t>(module.samples[i].lengthBytes, data.sampleData[i].size()));
        samples.loops[i] = data.repeatLengthWords[i] > 1 && samples.bytes[i] != 0;
    }
    return samples;
}

ChannelNote stepChannel(ChannelWalkState &channel, const PatternCell &cell,
                        const SampleSounds &samples, double seconds) {
    ChannelNote &note = channel.note;
    if (note.sample != ChannelNote::none && seconds >= channel.endsAt)
        note = {};
    note.starts = false;
    const CellEffect effect = effectOf(cell);
    if (cell.sampleNumber != 0) {
        channel.named = cell.sampleNumber <= sampleCount
                            ? static_cast<std::uint8_t>(cell.sampleNumber - 1)
                            : ChannelNote::none;
        if (note.sample != ChannelNote::none) {
            note.sample = channel.named;
            if (note.sample != ChannelNote::none)
                channel.endsAt = endOf(samples, note.sample, note.period, 0, seconds);
        }
    }
    if (cell.period != 0 && !(tonePortamento(effect) && note.sample != ChannelNote::none)) {
        note = {channel.named, cell.period, true};
        if (note.sample != ChannelNote::none) {
            const std::size_t from =
                effect == CellEffect::sampleOffset ? sampleOffsetStep * cell.parameter : 0;
            channel.endsAt = endOf(samples, note.sample, note.period, from, seconds);
        }
    }
    if (note.sample == ChannelNote::none || channel.endsAt <= seconds)
        note = {};
    return note;
}

std::vector<WalkedRow> walkSong(const Module &module, const ModuleData &data,
                                const EffectTable &effects) {
    std::size_t goesOnAt = 0;
    return walkSong(module, data, effects, goesOnAt);
}

std::vector<WalkedRow> walkSong(const Module &module, const ModuleData &data,
                                const EffectTable &effects, std::size_t &goesOnAt) {
    const auto carries = [&](CellEffect effect) {
        return entryOf(effects, effect).carriage == Carriage::carried;
    };
    const BreakRules rules{carries(CellEffect::positionJump),
                           carries(CellEffect::breakToRow) && honoursBreakRows(module, data)};
    const bool loopsBack = carries(CellEffect::patternLoop);
    const SampleSounds samples = sampleSounds(module, data);
    std::vector<WalkedRow> rows;
    const std::size_t positions = std::min<std::size_t>(module.songLength, patternSlots);
    std::array<ChannelWalkState, moduleChannels> channels{};
    std::unordered_map<std::uint64_t, std::size_t> seen; // where each state was played
    Loops loops;
    Clock clock;
    std::size_t position = 0;
    std::size_t row = 0;
    goesOnAt = 0;
    while (position < positions && rows.size() < walkedRowLimit) {
        if (const auto [at, fresh] = seen.try_emplace(flowKey(position, row, loops), rows.size());
            !fresh) {
            goesOnAt = at->second;
            return rows;
        }
        const std::uint8_t pattern = module.orderTable[position];
        const auto cells = patternCells(data, pattern);
        WalkedRow &walked = rows.emplace_back();
        walked.place = {static_cast<std::uint8_t>(position), pattern,
                        static_cast<std::uint8_t>(row)};
        walkRow(walked, cells, row, channels, samples, clock);
        clock.endRow();
        std::optional<std::size_t> loopTo;
        for (std::size_t c = 0; c < moduleChannels; ++c) {
            const PatternCell &cell = walked.cells[c];
            if (effectOf(cell) == CellEffect::patternLoop && loopsBack)
                if (const std::optional<std::size_t> back = loopBack(loops, c, row, cell.low()))
                    loopTo = back;
        }
        const RowExit exit = rowExit(walked.cells, position, rules);
        if (loopTo) { // a loop goes back before a break or a jump beside it leaves
            row = *loopTo;
        } else if (exit.leaves) {
            walked.leaves = true;
            position = exit.position;
            row = exit.row;
            loops = {};
        } else if (row++ == lastRow) {
            row = 0;
            ++position;
            loops = {};
        }
    }
    goesOnAt = rows.size();
    return rows;
}

std::vector<WalkedRow> walkPattern(const Module &module, const ModuleData &data,
                                   std::size_t pattern) {
    const SampleSounds samples = sampleSounds(module, data);
    const auto cells = patternCells(data, pattern);
    std::array<ChannelWalkState, moduleChannels> channels{};
    Clock clock;
    std::vector<WalkedRow> rows;
    for (std::size_t row = 0; row < rowsPerPattern; ++row) {
        WalkedRow &walked = rows.emplace_back();
        walked.place = {0, static_cast<std::uint8_t>(pattern), static_cast<std::uint8_t>(row)};
        walkRow(walked, cells, row, channels, samples, clock);
        clock.endRow();
        if (std::ranges::any_of(walked.cells, [](const PatternCell &cell) {
                return breaksPattern(effectOf(cell));
            }))
            break;
    }
    return rows;
}

} // namespace warbler
