#include "extended/replay.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace warbler::extended {

namespace {

constexpr std::uint8_t toneLatch = 0x80; // %1cc0dddd: divider of channel cc
constexpr std::uint8_t attenuationLatch = 0x90;
constexpr std::uint8_t noiseLatch = 0xE0;
constexpr std::uint8_t channelStep = 0x20;
constexpr std::uint8_t silentAttenuation = 15;
constexpr std::uint8_t silentBit = 0x80;     // of a channel's volume
constexpr std::uint16_t dividerBits = 0x3FF; // a note table word's divider
// Reads of the timing stream and the play list a row may take before the model gives up on
// a song that never reaches a row (the routine would hang; our songs never do that).
constexpr int readLimit = 4096;

std::uint8_t byteAt(const ReplayState &state, std::size_t offset) {
    return offset < state.song.size() ? state.song[offset] : 0;
}

std::uint16_t wordAt(const ReplayState &state, std::size_t offset) {
    return static_cast<std::uint16_t>(byteAt(state, offset) | byteAt(state, offset + 1) << 8);
}

std::uint8_t nextByte(const ReplayState &state, std::uint16_t &offset) {
    return byteAt(state, offset++);
}

std::uint16_t nextWord(const ReplayState &state, std::uint16_t &offset) {
    const std::uint16_t value = wordAt(state, offset);
    offset = static_cast<std::uint16_t>(offset + 2);
    return value;
}

void silence(PsgWrites &writes) {
    for (std::uint8_t latch : {0x9F, 0xBF, 0xDF, 0xFF})
        writes.push_back(latch);
}

// Begins the segment the play list names next; false when the play list ends the song.
bool nextSegment(ReplayState &state) {
    for (int jumps = 0; jumps < 2; ++jumps) {
        const std::uint16_t entry = wordAt(state, state.playList);
        if (entry == playListEnd)
            break;
        if (entry == playListLoop) {
            state.playList = wordAt(state, state.playList + 2u);
            continue;
        }
        state.playList = static_cast<std::uint16_t>(state.playList + 2);
        state.timing = wordAt(state, entry);
        state.timingRows = 0;
        for (std::size_t k = 0; k < channels; ++k) {
            ChannelState &channel = state.channel[k];
            channel.stream = wordAt(state, entry + 2 + 2 * k);
            channel.rowsToSkip = 0;
            channel.ticksToWait = 0;
            channel.effect = effectNone;
            channel.volumeSlide = 0;
            const std::size_t start = entry + 2 * segmentStreams + 3 * k;
            if (byteAt(state, start) != keepChannel) {
                channel.volume = byteAt(state, start);
                channel.attenuation = byteAt(state, start + 1);
            }
        }
        return true;
    }
    state.songEnded = true;
    return false;
}

void readTiming(ReplayState &state) {
    if (state.timingRows != 0) {
        --state.timingRows;
        return;
    }
    for (int reads = 0; reads < readLimit; ++reads) {
        const std::uint8_t code = nextByte(state, state.timing);
        if (code < timingSpeed) {
            state.timingRows = static_cast<std::uint8_t>(code - 1);
            return;
        }
        if (code == timingSpeed) {
            state.speed = nextByte(state, state.timing);
        } else if (code == timingTempo) {
            const std::uint16_t step50 = nextWord(state, state.timing);
            const std::uint16_t step60 = nextWord(state, state.timing);
            state.step = state.sixtyHertz ? step60 : step50;
        } else if (!nextSegment(state)) {
            return;
        }
    }
    state.songEnded = true;
}

void readChannel(ReplayState &state, std::size_t k, PsgWrites &writes) {
    ChannelState &channel = state.channel[k];
    std::uint16_t &at = channel.stream;
    for (int reads = 0; reads < readLimit; ++reads) {
        const std::uint8_t code = nextByte(state, at);
        if (code >= opEndRowFirst && code <= opEndRowLast) {
            channel.volume |= silentBit;
            channel.rowsToSkip = code & maxEndRowsSkipped;
            return;
        }
        if (code <= opNoteLast) {
            if (k == noiseChannel) {
                startNote(channel, 0);
                writes.push_back(static_cast<std::uint8_t>(noiseLatch | (code & 0x07)));
            } else {
                const std::uint16_t table = wordAt(state, noteTableField);
                startNote(channel, wordAt(state, table + 2u * code));
            }
        } else if (code <= opVolumeLast) {
            channel.volume = static_cast<std::uint8_t>(code - opVolumeFirst);
        } else if (code >= opRowEndFirst) {
            channel.rowsToSkip = code & maxRowsSkipped;
            return;
        } else if (code >= opAttenuationFirst) {
            channel.attenuation = code & 0x0F;
        } else {
            switch (code) {
            case opSilence:
                channel.volume |= silentBit;
                break;
            case opEffectsOff:
                channel.effect = effectNone;
                channel.volumeSlide = 0;
                break;
            case opPorta:
                channel.second = nextWord(state, at);
                channel.first = nextWord(state, at);
                channel.effect = effectPorta;
                break;
            case opArpeggio:
                channel.first = nextWord(state, at);
                channel.second = nextWord(state, at);
                channel.effect = effectArpeggio;
                break;
            case opVolumeSlide:
                channel.volumeSlide = static_cast<std::int8_t>(nextByte(state, at));
                break;
            case opSetDivider:
                channel.divider = nextWord(state, at);
                channel.fraction = nextByte(state, at);
                break;
            case opWait:
                channel.ticksToWait = nextByte(state, at);
                return;
            case opPosition:
                channel.position = nextByte(state, at);
                break;
            case opVibrato:
            case opTremolo:
                channel.first = nextByte(state, at);
                channel.second = nextWord(state, at);
                channel.effect = code == opVibrato ? effectVibrato : effectTremolo;
                break;
            default: // no op
                break;
            }
        }
    }
}

// The wave's offset at the channel's position, from the channel's offset table in `song`,
// negative in the cycle's second half; the position moves on after a row's first tick.
int waveOffset(ChannelState &channel, std::span<const std::uint8_t> song, bool rowBegins) {
    const std::size_t at = std::size_t{channel.second} + (channel.position & 0x3F);
    const int offset = at < song.size() ? song[at] : 0;
    const bool negative = (channel.position & 0x20) != 0;
    if (!rowBegins)
        channel.position = static_cast<std::uint8_t>(channel.position + (channel.first & 0xFF));
    return negative ? -offset : offset;
}

void portaStep(ChannelState &channel) {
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
        tables[1][i] = static_cast<std::uint8_t>(i < 32 ? 255 - 8 * i : 8 * (i - 32));
        tables[2][i] = 255;
    }
    return tables;
}();

const std::array<std::array<std::uint8_t, moduleVolumes>, 2> volumeTables = [] {
    std::array<std::array<std::uint8_t, moduleVolumes>, 2> tables{};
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
    channel.fraction = static_cast<std::uint8_t>(note >> 10 << 2);
    channel.position = 0;
    channel.volume &= ~silentBit & 0xFF;
}

ChannelOutput channelTick(ChannelState &channel, bool rowBegins, std::uint8_t phase,
                          std::span<const std::uint8_t, moduleVolumes> volumeTable,
                          std::span<const std::uint8_t> song) {
    if (!rowBegins && channel.volumeSlide != 0)
        channel.volume =
            static_cast<std::uint8_t>(std::clamp(channel.volume + channel.volumeSlide, 0, 64));
    int divider = channel.divider;
    int volume = channel.volume;
    switch (channel.effect) {
    case effectPorta:
        if (!rowBegins)
            portaStep(channel);
        divider = channel.divider;
        break;
    case effectArpeggio:
        divider = phase == 0 ? channel.divider : phase == 1 ? channel.first : channel.second;
        break;
    case effectVibrato:
        divider += waveOffset(channel, song, rowBegins);
        break;
    case effectTremolo:
        volume = std::clamp(volume + waveOffset(channel, song, rowBegins), 0, 64);
        break;
    default:
        break;
    }
    ChannelOutput out;
    out.divider = static_cast<std::uint16_t>(divider);
    out.attenuation = (channel.volume & silentBit) != 0
                          ? silentAttenuation
                          : static_cast<std::uint8_t>(std::min<int>(
                                silentAttenuation, volumeTable[static_cast<std::size_t>(volume)] +
                                                       channel.attenuation));
    return out;
}

PsgWrites startSong(ReplayState &state, std::vector<std::uint8_t> song, TickPacing pacing) {
    state = ReplayState{};
    state.song = std::move(song);
    state.sixtyHertz = pacing == TickPacing::fiveOfSix;
    state.step = tempoStep(125, state.sixtyHertz ? 60 : 50);
    state.playList = wordAt(state, playListField);
    PsgWrites writes;
    silence(writes);
    nextSegment(state);
    return writes;
}

void playTick(ReplayState &state, PsgWrites &writes) {
    if (state.soundOff || state.songOver)
        return;
    const std::uint16_t before = state.accumulator;
    state.accumulator = static_cast<std::uint16_t>(before + state.step);
    if (state.accumulator >= before)
        return; // no carry: no tick in this frame
    if (!state.songEnded) {
        const bool rowBegins = --state.ticksLeft == 0;
        if (rowBegins) {
            state.phase = 0;
            readTiming(state);
            state.ticksLeft = state.speed;
            // The segment ends after this row: the next one is taken at the row's last tick,
            // when no stream of this one has anything left to read.
            state.segmentEnds = !state.songEnded && state.timingRows == 0 &&
                                byteAt(state, state.timing) == timingSegmentEnd;
        } else {
            state.phase = state.phase == 2 ? 0 : static_cast<std::uint8_t>(state.phase + 1);
        }
        if (!state.songEnded) {
            for (std::size_t k = 0; k < channels; ++k) {
                ChannelState &channel = state.channel[k];
                if (rowBegins) {
                    if (channel.rowsToSkip != 0)
                        --channel.rowsToSkip;
                    else
                        readChannel(state, k, writes);
                } else if (channel.ticksToWait != 0 && --channel.ticksToWait == 0) {
                    readChannel(state, k, writes);
                }
            }
            const auto &volumes = volumeTables[byteAt(state, volumeRuleField) & 1];
            for (std::size_t k = 0; k < channels; ++k) {
                const ChannelOutput out =
                    channelTick(state.channel[k], rowBegins, state.phase, volumes, state.song);
                const auto latch = static_cast<std::uint8_t>(channelStep * k);
                if (k != noiseChannel) {
                    writes.push_back(
                        static_cast<std::uint8_t>(toneLatch | latch | (out.divider & 0x0F)));
                    writes.push_back(dividerDataByte(out.divider));
                }
                writes.push_back(
                    static_cast<std::uint8_t>(attenuationLatch | latch | out.attenuation));
            }
            if (state.segmentEnds && state.ticksLeft == 1) {
                state.segmentEnds = false;
                nextSegment(state);
            }
            return;
        }
    }
    silence(writes);
    state.songOver = true;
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
    ReplayState state;
    frames.push_back(startSong(state, std::vector<std::uint8_t>(song.begin(), song.end()), pacing));
    for (std::size_t n = 1; n < frameCount; ++n) {
        PsgWrites writes;
        playTick(state, writes);
        if (std::find(toggleFrames.begin(), toggleFrames.end(), n) != toggleFrames.end())
            toggleSound(state, writes);
        frames.push_back(std::move(writes));
    }
    return frames;
}

} // namespace warbler::extended
