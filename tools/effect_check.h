// The per-effect check: a small module of one effect (tools/effect_modules.h) rendered by
// libopenmpt and, converted with the faithful preset into a song format, by the replay model
// and the PSG as its data sheet has it (tools/psg_render.h), both followed tick by tick: the
// pitch over each tick, the level at its end and the ticks at which notes start and end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "options/settings.h"
#include "tools/effect_modules.h"

namespace warbler::effects {

// What the check asks of each effect: the pitch of every tick within 10 cents where the PSG's
// divider can hold the module's pitch that close, the level within one PSG step, and every
// note start and end within one tick.
inline constexpr double pitchToleranceCents = 10;
inline constexpr double levelToleranceDb = 2;
// Levels are judged where either side is within the PSG's range: its quietest step is 28 dB
// down, and half a step below it no step is within 2 dB of the module's level.
inline constexpr double quietestJudgedDb = -29;
inline constexpr double silentDb = -70; // the floor of every level

// One side's sound, a value per tick of 20 ms (a tick at 125 BPM).
struct TickTrack {
    std::vector<double> hz; // the pitch over the tick; 0 where it has none
    std::vector<double> db; // the level at the tick's end, against the loudest tick
};

struct EffectResult {
    TickTrack module, psg;
    std::size_t ticks = 0;         // compared: the song's length, at most the renders'
    std::size_t bothSounding = 0;  // judged ticks in which both sides sound within the range
    std::size_t pitched = 0;       // ticks with a pitch on both sides, compared
    std::size_t pitchWithin = 0;   // of them, within pitchToleranceCents
    std::size_t beyondDivider = 0; // ticks whose pitch no divider holds within the tolerance
    double worstCents = 0;
    std::size_t levels = 0;      // ticks whose levels are judged
    std::size_t levelWithin = 0; // of them, within levelToleranceDb
    double worstDb = 0;
    std::vector<std::size_t> moduleStarts, psgStarts; // ticks at which notes start
    std::vector<std::size_t> moduleEnds, psgEnds;     // ticks at which the sound stops
    bool timingWithinTick = false; // the same starts and ends, each within one tick
};

// Checks `effect` converted into `format` with the faithful preset (the notes at the module's
// pitch, decibel volumes, one-shot notes as long as their samples, the BPM and the jumps
// followed). Ticks in which one side has begun a note or ended one and the other not yet
// (it does a tick later) are the timing's, not judged for pitch or level. False with a
// message when a render fails.
bool checkEffect(const EffectModule &effect, SongDataFormat format, EffectResult &result,
                 std::string &error);

// True when `result` meets every tolerance above.
bool meetsTolerances(const EffectResult &result);

} // namespace warbler::effects
