// Assembling a program made by Warbler, with the TRILLO replay routine, into a ROM image:
// GNU as for Z80 and its objcopy (Debian's binutils-z80), each run without a shell, then the
// Sega header completed so that an export Master System starts the image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rom/sega_header.h"
#include "util/process.h"

namespace warbler {

inline constexpr std::uint16_t romHeaderStart = 0x7F80; // the song data must end below it

// What the assembler and objcopy may use: generous, as a song takes well under a second and
// a few megabytes, but a .rept or a macro without end is stopped.
inline constexpr RunLimits romToolLimits{
    .seconds = 60,
    .memoryBytes = 1024ull << 20,
    .fileBytes = 64ull << 20, // more than the largest cartridge
    .outputBytes = 1u << 20,
};

struct RomSources {
    std::string program;     // the assembly text, as Warbler writes it
    std::string programName; // the file it came from, as messages name it
    std::string routine;     // the text of the replay routine
    std::string routineName;
    std::string routineFile = "TRILLO.INC"; // the name the program includes it by
};

struct RomBuild {
    std::vector<std::uint8_t> image; // empty when none was made
    std::string failure;             // why none was made; empty when one was or it was stopped
    bool stopped = false;            // a stop signal (deferStopSignals) ended the build
    std::vector<std::string> toolMessages; // what the tools said (rom/tool_messages.h)
    std::vector<std::string> warnings;     // what the image may do wrong on a console
};

// The replay routine's entry points, which a program built with it defines.
inline constexpr std::string_view routineEntryPoints[] = {
    "TRILLO_INITIATE_NEW_SONG", "TRILLO_PLAY_NEXT_NOTE", "TRILLO_TOGGLE_SOUND"};

// Assembles `sources` into a flat image, as the .org lines lay it out, with the header
// completed for `region`, each tool within `limits`. Fails when the assembler does or runs
// past a limit, when the program uses a name that neither file defines, when a tool is
// missing, and when the text holds no program: it assembles to no bytes, or it has neither
// all of the routine's entry points nor a "TMR SEGA" header.
RomBuild buildRomImage(const RomSources &sources, RomRegion region,
                       const RunLimits &limits = romToolLimits);

enum class ImageWrite { written, noImage, cannotOpen, cannotWrite, stopped };

// Writes the image of a build that made one to `name` (an existing device or FIFO as a
// stream) through a temporary file, which takes the name only when all of it was written and
// no stop signal came meanwhile; a build that failed writes nothing (noImage). `error` gets
// the reason of a failed open or write.
ImageWrite writeRomImage(const std::string &name, const RomBuild &build, int &error);

} // namespace warbler
