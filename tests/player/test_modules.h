// The modules the ROM tests play: speed changes, breaks, restarts, the end of a song, and
// the routine's longest path.
#pragma once

#include <cstddef>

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

} // namespace warbler::testing
