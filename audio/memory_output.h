// The in-memory side of the sound output, for tests and benchmarks: it keeps every sample
// handed over and plays them away at a chosen pace, blocking a writer as a device would.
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
    // Set before use.
    std::string refuseWith;         // not empty: open fails with this reason
    double speed = 1.0;             // samples are heard this many times faster than real time
    std::size_t heldSamples = 2048; // a write blocks while more than this is unheard

    // Kept by the output; read them under `lock`.
    std::mutex lock;
    std::condition_variable changed;  // after every write and flush
    std::vector<std::int16_t> values; // every sample handed over, in order
    std::size_t writes = 0;
    std::size_t flushes = 0;
    bool opened = false;
    std::chrono::steady_clock::time_point firstSoundAt{}; // first write holding a non-zero value
    bool heardSound = false;
    std::uint64_t unheardAtMark = 0;
    std::chrono::steady_clock::time_point mark{}; // when unheardAtMark was measured
};

SoundOutput memoryOutput(MemoryOutput &state);

// Forgets the samples and the first sound, keeping the settings.
void clearMemoryOutput(MemoryOutput &state);

} // namespace warbler
