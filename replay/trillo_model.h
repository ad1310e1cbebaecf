// The TRILLO routine's rules in C++, the model of the standard song format: from the song
// data block's bytes (core/song_layout.h), the PSG writes that TRILLO.INC makes at the start,
// at every tick and at a sound toggle, and the rows it plays. It is what the emulated console
// is held against; everything else reaches it through the seam (replay/replay.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/vgm.h"
#include "replay/tick_events.h"

namespace warbler {

// The routine's seven variables, and the pacing it found; the song is not part of it.
struct TrilloState {
    std::size_t rowOffset = 0;        // offset in the song of the next row to play
    std::uint8_t songPosition = 0;    // order position playing
    bool songEnded = false;           // past the last position: silence is due with the next row
    bool songOver = false;            // silenced after the end; nothing more is played
    std::uint8_t row = 0;             // number of the next row, 0..63
    std::uint8_t speedCounter = 1;    // ticks until the next row; a row speed of 0 lasts 256
    bool noiseControlWritten = false; // since the start
    std::uint8_t lastNoiseControl = 0;
    bool soundOff = false; // switched off by toggleTrillo
    TickPacing pacing = TickPacing::everyCall;
    std::uint8_t callsInCycle = 0; // calls counted since the last one that only counted
    // For the game driver's model (replay/game_model.h):
    bool stopAtEnd = false;        // an end marker ends the song instead of sending it back
    std::size_t lastRowOffset = 0; // offset in the song of the row played last
    bool rowPlayed = false;        // since the start: `lastRowOffset` holds one
    bool positionDue = false;      // the pattern ended: the next position is still to find
};

// What a row leaves out and adds: the channels whose writes it skips (bit k: tone channel k,
// bit 3: the noise channel), the attenuation added to each it writes (at most 15), and
// whether a pattern's end leaves the next position to find for later (positionDue).
struct RowMix {
    std::uint8_t heldChannels = 0;
    std::uint8_t attenuation = 0;
    bool positionLater = false;
};

// Starts `song` (the bytes from TRILLO_SONG on; bytes past it read as 0) with the sound on,
// at position 0 as TRILLO_INITIATE_NEW_SONG does, or at `position` and `row` as if the song
// had just reached that row there (a position that holds no pattern starts it at position 0);
// returns the writes of the start, which silence all four channels.
PsgWrites startTrillo(TrilloState &state, std::span<const std::uint8_t> song, TickPacing pacing,
                      std::uint8_t position = 0, std::uint8_t row = 0);

// One call of TRILLO_PLAY_NEXT_NOTE: a tick unless the pacing makes it a call that only
// counts. Replaces `events` with what it did.
void tickTrillo(TrilloState &state, std::span<const std::uint8_t> song, TickEvents &events);

// Counts one call for the pacing: false when the call only counts and plays no tick.
bool countTrilloCall(TrilloState &state);

// Plays the next row of `song` (which must not have ended) as `mix` has it, appending its
// writes to `events` and telling the row and a loop there, then goes on to the next row, or
// to the next position when the pattern breaks or ends.
void playTrilloRow(TrilloState &state, std::span<const std::uint8_t> song, TickEvents &events,
                   RowMix mix = {});

// Starts `song` at position 0 as startTrillo does but writes nothing and keeps the pacing, its
// count and the sound switch: a game's next song. With `stopAtEnd` an end marker ends it.
void restartTrillo(TrilloState &state, std::span<const std::uint8_t> song, bool stopAtEnd);

// Goes on from the position playing to the next one, as after a pattern's end.
void nextTrilloPosition(TrilloState &state, std::span<const std::uint8_t> song);

// TRILLO_TOGGLE_SOUND: switches the sound off (appends the writes that silence all four
// channels and pauses playback) or on again (writes nothing; the next row comes when due).
void toggleTrillo(TrilloState &state, PsgWrites &writes);

// The place of the next row `state` plays in `song`.
SongPlace trilloPlace(const TrilloState &state, std::span<const std::uint8_t> song);

} // namespace warbler
