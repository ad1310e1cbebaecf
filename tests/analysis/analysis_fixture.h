// Modules for the analysis tests: samples of known kinds and a loader that keeps the bytes.
#pragma once

#include <cmath>
#include <numbers>

#include "core/analysis.h"
#include "tests/engine/fixtures.h"

namespace warbler::testing {

// A decaying burst of white noise.
inline std::vector<std::int8_t> noiseBurst(std::size_t length, double decay = 4.0) {
    return modbuild::noiseBurst(length, 120.0, decay);
}

// A sine of `period` bytes, fading by `decay` over its length (0: steady).
inline std::vector<std::int8_t> sine(std::size_t length, double period, double decay = 0.0) {
    std::vector<std::int8_t> data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = static_cast<std::int8_t>(
            std::lround(110.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / period) *
                        std::exp(-decay * static_cast<double>(i) / static_cast<double>(length))));
    return data;
}

// Samples 1 and 2 noisy drums (a snare and a hi-hat), 3 a low drum, 4 and 5 tones (a looping
// lead and a looping bass).
inline modbuild::Song drumKitSong() {
    modbuild::Song song;
    song.name = "drum kit";
    song.samples[0] = {"snare", 64, 0, 1, noiseBurst(3000)};
    song.samples[1] = {"hi-hat", 48, 0, 1, noiseBurst(800, 6.0)};
    song.samples[2] = {"kick", 64, 0, 1, sine(2400, 120.0, 5.0)};
    song.samples[3] = {"lead", 64, 16, 32, sine(2048, 16.0)};
    song.samples[4] = {"bass", 64, 16, 32, sine(4096, 64.0)};
    song.songLength = 1;
    song.at(0, 0, 0) = {};
    return song;
}

// Two patterns in which channel 1 plays the snare and the hi-hat and channel 0 a lead.
inline modbuild::Song drumsOnChannelOne() {
    modbuild::Song song = drumKitSong();
    song.songLength = 2;
    song.order = {0, 1};
    for (std::size_t pattern = 0; pattern < 2; ++pattern)
        for (std::size_t row = 0; row < 64; row += 4) {
            song.at(pattern, row, 0) = {428, 4, 0, 0};
            song.at(pattern, row, 1) = {214, row % 8 == 0 ? std::uint8_t{1} : std::uint8_t{2}, 0,
                                        0};
        }
    return song;
}

struct LoadedModule {
    std::vector<std::uint8_t> bytes;
    Module module;
    OptionSet options;
    ModuleData data;
};

// The song as a file, loaded as the programs load it, with its bytes located.
inline LoadedModule loadSong(const modbuild::Song &song) {
    LoadedModule m;
    ScratchDir dir;
    const std::string name = dir.file("song.mod");
    writeFile(name, modbuild::build(song));
    resetOptions(m.options);
    loadModule(name, m.module, m.options);
    readWholeFile(name, m.bytes);
    m.data = moduleData(m.module, m.bytes);
    return m;
}

} // namespace warbler::testing
