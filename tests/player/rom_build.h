// Builds ROM images the way a user does: a module file and an options file, warbler-convert,
// then warbler-build-rom, each run as its own process.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mod_builder.h"
#include "util/process.h"

namespace warbler::testing {

// The output switches the player program depends on, and the replay routine's frame rate.
struct PlayerOptions {
    std::uint8_t playerCallMode = 0;
    std::uint8_t vdpCode = 2;
    std::uint8_t gameGearStereo = 0;
    std::array<std::uint8_t, 8> stereoMask{1, 1, 1, 1, 1, 1, 1, 1};
    int trilloFrameRate = -1; // else a copy of the routine with this frame rate beside
    bool extended = false;    // the extended format and TRILLOX.INC
    std::string settings{};   // the conversion settings file's text; none when empty
};

// Our TRILLO.INC with `TRILLO_FRAME_RATE = frameRate`.
std::string trilloWithFrameRate(int frameRate);

// Our TRILLOX.INC with `TRILLOX_FRAME_RATE = frameRate`.
std::string trilloxWithFrameRate(int frameRate);

// The song data block as the assembly file spells it: the ".db" and ".dw" lines after the
// label line `labelLine` up to the ROM header's first ".org" or the end, words low byte first.
std::vector<std::uint8_t> songDataFromAsm(const std::string &asmText,
                                          std::string_view labelLine = "TRILLO_SONG:");

// Writes `song` as song.mod, the options as player.cfg (every sample at volume 15, sample 3 as
// periodic noise) and the player's settings as settings.toml into `dir`, and sets the header
// date (SOURCE_DATE_EPOCH) for the programs run after it; returns what failed, or "".
std::string writeSongAndOptions(const std::string &dir, const modbuild::Song &song,
                                const PlayerOptions &player);

struct BuiltRom {
    std::string failure;     // empty when the image was built
    std::string buildOutput; // what warbler-build-rom printed
    std::string asmText;
    std::vector<std::uint8_t> songData;
    std::vector<std::uint8_t> image;
};

// Writes `song` and the options as files in `dir`, converts them (the header date fixed by
// SOURCE_DATE_EPOCH; every sample at volume 15, sample 3 as periodic noise) and assembles
// the result with warbler-build-rom.
BuiltRom buildRom(const std::string &dir, const modbuild::Song &song, const PlayerOptions &player);

// The same for the module file `module` as it is.
BuiltRom buildRomOfModule(const std::string &dir, const std::vector<std::uint8_t> &module,
                          const PlayerOptions &player);

// The programs of this build.
std::string buildRomProgram();
std::string converterProgram();

} // namespace warbler::testing
