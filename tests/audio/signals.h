// Test helpers for sound: song blocks that show their rows in the sound, and measures of
// rendered samples (left and right interleaved, 44.1 kHz).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "replay/song_pass.h"
#include "tests/player/song_block.h"

namespace warbler::testing {

// Every row of every pattern marked in tone 0's divider (1 + pattern * 64 + row) at
// attenuation 2, the noise at attenuation 4 with control `control`, at speed `speed`.
inline std::vector<std::uint8_t> markedSong(const std::vector<std::uint8_t> &order,
                                            std::size_t patterns, unsigned speed = 1,
                                            unsigned control = 0) {
    std::vector<std::uint8_t> song = songBlock(order, patterns);
    for (std::size_t p = 0; p < patterns; ++p)
        for (std::size_t r = 0; r < 64; ++r)
            setRow(song, p, r,
                   {toneWord(static_cast<unsigned>(1 + p * 64 + r), 2), 15, 15,
                    noiseWord(control, 4, speed)});
    return song;
}

// One tone on channel `channel` (0-2, or 3 for the noise) in every row, the rest silent.
inline std::vector<std::uint8_t> oneVoiceSong(const std::vector<std::uint8_t> &order,
                                              std::size_t patterns, std::size_t channel,
                                              unsigned divider, unsigned speed = 6) {
    std::vector<std::uint8_t> song = songBlock(order, patterns);
    for (std::size_t p = 0; p < patterns; ++p)
        for (std::size_t r = 0; r < 64; ++r) {
            std::array<std::uint16_t, 4> words{15, 15, 15, noiseWord(4, 15, speed)};
            if (channel < 3)
                words[channel] = toneWord(divider, 0);
            else
                words[3] = noiseWord(4, 0, speed);
            setRow(song, p, r, words);
        }
    return song;
}

// The song played once through from its start, as the preview plays it.
inline SongPass passOf(std::vector<std::uint8_t> song, const ConsoleTiming &timing,
                       std::uint64_t frameLimit = 0, const Gd3Tag *tag = nullptr) {
    const ReplaySong played = standardSong(std::move(song));
    ReplayPlayer player;
    PassSettings settings;
    settings.timing = timing;
    settings.lead = startReplay(player, played, timing.pacing);
    settings.frameLimit = frameLimit;
    settings.tag = tag;
    PsgRegisters registers;
    return playPass(player, played, registers, settings);
}

// Root mean square of the left channel over samples [from, from + count).
inline double rms(const std::vector<std::int16_t> &values, std::size_t from, std::size_t count) {
    double energy = 0;
    std::size_t n = 0;
    for (std::size_t i = from; i < from + count && 2 * i < values.size(); ++i, ++n)
        energy += double(values[2 * i]) * values[2 * i];
    return n == 0 ? 0 : std::sqrt(energy / n);
}

// The left channel's frequency over samples [from, from + count), from its zero crossings
// around its mean.
inline double frequency(const std::vector<std::int16_t> &values, std::size_t from,
                        std::size_t count) {
    double mean = 0;
    for (std::size_t i = from; i < from + count; ++i)
        mean += values[2 * i];
    mean /= count;
    int crossings = 0;
    for (std::size_t i = from + 1; i < from + count; ++i)
        if ((values[2 * i - 2] < mean) != (values[2 * i] < mean))
            ++crossings;
    return crossings / 2.0 * 44100 / count;
}

// The amplitude of the component at `hertz` of both channels' mean over samples [from, from +
// count) (Goertzel's filter): about 4/pi of a square wave's half height for its fundamental.
inline double toneLevel(const std::vector<std::int16_t> &values, std::size_t from,
                        std::size_t count, double hertz) {
    const double step = 2 * 3.141592653589793 * hertz / 44100;
    const double coefficient = 2 * std::cos(step);
    double previous = 0, beforePrevious = 0;
    for (std::size_t i = from; i < from + count && 2 * i + 1 < values.size(); ++i) {
        const double mean = (values[2 * i] + values[2 * i + 1]) / 2.0;
        const double current = mean + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious -
                         coefficient * previous * beforePrevious;
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
}

// The frequency of PSG tone divider `divider`.
inline double toneFrequency(unsigned divider, const ConsoleTiming &timing) {
    return timing.psgClock / (32.0 * divider);
}

// The first sample whose left value is louder than `threshold`, or the sample count.
inline std::size_t onset(const std::vector<std::int16_t> &values, int threshold = 300) {
    for (std::size_t i = 0; 2 * i < values.size(); ++i)
        if (std::abs(values[2 * i]) > threshold)
            return i;
    return values.size() / 2;
}

// Pearson correlation of `a` from sample `fromA` and `b` from `fromB`, over `count`
// samples of both channels.
inline double correlation(const std::vector<std::int16_t> &a, std::size_t fromA,
                          const std::vector<std::int16_t> &b, std::size_t fromB,
                          std::size_t count) {
    count = std::min({count, a.size() / 2 - std::min(fromA, a.size() / 2),
                      b.size() / 2 - std::min(fromB, b.size() / 2)});
    if (count == 0)
        return 0;
    double meanA = 0, meanB = 0;
    for (std::size_t i = 0; i < 2 * count; ++i) {
        meanA += a[2 * fromA + i];
        meanB += b[2 * fromB + i];
    }
    meanA /= 2.0 * count;
    meanB /= 2.0 * count;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < 2 * count; ++i) {
        const double x = a[2 * fromA + i] - meanA;
        const double y = b[2 * fromB + i] - meanB;
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa == 0 || bb == 0 ? 0 : ab / std::sqrt(aa * bb);
}

// A recording with the dropouts taken out, and what was taken.
struct WithoutDropouts {
    std::vector<std::int16_t> values; // left and right interleaved
    std::size_t dropouts = 0;
    double seconds = 0; // their length together
};

// `recorded` without its dropouts after its onset, and without the silence it ends in:
// runs of at least `shortest` samples in which both channels are exactly zero. A sound
// server plays such a run while a stream it plays has run dry, and then goes on where the
// stream left off; on a loaded machine that is a moment the machine took from the program,
// not a fault of its sound. (A rendered song has no such runs where it sounds: check the
// reference with it.)
inline WithoutDropouts withoutDropouts(const std::vector<std::int16_t> &recorded,
                                       std::size_t shortest = 16) {
    WithoutDropouts kept;
    const std::size_t samples = recorded.size() / 2;
    const std::size_t start = onset(recorded);
    kept.values.assign(recorded.begin(), recorded.begin() + 2 * start);
    for (std::size_t i = start; i < samples;) {
        std::size_t end = i;
        while (end < samples && recorded[2 * end] == 0 && recorded[2 * end + 1] == 0)
            ++end;
        if (end == samples && end > i)
            break; // the silence after the sound
        if (end - i >= shortest) {
            ++kept.dropouts;
            kept.seconds += static_cast<double>(end - i) / 44100;
        } else {
            end = std::max(end, i + 1);
            kept.values.insert(kept.values.end(), recorded.begin() + 2 * i,
                               recorded.begin() + 2 * end);
        }
        i = end;
    }
    return kept;
}

// How well `recorded` follows `reference` over `seconds` after their onsets: the lowest
// correlation of its half-second windows, each lined up with the reference at the best
// shift within 50 ms of the window before it (a late buffer on a busy machine moves the
// rest of the recording, and is no fault of the sound).
inline double alignedCorrelation(const std::vector<std::int16_t> &recorded,
                                 const std::vector<std::int16_t> &reference, double seconds) {
    constexpr std::size_t window = 22050;
    constexpr std::size_t search = 2205;
    const std::size_t windows = static_cast<std::size_t>(seconds * 44100) / window;
    std::size_t at = onset(recorded); // where the window being lined up begins
    const std::size_t startReference = onset(reference);
    double lowest = 1;
    for (std::size_t w = 0; w < windows; ++w) {
        const std::size_t from = startReference + w * window;
        // Where the last window ended, unless the sound moved: then the best shift near it.
        std::size_t bestAt = at;
        if (w == 0 || correlation(recorded, at, reference, from, window) < 0.95) {
            double best = -1;
            for (std::size_t candidate = at > search ? at - search : 0; candidate <= at + search;
                 ++candidate) {
                const double r = correlation(recorded, candidate, reference, from, 4410);
                if (r > best) {
                    best = r;
                    bestAt = candidate;
                }
            }
        }
        lowest = std::min(lowest, correlation(recorded, bestAt, reference, from, window));
        at = bestAt + window;
    }
    return windows == 0 ? 0 : lowest;
}

} // namespace warbler::testing
