// The playback engine's insides, shared by the screen's side (audio/playback.cpp) and the
// audio thread (audio/playback_audio.cpp); nothing else includes this.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/playback.h"

namespace warbler {

enum class PlaybackCommandKind : std::uint8_t { start, stop, replaceSong, channels, source };

struct PlaybackCommand {
    PlaybackCommandKind kind = PlaybackCommandKind::stop;
    PlaybackSong song;             // start
    std::uint8_t position = 0;     // start
    std::uint8_t row = 0;          // start
    std::uint64_t startNumber = 0; // start
    ReplaySong block;              // replaceSong
    NoiseSources noiseSources{};   // replaceSong
    std::uint8_t audible = 0x0F;   // channels
    SoundSource source = SoundSource::psg;
};

// Where the buffer handed over at `sample` began in the song.
struct PlaybackMark {
    std::uint64_t sample = 0;
    SongPlace place;
    SoundSource source = SoundSource::psg;
};

// 128 buffers: 1.5 s, more than any output holds ahead.
constexpr std::size_t markSlots = 128;

struct PlaybackEngine {
    SoundOutput output;
    std::thread thread;

    // The mailbox: everything below is read and written under `lock` only.
    mutable std::mutex lock;
    std::condition_variable wake;
    std::vector<PlaybackCommand> commands;
    bool quit = false;
    bool playing = false;
    std::uint64_t starts = 0; // starts asked for so far
    std::array<PlaybackMark, markSlots> marks{};
    std::uint64_t markCount = 0;
    std::uint64_t handedSamples = 0;
    std::uint64_t unheardSamples = 0; // the output's delay after the last hand-over
    std::uint64_t startSample = 0;    // handedSamples when the playing song started
    bool originalAvailable = false;
    std::uint64_t startsTaken = 0; // starts the audio thread has taken up
    std::condition_variable startTaken;
    PlaybackStatus status;
};

// The audio thread: takes the mailbox's messages and plays until `quit`, then closes the
// output.
void runAudio(PlaybackEngine &engine);

} // namespace warbler
