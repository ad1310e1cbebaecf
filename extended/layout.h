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
// 1, 2 (tone) and 3 (noise), each read from its start when the segment begins; every channel's
// effects end there. Then three bytes a channel: its volume (bit 7 set: silent; $FF: the
// channel keeps its volume, attenuation and level), the instrument's attenuation, and the
// attenuation of both (15 when silent), which the segment sets. Then the place of its first
// row in the module, for those who follow the song (the routine does not read it): the
// position, the pattern there and the row; and a byte of flags, bit 0 set when the song came
// there by its end (back to its restart position) or by a jump to a position other than the
// next.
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
inline constexpr std::size_t segmentBytes = 2 * segmentStreams + 3 * 4 + 4;
inline constexpr std::size_t segmentPlaceOffset = segmentBytes - 4;
inline constexpr std::uint8_t segmentArrivedByJump = 0x01;
inline constexpr std::uint8_t keepChannel = 0xFF; // a segment's volume byte: nothing set
inline constexpr std::size_t channels = 4;
inline constexpr std::size_t toneChannels = 3;
inline constexpr std::size_t noiseChannel = 3;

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

// Channel stream, read when a row begins and the channel's wait has run out, and again when a
// wait for ticks within the row runs out. A note that ends (a one-shot sample played out) is
// a silence at the tick it ends; the channel's volume keeps its value, and a note or a
// volume makes it sound again.
inline constexpr std::uint8_t opNoteLast = 0x3F; // $00..$3F: note n (noise: the control 0..7)
// $40..$5F: the note ends (silence, as opSilence), and the row is done with n - $40 rows
// skipped.
inline constexpr std::uint8_t opEndRowFirst = 0x40;
inline constexpr std::uint8_t opEndRowLast = 0x5F;
inline constexpr std::uint8_t maxEndRowsSkipped = 0x1F;
inline constexpr std::uint8_t opVolumeFirst = 0x60; // $60..$A0: volume 0..64
inline constexpr std::uint8_t opVolumeLast = 0xA0;
inline constexpr std::uint8_t opEffectsOff = 0xA2;       // pitch and volume effects end
inline constexpr std::uint8_t opPorta = 0xA3;            // target (word), speed 8.8 (word)
inline constexpr std::uint8_t opArpeggio = 0xA4;         // second divider (word), third (word)
inline constexpr std::uint8_t opVibrato = 0xA5;          // speed, the offset table (word)
inline constexpr std::uint8_t opVolumeSlide = 0xA8;      // signed volume change a tick
inline constexpr std::uint8_t opTremolo = 0xA9;          // speed, the offset table (word)
inline constexpr std::uint8_t opSetDivider = 0xAC;       // divider (word), fraction
inline constexpr std::uint8_t opWait = 0xAD;             // t: read on after t ticks of this row
inline constexpr std::uint8_t opPosition = 0xAE;         // p: the wave position
inline constexpr std::uint8_t opAttenuationFirst = 0xB0; // $B0..$BF: the instrument's
                                                         // attenuation, added: 0..15
inline constexpr std::uint8_t opRowEndFirst = 0xC0;      // $C0..$FF: row done, n - $C0 rows skipped
inline constexpr std::uint8_t maxRowsSkipped = 0x3F;

inline constexpr std::uint8_t opSilence = 0xA1; // the note ends: silent until the next note or
                                                // volume
// $A6, $A7, $AA, $AB and $AF are no ops (the routine reads on).
// An offset table: 64 bytes, the wave's offset (divider units for a vibrato, volume steps for
// a tremolo) at each position, counted negative at positions 32..63.

// The pitch effects a channel runs (its `effect` field).
enum Effect : std::uint8_t {
    effectNone = 0,
    effectPorta = 1,
    effectArpeggio = 2,
    effectVibrato = 3,
    effectTremolo = 4,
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
