/*
 * Plays a standard song block call by call and yields the PSG bytes of each call. A start or
 * restart sets the position and the row offset; ticks count the speed counter down, and at 0 the
 * row at that offset is played and the offset moves on, at a pattern's end through nextPosition.
 * The end takes two steps: `songEnded` says no row follows, `songOver` that the chip has been
 * silenced for it. The state keeps no song, so each call that reads one is handed it.
 */
#include "replay/trillo_model.h"

#include <algorithm>

#include "core/song_layout.h"

namespace warbler {

namespace {

constexpr std::uint8_t toneLatch = 0x80;   // %1cc0dddd: divider of channel cc
constexpr std::uint8_t volumeLatch = 0x10; // added to a latch: attenuation
constexpr std::uint8_t noiseLatch = 0xE0;
// The channel number sits in bits 5-6: channel 2 latches with 0x80 + 2 * 0x20 = 0xC0.
constexpr std::uint8_t channelStep = 0x20;

// A block that is too short reads as if padded with zeros, so no offset reaches outside it.
std::uint8_t songByte(std::span<const std::uint8_t> song, std::size_t offset) {
    return offset < song.size() ? song[offset] : 0;
}

void silence(PsgWrites &writes) {
    for (std::uint8_t latch : {0x9F, 0xBF, 0xDF, 0xFF})
        writes.push_back(latch);
}

// Goes on from position `from` (-1 at the start): a marker sends playback to the position in
// its low bits; a marker there too, or a position past the last entry, ends the song. A
// marker followed is the song looping, told in `looped` when given.
void nextPosition(TrilloState &state, std::span<const std::uint8_t> song, int from,
                  std::optional<SongPlace> *looped) {
    std::size_t position = static_cast<std::size_t>(from + 1);
    if (position > lastOrderPosition) {
        state.songEnded = true;
        return;
    }
    std::uint8_t entry = songByte(song, position);
    const bool marker = (entry & songEndBit) != 0;
    if (marker) {
        if (state.stopAtEnd) {
            state.songEnded = true;
            return;
        }
        // Only one marker is followed, so markers that point at each other end the song instead of
        // looping here for ever. Example: from position 2, a marker in entry 3 with low bits 1
        // goes on at position 1.
        position = entry & songRestartBits;
        entry = songByte(song, position);
        if ((entry & songEndBit) != 0) {
            state.songEnded = true;
            return;
        }
    }
    state.songPosition = static_cast<std::uint8_t>(position);
    state.rowOffset = songPatternOffset(entry);
    if (marker && looped != nullptr)
        *looped = SongPlace{state.songPosition, entry, 0};
}

} // namespace

PsgWrites startTrillo(TrilloState &state, std::span<const std::uint8_t> song, TickPacing pacing,
                      std::uint8_t position, std::uint8_t row) {
    state = TrilloState{};
    state.pacing = pacing;
    PsgWrites writes;
    silence(writes);
    // Sets up the beginning first, so that the early return below leaves a playable state when the
    // place asked for cannot be used.
    nextPosition(state, song, -1, nullptr);
    const std::uint8_t entry = songByte(song, position);
    if ((position == 0 && row == 0) || position > lastOrderPosition || (entry & songEndBit) != 0)
        return writes;
    state.songPosition = position;
    // A row past the pattern wraps round: with 64 rows, 70 becomes 6.
    state.row = static_cast<std::uint8_t>(row % rowsPerPattern);
    state.rowOffset = songPatternOffset(entry) + songRowBytes * state.row;
    // The first entry may have been a marker that ended the song above, though the place asked for
    // can be played.
    state.songEnded = false;
    return writes;
}

bool countTrilloCall(TrilloState &state) {
    // Under fiveOfSix, calls 1 to 5 are ticks and the sixth only resets the count, so 60 calls
    // make 50 ticks. Other pacings leave the count alone.
    if (state.pacing == TickPacing::fiveOfSix && ++state.callsInCycle == 6) {
        state.callsInCycle = 0;
        return false;
    }
    return true;
}

void tickTrillo(TrilloState &state, std::span<const std::uint8_t> song, TickEvents &events) {
    events.writes.clear();
    events.row.reset();
    events.looped.reset();
    events.ended = false;
    // With the sound off the call is not even counted, so pacing and speed resume exactly where
    // they stopped.
    if (state.soundOff || !countTrilloCall(state))
        return;
    if (--state.speedCounter != 0)
        return;
    // Tested only when the counter runs out, so the last row sounds for its full length before the
    // silence.
    if (state.songEnded) {
        // The next tick counts this down to 0 and comes back here, where `songOver` keeps it from
        // writing again.
        state.speedCounter = 1;
        if (!state.songOver) {
            silence(events.writes);
            events.ended = true;
        }
        state.songOver = true;
        return;
    }
    playTrilloRow(state, song, events);
}

void playTrilloRow(TrilloState &state, std::span<const std::uint8_t> song, TickEvents &events,
                   RowMix mix) {
    const auto level = [&](std::uint8_t low) {
        // Capped because a larger sum would spill into the latch bits: 9 + 8 gives 15, not 17.
        return static_cast<std::uint8_t>(std::min(15, (low & attenuationBits) + mix.attenuation));
    };
    PsgWrites &writes = events.writes;
    // Taken before the row and position advance below, so it names the row being played.
    events.row = trilloPlace(state, song);
    const std::size_t row = state.rowOffset;
    state.lastRowOffset = row;
    state.rowPlayed = true;
    for (std::size_t k = 0; k < toneChannels; ++k) {
        // A held channel gets no bytes, but the row still advances, so the song keeps its time
        // beneath an effect.
        if ((mix.heldChannels >> k & 1) != 0)
            continue;
        const std::uint8_t low = songByte(song, row + 2 * k); // divider bits 0-3, attenuation
        const auto latch = static_cast<std::uint8_t>(toneLatch + channelStep * k);
        writes.push_back(static_cast<std::uint8_t>(latch | low >> lowValueShift));
        writes.push_back(songByte(song, row + 2 * k + 1)); // divider bits 4-9
        writes.push_back(static_cast<std::uint8_t>(latch | volumeLatch | level(low)));
    }
    const std::size_t noiseAt = row + 2 * noiseChannel;
    const std::uint8_t noiseLow = songByte(song, noiseAt);      // control, attenuation
    const std::uint8_t noiseHigh = songByte(song, noiseAt + 1); // break, speed
    state.rowOffset += songRowBytes;
    // The speed shares a byte with the noise channel's data, so it is read even when that channel
    // is held.
    state.speedCounter = noiseHigh & rowSpeedBits;

    // Writing the noise control restarts the noise generator, so only a change is written.
    if ((mix.heldChannels >> noiseChannel & 1) == 0) {
        const auto control =
            static_cast<std::uint8_t>(noiseLow >> lowValueShift & noiseControlBits);
        // The flag makes the first control go out even if it equals the initial
        // `lastNoiseControl`.
        if (!state.noiseControlWritten || control != state.lastNoiseControl)
            writes.push_back(static_cast<std::uint8_t>(noiseLatch | control));
        state.noiseControlWritten = true;
        state.lastNoiseControl = control;
        writes.push_back(static_cast<std::uint8_t>(noiseLatch | volumeLatch | level(noiseLow)));
    }

    ++state.row;
    if ((noiseHigh & patternBreakBit) != 0 || state.row == rowsPerPattern) {
        state.row = 0;
        // When put off, `rowOffset` still points behind the row just played, so nextTrilloPosition
        // must run before the next row.
        if (mix.positionLater)
            state.positionDue = true;
        else
            nextPosition(state, song, state.songPosition, &events.looped);
    }
}

void restartTrillo(TrilloState &state, std::span<const std::uint8_t> song, bool stopAtEnd) {
    // Pacing, its call count and the sound switch outlive the reset, so a restart does not shift
    // which calls are ticks. Unlike startTrillo it writes nothing.
    const TickPacing pacing = state.pacing;
    const std::uint8_t calls = state.callsInCycle;
    const bool soundOff = state.soundOff;
    state = TrilloState{};
    state.pacing = pacing;
    state.callsInCycle = calls;
    state.soundOff = soundOff;
    // Must be set before nextPosition, which reads it when the first entry is a marker.
    state.stopAtEnd = stopAtEnd;
    nextPosition(state, song, -1, nullptr);
}

void nextTrilloPosition(TrilloState &state, std::span<const std::uint8_t> song) {
    state.positionDue = false;
    nextPosition(state, song, state.songPosition, nullptr);
}

void toggleTrillo(TrilloState &state, PsgWrites &writes) {
    state.soundOff = !state.soundOff;
    // Switching on again writes nothing; the channels stay silent until a later row sets their
    // levels.
    if (state.soundOff)
        silence(writes);
}

SongPlace trilloPlace(const TrilloState &state, std::span<const std::uint8_t> song) {
    return {state.songPosition, songByte(song, state.songPosition), state.row};
}

} // namespace warbler
