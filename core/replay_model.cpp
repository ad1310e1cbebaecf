/*
 * Steps through a song data block row by row and emits the PSG bytes each tick calls for.
 * startSong or restartSong fills a ReplayState and finds the first position; playTick then counts
 * down the row speed and hands each row that is due to playRow, which writes the channels, loads
 * the next countdown and moves on by row or position. All progress lives in that state, so it must
 * be started before it is ticked. replayFrames runs the whole sequence for a number of frames.
 */
#include "core/replay_model.h"

#include <algorithm>
#include <utility>

#include "core/song_layout.h"

namespace warbler {

namespace {

constexpr std::uint8_t toneLatch = 0x80;   // %1cc0dddd: divider of channel cc
constexpr std::uint8_t volumeLatch = 0x10; // added to a latch: attenuation
constexpr std::uint8_t noiseLatch = 0xE0;
constexpr std::uint8_t channelStep = 0x20;

std::uint8_t songByte(const ReplayState &state, std::size_t offset) {
    return offset < state.song.size() ? state.song[offset] : 0;
}

void silence(PsgWrites &writes) {
    // Each byte latches one channel's attenuation at 15: for channel 1, 0x80 + 0x20 + 0x10 + 0x0F
    // = 0xBF.
    for (std::uint8_t latch : {0x9F, 0xBF, 0xDF, 0xFF})
        writes.push_back(latch);
}

// Goes on from position `from` (-1 at the start): a marker sends playback to the position in
// its low bits; a marker there too, or a position past the last entry, ends the song.
void nextPosition(ReplayState &state, int from) {
    std::size_t position = static_cast<std::size_t>(from + 1);
    if (position > lastOrderPosition) {
        state.songEnded = true;
        return;
    }
    std::uint8_t entry = songByte(state, position);
    if ((entry & songEndBit) != 0) {
        if (state.stopAtEnd) {
            state.songEnded = true;
            return;
        }
        position = entry & songRestartBits;
        entry = songByte(state, position);
        // Just one jump is followed, so a marker that points at itself or at another marker cannot
        // loop here forever.
        if ((entry & songEndBit) != 0) {
            state.songEnded = true;
            return;
        }
    }
    // Reached only with a playable entry: the returns above leave the position and row offset as
    // they were.
    state.songPosition = static_cast<std::uint8_t>(position);
    state.rowOffset = songPatternOffset(entry);
}

} // namespace

PsgWrites startSong(ReplayState &state, std::vector<std::uint8_t> song, TickPacing pacing) {
    state = ReplayState{};
    state.song = std::move(song);
    state.pacing = pacing;
    PsgWrites writes;
    silence(writes);
    nextPosition(state, -1);
    return writes;
}

bool countCall(ReplayState &state) {
    // The counter moves only under fiveOfSix: calls 1 to 5 return true, the sixth resets it and
    // returns false.
    if (state.pacing == TickPacing::fiveOfSix && ++state.callsInCycle == 6) {
        state.callsInCycle = 0;
        return false;
    }
    return true;
}

void restartSong(ReplayState &state, std::vector<std::uint8_t> song, bool stopAtEnd) {
    // These three must be copied out before the reset below wipes them. The reset also clears
    // noiseControlWritten, so the new song's first row writes its noise control even if the value
    // is the same.
    const TickPacing pacing = state.pacing;
    const std::uint8_t calls = state.callsInCycle;
    const bool soundOff = state.soundOff;
    state = ReplayState{};
    state.song = std::move(song);
    state.pacing = pacing;
    state.callsInCycle = calls;
    state.soundOff = soundOff;
    state.stopAtEnd = stopAtEnd;
    nextPosition(state, -1);
}

void playTick(ReplayState &state, PsgWrites &writes) {
    // The sound switch is tested first, so a paused song does not advance the pacing count either.
    if (state.soundOff || !countCall(state))
        return;
    // Decrementing comes before the test, so a speed of 0 wraps to 255 and takes 256 ticks to
    // reach 0 again.
    if (--state.speedCounter != 0)
        return;
    // Tested only when a row is due, so the last row sounds for its full length. The counter is
    // set to 1 to come back here at each tick, and songOver keeps the silence from being written
    // twice.
    if (state.songEnded) {
        state.speedCounter = 1;
        if (!state.songOver)
            silence(writes);
        state.songOver = true;
        return;
    }
    playRow(state, writes);
}

void playRow(ReplayState &state, PsgWrites &writes, RowMix mix) {
    const auto level = [&](std::uint8_t low) {
        // 12 + 6 is held at 15; an uncapped 18 would spill into the latch bits and leave
        // attenuation 2, which is much louder.
        return static_cast<std::uint8_t>(std::min(15, (low & attenuationBits) + mix.attenuation));
    };
    const std::size_t row = state.rowOffset;
    state.lastRowOffset = row;
    state.rowPlayed = true;
    for (std::size_t k = 0; k < toneChannels; ++k) {
        if ((mix.heldChannels >> k & 1) != 0)
            continue;
        const std::uint8_t low = songByte(state, row + 2 * k); // divider bits 0-3, attenuation
        const auto latch = static_cast<std::uint8_t>(toneLatch + channelStep * k);
        writes.push_back(static_cast<std::uint8_t>(latch | low >> lowValueShift));
        // This data byte goes to whichever register was latched last, so it must directly follow
        // the divider latch.
        writes.push_back(songByte(state, row + 2 * k + 1)); // divider bits 4-9
        writes.push_back(static_cast<std::uint8_t>(latch | volumeLatch | level(low)));
    }
    const std::size_t noiseAt = row + 2 * noiseChannel;
    const std::uint8_t noiseLow = songByte(state, noiseAt);      // control, attenuation
    const std::uint8_t noiseHigh = songByte(state, noiseAt + 1); // break, speed
    state.rowOffset += songRowBytes;
    state.speedCounter = noiseHigh & rowSpeedBits;

    // Writing the noise control restarts the noise generator, so only a change is written.
    if ((mix.heldChannels >> noiseChannel & 1) == 0) {
        const auto control =
            static_cast<std::uint8_t>(noiseLow >> lowValueShift & noiseControlBits);
        if (!state.noiseControlWritten || control != state.lastNoiseControl)
            writes.push_back(static_cast<std::uint8_t>(noiseLatch | control));
        // Updated only when the channel is written, so after held rows the comparison is still
        // with the last control this function sent.
        state.noiseControlWritten = true;
        state.lastNoiseControl = control;
        writes.push_back(static_cast<std::uint8_t>(noiseLatch | volumeLatch | level(noiseLow)));
    }

    ++state.row;
    if ((noiseHigh & patternBreakBit) != 0 || state.row == rowsPerPattern) {
        state.row = 0;
        // Until goOnToNextPosition is called, rowOffset points just past the row played, so that
        // call must come before the next row.
        if (mix.positionLater)
            state.positionDue = true;
        else
            nextPosition(state, state.songPosition);
    }
}

void goOnToNextPosition(ReplayState &state) {
    state.positionDue = false;
    nextPosition(state, state.songPosition);
}

void toggleSound(ReplayState &state, PsgWrites &writes) {
    state.soundOff = !state.soundOff;
    if (state.soundOff)
        silence(writes);
}

std::vector<PsgWrites> replayFrames(std::span<const std::uint8_t> song, std::size_t frameCount,
                                    std::span<const std::size_t> toggleFrames, TickPacing pacing) {
    std::vector<PsgWrites> frames;
    if (frameCount == 0)
        return frames;
    frames.reserve(frameCount);
    ReplayState state;
    frames.push_back(startSong(state, {song.begin(), song.end()}, pacing));
    for (std::size_t frame = 1; frame < frameCount; ++frame) {
        PsgWrites &writes = frames.emplace_back();
        playTick(state, writes);
        // Toggling after the tick puts the silencing bytes behind the row's own, so they win. A
        // frame listed twice toggles once, and a 0 in the list does nothing because the loop
        // starts at 1.
        if (std::find(toggleFrames.begin(), toggleFrames.end(), frame) != toggleFrames.end())
            toggleSound(state, writes);
    }
    return frames;
}

} // namespace warbler
