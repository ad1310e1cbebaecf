// The module's side of one channel's row in the extended song: a cell as the module's players
// play it, the note it starts, the events within the row and the continuous effect it asks
// for, already in the routine's terms (dividers, offset tables).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "extended/cell_encoder.h"

namespace warbler::extended {

inline constexpr int endlessTicks = 255; // a note's one-shot time when it never ends

// The continuous effect a row asks of the routine.
struct Wanted {
    std::uint8_t effect = effectNone;
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::int8_t volumeSlide = 0;
};

// What happens at one tick of the row besides the continuous effects.
struct TickEvent {
    bool note = false;    // a note starts (a delayed one)
    bool restart = false; // the note starts again (retrigger)
    bool cut = false;     // the volume becomes 0
    bool ends = false;    // the note has played out: silence
};

struct PendingNote {
    double period = 0;
    int note = 0;
    int sample = 0; // 0: the cell names none
};

struct ModuleRow {
    PatternCell cell; // as it plays: empty in a repeat, no note when delayed past the row
    int delay = 0;    // the tick a delayed note starts at; 0: none
    std::optional<PendingNote> note;
    std::map<int, TickEvent> events; // by tick
    Wanted wanted;
    int slideTarget = 0, slideSpeed = 0; // a slide's, in period units
    double factor = 0;                   // divider per period unit of the sample that plays
};

// The row of `cellIn` (a repeat of it by a pattern delay with `repeat`) on PSG channel
// `psgChannel`: moves `mod` through its first tick (a note that is not delayed starts; the
// effects' memories and fine changes), `routine` giving what a repeated row goes on with.
ModuleRow moduleRow(const PatternCell &cellIn, bool repeat, std::size_t psgChannel,
                    const RowContext &context, ModChannel &mod, const ChannelState &routine);

// Starts `note` on `mod`: its period and table note, the waves from their start unless
// their E4x/E7x keeps the position.
void startModNote(ModChannel &mod, const PendingNote &note);

// The sample `cell` names, if any, with its volume.
void takeSample(ModChannel &mod, const PatternCell &cell,
                const std::array<SampleFacts, 32> &samples);

// Ticks a note of `sample` at `period` sounds from tick `start` of the row: endlessTicks for
// ever.
int noteLength(const RowContext &context, std::size_t psgChannel, int sample, double period,
               int start);

// The bytes of its sample a note at `period` plays in a tick at the row's tempo.
double bytesPerTick(const RowContext &context, double period);

// The attenuation steps the one-shot note of `mod`, which lasts its sample, has fallen by over
// the ticks it sounds in from tick `start` of the row, by its sample's loudness there: 2 dB a
// step with the decibel volume table, else as the linear one scales a note at full level; 0
// for any other note.
int fadeSteps(const RowContext &context, std::size_t psgChannel, const ModChannel &mod, int start);

// The noise control of a note of `sample` at `period` by the context's noise method.
std::uint8_t noiseControl(const RowContext &context, const SampleFacts &sample, double period);

// The divider of `period` times `factor`, rounded.
int dividerOf(double period, double factor);

// The magnitude 0..255 of wave `wave` (E4x/E7x) at `position`.
int waveMagnitude(int wave, int position);

} // namespace warbler::extended
