// The channel walk: which sample and note each module channel plays at each row, by the rules
// a MOD plays its cells by (libopenmpt's, where players differ), along the rows a conversion
// plays: through the song, following the effects that move to another row as far as the
// conversion carries them, or through one pattern as the conversion starts a pattern. The
// analysis, the lookups and the module's description read it; the conversion of the
// standard format keeps its own rules, which it applies pattern by pattern in pattern-number
// order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/effect_table.h"
#include "core/module_data.h"
#include "core/pattern_cell.h"

namespace warbler {

// What a channel plays after a row's cell.
struct ChannelNote {
    static constexpr std::uint8_t none = 255;
    std::uint8_t sample = none; // index 0..30 of the sample sounding; none: the channel is silent
    std::uint16_t period = 0;   // the period the note started at (its slides not followed)
    bool starts = false;        // the note starts in this row
};

// How long each sample sounds once started: a one-shot sample the bytes it holds (from
// where the note starts it) at the note's rate; one that loops, until something stops it.
struct SampleSounds {
    std::array<std::uint32_t, sampleCount> bytes{}; // as far as the file holds them
    std::array<bool, sampleCount> loops{};          // a repeat of more than one word
};

SampleSounds sampleSounds(const Module &module, const ModuleData &data);

// What a channel carries from row to row.
struct ChannelWalkState {
    std::uint8_t named = ChannelNote::none; // the sample last named, which a note without a
                                            // sample number plays
    ChannelNote note;
    double endsAt = 0; // seconds into the walk at which a one-shot note runs out
};

// The one rule of the walk: the channel after `cell`, in a row that starts `seconds` into the
// walk. A one-shot note that has run out is silence. A sample number names the sample (one
// above 31 names none), and a sounding note goes on with the sample named (as ProTracker
// swaps samples), or falls silent with none. A period starts a note of the sample named
// (silence without one, or with one that holds no data), but for a tone portamento's period
// while a note sounds: that note slides there. A sample offset starts the note further in.
ChannelNote stepChannel(ChannelWalkState &channel, const PatternCell &cell,
                        const SampleSounds &samples, double seconds);

// One row of a walk.
struct WalkedRow {
    SongPlace place; // the position is 0 in the walk through one pattern
    std::array<PatternCell, moduleChannels> cells{};
    std::array<ChannelNote, moduleChannels> notes{};
    // The row's time as the module plays it, its cells taken: speed x (1 + delay) ticks of
    // 2.5 / tempo seconds.
    std::uint8_t speed = 6;
    std::uint8_t tempo = 125;
    std::uint8_t delay = 0; // the row's repeats by a pattern delay
    bool leaves = false;    // a jump or a break sends the song elsewhere after it (walkSong)
};

// The song once through as a conversion described by `effects` plays it, its time kept by
// the speed and tempo it sets (and pattern delays): positions in order from 0, a break going
// on with the next position. Where `effects` carries them, position jumps go on at their
// position, breaks at their target row as far as the module's player honours it, both as
// core/break_rule says, and pattern loops (E60 marks a channel's row, E6x goes back x times)
// repeat their rows, before a break beside them leaves. It ends past the last position, at a
// jump past it, or where the song comes back to a row in the same state (it would play on
// the same way for ever); a song that never does stops after walkedRowLimit rows.
std::vector<WalkedRow> walkSong(const Module &module, const ModuleData &data,
                                const EffectTable &effects = standardEffectTable());

// walkSong, and where the song goes on after the last row walked: `goesOnAt` is the index of
// the row it comes back to, or the number of rows where it ends (or the walk stops).
std::vector<WalkedRow> walkSong(const Module &module, const ModuleData &data,
                                const EffectTable &effects, std::size_t &goesOnAt);

inline constexpr std::size_t walkedRowLimit = 1u << 17;

// Pattern `pattern` from row 0 at speed 6, every channel silent at its start as the
// conversion starts a pattern, up to its end or the first row with a pattern break.
std::vector<WalkedRow> walkPattern(const Module &module, const ModuleData &data,
                                   std::size_t pattern);

} // namespace warbler
