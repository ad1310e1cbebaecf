// Modules for the extended format's tests, each built around one effect, and the song's
// ticks as the model plays them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/module.h"
#include "core/psg_registers.h"
#include "extended/encoder.h"
#include "extended/replay.h"
#include "options/options.h"
#include "tools/mod_builder.h"
#include "util/files.h"

namespace warbler::testing {

struct LoadedSong {
    std::vector<std::uint8_t> file;
    Module module;
    OptionSet options;
};

// The song as a module file loaded from memory, the options at their defaults with every
// sample at volume 15.
inline LoadedSong loadSong(const modbuild::Song &song) {
    LoadedSong loaded;
    loaded.file = modbuild::build(song);
    resetOptions(loaded.options);
    ByteFile file;
    openMemory(file, loaded.file);
    readModule(file, "test.mod", loaded.module, loaded.options);
    loaded.options.sampleVolume.fill(15);
    return loaded;
}

// A looping 32-byte square wave at `volume`, as sample `number` (1..31).
inline void squareSample(modbuild::Song &song, std::size_t number, std::uint8_t volume = 64) {
    modbuild::Sample &s = song.samples[number - 1];
    s = {"square", volume, 0, 16, {}};
    for (int i = 0; i < 32; ++i)
        s.data.push_back(static_cast<std::int8_t>(i < 16 ? 90 : -90));
}

// A song of one pattern played once (no restart): the song ends after it.
inline modbuild::Song onePattern() {
    modbuild::Song song;
    song.name = "effect";
    squareSample(song, 1);
    song.songLength = 1;
    song.restartPosition = 1; // past the song: it ends
    song.at(0, 0, 0) = {};
    return song;
}

// One tick of the PSG as the model leaves it after the tick's writes.
using TickRegisters = std::array<extended::TickTarget, extended::channels>;

// The model's ticks of `song` at 50 Hz, as many as `limit` calls give (the start's silence
// not counted; a call that plays no tick adds nothing).
inline std::vector<TickRegisters> modelTicks(const std::vector<std::uint8_t> &song,
                                             std::size_t limit) {
    extended::ReplayState state;
    PsgRegisters registers;
    applyPsgWrites(registers, extended::startSong(state, song, TickPacing::everyCall));
    std::vector<TickRegisters> ticks;
    for (std::size_t call = 0; call < limit && !state.songOver; ++call) {
        PsgWrites writes;
        extended::playTick(state, song, writes);
        if (writes.empty() || state.songOver)
            continue;
        applyPsgWrites(registers, writes);
        TickRegisters tick{};
        for (std::size_t k = 0; k < extended::channels; ++k) {
            if (k < extended::toneChannels)
                tick[k].divider = registers.toneDivider[k];
            tick[k].attenuation = registers.attenuation[k];
        }
        ticks.push_back(tick);
    }
    return ticks;
}

} // namespace warbler::testing
