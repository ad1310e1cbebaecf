#include "extended/encoder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "core/break_rule.h"
#include "core/module_data.h"
#include "core/song_data.h"
#include "core/tuning.h"
#include "extended/cell_encoder.h"
#include "extended/periods.h"
#include "extended/row_spread.h"

namespace warbler::extended {

namespace {

// Rows a song may play before it is cut: more than any loop-free walk of 128 positions with
// every pattern loop taken.
constexpr std::size_t rowLimit = 128 * 64 * 16;

std::array<SampleFacts, 32> sampleFacts(const Module &module, const OptionSet &options,
                                        std::span<const std::uint8_t> file,
                                        const EncoderSettings &settings) {
    std::array<SampleFacts, 32> facts{};
    facts[0].attenuation = 15;
    for (std::size_t i = 0; i < sampleCount; ++i) {
        SampleFacts &f = facts[i + 1];
        const std::size_t header = 20 + 30 * i;
        const auto at = [&](std::size_t offset) -> std::uint8_t {
            return header + offset < file.size() ? file[header + offset] : 0;
        };
        f.finetune = finetuneOf(at(24));
        f.volume = std::min<int>(at(25), 64);
        const int repeatLength = at(28) << 8 | at(29);
        const SampleInfo &info = module.samples[i];
        f.oneShot = settings.oneShotBySample ? repeatLength <= 1 : info.repeatOffset == 0;
        f.lengthBytes = info.lengthBytes;
        const int volume = std::min<int>(options.sampleVolume[i], 15);
        f.attenuation =
            volume == 0 ? 15
                        : static_cast<std::uint8_t>(
                              std::min(15L, std::lround(-20.0 * std::log10(volume / 15.0) / 2.0)));
        f.white = options.noiseType[i] != 0;
        f.factor = settings.dividerPerPeriod[i] != 0 ? settings.dividerPerPeriod[i]
                                                     : periodToDividerFactor;
        if (settings.envelopes)
            f.envelope = &(*settings.envelopes)[i];
    }
    return facts;
}

// What one walk of the song chooses: the notes of the note table (all when none), the
// segment that says again what it relies on, and which rows spread over two ticks.
struct WalkChoices {
    const std::set<std::uint16_t> *inTable = nullptr;
    std::optional<std::size_t> restateAt;
    int spreadGoal = firstTickGoal; // rows whose first tick costs more spread; 0: none
};

struct Walk {
    const Module &module;
    const OptionSet &options;
    ModuleData data;
    std::array<SampleFacts, 32> samples;
    const std::array<std::uint8_t, moduleVolumes> &volumeTable;
    EncoderSettings settings;
    std::array<ModChannel, 4> mod{};
    std::array<ChannelState, channels> routine{};
    RowContext context;
    std::uint16_t lastNoiseDivider = 512;
    int routineSpeed = 6;
    int routineTempo = 125;
    SongPlan plan;
    std::vector<std::array<TickTarget, channels>> *targets = nullptr;
    WalkChoices choices;
};

// The module channel PSG channel k plays in pattern `pattern`: the noise channel's source
// and channel 3 change places.
std::size_t sourceChannel(const Walk &walk, std::size_t pattern, std::size_t k) {
    const std::size_t n = std::min<std::size_t>(walk.options.noiseChannelSource[pattern], 3);
    if (k == noiseChannel)
        return n;
    return k == n ? 3 : k;
}

PatternCell cellOf(const Walk &walk, std::size_t pattern, std::size_t row, std::size_t channel) {
    if (pattern > walk.module.highestPattern)
        return {};
    return cellAt(patternCells(walk.data, pattern), row, channel);
}

struct SegmentBuild {
    Segment segment;
    std::array<ChannelStream, channels> streams;
    std::optional<std::size_t> timingRun; // the count byte of the rows being counted
    bool begun = false;                   // its first row is in
    bool runRepeats = false;              // the rows being counted repeat a row
    bool restates = false; // the song loops back to it: it relies on nothing before it
};

void countTimingRow(Walk &walk, SegmentBuild &build, int speed, int tempo, bool repeat) {
    Stream &timing = build.segment.streams[0];
    // The segment the song loops back to says its speed (and a tempo other than the start's)
    // before its first row, whatever played before it.
    const bool first = !build.begun && build.restates;
    build.begun = true;
    if (first && tempo != 125)
        walk.routineTempo = 0;
    if (first || speed != walk.routineSpeed) {
        appendBytes(timing, {timingSpeed, static_cast<std::uint8_t>(speed)});
        walk.routineSpeed = speed;
        build.timingRun.reset();
    }
    if (tempo != walk.routineTempo) {
        const std::uint16_t s50 = tempoStep(static_cast<unsigned>(tempo), 50);
        const std::uint16_t s60 = tempoStep(static_cast<unsigned>(tempo), 60);
        appendBytes(timing, {timingTempo, static_cast<std::uint8_t>(s50),
                             static_cast<std::uint8_t>(s50 >> 8), static_cast<std::uint8_t>(s60),
                             static_cast<std::uint8_t>(s60 >> 8)});
        walk.routineTempo = tempo;
        build.timingRun.reset();
    }
    // A run counts rows that follow each other, or rows that repeat the one before (a
    // pattern delay), which the place of the rows tells apart.
    if (build.timingRun && build.runRepeats == repeat &&
        timing[*build.timingRun].byte < timingRowsLast) {
        ++timing[*build.timingRun].byte;
        return;
    }
    if (repeat)
        appendBytes(timing, {timingRepeats});
    build.timingRun = timing.size();
    build.runRepeats = repeat;
    appendBytes(timing, {timingRowsFirst});
}

// Plays one row (and its repeats) of `pattern` into the segment; returns the repeats.
void playRow(Walk &walk, SegmentBuild &build, std::size_t pattern, std::size_t row, int speed,
             int tempo, int repeats) {
    for (int pass = 0; pass <= repeats; ++pass) {
        if (!build.begun) // the routine ends every channel's effects where a segment begins
            for (ChannelState &routine : walk.routine) {
                routine.effect = effectNone;
                routine.volumeSlide = 0;
            }
        countTimingRow(walk, build, speed, tempo, pass > 0);
        walk.context.speed = speed;
        walk.context.tempo = tempo;
        walk.context.noiseMethod = std::min<int>(walk.options.noiseFrequencyMethod[pattern], 2);
        std::vector<TickTarget> ticks[channels];
        std::array<RowParts, channels> parts;
        for (std::size_t k = 0; k < channels; ++k) {
            // The module channel the PSG channel plays (the noise channel's source moves from
            // pattern to pattern): its row, against what the routine plays on the channel.
            const std::size_t c = sourceChannel(walk, pattern, k);
            parts[k] =
                encodeCell(cellOf(walk, pattern, row, c), pass > 0, k, walk.context, walk.mod[c],
                           walk.routine[k], build.streams[k], walk.targets ? &ticks[k] : nullptr);
        }
        if (walk.choices.spreadGoal != 0)
            spreadRow(parts, speed, walk.choices.spreadGoal);
        for (std::size_t k = 0; k < channels; ++k)
            appendRow(build.streams[k], parts[k]);
        if (walk.targets != nullptr)
            for (int t = 0; t < speed; ++t) {
                std::array<TickTarget, channels> tick{};
                for (std::size_t k = 0; k < channels; ++k)
                    tick[k] = ticks[k][static_cast<std::size_t>(t)];
                walk.targets->push_back(tick);
            }
    }
}

void closeSegment(Walk &walk, SegmentBuild &build) {
    appendBytes(build.segment.streams[0], {timingSegmentEnd});
    for (std::size_t k = 0; k < channels; ++k)
        build.segment.streams[k + 1] = std::move(build.streams[k].items);
    walk.plan.segments.push_back(std::move(build.segment));
    build = SegmentBuild{};
}

// The song walked into a plan, each note of the chosen table a note of the note table, the
// others set by their dividers. A segment's streams rely on what the segments before left in
// the routine, but for the chosen segment, which the song loops back to from wherever it
// ends: its streams say the level, the volume, the instrument and the wave position again
// before they rely on them.
EncodedSong walkSong(const Module &module, const OptionSet &options,
                     std::span<const std::uint8_t> fileBytes, const EncoderSettings &settings,
                     std::vector<std::array<TickTarget, channels>> *targets,
                     const WalkChoices &choices, SongPlan &plan) {
    Walk walk{module,
              options,
              moduleData(module, fileBytes),
              sampleFacts(module, options, fileBytes, settings),
              volumeTables[settings.decibelVolume ? 1 : 0],
              settings,
              {},
              {},
              {},
              512,
              6,
              125,
              {},
              targets,
              choices};
    walk.plan.volumeRule = settings.decibelVolume ? decibelVolumes : linearVolumes;
    walk.context.samples = &walk.samples;
    walk.context.volumeTable = &walk.volumeTable;
    walk.context.oneShotBySample = settings.oneShotBySample;
    walk.context.decibelVolume = settings.decibelVolume;
    walk.context.noiseRowTones = options.disableNoiseLongTones != 0;
    walk.context.lastNoiseDivider = &walk.lastNoiseDivider;
    walk.context.waveTables = &walk.plan.waveTables;
    walk.context.tableNotes = choices.inTable;

    EncodedSong encoded;
    const int length = module.songLength;
    const int restart = module.restartPosition == restartFromStart ? 0 : module.restartPosition;
    int speed = 6, tempo = 125;
    int position = 0, row = 0;
    const bool targetRows = honoursBreakRows(module, walk.data);
    bool jumped = false; // the segment begins where the song's end or a jump sent it
    std::map<std::pair<int, int>, std::size_t> segmentAt; // where each segment began
    bool playing = length > 0;
    while (playing) {
        const bool loopsIdle = std::all_of(walk.mod.begin(), walk.mod.end(),
                                           [](const ModChannel &m) { return m.loopCount == 0; });
        if (loopsIdle) {
            const auto seen = segmentAt.find({position, row});
            if (seen != segmentAt.end()) {
                walk.plan.loopTo = seen->second;
                break;
            }
            segmentAt[{position, row}] = walk.plan.segments.size();
        }
        const std::size_t pattern = module.orderTable[static_cast<std::size_t>(position)] & 0x7F;
        SegmentBuild build;
        build.restates = walk.plan.segments.size() == choices.restateAt;
        if (!build.restates)
            for (ChannelStream &stream : build.streams)
                stream.levelKnown = stream.noteLevelKnown = stream.instrumentKnown =
                    stream.volumeKnown = stream.positionKnown = true;
        build.segment.place = {static_cast<std::uint8_t>(position),
                               static_cast<std::uint8_t>(pattern), static_cast<std::uint8_t>(row),
                               static_cast<std::uint8_t>(jumped ? segmentArrivedByJump : 0)};
        int nextPosition = position + 1, nextRow = 0;
        for (;; ++row) {
            int delay = 0, loopRow = -1;
            std::array<PatternCell, moduleChannels> cells{};
            for (std::size_t c = 0; c < 4; ++c) {
                const PatternCell cell = cells[c] =
                    cellOf(walk, pattern, static_cast<std::size_t>(row), c);
                const int x = cell.parameter >> 4, y = cell.parameter & 0x0F;
                if (cell.effect == 0x0F && cell.parameter != 0)
                    (cell.parameter < 32 ? speed : tempo) = cell.parameter;
                else if (cell.effect == 0x0E && x == 0x0E)
                    delay = y;
                else if (cell.effect == 0x0E && x == 0x06) {
                    ModChannel &m = walk.mod[c];
                    if (y == 0) {
                        m.loopRow = row;
                    } else if (m.loopCount == 0) {
                        m.loopCount = y;
                        loopRow = m.loopRow;
                    } else if (--m.loopCount != 0) {
                        loopRow = m.loopRow;
                    }
                }
            }
            playRow(walk, build, pattern, static_cast<std::size_t>(row), speed, tempo, delay);
            encoded.rowsPlayed += static_cast<std::size_t>(delay + 1);
            if (loopRow >= 0) {
                nextPosition = position;
                nextRow = loopRow;
                break;
            }
            const RowExit exit =
                rowExit(cells, static_cast<std::size_t>(position), {true, targetRows});
            if (exit.leaves) {
                nextPosition = static_cast<int>(exit.position);
                nextRow = exit.row;
                break;
            }
            if (row == 63)
                break;
        }
        closeSegment(walk, build);
        if (encoded.rowsPlayed > rowLimit) {
            encoded.rowLimitReached = true;
            break;
        }
        // The song leaves its course when its end sends it back or a jump takes it elsewhere
        // than to the next position.
        jumped = nextPosition != position && nextPosition != position + 1;
        if (nextPosition >= length) {
            if (restart >= length)
                break;
            nextPosition = restart;
            jumped = true;
        }
        position = nextPosition;
        row = nextRow;
    }
    encoded.segments = walk.plan.segments.size();
    encoded.loops = walk.plan.loopTo.has_value();
    plan = std::move(walk.plan);
    return encoded;
}

// The number of notes the plan's streams start.
std::size_t distinctNotes(const SongPlan &plan) {
    std::set<std::uint16_t> notes;
    for (const Segment &segment : plan.segments)
        for (const Stream &stream : segment.streams)
            for (const StreamItem &item : stream)
                if (item.kind == ItemKind::note)
                    notes.insert(item.value);
    return notes.size();
}

} // namespace

EncodedSong encodeSongWithTargets(const Module &module, const OptionSet &options,
                                  std::span<const std::uint8_t> fileBytes,
                                  const EncoderSettings &settings,
                                  std::vector<std::array<TickTarget, channels>> *targets) {
    SongPlan plan;
    std::vector<std::array<TickTarget, channels>> walked;
    WalkChoices choices;
    const auto walkWith = [&]() {
        walked.clear();
        return walkSong(module, options, fileBytes, settings, targets ? &walked : nullptr, choices,
                        plan);
    };
    EncodedSong encoded = walkWith();
    // The segment the song loops back to is known once the song has been walked: walked
    // again, it says what it relies on.
    choices.restateAt = plan.loopTo;
    if (choices.restateAt)
        encoded = walkWith();
    std::set<std::uint16_t> inTable;
    if (distinctNotes(plan) > noteTableSize) {
        // More notes than the table holds: walked again with the most used ones in it.
        const std::vector<std::uint16_t> table = noteTableOf(plan);
        inTable.insert(table.begin(), table.end());
        choices.inTable = &inTable;
        encoded = walkWith();
    }
    // Rows spread over two ticks take a few bytes more: never more than the standard
    // format's song; the dearest rows spread first.
    for (const int goal : {2700, 0}) {
        if (layOutSong(plan).size() <= songDataBytes(module))
            break;
        choices.spreadGoal = goal;
        encoded = walkWith();
    }
    if (targets != nullptr)
        targets->insert(targets->end(), walked.begin(), walked.end());
    encoded.bytes = layOutSong(plan);
    return encoded;
}

EncoderSettings encoderSettingsOf(const ConversionSettings &settings) {
    EncoderSettings encoder;
    encoder.decibelVolume = settings.volume == VolumeCurve::decibel;
    encoder.oneShotBySample = settings.oneShot == OneShotLength::sample;
    return encoder;
}

EncoderSettings encoderSettingsFor(const Module &module, std::span<const std::uint8_t> fileBytes,
                                   const OptionSet &options, const ConversionSettings &settings) {
    EncoderSettings encoder = encoderSettingsOf(settings);
    if (settings.tuning != TuningRule::sample && !encoder.oneShotBySample)
        return encoder;
    const ModuleData data = moduleData(module, fileBytes);
    if (encoder.oneShotBySample)
        encoder.envelopes = sampleEnvelopes(module, data);
    if (settings.tuning != TuningRule::sample)
        return encoder;
    const Tuning tuning = computeTuning(module, data, options, settings);
    for (std::size_t s = 0; s < sampleCount; ++s) {
        // The tuning folds the sample's finetune in; the encoder applies finetunes itself.
        const double factor = tuning.samples[s].dividerPerPeriod;
        if (factor != 0)
            encoder.dividerPerPeriod[s] = factor * std::exp2(data.finetune[s] / 96.0);
    }
    return encoder;
}

EncodedSong encodeSong(const Module &module, const OptionSet &options,
                       std::span<const std::uint8_t> fileBytes, const EncoderSettings &settings) {
    return encodeSongWithTargets(module, options, fileBytes, settings, nullptr);
}

} // namespace warbler::extended
