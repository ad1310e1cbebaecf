// The pitch of a sampled sound: the length of its waveform's cycle, found by the cumulative
// mean normalised difference of the signal with itself shifted (the method of de Cheveigné
// and Kawahara), for a sample's data and for rendered sound alike.
#pragma once

#include <cstdint>
#include <span>

namespace warbler {

// A cycle length in samples (0 = none found) and how well the signal repeats at it, 0..1.
struct CycleEstimate {
    double length = 0;
    double confidence = 0;
};

// The shortest lag from `minLag` up (at least 2) to `maxLag` at which `values` repeat well
// enough, refined between whole lags. `circular`: the values repeat as a loop (a looped
// sample's loop), and lags reach the loop's length; otherwise every lag compares the same
// first values.size() - maxLag values.
CycleEstimate findCycle(std::span<const float> values, double minLag, double maxLag, bool circular);

// Where a sample's cycle was measured.
enum class CycleSource : std::uint8_t { none, loop, body };

struct SampleCycle {
    double lengthBytes = 0; // 0: no pitch (a drum, noise, silence)
    int confidencePercent = 0;
    CycleSource source = CycleSource::none;
};

// Cycles shorter or longer than this in bytes are taken for no pitch: above some 40 kHz at
// the highest note, or below audible at the usual ones.
inline constexpr double shortestCycleBytes = 2.0;
inline constexpr double longestCycleBytes = 1024.0;
// The least confidence for a pitch.
inline constexpr int pitchedConfidencePercent = 85;

// The cycle of a sample from its data and its loop (offset and length in bytes; a length of 2
// or less is no loop): over the loop when there is one and it repeats, else over the body
// after its attack, where several windows must agree.
SampleCycle measureSampleCycle(std::span<const std::int8_t> data, std::uint32_t repeatOffsetBytes,
                               std::uint32_t repeatLengthBytes);

} // namespace warbler
