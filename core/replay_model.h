// The replay routine's rules in C++: from the song data block's bytes (core/song_layout.h),
// the PSG writes that TRILLO.INC makes at the start, at every tick and at a sound toggle. It
// is what the emulated console is held against, and what a preview plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace warbler {

// Which calls of the routine play a tick. A MOD's ticks come 50 times a second; on a 60 Hz
// console (NTSC Master System, every Game Gear) the sixth of every six calls only counts, so
// the song keeps the tempo it was written at.
enum class TickPacing : std::uint8_t {
    everyCall, // a 50 Hz console, or the compensation turned off
    fiveOfSix, // a 60 Hz console
};

// The bytes written to the PSG port, in order.
using PsgWrites = std::vector<std::uint8_t>;

// One playing song; the fields mirror the routine's seven variables.
struct ReplayState {
    std::vector<std::uint8_t> song;   // the block from TRILLO_SONG on; bytes past it read as 0
    std::size_t rowOffset = 0;        // offset in `song` of the next row to play
    std::uint8_t songPosition = 0;    // order position playing
    bool songEnded = false;           // past the last position: silence is due with the next row
    bool songOver = false;            // silenced after the end; nothing more is played
    std::uint8_t row = 0;             // number of the next row, 0..63
    std::uint8_t speedCounter = 1;    // ticks until the next row; a row speed of 0 lasts 256
    bool noiseControlWritten = false; // since the start
    std::uint8_t lastNoiseControl = 0;
    bool soundOff = false; // switched off by toggleSound
    TickPacing pacing = TickPacing::everyCall;
    std::uint8_t callsInCycle = 0; // calls counted since the last one that only counted
    bool stopAtEnd = false;        // an end marker ends the song instead of sending it back
    std::size_t lastRowOffset = 0; // offset in `song` of the row played last
    bool rowPlayed = false;        // since the start: `lastRowOffset` holds one
    bool positionDue = false;      // the pattern ended: the next position is still to find
};

// What a row leaves out and adds: the channels whose writes it skips (bit k: tone channel k,
// bit 3: the noise channel), and the attenuation added to each it writes (at most 15).
struct RowMix {
    std::uint8_t heldChannels = 0;
    std::uint8_t attenuation = 0;
    bool positionLater = false; // a pattern's end leaves positionDue for the next tick
};

// Starts `song` (the bytes from TRILLO_SONG on) at position 0 with the sound on; returns the
// writes of the start, which silence all four channels.
PsgWrites startSong(ReplayState &state, std::vector<std::uint8_t> song,
                    TickPacing pacing = TickPacing::everyCall);

// Starts `song` at position 0 as startSong does but writes nothing and keeps the pacing, its
// count and the sound switch: a game's next song. With `stopAtEnd` an end marker ends it.
void restartSong(ReplayState &state, std::vector<std::uint8_t> song, bool stopAtEnd);

// One call of TRILLO_PLAY_NEXT_NOTE, once a frame: a tick unless the pacing makes it a call
// that only counts; appends its writes to `writes`.
void playTick(ReplayState &state, PsgWrites &writes);

// Counts one call for the pacing: false when the call only counts and plays no tick.
bool countCall(ReplayState &state);

// Plays the next row (the song must not have ended): its writes as `mix` has them, then on
// to the next row, or position when the pattern breaks or ends.
void playRow(ReplayState &state, PsgWrites &writes, RowMix mix = {});

// Goes on from the position playing to the next one, as after a pattern's end.
void goOnToNextPosition(ReplayState &state);

// Switches the sound off (appends the writes that silence all four channels and pauses
// playback) or on again (writes nothing; the next row comes when it is due).
void toggleSound(ReplayState &state, PsgWrites &writes);

// The writes of `frameCount` frames as the player program makes them: frame 0 the start,
// frame n >= 1 the n-th tick followed by a toggle when n is one of `toggleFrames`.
std::vector<PsgWrites> replayFrames(std::span<const std::uint8_t> song, std::size_t frameCount,
                                    std::span<const std::size_t> toggleFrames = {},
                                    TickPacing pacing = TickPacing::everyCall);

} // namespace warbler
