// The original module as libopenmpt plays it, as a stream of sound: what the PSG version is
// compared with, with the PSG version's mix. A PSG channel muted or left out by a solo
// silences the module channel the conversion gives it in the pattern playing: the noise
// channel plays the pattern's noise channel source, the tone channel of that number takes
// module channel 3, and the other tone channels play the module channels of their numbers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "options/options.h"
#include "replay/tick_events.h"

struct openmpt_module;
struct openmpt_module_ext;

namespace warbler {

// The noise channel source of each pattern (0..3; 3 leaves every channel in its place).
using NoiseSources = std::array<std::uint8_t, patternSlots>;

// Every pattern with the noise channel on module channel 3.
NoiseSources unmovedNoiseSources();

// The sources a conversion with `options` uses.
NoiseSources noiseSourcesOf(const OptionSet &options);

struct ModuleStream {
    openmpt_module_ext *extended = nullptr; // the library's handle with its interactive side
    openmpt_module *module = nullptr;       // the same module's plain handle
    bool ended = false;                     // the module played to its end and does not start again
    NoiseSources noiseSources = unmovedNoiseSources();
    std::uint8_t audible = 0x0F;     // bit k: PSG channel k sounds
    std::uint8_t mutedChannels = 0;  // bit c: module channel c is muted now
    bool mixFollowsPatterns = false; // the muted channels differ from pattern to pattern
    ModuleStream() = default;
    ModuleStream(const ModuleStream &) = delete;
    ModuleStream &operator=(const ModuleStream &) = delete;
    ~ModuleStream();
};

// Loads the module file's bytes (the library keeps its own copy), ready at its start and
// playing on from its restart position after the end as the library reads it; false with
// the library's message. The mix set before stays.
bool openModuleStream(ModuleStream &stream, std::span<const std::uint8_t> file, std::string &error);

// Goes to row `row` of song position `position`.
void seekModuleStream(ModuleStream &stream, std::uint8_t position, std::uint8_t row);

// The PSG channels heard (bit k: PSG channel k) and the routing that decides which module
// channel each of them is in each pattern.
void setModuleMix(ModuleStream &stream, const NoiseSources &noiseSources, std::uint8_t audible);

// The next `samples` samples into `out`, left and right interleaved; returns how many were
// written, fewer only at the module's end. Where the mix differs from one pattern to the
// next, it is rendered in steps of 32 samples (0.7 ms) and set anew at each.
std::size_t renderModuleStream(ModuleStream &stream, std::int16_t *out, std::size_t samples);

// Where the next sample comes from.
SongPlace modulePlace(ModuleStream &stream);

// Frees the module; the stream is empty afterwards.
void closeModuleStream(ModuleStream &stream);

} // namespace warbler
