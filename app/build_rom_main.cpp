// warbler-build-rom: a ROM image from an assembly file made by Warbler, or in one step from a
// module. Messages go to standard error with the program's name in front.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"
#include "app/header_date.h"
#include "app/module_asm.h"
#include "rom/image_build.h"
#include "util/file_io.h"
#include "util/files.h"
#include "util/process.h"
#include "util/version.h"

using namespace warbler;

namespace {

enum ExitStatus { exitOk = 0, exitFailed = 1, exitUsage = 2, exitModule = 3, exitOptions = 4 };

constexpr std::string_view me = "warbler-build-rom";

constexpr std::string_view usageText =
    "Usage: warbler-build-rom [-o IMAGE] [-c OPTIONS] SONG\n"
    "Builds a Master System or Game Gear ROM image from an assembly file made by Warbler and\n"
    "the TRILLO replay routine, or in one step from a module.\n"
    "\n"
    "  SONG                the assembly file (\".ASM\" added when it has no extension), or a\n"
    "                      MOD module (a \".mod\" name, or a file that is no text), converted\n"
    "                      first as warbler-convert converts it. TRILLO.INC is the one\n"
    "                      beside SONG if there is one, otherwise ours\n"
    "  -o, --output IMAGE  the image; default: SONG with its extension replaced by \".sms\".\n"
    "                      A \".gg\" image gets the Game Gear's region in its header, any\n"
    "                      other the export Master System's\n"
    "  -c, --options FILE  with a module: an options file (\".CFG\" added when it has no\n"
    "                      extension), applied as warbler-convert -c applies it\n"
    "  -h, --help          show this text\n"
    "      --version       show the version\n"
    "\n"
    "Needs z80-unknown-coff-as and z80-unknown-coff-objcopy (Debian package binutils-z80).\n"
    "Exit status: 0 built (warnings may have been printed); 1 the build failed; 2 usage\n"
    "error; 3 the module could not be loaded; 4 the options file could not be used.\n";

struct Arguments {
    std::string song;
    std::string output;
    std::string options;
};

void say(std::string_view line) {
    sayError(me, line);
}

int fail(int status, std::string_view line) {
    say(line);
    return status;
}

int fail(int status, const MessageLines &message) {
    say(message.first);
    if (!message.second.empty())
        say(message.second);
    return status;
}

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// Parses the command line; returns -1 to go on, otherwise the exit status.
int parseArguments(int argc, char **argv, Arguments &args) {
    const std::string version =
        std::string(me) + " (Warbler " + std::string(versionText) + std::string(creditText) + ")\n";
    const ValueOption values[] = {{"-o", "--output", "an IMAGE", &args.output},
                                  {"-c", "--options", "an options FILE", &args.options}};
    if (const int status =
            parseCommandLine({me, usageText, version, "SONG", values, {}}, argc, argv, args.song);
        status >= 0)
        return status;
    if (args.song.empty())
        return usageError(me, "the SONG name is empty");
    return -1;
}

// Where the name part of `name` begins.
std::size_t nameStart(std::string_view name) {
    const std::size_t separator = name.find_last_of("\\:/");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// The extension of the name part, dot included, in lower case; empty when it has none.
std::string lowerExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart(name))
        return {};
    std::string extension(name.substr(dot));
    for (char &c : extension)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return extension;
}

// `name` with what follows the last dot of its name part replaced by `extension`.
std::string withExtension(const std::string &name, std::string_view extension) {
    const std::size_t dot = name.rfind('.');
    const bool hasOne = dot != std::string::npos && dot > nameStart(name);
    return (hasOne ? name.substr(0, dot) : name) + std::string(extension);
}

// The folder of this program, from the kernel's link to it.
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string self(path, static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/'));
}

// TRILLO.INC: beside the song, else where Warbler is installed, else in the source tree the
// program was built from.
std::string findRoutine(const std::string &song) {
    const std::size_t start = nameStart(song);
    const std::string candidates[] = {
        (start == 0 ? std::string(".") : song.substr(0, start - 1)) + "/TRILLO.INC",
        programFolder() + "/../share/warbler/TRILLO.INC",
        std::string(WARBLER_PLAYER_DIR) + "/TRILLO.INC",
    };
    for (const std::string &candidate : candidates)
        if (fileExists(candidate))
            return candidate;
    return {};
}

std::string textOf(const std::vector<std::uint8_t> &bytes) {
    return {bytes.begin(), bytes.end()};
}

// The assembly text of a module, converted in a scratch folder; returns -1 or the exit
// status.
int convertModule(const Arguments &args, const std::string &song, bool byContents,
                  std::string &program) {
    CalendarDate date;
    if (!headerDate(date))
        return usageError(me, "SOURCE_DATE_EPOCH is not a number of seconds since 1970");
    const ScratchFolder scratch;
    if (scratch.path.empty())
        return fail(exitFailed, "cannot make a scratch folder for the conversion");
    const std::string asmName = scratch.path + "/song.ASM";
    const std::string optionsName =
        args.options.empty() ? std::string() : completeInputFileName(args.options, ".CFG");
    const ModuleAsm converted = convertModuleToAsm(song, optionsName, asmName, date);
    switch (converted.result) {
    case ModuleAsmResult::converted:
        break;
    case ModuleAsmResult::moduleFailed:
        if (byContents)
            say(quoted(song) + " is no text, so no assembly file; as a module:");
        return fail(exitModule, converted.message);
    case ModuleAsmResult::optionsFailed:
        return fail(exitOptions, converted.message);
    case ModuleAsmResult::writeFailed:
        return fail(exitFailed, converted.message);
    }
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(asmName, bytes))
        return fail(exitFailed, "cannot read the converted module back from " + quoted(asmName));
    program = textOf(bytes);
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    ignoreFileSizeSignal();
    Arguments args;
    if (const int status = parseArguments(argc, argv, args); status >= 0)
        return status;

    const std::string song = completeInputFileName(args.song, ".ASM");
    bool isModule = lowerExtension(song) == ".mod";
    bool byContents = false;
    std::vector<std::uint8_t> bytes;
    if (!isModule) {
        if (!readWholeFile(song, bytes))
            return fail(exitFailed, "cannot read the assembly file " + quoted(song));
        // Assembly source is text; a module always holds zero bytes.
        byContents = isModule = std::find(bytes.begin(), bytes.end(), 0) != bytes.end();
    }
    if (!isModule && !args.options.empty())
        return usageError(me,
                          "-c goes with a module, and " + quoted(song) + " is an assembly file");

    const std::string output = args.output.empty() ? withExtension(song, ".sms") : args.output;
    if (isSameFile(output, song))
        return fail(exitUsage, "the image would be written over " + quoted(song) + " itself");

    RomSources sources;
    sources.programName = song;
    if (!isModule)
        sources.program = textOf(bytes);
    else if (const int status = convertModule(args, song, byContents, sources.program); status >= 0)
        return status;

    sources.routineName = findRoutine(song);
    std::vector<std::uint8_t> routine;
    if (sources.routineName.empty() || !readWholeFile(sources.routineName, routine))
        return fail(exitFailed, "TRILLO.INC is neither beside " + quoted(song) +
                                    " nor where Warbler is installed");
    sources.routine = textOf(routine);

    const RomRegion region = lowerExtension(output) == ".gg" ? RomRegion::internationalGameGear
                                                             : RomRegion::exportMasterSystem;
    const RomBuild build = buildRomImage(sources, region);
    std::fwrite(build.toolOutput.data(), 1, build.toolOutput.size(), stderr);
    if (!build.failure.empty())
        return fail(exitFailed, build.failure);
    for (const std::string &warning : build.warnings)
        say("warning: " + warning);
    const std::string_view image(reinterpret_cast<const char *>(build.image.data()),
                                 build.image.size());
    if (!writeWholeFile(output, image))
        return fail(exitFailed, "cannot write the image " + quoted(output));
    return exitOk;
}
