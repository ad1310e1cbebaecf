#include <algorithm>
#include <utility>

#include "audio/module_stream.h"
#include "audio/playback_engine.h"

namespace warbler {

namespace {

// What only the audio thread touches.
struct AudioState {
    PsgStream psg;
    ModuleStream original;
    bool originalLoaded = false;
    PlaybackSong song;
    SoundSource source = SoundSource::psg;
    std::uint8_t audible = 0x0F;
    bool playing = false;
    bool outputOpen = false;
    std::uint64_t startNumber = 0; // of the start playing
    std::vector<std::int16_t> buffer = std::vector<std::int16_t>(2 * playbackBufferSamples);
};

SongPlace currentPlace(AudioState &audio) {
    if (audio.source == SoundSource::original)
        return modulePlace(audio.original);
    return audio.psg.place;
}

// Starts the chosen source at a place in the song. A PSG version libgme cannot render ends
// at once, its message in the stream.
void startSource(AudioState &audio, std::uint8_t position, std::uint8_t row) {
    if (audio.source == SoundSource::original && audio.originalLoaded) {
        seekModuleStream(audio.original, position, row);
        return;
    }
    audio.source = SoundSource::psg;
    std::string error;
    startPsgStream(audio.psg, audio.song.block, audio.song.stereo, audio.song.timing, position, row,
                   error);
    setPsgAudible(audio.psg, audio.audible);
}

// Keeps a failure for the screen; needs the lock.
void keepProblem(PlaybackEngine &engine, std::string problem) {
    engine.status.problem = std::move(problem);
    ++engine.status.problems;
}

void keepRenderProblem(PlaybackEngine &engine, const std::string &problem) {
    std::lock_guard guard(engine.lock);
    keepProblem(engine, problem);
}

// Connects the output if it is not; false, the failure kept, when that fails.
bool haveOutput(PlaybackEngine &engine, AudioState &audio) {
    if (audio.outputOpen)
        return true;
    {
        std::lock_guard guard(engine.lock);
        if (engine.quit)
            return false;
        engine.status.output = OutputState::connecting;
    }
    std::string reason;
    audio.outputOpen = engine.output.open(engine.output.context, reason);
    std::lock_guard guard(engine.lock);
    engine.status.output = audio.outputOpen ? OutputState::open : OutputState::closed;
    if (audio.outputOpen)
        engine.status.problem.clear();
    else
        keepProblem(engine, "no sound output: " + reason);
    return audio.outputOpen;
}

// The output failed while playing: it is closed, and connected again by the next start.
void loseOutput(PlaybackEngine &engine, AudioState &audio, const std::string &reason) {
    engine.output.close(engine.output.context);
    audio.outputOpen = false;
    audio.playing = false;
    std::lock_guard guard(engine.lock);
    engine.status.output = OutputState::closed;
    if (!engine.quit)
        keepProblem(engine, "the sound stopped: " + reason);
    if (engine.starts == audio.startNumber)
        engine.playing = false;
}

// Marks start `number` taken up, and whether it plays.
void tookStart(PlaybackEngine &engine, std::uint64_t number, bool plays) {
    {
        std::lock_guard guard(engine.lock);
        engine.startsTaken = number;
        if (!plays && engine.starts == number)
            engine.playing = false;
    }
    engine.startTaken.notify_all();
}

void apply(PlaybackEngine &engine, AudioState &audio, PlaybackCommand &command) {
    switch (command.kind) {
    case PlaybackCommandKind::start: {
        if (!haveOutput(engine, audio)) {
            audio.playing = false;
            tookStart(engine, command.startNumber, false);
            break;
        }
        if (audio.playing)
            engine.output.flush(engine.output.context); // the new start is heard at once
        audio.song = std::move(command.song);
        std::string error;
        audio.originalLoaded = !audio.song.moduleFile.empty() &&
                               openModuleStream(audio.original, audio.song.moduleFile, error);
        if (!audio.song.moduleFile.empty() && !audio.originalLoaded)
            keepRenderProblem(engine, "the original module cannot be played: " + error);
        setModuleMix(audio.original, audio.song.noiseSources, audio.audible);
        startSource(audio, command.position, command.row);
        audio.playing = true;
        audio.startNumber = command.startNumber;
        {
            std::lock_guard guard(engine.lock);
            engine.startSample = engine.handedSamples;
            engine.originalAvailable = audio.originalLoaded;
        }
        tookStart(engine, command.startNumber, true);
        break;
    }
    case PlaybackCommandKind::stop:
        if (audio.playing && audio.outputOpen)
            engine.output.flush(engine.output.context);
        audio.playing = false;
        break;
    case PlaybackCommandKind::replaceSong:
        audio.song.block = command.block;
        audio.song.noiseSources = command.noiseSources;
        setModuleMix(audio.original, audio.song.noiseSources, audio.audible);
        if (audio.playing && audio.source == SoundSource::psg)
            replacePsgSong(audio.psg, std::move(command.block));
        break;
    case PlaybackCommandKind::channels:
        audio.audible = command.audible;
        setPsgAudible(audio.psg, audio.audible);
        setModuleMix(audio.original, audio.song.noiseSources, audio.audible);
        break;
    case PlaybackCommandKind::source:
        // Chosen while stopped, the source is used by the next start if it can be.
        if (!audio.playing) {
            audio.source = command.source;
        } else if (command.source != audio.source &&
                   (command.source == SoundSource::psg || audio.originalLoaded)) {
            const SongPlace place = currentPlace(audio);
            audio.source = command.source;
            startSource(audio, place.position, place.row);
        }
        break;
    }
}

// Renders one buffer from the chosen source and hands it over.
void playBuffer(PlaybackEngine &engine, AudioState &audio) {
    const SongPlace place = currentPlace(audio);
    std::int16_t *out = audio.buffer.data();
    const std::size_t rendered =
        audio.source == SoundSource::original
            ? renderModuleStream(audio.original, out, playbackBufferSamples)
            : renderPsgStream(audio.psg, out, playbackBufferSamples);
    // The streams never render more than asked; the bound says so to the optimiser too, which
    // otherwise warns of a fill of negative length at link time.
    std::fill(out + 2 * std::min(rendered, playbackBufferSamples), out + 2 * playbackBufferSamples,
              std::int16_t{0});
    if (rendered < playbackBufferSamples && audio.source == SoundSource::psg &&
        !audio.psg.error.empty())
        keepRenderProblem(engine, "the sound stopped: " + audio.psg.error);
    std::string reason;
    if (!engine.output.write(engine.output.context, out, playbackBufferSamples, reason)) {
        loseOutput(engine, audio, reason);
        return;
    }
    const std::uint64_t unheard = engine.output.latency(engine.output.context);
    const bool over = rendered < playbackBufferSamples;
    if (over)
        audio.playing = false;

    std::lock_guard guard(engine.lock);
    engine.marks[engine.markCount % markSlots] = {engine.handedSamples, place, audio.source};
    ++engine.markCount;
    engine.handedSamples += playbackBufferSamples;
    engine.unheardSamples = unheard;
    // A start asked for meanwhile keeps the playing state it set.
    if (over && engine.starts == audio.startNumber)
        engine.playing = false;
}

} // namespace

void runAudio(PlaybackEngine &engine) {
    AudioState audio;
    std::vector<PlaybackCommand> inbox;
    for (;;) {
        {
            std::unique_lock guard(engine.lock);
            engine.wake.wait(
                guard, [&] { return engine.quit || !engine.commands.empty() || audio.playing; });
            if (engine.quit)
                break;
            inbox.swap(engine.commands);
        }
        for (PlaybackCommand &command : inbox)
            apply(engine, audio, command);
        inbox.clear();
        if (audio.playing)
            playBuffer(engine, audio);
    }
    if (audio.outputOpen) {
        if (audio.playing)
            engine.output.flush(engine.output.context);
        engine.output.close(engine.output.context);
    }
    {
        std::lock_guard guard(engine.lock);
        engine.status.output = OutputState::closed;
    }
}

} // namespace warbler
