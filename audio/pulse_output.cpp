// The PulseAudio side of the sound output, on the asynchronous API: the library's own thread
// runs the connection, and every wait here is for an event that thread signals, bounded by
// an alarm on the same loop and broken off by `interrupt`. The simple API waits up to 30 s
// for a server that accepts and never answers, and forever in a write to a stopped one.
#include <algorithm>
#include <utility>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include "audio/sound_output.h"
#include "core/vgm.h"

namespace warbler {

namespace {

constexpr std::uint32_t bytesPerSample = 4;
// The server holds this much ahead of the speaker: changes are heard this much later, and
// a stop drops it at once.
constexpr std::uint32_t heldSamples = 2048;
constexpr std::uint32_t requestSamples = 512;

constexpr const char *noAnswerReason = "the sound server does not answer";
constexpr const char *stalledReason = "the sound server stopped answering";

} // namespace

struct PulseConnection {
    PulseOutput *owner = nullptr;
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    pa_time_event *alarm = nullptr; // wakes a wait at its deadline
};

namespace {

PulseConnection &connectionOf(void *context) {
    return *static_cast<PulseOutput *>(context)->connection;
}

// Every callback only wakes the waiting thread, which looks for itself what changed.
void wake(PulseConnection &connection) {
    pa_threaded_mainloop_signal(connection.loop, 0);
}
void onContextState(pa_context *, void *connection) {
    wake(*static_cast<PulseConnection *>(connection));
}
void onStreamEvent(pa_stream *, void *connection) {
    wake(*static_cast<PulseConnection *>(connection));
}
void onStreamRequest(pa_stream *, std::size_t, void *connection) {
    wake(*static_cast<PulseConnection *>(connection));
}
void onAlarm(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *connection) {
    wake(*static_cast<PulseConnection *>(connection));
}

// False, with the library's reason, once the context or the stream has failed or ended.
bool healthy(const PulseConnection &connection, std::string &reason) {
    const pa_context_state_t context = pa_context_get_state(connection.context);
    bool good = context != PA_CONTEXT_FAILED && context != PA_CONTEXT_TERMINATED;
    if (good && connection.stream != nullptr) {
        const pa_stream_state_t stream = pa_stream_get_state(connection.stream);
        good = stream != PA_STREAM_FAILED && stream != PA_STREAM_TERMINATED;
    }
    if (!good)
        reason = pa_strerror(pa_context_errno(connection.context));
    return good;
}

// Waits, the loop locked, until `done()`; false with the reason when the connection fails,
// `limit` passes first (`lateReason`) or the output is interrupted.
template <typename Done>
bool waitUntil(PulseConnection &connection, Done done, std::chrono::milliseconds limit,
               const char *lateReason, std::string &reason) {
    const pa_usec_t deadline =
        pa_rtclock_now() + static_cast<pa_usec_t>(limit.count()) * PA_USEC_PER_MSEC;
    pa_context_rttime_restart(connection.context, connection.alarm, deadline);
    for (;;) {
        if (connection.owner->interrupted) {
            reason = interruptedReason;
            return false;
        }
        if (!healthy(connection, reason))
            return false;
        if (done())
            return true;
        if (pa_rtclock_now() >= deadline) {
            reason = lateReason;
            return false;
        }
        pa_threaded_mainloop_wait(connection.loop);
    }
}

// Frees what `connect` made of the connection, without waiting for the server.
void disconnect(PulseConnection *connection) {
    pa_threaded_mainloop_lock(connection->loop);
    if (connection->stream != nullptr) {
        pa_stream_disconnect(connection->stream);
        pa_stream_unref(connection->stream);
    }
    if (connection->alarm != nullptr)
        pa_threaded_mainloop_get_api(connection->loop)->time_free(connection->alarm);
    if (connection->context != nullptr) {
        pa_context_disconnect(connection->context);
        pa_context_unref(connection->context);
    }
    pa_threaded_mainloop_unlock(connection->loop);
    pa_threaded_mainloop_stop(connection->loop);
    pa_threaded_mainloop_free(connection->loop);
    delete connection;
}

// With the loop running and locked: the context, then the stream on it.
bool connect(PulseConnection &connection, std::string &reason) {
    const std::chrono::milliseconds limit = connection.owner->connectLimit;
    connection.context = pa_context_new(pa_threaded_mainloop_get_api(connection.loop), "Warbler");
    if (connection.context == nullptr) {
        reason = pa_strerror(PA_ERR_INTERNAL);
        return false;
    }
    pa_context_set_state_callback(connection.context, onContextState, &connection);
    connection.alarm =
        pa_context_rttime_new(connection.context, PA_USEC_INVALID, onAlarm, &connection);
    if (connection.alarm == nullptr) {
        reason = pa_strerror(PA_ERR_INTERNAL);
        return false;
    }
    if (pa_context_connect(connection.context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        reason = pa_strerror(pa_context_errno(connection.context));
        return false;
    }
    if (!waitUntil(
            connection,
            [&] { return pa_context_get_state(connection.context) == PA_CONTEXT_READY; }, limit,
            noAnswerReason, reason))
        return false;

    const pa_sample_spec format{PA_SAMPLE_S16LE, vgmSampleRate, 2};
    connection.stream = pa_stream_new(connection.context, "song preview", &format, nullptr);
    if (connection.stream == nullptr) {
        reason = pa_strerror(pa_context_errno(connection.context));
        return false;
    }
    pa_stream_set_state_callback(connection.stream, onStreamEvent, &connection);
    pa_stream_set_write_callback(connection.stream, onStreamRequest, &connection);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = heldSamples * bytesPerSample;
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = requestSamples * bytesPerSample;
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(connection.stream, nullptr, &attributes, flags, nullptr,
                                   nullptr) < 0) {
        reason = pa_strerror(pa_context_errno(connection.context));
        return false;
    }
    return waitUntil(
        connection, [&] { return pa_stream_get_state(connection.stream) == PA_STREAM_READY; },
        limit, noAnswerReason, reason);
}

bool openPulse(void *context, std::string &reason) {
    PulseOutput &output = *static_cast<PulseOutput *>(context);
    auto *connection = new PulseConnection;
    connection->owner = &output;
    connection->loop = pa_threaded_mainloop_new();
    if (connection->loop == nullptr) {
        delete connection;
        reason = pa_strerror(PA_ERR_INTERNAL);
        return false;
    }
    if (pa_threaded_mainloop_start(connection->loop) < 0) {
        pa_threaded_mainloop_free(connection->loop);
        delete connection;
        reason = pa_strerror(PA_ERR_INTERNAL);
        return false;
    }
    {
        std::lock_guard guard(output.lock);
        output.connection = connection;
    }
    pa_threaded_mainloop_lock(connection->loop);
    const bool connected = connect(*connection, reason);
    pa_threaded_mainloop_unlock(connection->loop);
    if (!connected) {
        {
            std::lock_guard guard(output.lock);
            output.connection = nullptr;
        }
        disconnect(connection);
    }
    return connected;
}

bool writePulse(void *context, const std::int16_t *values, std::size_t samples,
                std::string &reason) {
    PulseConnection &connection = connectionOf(context);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(values);
    std::size_t left = samples * bytesPerSample;
    pa_threaded_mainloop_lock(connection.loop);
    bool good = true;
    while (good && left > 0) {
        std::size_t room = 0;
        good = waitUntil(
            connection,
            [&] {
                room = pa_stream_writable_size(connection.stream);
                return room != static_cast<std::size_t>(-1) && room >= bytesPerSample;
            },
            connection.owner->stallLimit, stalledReason, reason);
        if (!good)
            break;
        // Whole samples only: the stream refuses a part of one.
        const std::size_t count = std::min(room - room % bytesPerSample, left);
        if (pa_stream_write(connection.stream, bytes, count, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            reason = pa_strerror(pa_context_errno(connection.context));
            good = false;
        }
        bytes += count;
        left -= count;
    }
    pa_threaded_mainloop_unlock(connection.loop);
    return good;
}

void flushPulse(void *context) {
    PulseConnection &connection = connectionOf(context);
    pa_threaded_mainloop_lock(connection.loop);
    if (pa_operation *operation = pa_stream_flush(connection.stream, nullptr, nullptr))
        pa_operation_unref(operation);
    pa_threaded_mainloop_unlock(connection.loop);
}

std::uint64_t latencyPulse(void *context) {
    PulseConnection &connection = connectionOf(context);
    pa_threaded_mainloop_lock(connection.loop);
    pa_usec_t microseconds = 0;
    int negative = 0;
    if (pa_stream_get_latency(connection.stream, &microseconds, &negative) < 0 || negative != 0)
        microseconds = 0;
    pa_threaded_mainloop_unlock(connection.loop);
    return microseconds * vgmSampleRate / PA_USEC_PER_SEC;
}

void closePulse(void *context) {
    PulseOutput &output = *static_cast<PulseOutput *>(context);
    PulseConnection *connection = nullptr;
    {
        std::lock_guard guard(output.lock);
        connection = std::exchange(output.connection, nullptr);
    }
    if (connection != nullptr)
        disconnect(connection);
}

void interruptPulse(void *context, bool interrupted) {
    PulseOutput &output = *static_cast<PulseOutput *>(context);
    std::lock_guard guard(output.lock);
    output.interrupted = interrupted;
    // Signalled under the loop's lock, a waiter either has not looked at the flag yet or is
    // waiting already, and wakes.
    if (output.connection != nullptr) {
        pa_threaded_mainloop_lock(output.connection->loop);
        wake(*output.connection);
        pa_threaded_mainloop_unlock(output.connection->loop);
    }
}

} // namespace

SoundOutput pulseOutput(PulseOutput &state) {
    return {openPulse, writePulse, flushPulse, latencyPulse, closePulse, interruptPulse, &state};
}

} // namespace warbler
