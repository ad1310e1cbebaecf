/*
 * Turns song rows into a byte string for one sound effect. The rows are gathered first, from the
 * order list or from one given pattern, and scanned for the channels that sound anywhere in them.
 * More than one tone channel, or none that sounds, ends in an error text and an empty effect.
 * Otherwise silent rows are cut off the end and the rest are encoded in order: a channel mask,
 * then for each stored row its ticks, a byte count and the sound chip bytes, then a closing 0.
 * Neighbouring rows with equal values share one stored row as far as its tick byte allows.
 */
#include "bank/effect.h"

#include <optional>
#include <set>
#include <vector>

#include "core/song_layout.h"

namespace warbler {

namespace {

constexpr unsigned silentAttenuation = 15;
constexpr unsigned ticksOfSpeedZero = 256; // the routine counts a speed of 0 down from 256
constexpr unsigned mostTicksInARow = 255;
constexpr std::uint8_t toneLatchByte = 0x80; // tone 0's latch; each channel $20 more
constexpr std::uint8_t channelStep = 0x20;
constexpr std::uint8_t volumeLatchBit = 0x10;
constexpr std::uint8_t noiseLatchByte = 0xE0;

struct PlayedRow {
    std::size_t offset; // in the song
    unsigned ticks;
};

std::uint8_t byteAt(std::span<const std::uint8_t> song, std::size_t at) {
    // Reads past the end give 0 instead of failing, so a song block cut short can still be walked.
    // A missing attenuation then reads as 0, which counts as sounding.
    return at < song.size() ? song[at] : 0;
}

// The rows of the pattern at `offset` from row 0 to its break or its end.
void patternRows(std::span<const std::uint8_t> song, std::size_t offset,
                 std::vector<PlayedRow> &rows) {
    for (std::size_t r = 0; r < rowsPerPattern; ++r) {
        const std::size_t row = offset + songRowBytes * r;
        // The second byte of the noise channel's pair holds the row's speed and the pattern break
        // flag, so the speed is masked out before use.
        const std::uint8_t speedByte = byteAt(song, row + 2 * noiseChannel + 1);
        const unsigned speed = speedByte & rowSpeedBits;
        rows.push_back({row, speed == 0 ? ticksOfSpeedZero : speed});
        // Tested after the push, so the row that carries the break is itself still played.
        if ((speedByte & patternBreakBit) != 0)
            return;
    }
}

std::vector<PlayedRow> songRows(std::span<const std::uint8_t> song) {
    std::vector<PlayedRow> rows;
    std::set<std::size_t> played;
    for (std::size_t position = 0; position <= lastOrderPosition; ++position) {
        const std::uint8_t entry = byteAt(song, position);
        if ((entry & songEndBit) != 0 || !played.insert(position).second)
            break;
        patternRows(song, songPatternOffset(entry), rows);
    }
    return rows;
}

unsigned attenuationOf(std::span<const std::uint8_t> song, std::size_t row, std::size_t channel) {
    // Each channel has two bytes in a row, and the attenuation sits in the low bits of the first.
    // The bits above it are the low part of the tone value or, on the noise channel, the noise
    // control.
    return byteAt(song, row + 2 * channel) & attenuationBits;
}

std::string channelList(const std::vector<std::size_t> &channels) {
    std::string text;
    // Channels 0, 1 and 2 give "0, 1 and 2"; two channels give "0 and 2" without a comma.
    for (std::size_t i = 0; i < channels.size(); ++i)
        text += (i == 0                     ? ""
                 : i + 1 == channels.size() ? " and "
                                            : ", ") +
                std::to_string(channels[i]);
    return text;
}

} // namespace

EffectMaking effectFromSong(std::span<const std::uint8_t> song,
                            std::optional<std::uint8_t> pattern) {
    EffectMaking made;
    std::vector<PlayedRow> rows;
    if (pattern) {
        // A single pattern has to lie wholly inside the block, even if a break would end it early.
        // Whole songs are not checked this way and rely on byteAt.
        if (songPatternOffset(*pattern) + songPatternBytes > song.size()) {
            made.error = "has no pattern " + std::to_string(*pattern);
            return made;
        }
        patternRows(song, songPatternOffset(*pattern), rows);
    } else {
        rows = songRows(song);
    }
    std::vector<std::size_t> tones;
    // One sounding row is enough to take a channel, and the break keeps it from being listed
    // twice. The list comes out in ascending order, as the error text shows it.
    for (std::size_t k = 0; k < toneChannels; ++k)
        for (const PlayedRow &row : rows)
            if (attenuationOf(song, row.offset, k) != silentAttenuation) {
                tones.push_back(k);
                break;
            }
    bool noise = false;
    for (const PlayedRow &row : rows)
        noise = noise || attenuationOf(song, row.offset, noiseChannel) != silentAttenuation;
    if (tones.size() > 1) {
        made.error = "sounds on tone channels " + channelList(tones) +
                     ": an effect takes one tone channel and the noise channel at most";
        return made;
    }
    if (tones.empty() && !noise) {
        made.error = "is silent: an effect needs a channel that sounds";
        return made;
    }

    // The bytes each row gives the effect's channels, and the rows with sound in them.
    const auto valuesOf = [&](const PlayedRow &row) {
        // The order matters to bytesOf: the tone's two bytes come first when there is a tone, and
        // the noise byte is last. Bytes of channels left out of the effect, and the row's speed,
        // are not in here, so they cannot keep two rows from being merged.
        std::vector<std::uint8_t> values;
        if (!tones.empty()) {
            values.push_back(byteAt(song, row.offset + 2 * tones[0]));
            values.push_back(byteAt(song, row.offset + 2 * tones[0] + 1));
        }
        if (noise)
            values.push_back(byteAt(song, row.offset + 2 * noiseChannel));
        return values;
    };
    const auto sounds = [&](const PlayedRow &row) {
        return (!tones.empty() && attenuationOf(song, row.offset, tones[0]) != silentAttenuation) ||
               (noise && attenuationOf(song, row.offset, noiseChannel) != silentAttenuation);
    };
    // Only trailing silence goes; silent rows at the start or between sounds stay, as they hold
    // the timing. Some row sounds by now, so at least one is left.
    std::size_t end = rows.size();
    while (end > 0 && !sounds(rows[end - 1]))
        --end;

    std::uint8_t channels = noise ? effectNoiseBit : 0;
    if (!tones.empty())
        channels = static_cast<std::uint8_t>(channels | 1u << tones[0]);
    made.effect.push_back(channels);
    // What a row writes: the tone's latch, data and attenuation bytes, the noise control when it
    // differs from the one written before (a write restarts the noise generator), and the noise
    // attenuation.
    std::optional<std::uint8_t> controlWritten;
    // Changes controlWritten, so it must be called once for each stored row and in playing order;
    // an extra call could drop a needed noise control byte.
    const auto bytesOf = [&](const std::vector<std::uint8_t> &values) {
        std::vector<std::uint8_t> bytes;
        if (!tones.empty()) {
            // Tone 2 gives $80 + 2 * $20 = $C0, and with the volume bit $D0 for its attenuation.
            const auto latch = static_cast<std::uint8_t>(toneLatchByte + channelStep * tones[0]);
            bytes.push_back(static_cast<std::uint8_t>(latch | values[0] >> lowValueShift));
            bytes.push_back(values[1]);
            bytes.push_back(
                static_cast<std::uint8_t>(latch | volumeLatchBit | (values[0] & attenuationBits)));
        }
        if (noise) {
            const std::uint8_t low = values.back();
            const auto control = static_cast<std::uint8_t>(low >> lowValueShift & noiseControlBits);
            // An empty optional differs from every value, so the first row writes the control
            // whatever it is.
            if (controlWritten != control)
                bytes.push_back(static_cast<std::uint8_t>(noiseLatchByte | control));
            controlWritten = control;
            bytes.push_back(static_cast<std::uint8_t>(noiseLatchByte | volumeLatchBit |
                                                      (low & attenuationBits)));
        }
        return bytes;
    };
    std::vector<std::uint8_t> last;
    // An index, not a pointer, since the vector may move its bytes as it grows. It is not used
    // before a row has been stored: values is never empty here, so the first row cannot equal the
    // empty last.
    std::size_t lastTicksAt = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const std::vector<std::uint8_t> values = valuesOf(rows[i]);
        unsigned ticks = rows[i].ticks;
        // Tops up the row stored last before starting another. With 200 ticks stored and 100 more
        // to come, room is 55: the stored row becomes 255 and the other 45 go into a new row
        // below.
        if (values == last) {
            const unsigned room = mostTicksInARow - made.effect[lastTicksAt];
            const unsigned added = std::min(room, ticks);
            made.effect[lastTicksAt] = static_cast<std::uint8_t>(made.effect[lastTicksAt] + added);
            ticks -= added;
        }
        // A row longer than 255 ticks is split, so a speed of 0 with its 256 ticks becomes rows of
        // 255 and 1. The later part writes the tone and attenuation bytes again but not the noise
        // control, which has not changed.
        while (ticks > 0) {
            const unsigned now = std::min(ticks, mostTicksInARow);
            const std::vector<std::uint8_t> bytes = bytesOf(values);
            lastTicksAt = made.effect.size();
            made.effect.push_back(static_cast<std::uint8_t>(now));
            made.effect.push_back(static_cast<std::uint8_t>(bytes.size()));
            made.effect.insert(made.effect.end(), bytes.begin(), bytes.end());
            ticks -= now;
        }
        last = values;
    }
    // No stored row has 0 ticks, so a 0 in the place of a tick count can only be the end.
    made.effect.push_back(0);
    return made;
}

} // namespace warbler
