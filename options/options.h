// The one record of the user's choices that steer a conversion, with its defaults.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace warbler {

inline constexpr std::size_t sampleCount = 31;
inline constexpr std::size_t patternSlots = 128;

// Every field is one unsigned byte, stored exactly as set; the field order is the order of
// the options file.
struct OptionSet {
    std::array<std::uint8_t, sampleCount> noiseType{};             // 0 periodic, else white
    std::array<std::uint8_t, sampleCount> sampleVolume{};          // 0..15; 255 = not derived
    std::array<std::uint8_t, patternSlots> noiseChannelSource{};   // module channel 0..3
    std::array<std::uint8_t, patternSlots> noiseFrequencyMethod{}; // 0 std, 1 ch 2, 2 relative
    std::uint8_t vdpCode = 0;                 // 2 = write the VDP register code
    std::uint8_t playerCallMode = 0;          // 0 main loop, else VBlank IRQ handler
    std::uint8_t changeEqualVolumes = 0;      // not 0 = lower repeated equal notes
    std::uint8_t disableNoiseLongTones = 0;   // not 0 = noise sounds in its note's row only
    std::uint8_t gameGearStereo = 0;          // not 0 = write the stereo code
    std::array<std::uint8_t, 8> stereoMask{}; // element k = bit k of the stereo byte
    friend bool operator==(const OptionSet &, const OptionSet &) = default;
};

// Every field to its default.
void resetOptions(OptionSet &options);

// The Game Gear stereo byte: bit k set when stereoMask[k] is not 0.
std::uint8_t stereoMaskValue(const OptionSet &options);

// The values a conversion works with: out-of-range bytes that only an options file can
// bring are read as the nearest meaning (source above 3 as 3, method above 2 as 0,
// volume above 15 as 15). The record itself keeps what was loaded.
std::uint8_t effectiveNoiseChannelSource(const OptionSet &options, std::size_t pattern);
std::uint8_t effectiveNoiseFrequencyMethod(const OptionSet &options, std::size_t pattern);
std::uint8_t effectiveSampleVolume(const OptionSet &options, std::size_t sample);

} // namespace warbler
