// Playback while the user works: the song as the ROM plays it (or the original module, for
// comparison) out of the speakers, steered by calls that never wait on the sound.
//
// Threading rule, "the mailbox rule": the functions below are called from one thread (the
// screen's). Each of them only leaves a message in the engine's mailbox, or copies what the
// audio thread last posted there, under a lock held for no more than that copy; none waits
// for the sound, and only awaitPlaybackStart and closePlayback wait for the audio thread,
// each for a bounded moment. The engine's own audio thread alone touches the emulators, the
// module player and the sound output: it connects the output when a start needs it (the
// first one, and the first after the connection failed or was lost), takes the messages
// between two buffers and never holds the lock while it connects, renders or hands a buffer
// over. Sound goes out in buffers of 512 samples (11.6 ms), so a message is acted on within
// about one buffer. What goes wrong on the audio thread is kept, for the screen to show.
//
// Lifetime rule: the context of the SoundOutput given to openPlayback (a PulseOutput, a
// MemoryOutput) is the caller's and must stay where it is, alive, until closePlayback has
// returned or the Playback is destroyed: the audio thread uses it until then. Declare it
// before the Playback (members too), so that it is destroyed after it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/module_stream.h"
#include "audio/psg_stream.h"
#include "audio/sound_output.h"

namespace warbler {

inline constexpr std::size_t playbackBufferSamples = 512;

enum class SoundSource : std::uint8_t {
    psg,      // the converted song through the replay rules and libgme
    original, // the module itself through libopenmpt
};

struct PlaybackSong {
    ReplaySong block;                                  // the song as its routine reads it
    NoiseSources noiseSources = unmovedNoiseSources(); // how the conversion routed the channels
    std::optional<std::uint8_t> stereo;                // the Game Gear stereo byte, when written
    ConsoleTiming timing = ntscTiming;
    std::vector<std::uint8_t> moduleFile; // the module's bytes, for the original; may be empty
};

// Which PSG channels sound: a solo channel alone, otherwise every channel not muted.
struct ChannelMix {
    std::array<bool, psgVoices> muted{};
    std::optional<std::uint8_t> solo; // 0-3
};

// Bit k set when PSG channel k (tone 0-2, noise) sounds under `mix`.
std::uint8_t audibleChannels(const ChannelMix &mix);

// What is being heard now.
struct HeardPlace {
    bool playing = false; // sound is coming out
    SoundSource source = SoundSource::psg;
    SongPlace place;                // position, pattern and row being heard
    double seconds = 0;             // heard since the start of the playback
    bool originalAvailable = false; // the module could be loaded for the original
};

enum class OutputState : std::uint8_t {
    closed,     // not connected: before the first start, or after a failure
    connecting, // a start waits for the connection
    open,
};

// The sound output as the audio thread last left it.
struct PlaybackStatus {
    OutputState output = OutputState::closed;
    // The last failure since the last connection made, one line: "no sound output: " and the
    // reason when connecting failed, "the sound stopped: " and the reason when the output
    // failed while playing (the server went away, or stopped taking sound); empty when none.
    std::string problem;
    std::uint64_t problems = 0; // failures so far: a new one makes it larger
};

struct PlaybackEngine;

struct Playback {
    std::unique_ptr<PlaybackEngine> engine; // empty while closed
    Playback();
    Playback(const Playback &) = delete;
    Playback &operator=(const Playback &) = delete;
    ~Playback(); // closes
};

// Starts the audio thread on `output`, which it connects when the first start needs it;
// every other call does nothing until then.
void openPlayback(Playback &playback, const SoundOutput &output);

// Stops the sound and the audio thread and closes the output; a connection being made or a
// write to a server that takes nothing is broken off, so this takes a moment at most.
void closePlayback(Playback &playback);

// Plays `song` from row `row` of song position `position`, from whichever source is chosen,
// replacing what played before; connects the output first when it is not connected. A song
// that ends stops by itself; one that starts again plays on.
void startPlayback(Playback &playback, PlaybackSong song, std::uint8_t position, std::uint8_t row);

// Waits until the audio thread has taken up the last start asked for (the output connected
// and the sound begun, or the connection failed), or `patience` has passed; the status then.
PlaybackStatus awaitPlaybackStart(const Playback &playback, std::chrono::milliseconds patience);

// Stops the sound; what the output still held is dropped.
void stopPlayback(Playback &playback);

// True from a start until a stop, the end of the song or a failure of the output.
bool isPlaying(const Playback &playback);

// New song data for the playing song (the options changed): the PSG version follows it from
// its next row on, the original's mix follows `noiseSources` at once.
void replacePlaybackSong(Playback &playback, ReplaySong block, const NoiseSources &noiseSources);

// Mutes and solos PSG channels, in the PSG version and in the original alike: there the
// module channel each PSG channel plays in the pattern playing (audio/module_stream.h). The
// mix holds for both sources, also across a switch between them.
void setPlaybackChannels(Playback &playback, const ChannelMix &mix);

// Switches between the PSG version and the original at the song position and row playing.
void setPlaybackSource(Playback &playback, SoundSource source);

// The place being heard: the output's delay taken into account.
HeardPlace heardPlace(const Playback &playback);

// The state of the output and the failure kept, if any.
PlaybackStatus playbackStatus(const Playback &playback);

} // namespace warbler
