/*
 * Lets the program control a sound thread without waiting for it. Each request becomes a command
 * in the engine's queue, posted under its lock, and the thread running runAudio is woken. Answers
 * come from fields of the engine read under the same lock. With no engine open, requests do
 * nothing and queries return default values. Closing is the one call that waits for the thread to
 * finish.
 */
#include "audio/playback.h"

#include <utility>

#include "audio/playback_engine.h"

namespace warbler {

namespace {

void post(PlaybackEngine &engine, PlaybackCommand command) {
    {
        std::lock_guard guard(engine.lock);
        if (command.kind == PlaybackCommandKind::start) {
            // Set here and not when the thread gets to the command, so isPlaying is already true
            // when startPlayback returns. The number given to the start is what awaitPlaybackStart
            // counts by.
            engine.playing = true;
            command.startNumber = ++engine.starts;
        } else if (command.kind == PlaybackCommandKind::stop) {
            engine.playing = false;
        }
        engine.commands.push_back(std::move(command));
    }
    // Called after the lock is released, so the woken thread does not run straight into it.
    engine.wake.notify_one();
}

} // namespace

std::uint8_t audibleChannels(const ChannelMix &mix) {
    // A solo outweighs the mutes, even that of its own channel: solo 2 gives 0x04. A solo out of
    // range is ignored, and then the mutes decide; with four voices and voice 0 muted that gives
    // 0x0E.
    if (mix.solo && *mix.solo < psgVoices)
        return static_cast<std::uint8_t>(1u << *mix.solo);
    std::uint8_t audible = 0;
    for (std::size_t k = 0; k < psgVoices; ++k)
        if (!mix.muted[k])
            audible = static_cast<std::uint8_t>(audible | 1u << k);
    return audible;
}

Playback::Playback() = default;

Playback::~Playback() {
    closePlayback(*this);
}

void openPlayback(Playback &playback, const SoundOutput &output) {
    closePlayback(playback);
    // Closing leaves the output interrupted, so this has to come after closePlayback and before
    // the thread starts, or its first call could give up at once.
    output.interrupt(output.context, false);
    playback.engine = std::make_unique<PlaybackEngine>();
    playback.engine->output = output;
    // Started last, as the thread works on the engine by reference and needs the output in place.
    playback.engine->thread = std::thread(runAudio, std::ref(*playback.engine));
}

void closePlayback(Playback &playback) {
    if (!playback.engine)
        return;
    PlaybackEngine &engine = *playback.engine;
    {
        // `quit` is set before the interrupt, so a call that gives up finds it already there. The
        // engine is freed only after the join, because the thread uses it until then.
        std::lock_guard guard(engine.lock);
        engine.quit = true;
    }
    engine.wake.notify_one();
    // A connection or a write that waits on the server gives up at once.
    engine.output.interrupt(engine.output.context, true);
    engine.thread.join();
    playback.engine.reset();
}

void startPlayback(Playback &playback, PlaybackSong song, std::uint8_t position, std::uint8_t row) {
    if (!playback.engine)
        return;
    PlaybackCommand command;
    command.kind = PlaybackCommandKind::start;
    command.song = std::move(song);
    command.position = position;
    command.row = row;
    post(*playback.engine, std::move(command));
}

void stopPlayback(Playback &playback) {
    if (playback.engine)
        post(*playback.engine, PlaybackCommand{});
}

bool isPlaying(const Playback &playback) {
    if (!playback.engine)
        return false;
    std::lock_guard guard(playback.engine->lock);
    return playback.engine->playing;
}

void replacePlaybackSong(Playback &playback, ReplaySong block, const NoiseSources &noiseSources) {
    if (!playback.engine)
        return;
    PlaybackCommand command;
    command.kind = PlaybackCommandKind::replaceSong;
    command.block = std::move(block);
    command.noiseSources = noiseSources;
    post(*playback.engine, std::move(command));
}

void setPlaybackChannels(Playback &playback, const ChannelMix &mix) {
    if (!playback.engine)
        return;
    PlaybackCommand command;
    command.kind = PlaybackCommandKind::channels;
    command.audible = audibleChannels(mix);
    post(*playback.engine, std::move(command));
}

void setPlaybackSource(Playback &playback, SoundSource source) {
    if (!playback.engine)
        return;
    PlaybackCommand command;
    command.kind = PlaybackCommandKind::source;
    command.source = source;
    post(*playback.engine, std::move(command));
}

PlaybackStatus awaitPlaybackStart(const Playback &playback, std::chrono::milliseconds patience) {
    if (!playback.engine)
        return {};
    PlaybackEngine &engine = *playback.engine;
    std::unique_lock guard(engine.lock);
    // Waits until the thread has taken the latest start, not merely an earlier one. It returns at
    // once when no start is outstanding; after the time limit the status is whatever stands then.
    engine.startTaken.wait_for(guard, patience,
                               [&] { return engine.startsTaken >= engine.starts; });
    return engine.status;
}

PlaybackStatus playbackStatus(const Playback &playback) {
    if (!playback.engine)
        return {};
    std::lock_guard guard(playback.engine->lock);
    return playback.engine->status;
}

HeardPlace heardPlace(const Playback &playback) {
    HeardPlace heard;
    if (!playback.engine)
        return heard;
    const PlaybackEngine &engine = *playback.engine;
    std::lock_guard guard(engine.lock);
    heard.playing = engine.playing;
    heard.originalAvailable = engine.originalAvailable;
    const std::uint64_t handed = engine.handedSamples;
    // The position is what was handed over less what is still unheard, but not before the start.
    // With 10000 handed, 3000 unheard and a start at 8000, 7000 is raised to 8000 and the time is
    // 0; at 20000 handed it is 17000, or 9000 samples in.
    const std::uint64_t at = std::max(
        handed > engine.unheardSamples ? handed - engine.unheardSamples : 0, engine.startSample);
    heard.seconds = static_cast<double>(at - engine.startSample) / vgmSampleRate;
    // markCount counts all marks ever made, while the ring holds the last markSlots of them; mark
    // n lies in slot (n - 1) % markSlots.
    const std::uint64_t oldest = engine.markCount > markSlots ? engine.markCount - markSlots : 0;
    // Goes from the newest mark back to the first one already heard. Marks from before this start
    // end the search, so an earlier song's place is not reported. If none has been heard yet, the
    // oldest mark looked at stands.
    for (std::uint64_t n = engine.markCount; n > oldest; --n) {
        const PlaybackMark &mark = engine.marks[(n - 1) % markSlots];
        if (mark.sample < engine.startSample)
            break;
        heard.place = mark.place;
        heard.source = mark.source;
        if (mark.sample <= at)
            break;
    }
    return heard;
}

} // namespace warbler
