#include "audio/playback.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "audio/module_stream.h"

namespace warbler {

namespace {

enum class CommandKind : std::uint8_t { start, stop, replaceSong, channels, source };

struct Command {
    CommandKind kind = CommandKind::stop;
    PlaybackSong song;             // start
    std::uint8_t position = 0;     // start
    std::uint8_t row = 0;          // start
    std::uint64_t startNumber = 0; // start
    ReplaySong block;              // replaceSong
    std::uint8_t audible = 0x0F;   // channels
    SoundSource source = SoundSource::psg;
};

// Where the buffer handed over at `sample` began in the song.
struct Mark {
    std::uint64_t sample = 0;
    SongPlace place;
    SoundSource source = SoundSource::psg;
};

// 128 buffers: 1.5 s, more than any output holds ahead.
constexpr std::size_t markSlots = 128;

// What only the audio thread touches.
struct AudioState {
    PsgStream psg;
    ModuleStream original;
    bool originalLoaded = false;
    PlaybackSong song;
    SoundSource source = SoundSource::psg;
    std::uint8_t audible = 0x0F;
    bool playing = false;
    std::uint64_t startNumber = 0; // of the start playing
    std::vector<std::int16_t> buffer = std::vector<std::int16_t>(2 * playbackBufferSamples);
};

} // namespace

struct PlaybackEngine {
    SoundOutput output;
    std::thread thread;

    // The mailbox: everything below is read and written under `lock` only.
    mutable std::mutex lock;
    std::condition_variable wake;
    std::vector<Command> commands;
    bool quit = false;
    bool playing = false;
    std::uint64_t starts = 0; // starts asked for so far
    std::array<Mark, markSlots> marks{};
    std::uint64_t markCount = 0;
    std::uint64_t handedSamples = 0;
    std::uint64_t unheardSamples = 0; // the output's delay after the last hand-over
    std::uint64_t startSample = 0;    // handedSamples when the playing song started
    bool originalAvailable = false;
};

namespace {

void post(PlaybackEngine &engine, Command command) {
    {
        std::lock_guard guard(engine.lock);
        if (command.kind == CommandKind::start) {
            engine.playing = true;
            command.startNumber = ++engine.starts;
        } else if (command.kind == CommandKind::stop) {
            engine.playing = false;
        }
        engine.commands.push_back(std::move(command));
    }
    engine.wake.notify_one();
}

SongPlace currentPlace(AudioState &audio) {
    if (audio.source == SoundSource::original)
        return modulePlace(audio.original);
    return audio.psg.place;
}

// Starts the chosen source at a place in the song.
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

void apply(PlaybackEngine &engine, AudioState &audio, Command &command) {
    switch (command.kind) {
    case CommandKind::start: {
        if (audio.playing)
            engine.output.flush(engine.output.context); // the new start is heard at once
        audio.song = std::move(command.song);
        std::string error;
        audio.originalLoaded = !audio.song.moduleFile.empty() &&
                               openModuleStream(audio.original, audio.song.moduleFile, error);
        startSource(audio, command.position, command.row);
        audio.playing = true;
        audio.startNumber = command.startNumber;
        std::lock_guard guard(engine.lock);
        engine.startSample = engine.handedSamples;
        engine.originalAvailable = audio.originalLoaded;
        break;
    }
    case CommandKind::stop:
        if (audio.playing)
            engine.output.flush(engine.output.context);
        audio.playing = false;
        break;
    case CommandKind::replaceSong:
        audio.song.block = command.block;
        if (audio.playing && audio.source == SoundSource::psg)
            replacePsgSong(audio.psg, std::move(command.block));
        break;
    case CommandKind::channels:
        audio.audible = command.audible;
        setPsgAudible(audio.psg, audio.audible);
        break;
    case CommandKind::source:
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
    std::fill(out + 2 * rendered, out + 2 * playbackBufferSamples, std::int16_t{0});
    std::string reason;
    const bool written =
        engine.output.write(engine.output.context, out, playbackBufferSamples, reason);
    const std::uint64_t unheard = engine.output.latency(engine.output.context);
    const bool over = rendered < playbackBufferSamples || !written;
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

void runAudio(PlaybackEngine &engine) {
    AudioState audio;
    std::vector<Command> inbox;
    for (;;) {
        {
            std::unique_lock guard(engine.lock);
            engine.wake.wait(
                guard, [&] { return engine.quit || !engine.commands.empty() || audio.playing; });
            if (engine.quit)
                break;
            inbox.swap(engine.commands);
        }
        for (Command &command : inbox)
            apply(engine, audio, command);
        inbox.clear();
        if (audio.playing)
            playBuffer(engine, audio);
    }
    if (audio.playing)
        engine.output.flush(engine.output.context);
}

} // namespace

std::uint8_t audibleChannels(const ChannelMix &mix) {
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

bool openPlayback(Playback &playback, const SoundOutput &output, std::string &notice) {
    closePlayback(playback);
    std::string reason;
    if (!output.open(output.context, reason)) {
        notice = "no sound output: " + reason;
        return false;
    }
    playback.engine = std::make_unique<PlaybackEngine>();
    playback.engine->output = output;
    playback.engine->thread = std::thread(runAudio, std::ref(*playback.engine));
    return true;
}

void closePlayback(Playback &playback) {
    if (!playback.engine)
        return;
    PlaybackEngine &engine = *playback.engine;
    {
        std::lock_guard guard(engine.lock);
        engine.quit = true;
    }
    engine.wake.notify_one();
    engine.thread.join();
    engine.output.close(engine.output.context);
    playback.engine.reset();
}

void startPlayback(Playback &playback, PlaybackSong song, std::uint8_t position, std::uint8_t row) {
    if (!playback.engine)
        return;
    Command command;
    command.kind = CommandKind::start;
    command.song = std::move(song);
    command.position = position;
    command.row = row;
    post(*playback.engine, std::move(command));
}

void stopPlayback(Playback &playback) {
    if (playback.engine)
        post(*playback.engine, Command{});
}

bool isPlaying(const Playback &playback) {
    if (!playback.engine)
        return false;
    std::lock_guard guard(playback.engine->lock);
    return playback.engine->playing;
}

void replacePlaybackSong(Playback &playback, ReplaySong block) {
    if (!playback.engine)
        return;
    Command command;
    command.kind = CommandKind::replaceSong;
    command.block = std::move(block);
    post(*playback.engine, std::move(command));
}

void setPlaybackChannels(Playback &playback, const ChannelMix &mix) {
    if (!playback.engine)
        return;
    Command command;
    command.kind = CommandKind::channels;
    command.audible = audibleChannels(mix);
    post(*playback.engine, std::move(command));
}

void setPlaybackSource(Playback &playback, SoundSource source) {
    if (!playback.engine)
        return;
    Command command;
    command.kind = CommandKind::source;
    command.source = source;
    post(*playback.engine, std::move(command));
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
    const std::uint64_t at = std::max(
        handed > engine.unheardSamples ? handed - engine.unheardSamples : 0, engine.startSample);
    heard.seconds = static_cast<double>(at - engine.startSample) / vgmSampleRate;
    const std::uint64_t oldest = engine.markCount > markSlots ? engine.markCount - markSlots : 0;
    for (std::uint64_t n = engine.markCount; n > oldest; --n) {
        const Mark &mark = engine.marks[(n - 1) % markSlots];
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
