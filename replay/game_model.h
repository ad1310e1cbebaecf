// The game driver's rules in C++ (player/TRILLO_GAME.INC): songs and sound effects of a sound
// bank, stop, pause, resume, fade-out, music volume and effects that borrow channels, as the
// PSG writes each call makes, on the standard format's rules of rows and positions
// (replay/trillo_model.h). The emulated console holds the driver to it frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/vgm.h"
#include "replay/trillo_model.h"

namespace warbler {

// A song of a sound bank: the song data block (order list and patterns) in `format` (0, the
// one the driver plays).
struct BankSong {
    std::uint8_t format = 0;
    std::vector<std::uint8_t> data;
};

// A sound effect as the driver reads it: a byte of the channels it takes (bit k tone channel
// k, at most one of them, bit 3 the noise channel), then its rows: the ticks the row lasts
// (1-255), the number of bytes it writes to the PSG (1-255) and those bytes, written as the
// row begins; a row of 0 ticks ends it.
using SoundEffect = std::vector<std::uint8_t>;

struct SoundBank {
    std::vector<BankSong> songs;
    std::vector<SoundEffect> effects;
};

inline constexpr std::uint8_t effectNoiseBit = 0x08;
inline constexpr std::uint8_t effectToneBits = 0x07;

enum class SongState : std::uint8_t { none = 0, playing = 1, paused = 2, ended = 3 };

// The driver's state; the fields mirror its variables.
struct GameReplay {
    TrilloState music;
    std::vector<std::uint8_t> song; // the song data block playing
    bool running = false;           // a song plays
    bool paused = false;
    bool ended = false;  // the song played to its end
    bool levels = false; // the volume changed: the attenuations are written again
    std::uint8_t volume = 15;
    std::uint8_t fadeSteps = 0;
    std::uint8_t attenuation = 0; // added to the song's, at most 15
    std::uint8_t fadeFrames = 0;  // 0: no fade
    std::uint8_t fadeCount = 0;
    SoundBank bank;
    std::uint8_t effectChannels = 0; // 0: no effect plays
    std::uint8_t effectPriority = 0;
    SoundEffect effect;
    std::size_t effectRow = 0; // offset in `effect` of its next row
    std::uint8_t effectCounter = 0;
};

// TRILLO_START_BANK: silences the PSG and starts the driver with `bank`, no song playing.
PsgWrites startBank(GameReplay &game, SoundBank bank, TickPacing pacing);

// TRILLO_INITIATE_NEW_SONG with the game driver: starts it with no bank and plays `song`.
PsgWrites startGameSong(GameReplay &game, std::vector<std::uint8_t> song, TickPacing pacing);

// TRILLO_PLAY_NEXT_NOTE: a step of the fade, then a tick: the effect's row, the song's. In a
// tick whose effect ends and gives the song's channels back, or that goes on to the next
// position, a change of the levels waits for the next tick.
void gameTick(GameReplay &game, PsgWrites &writes);

// The game calls; each appends its writes.
void playSong(GameReplay &game, std::uint8_t song, bool once, PsgWrites &writes);
void stopSong(GameReplay &game, PsgWrites &writes);
void pauseSong(GameReplay &game, PsgWrites &writes);
void resumeSong(GameReplay &game, PsgWrites &writes);
void fadeOut(GameReplay &game, std::uint8_t frames, PsgWrites &writes);
void setVolume(GameReplay &game, std::uint8_t volume);
void playEffect(GameReplay &game, std::uint8_t effect, std::uint8_t priority, PsgWrites &writes);
void toggleGameSound(GameReplay &game, PsgWrites &writes);
SongState songState(const GameReplay &game);
bool effectPlaying(const GameReplay &game);

// One game call at a frame, as a test script has it.
enum class GameCallKind : std::uint8_t {
    playSong, // a = song, b = 1: once
    stop,     //
    pause,    //
    resume,   //
    fadeOut,  // a = frames
    volume,   // a = volume
    effect,   // a = effect, b = priority
    toggle,   //
};

struct GameCall {
    std::size_t frame = 0;
    GameCallKind kind = GameCallKind::stop;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
};

// What songState and effectPlaying say after each frame's calls.
struct GameStates {
    std::vector<SongState> song;
    std::vector<bool> effect;
};

// The writes of `frameCount` frames of a game: frame 0 startBank and the calls of frame 0,
// frame n >= 1 the n-th tick followed by the calls of frame n in their order; the states
// after each frame into `states` when given.
std::vector<PsgWrites> gameFrames(const SoundBank &bank, std::size_t frameCount,
                                  std::span<const GameCall> calls, TickPacing pacing,
                                  GameStates *states = nullptr);

} // namespace warbler
