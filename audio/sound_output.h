// Where the sound goes: 44.1 kHz 16-bit stereo, handed over in small buffers. A narrow
// interface with a real side (PulseAudio's asynchronous API on a thread of its own) and an
// in-memory side for tests and benchmarks. Every function but `interrupt` is called from one
// thread at a time; no function waits on the device for more than a bounded moment.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace warbler {

struct SoundOutput {
    // Connects to the device; false with the reason, also when the device does not answer
    // within its limit or the output is interrupted.
    bool (*open)(void *context, std::string &reason) = nullptr;
    // Hands over `samples` samples (left and right interleaved); blocks while the device
    // holds as much as it wants to. False with the reason when the connection is lost, the
    // device takes nothing for longer than its limit, or the output is interrupted; the
    // output is then to be closed.
    bool (*write)(void *context, const std::int16_t *values, std::size_t samples,
                  std::string &reason) = nullptr;
    // Drops whatever is handed over but not yet heard; does not wait for the device.
    void (*flush)(void *context) = nullptr;
    // Samples handed over but not yet heard.
    std::uint64_t (*latency)(void *context) = nullptr;
    // Disconnects, without waiting for the device; the output can be opened again.
    void (*close)(void *context) = nullptr;
    // From any thread: `interrupted` true makes a waiting open or write give up at once, and
    // every later one, until it is called with false.
    void (*interrupt)(void *context, bool interrupted) = nullptr;
    void *context = nullptr;
};

inline constexpr const char *interruptedReason = "interrupted";

// The real side: one playback stream on the default PulseAudio server (or what PULSE_SERVER
// names), holding about 46 ms ahead of the speaker.
struct PulseConnection;
struct PulseOutput {
    // How long a connection may take, and how long a connected server may take no sound
    // (a stopped one never does).
    std::chrono::milliseconds connectLimit{3000};
    std::chrono::milliseconds stallLimit{3000};

    std::atomic<bool> interrupted{false};
    std::mutex lock;                       // guards `connection` for `interrupt`
    PulseConnection *connection = nullptr; // the main loop, context and stream while open
};
SoundOutput pulseOutput(PulseOutput &state);

} // namespace warbler
