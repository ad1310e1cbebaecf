// The replay seam: a song as its replay routine reads it, and the model of that routine,
// behind one set of functions that dispatch on the song's format. Everything that plays,
// previews, records or tests a song goes through them, so a song format with a routine of its
// own (other bytes, other RAM, writes every tick) stands beside the standard one: it adds its
// value to SongFormat, its state to ReplayPlayer, its start, tick, toggle and place to the
// dispatch in replay.cpp, and to replaceReplaySong whether its routine goes on with another
// song of its format.
//
// What a model must meet, tick by tick (a tick is one call of the routine's per-frame entry,
// which the player program makes once a frame):
// - `writes` holds every byte the routine writes to the PSG port in that call, in its order,
//   and nothing else: the emulated console is held to them frame by frame. A routine that
//   writes registers every tick reports them every tick; a row is told by `row` alone.
// - `row` is set in the tick that starts a row, at most one a tick, with its place in the
//   module the song came from (SongPlace, core/module.h): for a format without fixed blocks of 64
//   rows too, the position in the module's order list, the module's pattern there and its row.
// - `looped` is set in the tick after whose row the song goes on elsewhere than below that
//   row or in the next position (its end sent it to its restart position, or a position jump
//   to another), with the place of the next row. A recording of the song loops back (a VGM
//   file plays on from there for ever) at the first row, once the song has looped, whose
//   place it has played before: from there a model plays on as it did the first time, but
//   for writes of the noise control, which a routine may leave out when the value did not
//   change (writing it restarts the noise generator). Rows played again that go on otherwise
//   the next time round (a pattern loop) are no loop.
// - `ended` is set in the tick in which the song falls silent for good; later ticks write
//   nothing.
// - The pacing given at the start says which calls are ticks; a call that only counts
//   reports nothing.
// - A toggle silences the PSG and pauses the song, or lets it go on; while the sound is
//   off, ticks write nothing and start no row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "core/vgm.h"
#include "extended/replay.h"
#include "replay/tick_events.h"
#include "replay/trillo_model.h"

namespace warbler {

// The song formats, each with a replay routine of its own.
enum class SongFormat : std::uint8_t {
    standard, // the song data block of TRILLO.INC (core/song_layout.h)
    extended, // the extended song of TRILLOX.INC (extended/layout.h)
};

// A song as its routine reads it: the bytes from the routine's song label on.
struct ReplaySong {
    SongFormat format = SongFormat::standard;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const ReplaySong &, const ReplaySong &) = default;
};

// The song data block `block` of the standard format.
ReplaySong standardSong(std::vector<std::uint8_t> block);

// The extended song `bytes` (extended/encoder.h).
ReplaySong extendedSong(std::vector<std::uint8_t> bytes);

// Where a song stands in its routine: the routine's variables, by format. It holds no song:
// each call is handed the song, so a copy is small (replaceReplaySong puts another song in
// its place).
struct ReplayPlayer {
    std::variant<TrilloState, extended::ReplayState> state;
};

// The format whose routine `player` runs.
SongFormat formatOf(const ReplayPlayer &player);

// Starts `song` with the sound on: at its start as the routine's own start call does, or at
// row `row` of position `position` as if the song had just reached that row there (a place
// the song cannot start at starts it at its beginning). `pacing` says which calls of the
// routine are ticks. Returns the writes of the start.
PsgWrites startReplay(ReplayPlayer &player, const ReplaySong &song, TickPacing pacing,
                      std::uint8_t position = 0, std::uint8_t row = 0);

// One call of the routine's per-frame entry with `song`, the song started or the one
// replaceReplaySong put in its place; replaces `events` with what the call did.
void tickReplay(ReplayPlayer &player, const ReplaySong &song, TickEvents &events);

// Puts `song` in the place of `playing`, the song `player` plays, as it stands before the tick
// that starts row `row` of position `position`. The standard routine goes on with another
// standard song (its song block keeps every part at a fixed place), an extended one with the
// same bytes; otherwise `song` starts at that row as startReplay starts it (an extended
// song's offsets mean something only in the bytes they were read from). Returns the writes
// of that start; none when the routine goes on.
PsgWrites replaceReplaySong(ReplayPlayer &player, const ReplaySong &playing, const ReplaySong &song,
                            TickPacing pacing, std::uint8_t position, std::uint8_t row);

// The routine's sound toggle: switches the sound off (appends the writes that silence the
// PSG; the song pauses) or on again (the song goes on where it paused).
void toggleReplaySound(ReplayPlayer &player, PsgWrites &writes);

// The place of the next row `player` plays in `song`.
SongPlace nextPlace(const ReplayPlayer &player, const ReplaySong &song);

// The writes of `frameCount` frames as the player program makes them: frame 0 the start,
// frame n >= 1 the n-th call of the per-frame entry followed by a toggle when n is one of
// `toggleFrames`.
std::vector<PsgWrites> replayFrames(const ReplaySong &song, std::size_t frameCount,
                                    std::span<const std::size_t> toggleFrames = {},
                                    TickPacing pacing = TickPacing::everyCall);

} // namespace warbler
