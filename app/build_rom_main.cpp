// warbler-build-rom: a ROM image from an assembly file made by Warbler, or in one step from a
// module. Messages go to standard error with the program's name in front.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"
#include "app/header_date.h"
#include "app/module_input.h"
#include "app/rom_header_command.h"
#include "app/shared_options.h"
#include "core/conversion.h"
#include "core/conversion_plan.h"
#include "core/module.h"
#include "extended/conversion.h"
#include "rom/image_build.h"
#include "util/command_line.h"
#include "util/files.h"
#include "util/process.h"

using namespace warbler;

namespace {

// And the statuses of app/module_input.h: 3 the module, 4 the options file.
enum ExitStatus { exitOk = 0, exitFailed = 1, exitUsage = 2 };

constexpr std::string_view me = "warbler-build-rom";

// The most of a SONG that is read, whatever it is: as much as a module can use (a converted
// song of 128 patterns is under half a megabyte of text, and a text past this is no program
// of a 48 KB ROM).
constexpr std::size_t assemblyLimitBytes = moduleReachBytes;

constexpr std::string_view usageStart =
    "Usage: warbler-build-rom [-o IMAGE] [-c FILE] [--format NAME] SONG\n"
    "       warbler-build-rom --header IMAGE\n"
    "Builds a Master System or Game Gear ROM image from an assembly file made by\n"
    "Warbler and the TRILLO replay routine (TRILLOX for the extended format), or in\n"
    "one step from a module.\n"
    "\n"
    "  SONG                the assembly file (\".ASM\" added when it has no\n"
    "                      extension), or a MOD module (a \".mod\" name, or a file\n"
    "                      that is no text), converted first as warbler-convert\n"
    "                      converts it, -c applied; TRILLO.INC (or TRILLOX.INC,\n"
    "                      which an extended song's program includes) is the one\n"
    "                      beside SONG if there is one, otherwise ours\n";

constexpr std::string_view usageEnd =
    "\n"
    "Needs z80-unknown-coff-as and z80-unknown-coff-objcopy (Debian package\n"
    "binutils-z80).\n"
    "An existing image is replaced only by a complete one.\n"
    "Exit status: 0 built (warnings may have been printed); 1 the build failed;\n"
    "2 usage error; 3 the module could not be loaded; 4 the options file could not\n"
    "be used.\n";

struct Arguments {
    std::string song;
    std::optional<std::string> output;
    std::optional<std::string> options;
    std::optional<std::string> format;
    std::optional<std::string> settings; // --settings
    bool faithful = false;               // --faithful
    bool header = false;                 // the operand is an image whose Sega header is completed
};

void say(std::string_view line) {
    sayError(me, line);
}

// `reason` is the error number behind the failure, 0 when there is none to tell. The result is the
// exit status, so callers can return it directly.
int fail(int status, std::string_view line, int reason = 0) {
    return reportFailure(me, {status, {std::string(line), ""}, reason});
}

// Parses the command line; returns -1 to go on, otherwise the exit status.
int parseArguments(int argc, char **argv, Arguments &args) {
    const std::string version = versionLine();
    const OptionRule rules[] = {
        {.shortName = 'o',
         .longName = "output",
         .valueName = "IMAGE",
         .help = "the image; default: SONG with its extension replaced by\n"
                 "\".sms\". A \".gg\" image gets the Game Gear's region in its\n"
                 "header, any other the export Master System's",
         .value = &args.output},
        optionsFileRule(args.options),
        settingsFileRule(args.settings),
        faithfulRule(args.faithful),
        formatRule(args.format),
        {.longName = "header",
         .help = "complete the Sega header of the image named instead of\n"
                 "SONG in place (checksum, region by \".gg\" or not, size\n"
                 "code), as the images built here get it",
         .flag = &args.header},
        helpRule,
        versionRule,
    };
    return parseCommandLine({me, "SONG", usageStart, usageEnd, 22, version, rules}, argc, argv,
                            args.song);
}

// Where the name part of `name` begins.
std::size_t nameStart(std::string_view name) {
    // Backslash and colon separate like the slash, so DOS names work too: "C:\TUNE.ASM" gives 3,
    // "songs/tune.asm" gives 6 and "tune.asm" gives 0.
    const std::size_t separator = name.find_last_of("\\:/");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// The extension of the name part, dot included, in lower case; empty when it has none.
std::string lowerExtension(std::string_view name) {
    // A dot before the name part belongs to a folder: in "v1.2/song" the dot is at 2 and the name
    // begins at 5, so there is no extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart(name))
        return {};
    std::string extension(name.substr(dot));
    // Only A to Z are changed, by arithmetic and not by the locale, so the comparisons with ".mod"
    // and ".gg" give the same result everywhere.
    for (char &c : extension)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return extension;
}

// `name` with what follows the last dot of its name part replaced by `extension`.
std::string withExtension(const std::string &name, std::string_view extension) {
    const std::size_t dot = name.rfind('.');
    // A dot that begins the name part does not count here, unlike in lowerExtension:
    // "songs/tune.asm" becomes "songs/tune.sms", but ".mod" becomes ".mod.sms". Without this the
    // whole name would be replaced.
    const bool hasOne = dot != std::string::npos && dot > nameStart(name);
    return (hasOne ? name.substr(0, dot) : name) + std::string(extension);
}

// The folder of this program, from the kernel's link to it.
std::string programFolder() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string below is made from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string self(path, static_cast<std::size_t>(length));
    // "/usr/bin/warbler-build-rom" gives "/usr/bin", from which findRoutine's "/../share/warbler"
    // leads to "/usr/share/warbler".
    return self.substr(0, self.rfind('/'));
}

// The routine the program includes: TRILLOX.INC for an extended song, else TRILLO.INC.
std::string routineFileOf(std::string_view program) {
    return program.find("\n.include TRILLOX.INC") != std::string_view::npos ? "TRILLOX.INC"
                                                                            : "TRILLO.INC";
}

// The routine `file`: beside the song, else where Warbler is installed, else in the source
// tree the program was built from.
std::string findRoutine(const std::string &song, const std::string &file) {
    const std::size_t start = nameStart(song);
    const std::string candidates[] = {
        (start == 0 ? std::string(".") : song.substr(0, start - 1)) + "/" + file,
        programFolder() + "/../share/warbler/" + file,
        std::string(WARBLER_PLAYER_DIR) + "/" + file,
    };
    for (const std::string &candidate : candidates)
        if (fileExists(candidate))
            return candidate;
    return {};
}

// Each byte becomes one character; line ends and characters above 127 stay as they are.
std::string textOf(const std::vector<std::uint8_t> &bytes) {
    return {bytes.begin(), bytes.end()};
}

// The assembly text of a module, converted in memory; returns -1 or the exit status.
int convertModule(const Arguments &args, const std::string &song, bool byContents,
                  std::string &program) {
    CalendarDate date;
    if (!headerDate(date))
        return usageError(me, "SOURCE_DATE_EPOCH is not a number of seconds since 1970");
    ModuleInput input;
    if (const Failure failed = loadModuleInput(song, false, args.options, input);
        failed.status != 0) {
        if (byContents && failed.status == exitModuleFailed)
            say(quoted(song) + " is no text, so no assembly file; as a module:");
        return reportFailure(me, failed);
    }
    if (const Failure failed = applySettings(args.settings, args.faithful, input);
        failed.status != 0)
        return reportFailure(me, failed);
    std::optional<ConversionPlan> plan;
    if (!isSpecifiedConversion(input.settings)) {
        std::vector<std::uint8_t> fileBytes;
        if (!readModuleBytes(song, fileBytes))
            return fail(exitFailed, "There was an error while creating the output file.");
        plan = planFromBytes(input.module, fileBytes, input.options, input.settings);
    }
    ByteFile moduleFile;
    if (const Failure failed = reopenModule(input, moduleFile); failed.status != 0)
        return reportFailure(me, failed);
    TextSink text;
    if (args.format == "extended" ||
        (!args.format && input.settings.format == SongDataFormat::extended)) {
        std::vector<std::uint8_t> fileBytes = input.standardInputBytes;
        if (!readModuleBytes(song, fileBytes))
            moduleFile.failed = true;
        extended::runExtendedConversion(
            text, input.module, input.options, fileBytes, date,
            extended::encoderSettingsFor(input.module, fileBytes, input.options, input.settings));
    } else {
        runConversion(text, moduleFile, input.module, input.options, date, {},
                      plan ? &*plan : nullptr);
    }
    if (!closeFile(moduleFile))
        return fail(exitFailed, "There was an error while creating the output file.");
    program = std::move(text.memory);
    return -1;
}

int writeImage(const std::string &name, const RomBuild &build) {
    int error = 0;
    switch (writeRomImage(name, build, error)) {
    case ImageWrite::written:
        return exitOk;
    case ImageWrite::cannotOpen:
    case ImageWrite::cannotWrite:
        return fail(exitFailed, "cannot write the image " + quoted(name), error);
    case ImageWrite::noImage:
    case ImageWrite::stopped:
        break;
    }
    return exitFailed;
}

int buildRom(int argc, char **argv) {
    Arguments args;
    if (const int status = parseArguments(argc, argv, args); status >= 0)
        return status;
    if (args.header) {
        if (args.output || args.options)
            return usageError(me, "--header completes IMAGE in place: no -o and no -c with it");
        return completeHeaderInPlace(me, args.song);
    }

    const std::string song = completeInputFileName(args.song, ".ASM");
    bool isModule = lowerExtension(song) == ".mod";
    bool byContents = false;
    std::vector<std::uint8_t> bytes;
    if (!isModule) {
        int error = 0;
        if (!readWholeFile(song, bytes, assemblyLimitBytes + 1, &error))
            return fail(exitFailed, "cannot read the assembly file " + quoted(song), error);
        // Assembly source is text; a module always holds zero bytes.
        byContents = isModule = std::find(bytes.begin(), bytes.end(), 0) != bytes.end();
        if (!isModule && bytes.size() > assemblyLimitBytes)
            return fail(exitFailed, "the assembly file " + quoted(song) + " is longer than " +
                                        std::to_string(assemblyLimitBytes) +
                                        " bytes, more than any song's program");
    }
    if (!isModule && args.options)
        return usageError(me,
                          "-c goes with a module, and " + quoted(song) + " is an assembly file");
    bool extendedFormat = false;
    if (const int status = songFormatOf(me, args.format, extendedFormat); status >= 0)
        return status;
    if (!isModule && args.format)
        return usageError(me, "--format goes with a module, and " + quoted(song) +
                                  " is an assembly file");

    // The image is none of the files the build reads.
    const std::string output = args.output.value_or(withExtension(song, ".sms"));
    for (const std::string &input :
         {song, args.options ? optionsFileName(*args.options) : "", args.settings.value_or(""),
          findRoutine(song, "TRILLO.INC"), findRoutine(song, "TRILLOX.INC")})
        if (!input.empty() && isSameFile(output, input))
            return fail(exitUsage, "the image would be written over " + quoted(input) + " itself");

    RomSources sources;
    sources.programName = song;
    if (!isModule)
        sources.program = textOf(bytes);
    else if (const int status = convertModule(args, song, byContents, sources.program); status >= 0)
        return status;

    sources.routineFile = routineFileOf(sources.program);
    sources.routineName = findRoutine(song, sources.routineFile);
    if (sources.routineName.empty())
        return fail(exitFailed, sources.routineFile + " is neither beside " + quoted(song) +
                                    " nor where Warbler is installed");
    std::vector<std::uint8_t> routine;
    int error = 0;
    if (!readWholeFile(sources.routineName, routine, std::numeric_limits<std::size_t>::max(),
                       &error))
        return fail(exitFailed, "cannot read the replay routine " + quoted(sources.routineName),
                    error);
    sources.routine = textOf(routine);

    const RomBuild build = buildRomImage(sources, regionOfImage(output));
    for (const std::string &message : build.toolMessages)
        say(message);
    if (build.stopped)
        return exitFailed;
    if (!build.failure.empty())
        return fail(exitFailed, build.failure);
    for (const std::string &warning : build.warnings)
        say("warning: " + warning);
    return writeImage(output, build);
}

} // namespace

int main(int argc, char **argv) {
    ignoreFileSizeSignal();
    // Ctrl-C, a hang-up or a kill ends the assembler and removes the scratch folder first.
    deferStopSignals();
    const int status = buildRom(argc, argv);
    if (const int signal = stopSignal(); signal != 0)
        endBySignal(signal);
    return finishStandardOutput(me, status);
}
