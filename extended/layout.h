// The extended song format, as the TRILLOX routine (player/TRILLOX.INC) reads it: per-channel
// event streams that the routine plays tick by tick, effects computed in the divider domain
// with parameters the encoder has scaled for each note. The one description of that layout.
//
// Every offset below is from the song's first byte, little-endian, so that the song can be
// placed at any address:
//   +0  word  the play list
//   +2  word  the note table: one word per note, the tone divider 1..1023 in bits 0-9 and
//             the top six bits of its fraction (1/256) in bits 10-15
//   +4  byte  the routine's volume table the song uses: 0 linear, 1 by decibels
// then the note table, the offset tables of the waves, the streams, the segments and the play
// list.
// Play list: words, each the offset of a segment; 0 ends the song (silence); $FFFF is followed
// by the offset of the play-list word to go on from (the song loops there).
// Segment: five words, the offsets of its timing stream and of the streams of PSG channels 0,
// 1, 2 (tone) and 3 (noise), each read from its start when the segment begins, where every
// channel's effects end (its rows to skip and its wait have run out there). Then the place of its
// first row in the module, for those who follow the song (the routine does not read it): the
// position, the pattern there and the row; and a byte of flags, bit 0 set when the song came there
// by its end (back to its restart position) or by a jump to a position other than the next.
#pragma once

#include <cstddef>
#include <cstdint>

namespace warbler::extended {

inline constexpr std::size_t playListField = 0;
inline constexpr std::size_t noteTableField = 2;
inline constexpr std::size_t volumeRuleField = 4;
inline constexpr std::size_t headerBytes = 5;
inline constexpr std::size_t moduleVolumes = 65; // 0..64
inline constexpr std::uint8_t linearVolumes = 0;
inline constexpr std::uint8_t decibelVolumes = 1;
inline constexpr std::size_t segmentStreams = 5; // timing, tone 0, 1, 2, noise
inline constexpr std::size_t segmentPlaceOffset = 2 * segmentStreams;
inline constexpr std::size_t segmentBytes = segmentPlaceOffset + 4;
inline constexpr std::uint8_t segmentArrivedByJump = 0x01;
inline constexpr std::size_t channels = 4;
inline constexpr std::size_t toneChannels = 3;
inline constexpr std::size_t noiseChannel = 3;
inline constexpr std::size_t noteTableSize = 256; // notes 0..255

inline constexpr std::uint16_t playListEnd = 0x0000;
inline constexpr std::uint16_t playListLoop = 0xFFFF;

// Timing stream, read when a row begins and its wait has run out.
inline constexpr std::uint8_t timingRowsFirst = 0x01; // $01..$7F: this row and n - 1 more
inline constexpr std::uint8_t timingRowsLast = 0x7F;
inline constexpr std::uint8_t timingSpeed = 0x80;      // s: ticks per row, 1..255
inline constexpr std::uint8_t timingTempo = 0x81;      // w50 w60: the tick step per frame
inline constexpr std::uint8_t timingSegmentEnd = 0x82; // the next segment begins at this row
inline constexpr std::uint8_t timingRepeats = 0x83;    // n: this row and n - 1 more, each a
                                                       // repeat of the row before

// Channel stream: parts. A part is read when a row begins and the rows the channel skips
// have run out (a row part), and again at a tick within the row that the part before named
// (a tick part). Its first byte, the head:
//   $00..$3F  nothing; a row part skips the next n rows
//   $40..$7F  silence (the level becomes 15, the notes' level stays); a row part skips the
//             next n - $40 rows
//   $80..$FF  bit 6 a note follows, bit 5 a level, bit 4 an effect, bit 3 the extras; bit 2:
//             the next part is read at the next tick (a wait of 1); bits 0-1: the rows a row
//             part skips
// then, in this order, what the flags name:
//   note      tone channels: the note table's note (divider and fraction; the wave position
//             goes back to 0); the noise channel: the noise control 0..7, written at once;
//             the channel plays at its notes' level
//   level     bits 0-3: the channel's attenuation from now on, and its notes' level but for
//             15 (a volume slide sets both too); bit 7: a volume byte follows, the module's
//             volume 0..64, which volume slides and the tremolo start from; bit 6: then the
//             instrument's attenuation (byte, added to the volume table's by slides and the
//             tremolo)
//   effect    a byte: bits 0-2 the effect (effect below), bit 7: a signed byte follows, the
//             volume slide a tick (else none); then the effect's parameters: porta the target
//             divider (word) and the speed (word, 8.8) a tick; arpeggio the second and the
//             third divider (words); vibrato and tremolo the speed (byte) and the wave's
//             offset table (word); keep and none have none. It starts at the tick after the
//             part's; the routine reads the parameters from the song at every tick.
//   extras    a byte of flags, the fields following in this order: bit 6 the divider (word)
//             and its fraction (byte), bit 5 the wave position (byte), bit 4 a wait (byte t):
//             the next part is read t ticks later in the row (2 or more).
inline constexpr std::uint8_t headSilence = 0x40;
inline constexpr std::uint8_t headFlags = 0x80;
inline constexpr std::uint8_t headNote = 0x40;
inline constexpr std::uint8_t headLevel = 0x20;
inline constexpr std::uint8_t headEffect = 0x10;
inline constexpr std::uint8_t headExtras = 0x08;
inline constexpr std::uint8_t maxPlainSkip = 0x3F;
inline constexpr std::uint8_t headNextTick = 0x04;
inline constexpr std::uint8_t maxFlagsSkip = 0x03;
inline constexpr std::uint8_t levelVolume = 0x80;
inline constexpr std::uint8_t levelAttenuation = 0x40;
inline constexpr std::uint8_t effectSlide = 0x80;
inline constexpr std::uint8_t extrasDivider = 0x40;
inline constexpr std::uint8_t extrasPosition = 0x20;
inline constexpr std::uint8_t extrasWait = 0x10;

// An offset table: 64 bytes, the wave's offset (divider units for a vibrato, volume steps for
// a tremolo) at each position, counted negative at positions 32..63.

// The effects a channel runs (its `effect` field, and the effect byte's bits 0-2).
enum Effect : std::uint8_t {
    effectNone = 0,
    effectPorta = 1,
    effectArpeggio = 2,
    effectVibrato = 3,
    effectTremolo = 4,
    effectKeep = 5, // in the effect byte only (5-7): the channel's effect goes on as it was
};

// Wave positions: 64 a cycle, the second half negative.
inline constexpr std::uint8_t wavePositions = 64;

// The tick step per frame for `bpm` on a console of `frameHertz` (50 or 60): the ticks come
// when a 16-bit accumulator carries; 65535 plays a tick on every call.
constexpr std::uint16_t tempoStep(unsigned bpm, unsigned frameHertz) {
    // ticks per second = bpm * 2 / 5; per frame that over frameHertz, times 65536
    const unsigned long long step =
        (65536ull * bpm * 2 + 5ull * frameHertz / 2) / (5ull * frameHertz);
    return static_cast<std::uint16_t>(step > 65535 ? 65535 : (step == 0 ? 1 : step));
}

} // namespace warbler::extended
