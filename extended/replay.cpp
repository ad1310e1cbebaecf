/*
 * Plays an encoded song frame by frame and collects the bytes written to the PSG. playTick adds
 * the tempo step to an accumulator and plays a tick on each carry; at a row's start that tick
 * reads the timing stream, then the channel streams, and then turns the channel states into
 * writes. The play list names segments, and each segment supplies new stream offsets. startSong
 * must set up the ReplayState first; startSongAt reaches a later row by playing up to it unheard,
 * since speed, volumes and slides depend on what came before.
 */
#include "extended/replay.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace warbler::extended {

namespace {

using Song = std::span<const std::uint8_t>;

constexpr std::uint8_t toneLatch = 0x80; // %1cc0dddd: divider of channel cc
constexpr std::uint8_t attenuationLatch = 0x90;
constexpr std::uint8_t noiseLatch = 0xE0;
constexpr std::uint8_t channelStep = 0x20;
constexpr std::uint8_t silentAttenuation = 15;
constexpr std::uint16_t dividerBits = 0x3FF; // a note table word's divider
constexpr std::uint8_t levelBits = 0x0F;
constexpr std::uint8_t effectBits = 0x07;
// Reads of the timing stream and the play list a row may take before the model gives up on
// a song that never reaches a row (the routine would hang; our songs never do that).
constexpr int readLimit = 4096;
// Ticks a start at a place plays unheard to get there at most.
constexpr std::size_t fastForwardLimit = 2000000;

std::uint8_t byteAt(Song song, std::size_t offset) {
    // Reading past the end gives 0, so a bad offset in a song cannot read outside the span.
    return offset < song.size() ? song[offset] : 0;
}

std::uint16_t wordAt(Song song, std::size_t offset) {
    // Words are stored low byte first.
    return static_cast<std::uint16_t>(byteAt(song, offset) | byteAt(song, offset + 1) << 8);
}

std::uint8_t nextByte(Song song, std::uint16_t &offset) {
    return byteAt(song, offset++);
}

std::uint16_t nextWord(Song song, std::uint16_t &offset) {
    const std::uint16_t value = wordAt(song, offset);
    offset = static_cast<std::uint16_t>(offset + 2);
    return value;
}

void silence(PsgWrites &writes) {
    // Each byte sets one channel's attenuation to 15, which is off.
    for (std::uint8_t latch : {0x9F, 0xBF, 0xDF, 0xFF})
        writes.push_back(latch);
}

// Begins the segment the play list names next; false when the play list ends the song.
bool nextSegment(ReplayState &state, Song song) {
    // Allows one loop entry and the segment after it. Two loop entries in a row end the song
    // instead of circling for ever.
    for (int jumps = 0; jumps < 2; ++jumps) {
        const std::uint16_t entry = wordAt(song, state.playList);
        if (entry == playListEnd)
            break;
        if (entry == playListLoop) {
            state.playList = wordAt(song, state.playList + 2u);
            state.playListJumped = true;
            continue;
        }
        // The play list moves on before the segment begins, so the next call finds the following
        // entry.
        state.playList = static_cast<std::uint16_t>(state.playList + 2);
        state.segmentPlace = {byteAt(song, entry + segmentPlaceOffset),
                              byteAt(song, entry + segmentPlaceOffset + 1u),
                              byteAt(song, entry + segmentPlaceOffset + 2u)};
        state.segmentBegins = true;
        state.playListJumped =
            state.playListJumped ||
            (byteAt(song, entry + segmentPlaceOffset + 3u) & segmentArrivedByJump) != 0;
        state.timing = wordAt(song, entry);
        // With no rows left over from the old run, the next row reads a fresh code from the new
        // timing stream.
        state.timingRows = 0;
        // Every channel's effects end; its rows to skip and its wait have run out where a
        // segment ends.
        for (std::size_t k = 0; k < channels; ++k) {
            ChannelState &channel = state.channel[k];
            // A segment entry begins with the timing offset, followed by one stream offset for
            // each channel.
            channel.stream = wordAt(song, entry + 2 + 2 * k);
            channel.effect = effectNone;
            channel.volumeSlide = 0;
        }
        return true;
    }
    state.songEnded = true;
    return false;
}

void readTiming(ReplayState &state, Song song) {
    // timingRows counts the rows still to come in the current run, so within a run no code is
    // read.
    if (state.timingRows != 0) {
        --state.timingRows;
        return;
    }
    // Speed and tempo codes take no row of their own, so reading goes on until a code gives rows;
    // a segment's end carries on in the next segment.
    for (int reads = 0; reads < readLimit; ++reads) {
        const std::uint8_t code = nextByte(song, state.timing);
        if (code < timingSpeed || code == timingRepeats) {
            state.repeating = code == timingRepeats;
            // The row now starting is part of the run: a code of 4 leaves 3.
            state.timingRows = static_cast<std::uint8_t>(
                (state.repeating ? nextByte(song, state.timing) : code) - 1);
            return;
        }
        if (code == timingSpeed) {
            state.speed = nextByte(song, state.timing);
        } else if (code == timingTempo) {
            // Both steps are read whichever frame rate is in use, as the offset has to pass both.
            const std::uint16_t step50 = nextWord(song, state.timing);
            const std::uint16_t step60 = nextWord(song, state.timing);
            state.step = state.sixtyHertz ? step60 : step50;
        } else if (!nextSegment(state, song)) {
            return;
        }
    }
    state.songEnded = true;
}

// The effect byte `code` and what follows it.
void readEffect(ChannelState &channel, Song song, std::uint16_t &at, std::uint8_t code) {
    // The slide byte comes before the effect's parameters. An effect byte without the flag stops a
    // running slide, even when the effect itself goes on.
    channel.volumeSlide =
        (code & effectSlide) != 0 ? static_cast<std::int8_t>(nextByte(song, at)) : 0;
    switch (code & effectBits) {
    case effectPorta:
        // The target comes first in the stream here, unlike the arpeggio, whose two dividers come
        // in playing order.
        channel.second = nextWord(song, at);
        channel.first = nextWord(song, at);
        channel.effect = effectPorta;
        break;
    case effectArpeggio:
        channel.first = nextWord(song, at);
        channel.second = nextWord(song, at);
        channel.effect = effectArpeggio;
        break;
    case effectVibrato:
    case effectTremolo:
        channel.first = nextByte(song, at);
        channel.second = nextWord(song, at);
        channel.effect = code & effectBits;
        break;
    case effectNone:
        channel.effect = effectNone;
        break;
    default: // 5-7: the effect goes on
        break;
    }
}

// A part of channel `k`'s stream; a row part (`rowPart`) sets the rows skipped after it.
void readChannel(ReplayState &state, Song song, std::size_t k, bool rowPart, PsgWrites &writes) {
    ChannelState &channel = state.channel[k];
    std::uint16_t &at = channel.stream;
    const std::uint8_t head = nextByte(song, at);
    if (head < headFlags) {
        // Only the current level is silenced. noteLevel stays, so a later note without a level
        // sounds as loud as before.
        if (head >= headSilence)
            channel.level = silentAttenuation;
        if (rowPart)
            channel.rowsToSkip = head & maxPlainSkip;
        return;
    }
    // The skip bits of a part read within a row are ignored, since the count belongs to the row
    // part.
    if (rowPart)
        channel.rowsToSkip = head & maxFlagsSkip;
    if ((head & headNextTick) != 0)
        channel.ticksToWait = 1;
    if ((head & headNote) != 0) {
        const std::uint8_t note = nextByte(song, at);
        if (k == noiseChannel) {
            // The note comes before level and extras on purpose: startNote resets level, fraction
            // and position, and the later fields may then replace them.
            startNote(channel, 0);
            writes.push_back(static_cast<std::uint8_t>(noiseLatch | (note & 0x07)));
        } else {
            // The byte is an index into the song's own note table of two-byte words.
            const std::uint16_t table = wordAt(song, noteTableField);
            startNote(channel, wordAt(song, table + 2u * note));
        }
    }
    if ((head & headLevel) != 0) {
        const std::uint8_t level = nextByte(song, at);
        channel.level = level & levelBits;
        // A silent level is not remembered, for the same reason as with a silence in a plain head.
        if (channel.level != silentAttenuation)
            channel.noteLevel = channel.level;
        if ((level & levelVolume) != 0)
            channel.volume = nextByte(song, at);
        if ((level & levelAttenuation) != 0)
            channel.attenuation = nextByte(song, at);
    }
    if ((head & headEffect) != 0)
        readEffect(channel, song, at, nextByte(song, at));
    if ((head & headExtras) != 0) {
        const std::uint8_t extras = nextByte(song, at);
        if ((extras & extrasDivider) != 0) {
            channel.divider = nextWord(song, at);
            channel.fraction = nextByte(song, at);
        }
        if ((extras & extrasPosition) != 0)
            channel.position = nextByte(song, at);
        if ((extras & extrasWait) != 0)
            channel.ticksToWait = nextByte(song, at);
    }
}

// The wave's offset at the channel's position, from the channel's offset table in `song`,
// negative in the cycle's second half, and the position moves on.
int waveOffset(ChannelState &channel, std::span<const std::uint8_t> song) {
    // The table holds magnitudes only; bit 5 of the position gives the sign. The position may wrap
    // at 256 without a jump, as that is four full cycles of 64.
    const std::size_t at = std::size_t{channel.second} + (channel.position & 0x3F);
    const int offset = at < song.size() ? song[at] : 0;
    const bool negative = (channel.position & 0x20) != 0;
    channel.position = static_cast<std::uint8_t>(channel.position + (channel.first & 0xFF));
    return negative ? -offset : offset;
}

void portaStep(ChannelState &channel) {
    // Divider and fraction are joined into one number in 1/256 units so that small speeds add up.
    // From 239.0 towards 200, a speed of 429 gives 61184 - 429 = 60755, divider 237 and fraction
    // 83.
    const std::uint32_t at = std::uint32_t{channel.divider} << 8 | channel.fraction;
    const std::uint32_t target = std::uint32_t{channel.second} << 8;
    std::uint32_t next = at;
    if (at < target)
        next = std::min(at + channel.first, target);
    else if (at > target)
        next = at - target > channel.first ? at - channel.first : target;
    channel.divider = static_cast<std::uint16_t>(next >> 8);
    channel.fraction = static_cast<std::uint8_t>(next);
}

} // namespace

const std::array<std::array<std::uint8_t, wavePositions>, 3> waveTables = [] {
    constexpr std::array<std::uint8_t, 32> sine{
        0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
        255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};
    std::array<std::array<std::uint8_t, wavePositions>, 3> tables{};
    for (std::size_t i = 0; i < wavePositions; ++i) {
        tables[0][i] = sine[i % 32];
        // With waveOffset's sign this makes a saw: 0 up to 248 in the first half, then -255 up to
        // -7 in the second.
        tables[1][i] = static_cast<std::uint8_t>(i < 32 ? 8 * i : 255 - 8 * (i - 32));
        tables[2][i] = 255;
    }
    return tables;
}();

const std::array<std::array<std::uint8_t, moduleVolumes>, 2> volumeTables = [] {
    std::array<std::array<std::uint8_t, moduleVolumes>, 2> tables{};
    // Entries are attenuations, so 15 is silence and 0 is full level. Volume 32 gives 15 - 15 *
    // 127 / 255 = 8 in the linear table and 3 in the decibel one; volume 0 is set apart because it
    // has no logarithm.
    for (std::size_t v = 0; v < moduleVolumes; ++v) {
        // linear: the level 0..15 in proportion, as the specified conversion scales volumes
        tables[0][v] = static_cast<std::uint8_t>(15 - 15 * (v * 255 / 64) / 255);
        // decibels: 2 dB a step, the volume's loss rounded
        tables[1][v] = v == 0 ? 15
                              : static_cast<std::uint8_t>(std::min<long>(
                                    15, std::lround(-20.0 * std::log10(v / 64.0) / 2.0)));
    }
    return tables;
}();

void startNote(ChannelState &channel, std::uint16_t note) {
    channel.divider = note & dividerBits;
    // The upper six bits of the word are the fraction in steps of 4/256: 0xA0EF holds divider 239
    // and 40, which becomes 160.
    channel.fraction = static_cast<std::uint8_t>(note >> 10 << 2);
    channel.position = 0;
    channel.level = channel.noteLevel;
}

std::uint8_t levelOf(std::span<const std::uint8_t, moduleVolumes> volumeTable, int volume,
                     std::uint8_t attenuation) {
    // The volume is limited first because a tremolo can push it outside 0..64; the sum then stops
    // at 15 to fit the four bits of the PSG's attenuation.
    return static_cast<std::uint8_t>(std::min<int>(
        silentAttenuation,
        volumeTable[static_cast<std::size_t>(std::clamp(volume, 0, 64))] + attenuation));
}

ChannelOutput channelTick(ChannelState &channel, bool rowBegins, std::uint8_t phase,
                          std::span<const std::uint8_t, moduleVolumes> volumeTable,
                          std::span<const std::uint8_t> song) {
    ChannelOutput out{channel.divider, channel.level};
    if (rowBegins) // a row's first tick plays the note as it is
        return out;
    // The slide comes before the effect so that a tremolo swings around the new volume. noteLevel
    // follows too, and a later note without a level starts from there.
    if (channel.volumeSlide != 0) {
        channel.volume =
            static_cast<std::uint8_t>(std::clamp(channel.volume + channel.volumeSlide, 0, 64));
        channel.level = channel.noteLevel = out.attenuation =
            levelOf(volumeTable, channel.volume, channel.attenuation);
    }
    // A porta step changes the channel's divider for good. The others change only this tick's
    // output, so the note returns to its own pitch and level when they end.
    switch (channel.effect) {
    case effectPorta:
        portaStep(channel);
        out.divider = channel.divider;
        break;
    case effectArpeggio:
        // The phase is 0 at a row's start, so at speed 6 the ticks play the note, first, second,
        // and the same three again.
        out.divider = phase == 0 ? channel.divider : phase == 1 ? channel.first : channel.second;
        break;
    case effectVibrato:
        out.divider = static_cast<std::uint16_t>(channel.divider + waveOffset(channel, song));
        break;
    case effectTremolo:
        out.attenuation =
            levelOf(volumeTable, channel.volume + waveOffset(channel, song), channel.attenuation);
        break;
    default:
        break;
    }
    return out;
}

PsgWrites startSong(ReplayState &state, Song song, TickPacing pacing) {
    state = ReplayState{};
    state.sixtyHertz = pacing == TickPacing::fiveOfSix;
    // The song starts at tempo 125 until its timing stream sets another.
    state.step = tempoStep(125, state.sixtyHertz ? 60 : 50);
    state.playList = wordAt(song, playListField);
    PsgWrites writes;
    silence(writes);
    // The first segment is begun here, so its first row's place is known before any tick has
    // played.
    nextSegment(state, song);
    return writes;
}

namespace {

// One tick of the song.
void playOneTick(ReplayState &state, Song song, PsgWrites &writes, TickReport *report) {
    if (!state.songEnded) {
        // A row begins when the count of the row before it runs out.
        const bool rowBegins = --state.ticksLeft == 0;
        if (rowBegins) {
            state.phase = 0;
            // The timing stream goes first, as it may change the speed used just below or begin a
            // segment with new channel streams.
            readTiming(state, song);
            state.ticksLeft = state.speed;
            // The segment ends after this row: the next one is taken at the row's last tick,
            // when no stream of this one has anything left to read.
            state.segmentEnds = !state.songEnded && state.timingRows == 0 &&
                                byteAt(song, state.timing) == timingSegmentEnd;
            // A new segment brings its own place, otherwise a row counts one up; the repeats of a
            // pattern delay keep the row number.
            if (state.segmentBegins) {
                state.place = state.segmentPlace;
                state.segmentBegins = false;
            } else if (!state.repeating) {
                ++state.place.row;
            }
            if (report != nullptr && !state.songEnded)
                report->row = state.place;
        } else {
            state.phase = state.phase == 2 ? 0 : static_cast<std::uint8_t>(state.phase + 1);
        }
        if (!state.songEnded) {
            // All streams are read before the outputs are made. Waits count down only on ticks
            // within a row, so a wait of 1 set on the first tick is due on the second.
            for (std::size_t k = 0; k < channels; ++k) {
                ChannelState &channel = state.channel[k];
                if (rowBegins) {
                    if (channel.rowsToSkip != 0)
                        --channel.rowsToSkip;
                    else
                        readChannel(state, song, k, true, writes);
                } else if (channel.ticksToWait != 0 && --channel.ticksToWait == 0) {
                    readChannel(state, song, k, false, writes);
                }
            }
            const auto &volumes = volumeTables[byteAt(song, volumeRuleField) & 1];
            // Every tick writes all channels again, changed or not. A tone takes a latch with the
            // divider's low four bits and then a data byte; the noise channel has just its
            // attenuation here.
            for (std::size_t k = 0; k < channels; ++k) {
                const ChannelOutput out =
                    channelTick(state.channel[k], rowBegins, state.phase, volumes, song);
                const auto latch = static_cast<std::uint8_t>(channelStep * k);
                if (k != noiseChannel) {
                    writes.push_back(
                        static_cast<std::uint8_t>(toneLatch | latch | (out.divider & 0x0F)));
                    writes.push_back(dividerDataByte(out.divider));
                }
                writes.push_back(
                    static_cast<std::uint8_t>(attenuationLatch | latch | out.attenuation));
            }
            // This stands after the outputs because nextSegment ends the channels' effects, which
            // the last tick still needs. At speed 1 it is also the tick that began the row.
            if (state.segmentEnds && state.ticksLeft == 1) {
                state.segmentEnds = false;
                // Cleared first, so that only a jump made by this call is reported as a loop.
                state.playListJumped = false;
                if (nextSegment(state, song) && report != nullptr) {
                    if (state.playListJumped)
                        report->looped = state.segmentPlace;
                }
            }
            return;
        }
    }
    // The end is acted on a tick after the play list ran out, so the last row keeps its full
    // length.
    silence(writes);
    state.songOver = true;
    if (report != nullptr)
        report->ended = true;
}

} // namespace

void playTick(ReplayState &state, Song song, PsgWrites &writes, TickReport *report) {
    // Cleared before the early returns, so a frame without a tick leaves no old report behind.
    if (report != nullptr)
        *report = TickReport{};
    if (state.soundOff || state.songOver)
        return;
    const std::uint16_t before = state.accumulator;
    state.accumulator = static_cast<std::uint16_t>(before + state.step);
    // The 16-bit sum wraps when a tick is due: with a step of 32768 that is every second frame.
    // The remainder stays in the accumulator, so the average rate holds.
    if (state.accumulator >= before)
        return; // no carry: no tick in this frame
    playOneTick(state, song, writes, report);
}

// Looks ahead to the row that begins next without changing the state: it reads the timing stream
// through a copy of the offset and skips codes that give no row.
RowPlace nextPlace(const ReplayState &state, Song song) {
    if (state.segmentBegins)
        return state.segmentPlace;
    RowPlace next = state.place;
    if (state.timingRows != 0) {
        next.row = static_cast<std::uint8_t>(next.row + (state.repeating ? 0 : 1));
        return next;
    }
    std::uint16_t at = state.timing;
    for (int reads = 0; reads < readLimit; ++reads) {
        const std::uint8_t code = nextByte(song, at);
        if (code == timingSpeed) {
            // The parameters are stepped over: one byte for a speed, two words for a tempo.
            ++at;
        } else if (code == timingTempo) {
            at = static_cast<std::uint16_t>(at + 4);
        } else if (code == timingRepeats) {
            return next;
        } else if (code < timingSpeed) {
            ++next.row;
            return next;
        } else { // the next segment's first row, or no row at all
            // nextSegment changes the state it is given, so it works on a copy.
            ReplayState ahead = state;
            if (nextSegment(ahead, song))
                return ahead.segmentPlace;
            return next;
        }
    }
    return next;
}

PsgWrites startSongAt(ReplayState &state, Song song, TickPacing pacing, std::uint8_t position,
                      std::uint8_t row) {
    PsgWrites writes = startSong(state, song, pacing);
    if (position == 0 && row == 0)
        return writes;
    // Played from the start, unheard, up to the tick before the one that begins the row.
    ReplayState ahead = state;
    for (std::size_t tick = 0; tick < fastForwardLimit && !ahead.songEnded; ++tick) {
        const RowPlace next = nextPlace(ahead, song);
        // With one tick left, the next tick begins a row, and nextPlace tells which. Stopping here
        // leaves the row itself to be played and heard.
        if (ahead.ticksLeft == 1 && next.position == position && next.row == row) {
            state = ahead;
            // From the greatest value, a step of 1 or more carries at once.
            state.accumulator = 0xFFFF; // the next call plays that row
            return writes;
        }
        PsgWrites unheard;
        playOneTick(ahead, song, unheard, nullptr);
    }
    return writes;
}

void toggleSound(ReplayState &state, PsgWrites &writes) {
    // While the sound is off playTick returns before the accumulator moves, so the song waits in
    // place. Turning it on writes nothing, since the next tick sends all levels again.
    state.soundOff = !state.soundOff;
    if (state.soundOff)
        silence(writes);
}

std::vector<PsgWrites> replayFrames(std::span<const std::uint8_t> song, std::size_t frameCount,
                                    std::span<const std::size_t> toggleFrames, TickPacing pacing) {
    std::vector<PsgWrites> frames;
    if (frameCount == 0)
        return frames;
    ReplayState state;
    // Frame 0 holds only the start's silence, so toggles count from frame 1.
    frames.push_back(startSong(state, song, pacing));
    for (std::size_t n = 1; n < frameCount; ++n) {
        PsgWrites writes;
        playTick(state, song, writes, nullptr);
        // The toggle follows the tick of its frame, so its silence comes last and overrides the
        // levels just written.
        if (std::find(toggleFrames.begin(), toggleFrames.end(), n) != toggleFrames.end())
            toggleSound(state, writes);
        frames.push_back(std::move(writes));
    }
    return frames;
}

} // namespace warbler::extended
