// The TRILLOX routine's rules in C++: from the bytes of an extended song (extended/layout.h),
// the PSG writes that player/TRILLOX.INC makes at the start, at every tick and at a sound
// toggle. The emulated console is held against it frame by frame; the previews play it; the
// encoder runs the same channel steps to know what the routine will do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/psg_registers.h"
#include "core/vgm.h"
#include "extended/layout.h"

namespace warbler::extended {

// One PSG channel; the fields mirror the routine's 16 bytes a channel (the routine keeps the
// effect's parameters where they lie in the song and reads them there; this model keeps their
// values).
struct ChannelState {
    std::uint16_t stream = 0;     // offset of the next stream byte
    std::uint8_t rowsToSkip = 0;  // rows that begin without a read
    std::uint8_t ticksToWait = 0; // ticks until the row's next part is read; 0: none pending
    std::uint8_t effect = effectNone;
    std::int8_t volumeSlide = 0;  // a tick, ticks after a row's first
    std::uint16_t first = 0;      // porta speed 8.8, the second arpeggio divider, or the wave's
                                  // speed
    std::uint16_t second = 0;     // porta target, the third arpeggio divider, or the wave's
                                  // offset table (its offset in the song)
    std::uint16_t divider = 0;    // the note's divider, 0..1023
    std::uint8_t fraction = 0;    // divider fraction, 1/256
    std::uint8_t position = 0;    // wave position, 0..63 used
    std::uint8_t volume = 0;      // 0..64, which slides and the tremolo start from
    std::uint8_t attenuation = 0; // the instrument's, added to the volume table's
    std::uint8_t level = 15;      // the attenuation the channel plays, 15 silent
    std::uint8_t noteLevel = 15;  // the level a note starts at: the last one set but 15, or a
                                  // volume slide's
};

// A place in the module a row of the song comes from: its position in the order list, the
// pattern there and the row.
struct RowPlace {
    std::uint8_t position = 0;
    std::uint8_t pattern = 0;
    std::uint8_t row = 0;
    friend bool operator==(const RowPlace &, const RowPlace &) = default;
};

// What one call did besides its writes: the row it began, the place the song goes on from
// when it leaves its course after this tick's row (its end sent it back, or it jumped to
// another position), and whether it fell silent for good.
struct TickReport {
    std::optional<RowPlace> row;
    std::optional<RowPlace> looped;
    bool ended = false;
};

// The divider and the attenuation a channel plays in one tick.
struct ChannelOutput {
    std::uint16_t divider = 0;
    std::uint8_t attenuation = 15;
};

// The data byte of a divider as the routine writes it: ((low byte AND $F0) OR high byte)
// rotated right by four, bits 4-9 for a divider of 0..1023.
constexpr std::uint8_t dividerDataByte(std::uint16_t divider) {
    const unsigned value = ((divider & 0xF0u) | (divider >> 8 & 0xFFu)) & 0xFFu;
    return static_cast<std::uint8_t>((value >> 4 | value << 4) & 0xFFu);
}

// One playing song; the fields mirror the routine's variables. The song is not part of it:
// every call is handed the song's bytes (bytes past its end read as 0).
struct ReplayState {
    std::uint16_t playList = 0;  // offset of the next play-list word
    std::uint16_t timing = 0;    // offset of the next timing byte
    std::uint8_t timingRows = 0; // rows that begin without a timing read
    std::uint8_t speed = 6;
    std::uint8_t ticksLeft = 1; // in this row; the first tick begins a row
    std::uint8_t phase = 0;     // the row's tick modulo 3
    std::uint16_t accumulator = 0xFFFF;
    std::uint16_t step = 0;
    bool sixtyHertz = false;
    bool songEnded = false;      // silence is due at the next tick
    bool songOver = false;       // silent for good
    bool segmentEnds = false;    // after this row: the next segment is taken at its last tick
    bool repeating = false;      // the rows of the timing run repeat the row before
    RowPlace place;              // of the row playing
    RowPlace segmentPlace;       // of the first row of the segment taken last
    bool segmentBegins = false;  // the next row is that first row
    bool playListJumped = false; // the play list went on elsewhere to take the segment
    bool soundOff = false;
    std::array<ChannelState, channels> channel{};
};

// The waves of a vibrato or tremolo, as the module plays them: 64 magnitudes 0..255 each for
// sine, ramp down (in pitch: the period offset rising, then falling back from its top) and
// square; the positions 32..63 count negative. A song's offset tables are
// these times a depth / 256.
extern const std::array<std::array<std::uint8_t, wavePositions>, 3> waveTables;

// The routine's two volume tables, linear and by decibels: the attenuation (0 loudest ..
// 15 silent) of each module volume 0..64.
extern const std::array<std::array<std::uint8_t, moduleVolumes>, 2> volumeTables;

// Starts `song` with the sound on; the ticks paced for a 50 Hz console (everyCall) or a
// 60 Hz one (fiveOfSix); returns the writes of the start, which silence all four channels.
PsgWrites startSong(ReplayState &state, std::span<const std::uint8_t> song, TickPacing pacing);

// One call of the tick entry with `song`, once a frame; appends its writes, and says what it
// did in `report` when one is given.
void playTick(ReplayState &state, std::span<const std::uint8_t> song, PsgWrites &writes,
              TickReport *report = nullptr);

// The place of the next row the song plays.
RowPlace nextPlace(const ReplayState &state, std::span<const std::uint8_t> song);

// Starts `song` as startSong does, then, for a place other than the first, as if the song had
// just reached row `row` of position `position` the first time it plays it (played unheard up
// to it); a place the song never plays starts it at its beginning.
PsgWrites startSongAt(ReplayState &state, std::span<const std::uint8_t> song, TickPacing pacing,
                      std::uint8_t position, std::uint8_t row);

// Switches the sound off (silencing all four channels) or on again (writing nothing).
void toggleSound(ReplayState &state, PsgWrites &writes);

// The writes of `frameCount` frames: frame 0 the start, frame n >= 1 the n-th call followed by
// a toggle when n is one of `toggleFrames`.
std::vector<PsgWrites> replayFrames(std::span<const std::uint8_t> song, std::size_t frameCount,
                                    std::span<const std::size_t> toggleFrames = {},
                                    TickPacing pacing = TickPacing::everyCall);

// The channel's own work of one tick, after its stream has been read: the slides and the
// waves; `rowBegins` on a row's first tick, `phase` the row's tick modulo 3,
// `volumeTable` the one of volumeTables the song names, `song` the bytes the wave's offset
// table lies in.
ChannelOutput channelTick(ChannelState &channel, bool rowBegins, std::uint8_t phase,
                          std::span<const std::uint8_t, moduleVolumes> volumeTable,
                          std::span<const std::uint8_t> song);

// A note table word: the divider in bits 0-9, its fraction's top six bits in bits 10-15.
constexpr std::uint16_t noteWord(std::uint32_t fixedDivider) {
    return static_cast<std::uint16_t>((fixedDivider >> 8 & 0x3FF) | (fixedDivider & 0xFC) << 8);
}

// Starts a note of the note table word `note` (0 on the noise channel): the wave position
// from the beginning, the level the channel's notes start at.
void startNote(ChannelState &channel, std::uint16_t note);

// The attenuation of module volume `volume` with the instrument's `attenuation` added, in
// `volumeTable`: at most 15.
std::uint8_t levelOf(std::span<const std::uint8_t, moduleVolumes> volumeTable, int volume,
                     std::uint8_t attenuation);

} // namespace warbler::extended
