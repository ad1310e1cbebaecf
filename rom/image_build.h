// Assembling a program made by Warbler, with the TRILLO replay routine, into a ROM image:
// GNU as for Z80 and its objcopy (Debian's binutils-z80), each run without a shell, then the
// Sega header completed so that an export Master System starts the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rom/sega_header.h"

namespace warbler {

inline constexpr std::uint16_t romHeaderStart = 0x7F80; // the song data must end below it

struct RomSources {
    std::string program;     // the assembly text, as Warbler writes it
    std::string programName; // the file it came from, as messages name it
    std::string routine;     // the text of the replay routine
    std::string routineName;
    std::string routineFile = "TRILLO.INC"; // the name the program includes it by
};

struct RomBuild {
    std::vector<std::uint8_t> image;   // empty when none was made
    std::string failure;               // why none was made; empty when one was
    std::string toolOutput;            // what the assembler said, naming the user's files
    std::vector<std::string> warnings; // what the image may do wrong on a console
};

// Assembles `sources` into a flat image, as the .org lines lay it out, with the header
// completed for `region`. Fails when the assembler does, when the program uses a name that
// neither file defines, or when a tool is missing.
RomBuild buildRomImage(const RomSources &sources, RomRegion region);

} // namespace warbler
