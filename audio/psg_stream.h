// The PSG version of a song as a stream of sound, made as it plays. libgme only plays whole
// files, so the replay rules run ahead of the sound: each segment is a VGM file of the song
// from one frame on, up to where the song starts again (the file then loops by itself, so a
// looping song plays on seamlessly) or ten minutes, whichever comes first. libgme renders
// the segment one console frame at a time as the samples are asked for. A new segment, on a
// fresh emulator brought to the chip's state by writing every register, starts only when the
// song data is replaced (at the next row) or a ten-minute segment runs out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/vgm_player.h"
#include "replay/song_pass.h"

namespace warbler {

struct PsgStream {
    ConsoleTiming timing = ntscTiming;
    std::optional<std::uint8_t> stereo;
    ReplaySong song; // the song playing
    SongPass segment;
    std::uint64_t frame = 0;          // the next frame of `segment` to render
    std::uint64_t firstFrame = 0;     // the console's number of the segment's frame 0
    std::uint64_t framesRendered = 0; // since the start
    ReplayPlayer next;                // where a segment after a cut one begins
    PsgRegisters nextRegisters;
    VgmPlayer player;
    std::uint8_t audible = 0x0F;           // bit k: PSG channel k sounds
    std::optional<ReplaySong> pendingSong; // to be heard from the next row
    std::vector<std::int16_t> frameValues; // the samples of the frame being handed out
    std::size_t frameValuesRead = 0;
    SongPlace place;    // of the frame being handed out
    bool ended = false; // the song fell silent for good, or rendering failed
    std::string error;  // the library's message when rendering failed
};

// Starts `song` at `position` and `row` as the ROM would play on from there on a console of
// `timing`, the Game Gear `stereo` byte written first when given; false with the library's
// message.
bool startPsgStream(PsgStream &stream, ReplaySong song, std::optional<std::uint8_t> stereo,
                    const ConsoleTiming &timing, std::uint8_t position, std::uint8_t row,
                    std::string &error);

// The next `samples` samples (left and right interleaved) into `out`; returns how many were
// written, fewer than asked only when the song has ended.
std::size_t renderPsgStream(PsgStream &stream, std::int16_t *out, std::size_t samples);

// Replaces the song; the sound follows it from the next row on (as replaceReplaySong puts it
// in place: a song the routine cannot go on with starts there as the routine starts it).
void replacePsgSong(PsgStream &stream, ReplaySong song);

// Bit k of `audible` set: PSG channel k (tone 0-2, noise) sounds.
void setPsgAudible(PsgStream &stream, std::uint8_t audible);

// How many frames a segment may hold at most.
std::uint64_t segmentFrameLimit(const ConsoleTiming &timing);

} // namespace warbler
