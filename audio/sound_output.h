// Where the sound goes: 44.1 kHz 16-bit stereo, handed over in small buffers. A narrow
// interface with a real side (the PulseAudio simple API) and an in-memory side for tests and
// benchmarks; every function is called from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace warbler {

struct SoundOutput {
    // Connects to the device; false with the library's reason.
    bool (*open)(void *context, std::string &reason) = nullptr;
    // Hands over `samples` samples (left and right interleaved); blocks while the device
    // holds as much as it wants to. False with the library's reason.
    bool (*write)(void *context, const std::int16_t *values, std::size_t samples,
                  std::string &reason) = nullptr;
    // Drops whatever is handed over but not yet heard.
    void (*flush)(void *context) = nullptr;
    // Samples handed over but not yet heard.
    std::uint64_t (*latency)(void *context) = nullptr;
    void (*close)(void *context) = nullptr;
    void *context = nullptr;
};

// The real side: one playback stream on the default PulseAudio server (or what PULSE_SERVER
// names), holding about 46 ms ahead of the speaker.
struct PulseOutput {
    void *connection = nullptr; // pa_simple
};
SoundOutput pulseOutput(PulseOutput &state);

} // namespace warbler
