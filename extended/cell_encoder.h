// One channel's row in the extended song: a module cell played as its players play it (the
// module's side, in periods), and the stream bytes that make the routine play the same (the
// routine's side, in dividers, followed with the routine's own channel steps).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "core/conversion_plan.h"
#include "core/module_data.h"
#include "extended/parts.h"
#include "extended/replay.h"
#include "extended/streams.h"

namespace warbler::extended {

struct SampleFacts {
    int volume = 0;   // 0..64
    int finetune = 0; // -8..7
    bool oneShot = false;
    std::uint32_t lengthBytes = 0;
    std::uint8_t attenuation = 0;             // added for the sample volume of the options
    bool white = false;                       // noise type
    double factor = 0;                        // divider per period unit
    const SampleEnvelope *envelope = nullptr; // its loudness along its data; null: not known
};

// A module channel as its players keep it.
struct ModChannel {
    int sample = 0; // 1..31, 0 none
    int volume = 0;
    int finetune = 0;
    double period = 0; // 0: no note yet
    int note = 0;      // table note, for arpeggios
    int portaTarget = 0;
    int portaSpeed = 0;
    int vibSpeed = 0, vibDepth = 0, vibWave = 0;
    int tremSpeed = 0, tremDepth = 0, tremWave = 0;
    int vibPos = 0, tremPos = 0;
    int loopRow = 0, loopCount = 0;
    int ticksLeft = 0; // the note's one-shot time: 0 ended (silent), 255 for ever
    double played = 0; // bytes of its sample the note has played
    int fade = 0;      // attenuation steps the one-shot's sample has fallen by in this row
};

// What the module plays on one PSG channel in one tick, for the tests.
struct TickTarget {
    std::uint16_t divider = 0; // tone channels
    std::uint8_t attenuation = 15;
};

// What the rows of the song share.
struct RowContext {
    int speed = 6;
    int tempo = 125;
    const std::array<SampleFacts, 32> *samples = nullptr;
    const std::array<std::uint8_t, moduleVolumes> *volumeTable = nullptr;
    bool oneShotBySample = false;
    bool decibelVolume = false; // the volume table by decibels
    bool noiseRowTones = false; // long noise tones off: a noise note sounds its row only
    int noiseMethod = 0;        // 0 standard, 1 tone channel 2, 2 relative
    std::uint16_t *lastNoiseDivider = nullptr;
    std::vector<std::uint8_t> *waveTables = nullptr;     // the song's offset tables so far
    const std::set<std::uint16_t> *tableNotes = nullptr; // the note table's notes; none: all
};

// A channel's stream of the segment being built, with the head of its last row part (whose
// count of skipped rows grows with each empty row after it), and what the stream may take
// from the routine as the segments before leave it: the level, its notes' level, the
// instrument, the volume and the wave position (a stream says those it does not know once
// before it relies on them).
struct ChannelStream {
    Stream items;
    std::optional<std::size_t> rowEnd;
    bool levelKnown = false;
    bool noteLevelKnown = false;
    bool instrumentKnown = false;
    bool volumeKnown = false;
    bool positionKnown = false;
};

// The parts of one channel's row, each with the tick of the row it is read at (the first at
// 0, the others with something to read), and the effect and volume slide the routine runs
// at the row's second tick as the first part leaves them.
struct RowParts {
    std::vector<std::pair<int, Part>> parts;
    std::uint8_t effect = effectNone;
    std::int8_t volumeSlide = 0;
};

// Encodes the cell of one row (or, with `repeat`, a repeat of the row by a pattern delay:
// no note, no first-tick effects) for PSG channel `psgChannel` into its parts, moving the
// module's channel `mod` and the routine's `routine` through the row's ticks, with what the
// stream `stream` knows; the targets of its ticks go to `targets` when it is given.
RowParts encodeCell(const PatternCell &cell, bool repeat, std::size_t psgChannel,
                    const RowContext &context, ModChannel &mod, ChannelState &routine,
                    ChannelStream &stream, std::vector<TickTarget> *targets);

// Appends the row's parts to `stream`, each naming the tick of the next; a row with nothing
// to read adds to the rows the last row part skips.
void appendRow(ChannelStream &stream, const RowParts &row);

} // namespace warbler::extended
