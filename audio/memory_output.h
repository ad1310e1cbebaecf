// The in-memory side of the sound output, for tests and benchmarks: it keeps every sample
// handed over and plays them away at a chosen pace, blocking a writer as a device would. It
// can also stand for a sound server that refuses, never answers, stops or goes away.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "audio/sound_output.h"

namespace warbler {

struct MemoryOutput {
    // Settings; change them under `lock` once the output is in use.
    std::string refuseWith;         // not empty: open fails with this reason
    bool neverAnswer = false;       // open, and every write, wait until interrupted
    std::string loseWith;           // not empty: writes fail with this reason
    double speed = 1.0;             // samples are heard this many times faster than real time
    std::size_t heldSamples = 2048; // a write blocks while more than this is unheard

    // Kept by the output; read them under `lock`.
    std::mutex lock;
    std::condition_variable changed;  // after every open, write and flush, and on a setting
    std::vector<std::int16_t> values; // every sample handed over, in order
    std::size_t opens = 0;            // tries to open
    std::size_t writes = 0;
    std::size_t flushes = 0;
    bool opened = false;
    bool waiting = false;     // an open or write waits for `neverAnswer` to end
    bool interrupted = false; // what the last interrupt said
    std::chrono::steady_clock::time_point firstSoundAt{}; // first write holding a non-zero value
    bool heardSound = false;
    std::uint64_t unheardAtMark = 0;
    std::chrono::steady_clock::time_point mark{}; // when unheardAtMark was measured
};

SoundOutput memoryOutput(MemoryOutput &state);

// Forgets the samples and the first sound, keeping the settings.
void clearMemoryOutput(MemoryOutput &state);

// Changes a setting under the lock and wakes what waits on it.
template <typename Change> void changeMemoryOutput(MemoryOutput &state, Change change) {
    std::lock_guard guard(state.lock);
    change(state);
    state.changed.notify_all();
}

} // namespace warbler
