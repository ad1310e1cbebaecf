// The key window that F1 opens: every key of the screen it was pressed on, the state of the
// sound, and where to read more.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace warbler {

struct Listening;

// The screens that have the key window.
enum class KeyScreen : std::uint8_t {
    controlCenter,
    sampleVolumes,
    noiseTypes,
    noiseChannels,
    noiseFrequencies,
    outputOptions,
};

struct KeyLine {
    std::string_view keys;
    std::string_view meaning;
};

// The keys of `screen` with what each does, in the order the window lists them.
std::vector<KeyLine> screenKeys(KeyScreen which);

// Shows the key window of `screen` over the whole screen, with the state of `listening`, and
// waits for a key; the screen is then as it was before.
void showKeys(const Listening &listening, KeyScreen which);

} // namespace warbler
