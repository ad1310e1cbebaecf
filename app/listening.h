// Listening inside the interactive program: the play key, the mix of the four PSG channels,
// the switch to the original module, and the song data made again in memory when an option
// changes while the song plays. The sound runs on the playback engine's own thread; nothing
// here waits for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "audio/playback.h"
#include "audio/sound_output.h"
#include "core/module.h"
#include "ui/keys.h"

namespace warbler {

struct Session;

struct Listening {
    PulseOutput pulse;
    SoundOutput output = pulseOutput(pulse); // where the sound goes; tests put their own here
    Playback playback;                       // opened by the first play key
    std::string notice; // "no sound output: ..." when the output could not be opened
    ChannelMix mix;     // what the channel keys chose
    SoundSource source = SoundSource::psg; // what the A/B key chose
    std::optional<std::uint8_t> stereo;    // the Game Gear stereo byte of the song playing
};

// Where a play key starts: a row of a song position.
struct SongSpot {
    std::uint8_t position = 0;
    std::uint8_t row = 0;
    friend bool operator==(const SongSpot &, const SongSpot &) = default;
};

// What the screen's play key starts from.
enum class PlayFrom : std::uint8_t {
    songStart, // the control center and the output options
    pattern,   // the first song position that plays the highlighted pattern
    sample,    // the first row, in playing order, with a note of the highlighted sample
};

// The first song position (0..songLength - 1) that plays `pattern`; the start when none does.
SongSpot patternSpot(const Module &module, std::size_t pattern);

// The first row that the song plays with a note (a period and the sample's number) of sample
// `sample` (0..30): positions in order, each pattern from row 0 up to its end or the row of
// a pattern break. `moduleFile` holds the module's bytes; the start when no row has one.
SongSpot sampleSpot(const Module &module, std::span<const std::uint8_t> moduleFile,
                    std::size_t sample);

// Acts on a listening key, upper or lower case alike: Space or F5 plays from `from` for the
// highlighted entry `current` (or stops what plays; without sound output it shows the
// notice in the error box), Q W E R mute or unmute tone 1, tone 2, tone 3 and the noise,
// A S D F solo one of them (the same key again ends the solo), Tab switches between the
// PSG version and the original module. False, with nothing done, for any other key.
bool listeningKey(Session &session, KeyPress key, PlayFrom from, std::size_t current);

// After the options changed: while the song plays, its data is made again from them and
// heard from the next row on (a new Game Gear stereo byte starts it again where it is).
void optionsChanged(Session &session);

// Stops the sound and closes the output.
void stopListening(Session &session);

// Two lines on the state of the sound for the key window: playing or stopped and which
// version, and the PSG channels heard; or the notice when there is no sound output.
std::array<std::string, 2> listeningStatus(const Session &session);

} // namespace warbler
