// Listening inside the interactive program: the play key, the mix of the four PSG channels,
// the switch to the original module, and the song data made again in memory when an option
// changes while the song plays. The sound runs on the playback engine's own thread; nothing
// here waits for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/module_lookups.h"
#include "audio/playback.h"
#include "audio/sound_output.h"
#include "core/module.h"
#include "ui/keys.h"

namespace warbler {

struct Document;

struct Listening {
    PulseOutput pulse;
    SoundOutput output = pulseOutput(pulse); // where the sound goes; tests put their own here
    Playback playback;                       // opened by the first play key
    ChannelMix mix;                          // what the channel keys chose
    SoundSource source = SoundSource::psg;   // what the A/B key chose
    std::optional<std::uint8_t> stereo;      // the Game Gear stereo byte of the song playing
};

// What the screen's play key starts from.
enum class PlayFrom : std::uint8_t {
    songStart, // the control center and the output options
    pattern,   // the first song position that plays the highlighted pattern
    sample,    // the first row, in playing order, with a note of the highlighted sample
};

// Acts on a listening key, upper or lower case alike: Space or F5 plays from `from` for the
// highlighted entry `current` (or stops what plays; when the sound output cannot be
// connected within half a second it shows why in the error box), Q W E R mute or unmute
// tone 1, tone 2, tone 3 and the noise, A S D F solo one of them (the same key again ends
// the solo), Tab switches between the PSG version and the original module. False, with
// nothing done, for any other key.
bool listeningKey(const Document &document, Listening &listening, KeyPress key, PlayFrom from,
                  std::size_t current);

// After the options changed: while the song plays, its data is made again from them and
// heard from the next row on (a new Game Gear stereo byte starts it again where it is).
void optionsChanged(const Document &document, Listening &listening);

// Stops the sound and closes the output.
void stopListening(Listening &listening);

// Two lines on the state of the sound for the key window: playing or stopped and which
// version, and the PSG channels heard; or, while the output is not connected, the failure
// kept (no sound output, or the sound stopped and why), or that it is being connected.
std::array<std::string, 2> listeningStatus(const Listening &listening);

} // namespace warbler
