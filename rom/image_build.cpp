#include "rom/image_build.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "rom/asm_source.h"
#include "rom/coff_symbols.h"
#include "util/command_line.h"
#include "util/file_io.h"
#include "util/files.h"
#include "util/process.h"

namespace warbler {

namespace {

constexpr const char *assembler = "z80-unknown-coff-as";
constexpr const char *objcopy = "z80-unknown-coff-objcopy";
constexpr std::string_view songEndLabel = "WARBLER_SONG_DATA_END";
constexpr std::uint8_t gameGearStereoPort = 0x06;

// The scratch copy of the program the assembler reads, beside the routine's copy under the
// name the program includes it by.
constexpr const char *programCopy = "song.s";

std::string hexWord(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "$%04X", value);
    return text;
}

std::string missingTool(const char *tool) {
    return std::string(tool) +
           " is missing: install the Debian package binutils-z80 (tools/setup does)";
}

bool couldNotStart(const ProgramRun &run) {
    return run.exitStatus < 0 && run.output.starts_with("cannot start");
}

// The assembler's lines, the scratch copies' names replaced by the user's files (the copies
// keep every line number).
std::string namedForUser(std::string_view output, const RomSources &sources) {
    const std::string programPrefix = std::string(programCopy) + ":";
    const std::string routinePrefix = sources.routineFile + ":";
    std::string named;
    while (!output.empty()) {
        const std::size_t end = std::min(output.find('\n'), output.size() - 1);
        std::string_view line = output.substr(0, end + 1);
        output.remove_prefix(end + 1);
        if (line.starts_with(programPrefix)) {
            named += sources.programName;
            line.remove_prefix(programPrefix.size() - 1);
        } else if (line.starts_with(routinePrefix)) {
            named += sources.routineName;
            line.remove_prefix(routinePrefix.size() - 1);
        }
        named += line;
    }
    return named;
}

ProgramRun assemble(const std::string &dir, const std::string &source, const std::string &object) {
    return runProgram({assembler, "-z80", "-o", object, source}, dir);
}

std::vector<CoffSymbol> objectSymbols(const std::string &name) {
    std::vector<std::uint8_t> object;
    readWholeFile(name, object);
    return coffSymbols(object);
}

// Why the assembly failed when the song data is too long for the bank: the assembler only
// says that an .org went backwards. Empty when that is not the cause.
std::string songTooLong(const ScratchFolder &scratch, const RomSources &sources,
                        const std::string &translated) {
    const std::string cut = sourceUpToHeader(translated, songEndLabel);
    if (cut.empty() || !writeWholeFile(scratch.path + "/measure.s", cut) ||
        assemble(scratch.path, "measure.s", "measure.o").exitStatus != 0)
        return {};
    const std::optional<std::uint32_t> end =
        symbolValue(objectSymbols(scratch.path + "/measure.o"), songEndLabel);
    if (!end || *end <= romHeaderStart)
        return {};
    return quoted(sources.programName) + ": the song data runs up to " + hexWord(*end) +
           ", past the ROM header at $7F80: it is " + std::to_string(*end - romHeaderStart) +
           " bytes too long for the 32 KB bank (its data must end below $7F80)";
}

void noteHeader(HeaderResult header, std::size_t imageBytes, std::vector<std::string> &warnings) {
    if (header == HeaderResult::noHeader)
        warnings.push_back("the image has no \"TMR SEGA\" header at $7FF0: an export Master "
                           "System will not start it");
    if (header == HeaderResult::unnamedSize)
        warnings.push_back("the image is " + std::to_string(imageBytes) +
                           " bytes, a size its header cannot name: its checksum, region and "
                           "size are left as assembled");
}

void notePorts(const RomSources &sources, RomRegion region, std::vector<std::string> &warnings) {
    const std::string_view texts[] = {sources.program, sources.routine};
    const std::vector<std::uint8_t> ports = portsWritten(texts);
    const auto writes = [&](auto matches) {
        return std::any_of(ports.begin(), ports.end(), matches);
    };
    if (region == RomRegion::exportMasterSystem &&
        writes([](std::uint8_t port) { return port == gameGearStereoPort; }))
        warnings.push_back("the program writes the Game Gear stereo port $06, which on a Master "
                           "System is the memory control: there it can switch off the "
                           "cartridge and the RAM (make a .gg image, or convert without Game "
                           "Gear stereo sound)");
    // The VDP control port is the odd one of $80-$BF; the ports decode A7, A6 and A0.
    if (!writes([](std::uint8_t port) { return (port & 0xC1) == 0x81; }))
        warnings.push_back("the program writes no VDP register, so nothing enables the frame "
                           "interrupt: on a console without a BIOS (a Mark III, a Game Gear) it "
                           "waits for it forever and the ROM is silent (convert with the VDP "
                           "code on)");
}

} // namespace

RomBuild buildRomImage(const RomSources &sources, RomRegion region) {
    RomBuild build;
    const ScratchFolder scratch;
    if (scratch.path.empty()) {
        build.failure = "cannot make a scratch folder for the assembler";
        return build;
    }
    const std::string translated = gnuAsSource(sources.program);
    if (!writeWholeFile(scratch.path + "/" + programCopy, translated) ||
        !writeWholeFile(scratch.path + "/" + sources.routineFile, gnuAsSource(sources.routine))) {
        build.failure = "cannot write the assembler's copies in " + quoted(scratch.path);
        return build;
    }

    const ProgramRun assembled = assemble(scratch.path, programCopy, "song.o");
    if (couldNotStart(assembled)) {
        build.failure = missingTool(assembler);
        return build;
    }
    if (assembled.exitStatus != 0) {
        build.failure = songTooLong(scratch, sources, translated);
        if (build.failure.empty()) {
            build.toolOutput = namedForUser(assembled.output, sources);
            build.failure = "assembling " + quoted(sources.programName) + " failed";
        }
        return build;
    }
    build.toolOutput = namedForUser(assembled.output, sources);

    const std::vector<std::string> missing =
        undefinedNames(objectSymbols(scratch.path + "/song.o"));
    if (!missing.empty()) {
        build.failure = quoted(sources.programName) + " uses names that neither it nor " +
                        quoted(sources.routineName) + " defines:";
        for (const std::string &name : missing)
            build.failure += " " + name;
        return build;
    }

    const ProgramRun copied =
        runProgram({objcopy, "-O", "binary", "song.o", "image"}, scratch.path);
    std::vector<std::uint8_t> image;
    if (couldNotStart(copied)) {
        build.failure = missingTool(objcopy);
        return build;
    }
    if (copied.exitStatus != 0 || !readWholeFile(scratch.path + "/image", image)) {
        build.toolOutput += copied.output;
        build.failure = "objcopy could not make the image of " + quoted(sources.programName);
        return build;
    }
    noteHeader(completeSegaHeader(image, region), image.size(), build.warnings);
    notePorts(sources, region, build.warnings);
    build.image = std::move(image);
    return build;
}

} // namespace warbler
