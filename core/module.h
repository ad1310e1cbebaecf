// Module reader: the header tables of a four-channel MOD module and the loudness of its
// samples, read once at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "options/options.h"
#include "util/text.h"

namespace warbler {

inline constexpr std::size_t orderSlots = 129; // 128 song positions and a spare entry
inline constexpr std::uint32_t patternDataStart = 1084;
inline constexpr std::uint32_t patternBytes = 1024;
inline constexpr std::size_t loudnessWindowBytes = 2595;

struct SampleInfo {
    std::array<std::uint8_t, 22> name{}; // as stored, zero bytes kept
    std::uint8_t defaultVolume = 0;      // 0..15
    std::uint16_t repeatOffset = 0;      // in words, as stored; 0 = one-shot sample
    std::uint32_t lengthBytes = 0;       // stored word count times 2
};

struct Module {
    std::string fileName; // exactly as opened
    std::array<std::uint8_t, 20> songName{};
    std::array<char, 4> tag{' ', ' ', ' ', ' '};
    std::uint8_t songLength = 0;      // 0..128
    std::uint8_t restartPosition = 0; // 0..127; 127 = from the first position
    std::uint16_t highestPattern = 0; // 0..127
    std::array<std::uint8_t, orderSlots> orderTable{};
    std::array<SampleInfo, sampleCount> samples{};
};

enum class LoadResult { ok, cannotOpen, corrupt, unknownTag };

// Fills `module` from the file and replaces the 31 sample volumes of `options` by the
// loudness measured from the sample data. Clears and sets errorFlag.
LoadResult loadModule(std::string_view fileName, Module &module, OptionSet &options);

// min(255, trunc(v / 64 * 255)): a MOD volume (0..64) on the 0..255 scale.
std::uint8_t scaleVolume(std::uint8_t volume);

// About 5/12 of the average magnitude of the signed bytes, 0..15, in 64-bit-significand
// arithmetic. Needs at least one byte.
std::uint8_t measureLoudness(const std::int8_t *values, std::size_t count);

// The two message lines for a failed load (the second may be empty).
MessageLines loadFailureMessage(LoadResult result, const Module &module);

// The 20 characters of the song name as the assembly file and the header show them: a zero
// byte as a blank, every other byte as it is.
std::string songNameText(const Module &module);

} // namespace warbler
