/*
 * Fills the SoundOutput function table with calls to the PulseAudio simple API. The context
 * pointer handed to these functions is a PulseOutput, whose connection open sets and close frees
 * and resets to null. Open has to succeed before write, flush or latency, since they pass that
 * pointer straight to the library.
 */
#include <pulse/error.h>
#include <pulse/simple.h>

#include "audio/sound_output.h"
#include "core/vgm.h"

namespace warbler {

namespace {

constexpr std::uint32_t bytesPerSample = 4;
// The server holds this much ahead of the speaker: changes are heard this much later, and
// a stop drops it at once.
constexpr std::uint32_t heldSamples = 2048;
constexpr std::uint32_t requestSamples = 512;

pa_simple *connectionOf(void *context) {
    return static_cast<pa_simple *>(static_cast<PulseOutput *>(context)->connection);
}

bool openPulse(void *context, std::string &reason) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, vgmSampleRate, 2};
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    // Sizes are in bytes: 2048 * 4 = 8192 to hold ahead, asked for in requests of at least 512 * 4
    // = 2048. The fields set to -1 are left to the server.
    attributes.tlength = heldSamples * bytesPerSample;
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = requestSamples * bytesPerSample;
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple *connection = pa_simple_new(nullptr, "Warbler", PA_STREAM_PLAYBACK, nullptr,
                                          "song preview", &format, nullptr, &attributes, &error);
    if (connection == nullptr) {
        reason = pa_strerror(error);
        return false;
    }
    static_cast<PulseOutput *>(context)->connection = connection;
    return true;
}

bool writePulse(void *context, const std::int16_t *values, std::size_t samples,
                std::string &reason) {
    int error = 0;
    if (pa_simple_write(connectionOf(context), values, samples * bytesPerSample, &error) < 0) {
        reason = pa_strerror(error);
        return false;
    }
    return true;
}

void flushPulse(void *context) {
    int error = 0;
    pa_simple_flush(connectionOf(context), &error);
}

std::uint64_t latencyPulse(void *context) {
    int error = 0;
    const pa_usec_t microseconds = pa_simple_get_latency(connectionOf(context), &error);
    // The value -1 marks an error and counts as nothing waiting. Multiplying before dividing keeps
    // the precision: 46440 microseconds * 44100 / 1000000 gives 2048 samples.
    return microseconds == static_cast<pa_usec_t>(-1) ? 0 : microseconds * vgmSampleRate / 1000000;
}

void closePulse(void *context) {
    if (pa_simple *connection = connectionOf(context))
        pa_simple_free(connection);
    static_cast<PulseOutput *>(context)->connection = nullptr;
}

} // namespace

// The table keeps the address of `state`, which has to outlive it and stay in place.
SoundOutput pulseOutput(PulseOutput &state) {
    return {openPulse, writePulse, flushPulse, latencyPulse, closePulse, &state};
}

} // namespace warbler
