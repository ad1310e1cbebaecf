/*
 * Runs the assembler and then objcopy in one scratch folder and turns what they leave there into
 * an image with warnings, a failure text or a mere stop. Each step relies on the one before:
 * symbols are read only after an assembly that exited with 0, and the header is completed only in
 * an image that holds bytes. The image moves into the result last, so a result with a failure or a
 * stop never carries one. Writing it under its final name is a separate call, which refuses such a
 * result.
 */
#include "rom/image_build.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "rom/asm_source.h"
#include "rom/coff_symbols.h"
#include "rom/tool_messages.h"
#include "util/command_line.h"
#include "util/file_io.h"
#include "util/files.h"
#include "util/process.h"

namespace warbler {

namespace {

// The two tool names both start the programs and, in messagesOf, mark the lines with which they
// begin their own messages.
constexpr const char *assembler = "z80-unknown-coff-as";
constexpr const char *objcopy = "z80-unknown-coff-objcopy";
// Put only into the measuring copy of songTooLong; a program that defined this name itself would
// make that assembly fail on a duplicate.
constexpr std::string_view songEndLabel = "WARBLER_SONG_DATA_END";
constexpr std::uint8_t gameGearStereoPort = 0x06;

// The scratch copy of the program the assembler reads, beside the routine's copy under the
// name the program includes it by.
constexpr const char *programCopy = "song.s";

// Pads to four digits: 0x2A gives "$002A", 0x8010 gives "$8010".
std::string hexWord(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "$%04X", value);
    return text;
}

std::string missingTool(const char *tool) {
    return std::string(tool) +
           " is missing: install the Debian package binutils-z80 (tools/setup does)";
}

// Both signs are needed: a run that did not start for another reason goes on to the exit status
// check instead of being called a missing package.
bool couldNotStart(const ProgramRun &run) {
    return run.end == RunEnd::notStarted && run.output.starts_with("cannot start");
}

// The assembler is given the bare name of the copy, not a path, so its messages begin with exactly
// the names listed here.
std::vector<std::string> messagesOf(std::string_view output, const RomSources &sources) {
    const std::string_view tools[] = {assembler, objcopy};
    const CopyName copies[] = {{programCopy, sources.programName},
                               {sources.routineFile, sources.routineName}};
    return toolMessages(output, tools, copies);
}

std::string megabytes(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

// Why a tool's run failed, when it ran past a limit or did not exit by itself: ": " and the
// reason, to follow the failure; empty otherwise.
std::string runFailure(const ProgramRun &run, const RunLimits &limits) {
    // A run that exited by itself can still have hit a limit, since a tool refused memory or file
    // space may say so and exit normally; for those endings the output is searched below.
    switch (run.end) {
    case RunEnd::outOfTime:
        return ": it took more than " + std::to_string(limits.seconds) +
               " seconds and was stopped (a .rept or a macro that never ends?)";
    case RunEnd::signalled:
        return ": it ended on signal " + std::to_string(run.signal) + " (" +
               std::string(strsignal(run.signal)) + ")";
    case RunEnd::exited:
    case RunEnd::notStarted:
    case RunEnd::stopped:
        break;
    }
    if (run.output.find("out of memory") != std::string::npos ||
        run.output.find("memory exhausted") != std::string::npos)
        return ": it needs more than " + megabytes(limits.memoryBytes) +
               " of memory, the most a tool may use";
    if (run.output.find("File too large") != std::string::npos ||
        run.output.find("No space left on device") != std::string::npos)
        return ": the scratch folder's disk is full, or a file would be larger than " +
               megabytes(limits.fileBytes) + ", the most a tool may write";
    return {};
}

// `source` and `object` are relative to `dir`, where the tool runs; there the program's include
// also finds the routine's copy.
ProgramRun assemble(const std::string &dir, const std::string &source, const std::string &object,
                    const RunLimits &limits) {
    return runProgram({assembler, "-z80", "-o", object, source}, dir, limits);
}

// An object file that is missing gives no symbols, just as one without a symbol table does.
std::vector<CoffSymbol> objectSymbols(const std::string &name) {
    std::vector<std::uint8_t> object;
    readWholeFile(name, object);
    return coffSymbols(object);
}

// Why the assembly failed when the song data is too long for the bank: the assembler only
// says that an .org went backwards. Empty when that is not the cause.
std::string songTooLong(const ScratchFolder &scratch, const RomSources &sources,
                        const std::string &translated, const RunLimits &limits) {
    // Without the header's .org nothing can go backwards, so the shortened text assembles and the
    // label gets the first address after the song data. If this text fails too, the cause lies
    // elsewhere and the caller shows the assembler's own messages.
    const std::string cut = sourceUpToHeader(translated, songEndLabel);
    if (cut.empty() || !writeWholeFile(scratch.path + "/measure.s", cut) ||
        assemble(scratch.path, "measure.s", "measure.o", limits).exitStatus != 0)
        return {};
    const std::optional<std::uint32_t> end =
        symbolValue(objectSymbols(scratch.path + "/measure.o"), songEndLabel);
    // The label is one past the last byte, so an end of exactly $7F80 still fits. An end of $8010
    // is $90, or 144, bytes too long.
    if (!end || *end <= romHeaderStart)
        return {};
    return quoted(sources.programName) + ": the song data runs up to " + hexWord(*end) +
           ", past the ROM header at $7F80: it is " + std::to_string(*end - romHeaderStart) +
           " bytes too long for the 32 KB bank (its data must end below $7F80)";
}

// Neither case stops the build. An image without a header comes here only when it defines all of
// the routine's entry points.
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
    // Both texts are searched together, as a port name may be set in one and used in the other. In
    // the last test below, $BF masked with $C1 leaves $81 and counts as the control port, while
    // $BE leaves $80 and does not.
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

RomBuild buildRomImage(const RomSources &sources, RomRegion region, const RunLimits &limits) {
    RomBuild build;
    const ScratchFolder scratch;
    if (scratch.path.empty()) {
        build.failure = "cannot make a scratch folder for the assembler";
        return build;
    }
    // Kept for songTooLong, which has to cut the same text the assembler read.
    const std::string translated = gnuAsSource(sources.program);
    if (!writeWholeFile(scratch.path + "/" + programCopy, translated) ||
        !writeWholeFile(scratch.path + "/" + sources.routineFile, gnuAsSource(sources.routine))) {
        build.failure = "cannot write the assembler's copies in " + quoted(scratch.path);
        return build;
    }

    const ProgramRun assembled = assemble(scratch.path, programCopy, "song.o", limits);
    // Tested before anything else, so that a stopped run is not reported as a missing tool or a
    // failed assembly.
    build.stopped = assembled.end == RunEnd::stopped;
    if (build.stopped)
        return build;
    if (couldNotStart(assembled)) {
        build.failure = missingTool(assembler);
        return build;
    }
    if (assembled.exitStatus != 0) {
        const std::string why = runFailure(assembled, limits);
        // The second assembly is tried only when the run gave no reason of its own. When it finds
        // the song too long, that text stands alone and the assembler's messages are dropped.
        if (why.empty())
            build.failure = songTooLong(scratch, sources, translated, limits);
        if (build.failure.empty()) {
            build.toolMessages = messagesOf(assembled.output, sources);
            build.failure = "assembling " + quoted(sources.programName) + " failed" + why;
        }
        return build;
    }
    build.toolMessages = messagesOf(assembled.output, sources);

    const std::vector<CoffSymbol> symbols = objectSymbols(scratch.path + "/song.o");
    // The assembler succeeds even with undefined names, so without this check the image would hold
    // zeros in their place.
    const std::vector<std::string> missing = undefinedNames(symbols);
    if (!missing.empty()) {
        build.failure = quoted(sources.programName) + " uses names that neither it nor " +
                        quoted(sources.routineName) + " defines:";
        for (const std::string &name : missing)
            build.failure += " " + name;
        return build;
    }

    // The flat output has no symbols, which is why they were taken from song.o first.
    const ProgramRun copied =
        runProgram({objcopy, "-O", "binary", "song.o", "image"}, scratch.path, limits);
    build.stopped = copied.end == RunEnd::stopped;
    if (build.stopped)
        return build;
    std::vector<std::uint8_t> image;
    if (couldNotStart(copied)) {
        build.failure = missingTool(objcopy);
        return build;
    }
    if (copied.exitStatus != 0 || !readWholeFile(scratch.path + "/image", image)) {
        // Appended behind what the assembler said, so the messages keep the order of the runs.
        const std::vector<std::string> said = messagesOf(copied.output, sources);
        build.toolMessages.insert(build.toolMessages.end(), said.begin(), said.end());
        build.failure = "objcopy could not make the image of " + quoted(sources.programName) +
                        runFailure(copied, limits);
        return build;
    }
    // An empty image means "none made" to writeRomImage, so it has to be a failure here.
    if (image.empty()) {
        build.failure = quoted(sources.programName) + " holds no program: it assembles to no "
                                                      "bytes at all";
        return build;
    }
    const HeaderResult header = completeSegaHeader(image, region);
    // One absent entry point makes this false. Either the full set or a header is enough to pass
    // as a program.
    const bool routineIn =
        std::all_of(std::begin(routineEntryPoints), std::end(routineEntryPoints),
                    [&](std::string_view name) { return symbolValue(symbols, name).has_value(); });
    if (!routineIn && header == HeaderResult::noHeader) {
        build.failure = quoted(sources.programName) +
                        " holds no program: it has neither the replay routine's entry points "
                        "(TRILLO_INITIATE_NEW_SONG, TRILLO_PLAY_NEXT_NOTE and "
                        "TRILLO_TOGGLE_SOUND) nor a \"TMR SEGA\" header";
        return build;
    }
    noteHeader(header, image.size(), build.warnings);
    notePorts(sources, region, build.warnings);
    // Moved only now, because noteHeader still needs the size.
    build.image = std::move(image);
    return build;
}

// `error` is set only for cannotOpen and cannotWrite.
ImageWrite writeRomImage(const std::string &name, const RomBuild &build, int &error) {
    if (!build.failure.empty() || build.stopped || build.image.empty())
        return ImageWrite::noImage;
    ByteFile file;
    if (!createWrite(file, name, FifoWriting::waitForReader)) {
        error = file.openError;
        return ImageWrite::cannotOpen;
    }
    // The result is not looked at here: a failed write shows when closeFile returns false, with
    // its reason in writeError.
    writeBytes(file, build.image.data(), build.image.size());
    // Asked before closeFile, so a stop during the write leaves a file already under that name as
    // it was.
    if (stopSignal() != 0)
        return ImageWrite::stopped; // the temporary file goes with `file`
    if (!closeFile(file)) {
        error = file.writeError;
        return ImageWrite::cannotWrite;
    }
    return ImageWrite::written;
}

} // namespace warbler
