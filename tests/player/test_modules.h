// The modules the ROM tests play: speed changes, breaks, restarts, the end of a song, and
// the routine's longest path.
#pragma once

#include <cstddef>
#include <vector>

#include "replay/game_model.h"
#include "tools/mod_builder.h"

namespace warbler::testing {

struct TestModule {
    const char *name;
    modbuild::Song (*make)();
};

inline constexpr std::size_t testModuleCount = 8;

// SpeedChanges, PatternBreaks, EveryRowBreaks, RestartPosition, RestartPastTheSong,
// EndWithoutRestart, LengthZero, SinglePattern.
extern const TestModule testModules[testModuleCount];

// A song of one pattern with notes every fourth row and a speed change.
modbuild::Song singlePattern();

// Notes, speeds from 1 to 31 and the speeds that are none (0, 32), over two patterns.
modbuild::Song speedChanges();

// The routine's longest path: every row breaks and changes the noise control, at speed 1.
modbuild::Song everyRowBreaks();

// 34 patterns of two rows (a break on row 1): a song of the game driver's sound bank that
// soon crosses from its first bank, which holds 31 of them, into the next.
modbuild::Song acrossBanks();

// Sound effects for the game driver: a falling tone on channel 2, a noise burst whose control
// changes, and a tone on channel 0 with noise; each a few rows.
std::vector<SoundEffect> driverTestEffects();

} // namespace warbler::testing
