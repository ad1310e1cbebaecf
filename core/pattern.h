// Pattern conversion: one module pattern turned into PSG channel values, levels and row speeds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/module.h"
#include "core/song_layout.h"
#include "options/options.h"
#include "util/files.h"

namespace warbler {

struct ConvertedPattern {
    // Tone channels: the divider 1..1023, 0 when silent; noise channel: the noise control
    // value 0..7 (song_layout.h).
    std::array<std::array<std::uint16_t, psgChannels>, rowsPerPattern> channelValue{};
    std::array<std::array<std::uint8_t, psgChannels>, rowsPerPattern> level{}; // 0..15
    std::array<std::uint8_t, rowsPerPattern> rowSpeed{}; // speed bits and break bit
};

// The six counted effects, in the order of effectCounts and of the statistics.
enum EffectCounter : std::size_t {
    portamentoSlideCount, // 5: tone portamento with volume slide
    vibratoSlideCount,    // 6: vibrato with volume slide
    volumeSlideCount,     // A: volume slide
    setVolumeCount,       // C: set volume, counted where a sample sounds
    fineSlideUpCount,     // E-A: fine volume slide up
    fineSlideDownCount,   // E-B: fine volume slide down
    effectCounterCount
};

using EffectCounts = std::array<std::int32_t, effectCounterCount>;

// What one channel carries from row to row of a pattern. Every pattern starts with it afresh,
// silent, but for one that goes on from the pattern before it (a stretch of rows longer than a
// pattern, laid over several by the conversion settings), which takes it over.
struct ChannelVoice {
    std::uint8_t sample = 255; // index 0..30 of the sample sounding, 255 none
    bool sampleEnded = true;   // silent from the next row on: a one-shot sample played
    std::uint16_t divider = 0; // of the note sounding; 0 when silent
    std::int16_t volume = 0;   // 0..255
    // A note that lasts its sample (one_shot "sample"): where in the sample the row starts,
    // in bytes, and how fast it moves on.
    bool lasting = false;
    double samplePosition = 0;
    double bytesPerSecond = 0;
    bool decibels = false; // the note's level follows the decibel curve
};

// What one conversion carries from pattern to pattern, in pattern-number order.
struct ConversionState {
    std::uint8_t runningSpeed = 6;
    std::uint16_t lastNoiseDivider = 512;
    EffectCounts effectCounts{};
    std::array<ChannelVoice, psgChannels> voices{}; // as the last pattern converted left them
};

// The fractional steps of the conversion, each in 64-bit-significand arithmetic with every
// step rounded and the result truncated:
// trunc(125000 / (7159090.5 / (32 * period))) limited to 1..1023, for periods 1..4095;
// equal to floor(period * 8000000 / 14318181) limited the same way.
std::uint16_t periodToDivider(std::uint16_t period);
// The volume change of a slide by `nibble` over `ticks` (0..30) ticks: trunc(m*255/13/5*t).
int slideDelta(int nibble, int ticks);
// A note's level 0..15 from the sample volume (0..15) and the note volume (0..255).
std::uint8_t noteLevel(std::uint8_t sampleVolume, int volume);
// The volume 0..255 a new note starts with, from the sample's default volume (0..15).
std::int16_t noteVolume(std::uint8_t defaultVolume);

// The module channel that PSG channel `k` plays in a pattern whose noise channel source is
// `n` (0..3): the noise channel plays module channel n, and tone channel n takes module
// channel 3 in exchange (with n = 3 nothing moves).
std::size_t sourceChannel(std::size_t k, std::uint8_t n);

// Converts the 1024 pattern bytes (64 rows of 4 cells of 4 bytes) of pattern `pattern`:
// fills `out` and carries the running speed, the last noise divider and the counts on in
// `state`.
void convertPatternBytes(const std::uint8_t *bytes, std::size_t pattern, const Module &module,
                         const OptionSet &options, ConversionState &state, ConvertedPattern &out);

struct ConversionPlan;

// convertPatternBytes for pattern `pattern` of the song data that `plan` describes (a module
// pattern or a copy of one, whose rows `bytes` hold from its first row on), with the plan's
// tuning, volume curve, note lengths, row ticks and pattern ends; a null plan, or one with the
// specified settings, converts exactly as convertPatternBytes does.
void convertPlannedPattern(const std::uint8_t *bytes, std::size_t pattern, const Module &module,
                           const OptionSet &options, const ConversionPlan *plan,
                           ConversionState &state, ConvertedPattern &out);

// Reads pattern `pattern` from the open module file and converts it; a failed seek or read
// marks the file, and the pattern is converted from what was read (zeros after it).
void convertPattern(ByteFile &moduleFile, std::size_t pattern, const Module &module,
                    const OptionSet &options, ConversionState &state, ConvertedPattern &out);

} // namespace warbler
