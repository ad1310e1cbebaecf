/*
 * Stands in for a sound device by storing the samples it is given and working out from the clock
 * how many would still be unheard. No thread plays anything: the pair `unheardAtMark` and `mark`
 * is the whole playing state, set anew by each write and flush. The functions become a SoundOutput
 * whose context is the MemoryOutput, so that object must outlive its use. All of them take its
 * lock, and waiting calls sleep on `changed`, which lets another thread alter a setting or
 * interrupt them meanwhile.
 */
#include "audio/memory_output.h"

#include <algorithm>

#include "core/vgm.h"

namespace warbler {

namespace {

using Clock = std::chrono::steady_clock;

MemoryOutput &stateOf(void *context) {
    return *static_cast<MemoryOutput *>(context);
}

// Samples handed over and not yet heard, now; needs the lock.
std::uint64_t unheard(MemoryOutput &out) {
    // With 3000 samples unheard at the mark and a speed of 2, the time of 1000 samples counts as
    // 2000 heard and leaves 1000. The result stops at 0, since the unsigned difference would wrap
    // round.
    const double seconds = std::chrono::duration<double>(Clock::now() - out.mark).count();
    const auto heard = static_cast<std::uint64_t>(seconds * vgmSampleRate * out.speed);
    return out.unheardAtMark > heard ? out.unheardAtMark - heard : 0;
}

// Waits, the lock held, while the output never answers; false once interrupted.
bool answered(MemoryOutput &out, std::unique_lock<std::mutex> &guard, std::string &reason) {
    // Set and announced before the wait, so that another thread can see the call is stuck. An
    // interrupt makes the call fail even when the output does answer.
    out.waiting = out.neverAnswer && !out.interrupted;
    out.changed.notify_all();
    out.changed.wait(guard, [&] { return !out.neverAnswer || out.interrupted; });
    out.waiting = false;
    if (out.interrupted) {
        reason = interruptedReason;
        return false;
    }
    return true;
}

bool openMemory(void *context, std::string &reason) {
    MemoryOutput &out = stateOf(context);
    std::unique_lock guard(out.lock);
    ++out.opens;
    if (!answered(out, guard, reason))
        return false;
    if (!out.refuseWith.empty()) {
        reason = out.refuseWith;
        return false;
    }
    out.opened = true;
    out.mark = Clock::now();
    out.changed.notify_all();
    return true;
}

bool writeMemory(void *context, const std::int16_t *values, std::size_t samples,
                 std::string &reason) {
    MemoryOutput &out = stateOf(context);
    std::unique_lock guard(out.lock);
    // The wait lets go of the lock and can end early, so each pass checks the interrupt, the loss
    // and the backlog again. With 3072 unheard and 2048 held, it sleeps for the time of 1024
    // samples. Once there is room the block is taken whole, whatever its size.
    for (;;) {
        if (!answered(out, guard, reason))
            return false;
        if (!out.loseWith.empty()) {
            reason = out.loseWith;
            return false;
        }
        const std::uint64_t waiting = unheard(out);
        if (waiting <= out.heldSamples)
            break;
        const double seconds =
            static_cast<double>(waiting - out.heldSamples) / (vgmSampleRate * out.speed);
        out.changed.wait_for(guard, std::chrono::duration<double>(seconds));
    }
    if (!out.heardSound &&
        std::any_of(values, values + 2 * samples, [](std::int16_t v) { return v != 0; })) {
        out.heardSound = true;
        out.firstSoundAt = Clock::now();
    }
    out.values.insert(out.values.end(), values, values + 2 * samples);
    // The backlog has to be worked out against the old mark before the mark moves; the other way
    // round, the time since the last write would not count as played.
    out.unheardAtMark = unheard(out) + samples;
    out.mark = Clock::now();
    ++out.writes;
    out.changed.notify_all();
    return true;
}

// Drops the backlog, as if the rest were never played, but `values` keeps those samples.
void flushMemory(void *context) {
    MemoryOutput &out = stateOf(context);
    std::lock_guard guard(out.lock);
    out.unheardAtMark = 0;
    out.mark = Clock::now();
    ++out.flushes;
    out.changed.notify_all();
}

std::uint64_t latencyMemory(void *context) {
    MemoryOutput &out = stateOf(context);
    std::lock_guard guard(out.lock);
    return unheard(out);
}

void closeMemory(void *context) {
    MemoryOutput &out = stateOf(context);
    std::lock_guard guard(out.lock);
    out.opened = false;
    out.changed.notify_all();
}

void interruptMemory(void *context, bool interrupted) {
    changeMemoryOutput(stateOf(context), [&](MemoryOutput &out) { out.interrupted = interrupted; });
}

} // namespace

SoundOutput memoryOutput(MemoryOutput &state) {
    return {openMemory,  writeMemory,     flushMemory, latencyMemory,
            closeMemory, interruptMemory, &state};
}

// The backlog and its mark stay too, so the pace of later writes does not change. With heardSound
// cleared, the next non-zero write sets firstSoundAt again.
void clearMemoryOutput(MemoryOutput &state) {
    std::lock_guard guard(state.lock);
    state.values.clear();
    state.writes = 0;
    state.flushes = 0;
    state.heardSound = false;
}

} // namespace warbler
