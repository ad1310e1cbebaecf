// warbler-convert: the batch converter for build scripts. Same conversion as the Convert
// command; messages go to standard error with the program's name in front.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/header_date.h"
#include "app/song_only_options.h"
#include "core/asm_writer.h"
#include "core/conversion.h"
#include "core/module.h"
#include "core/pattern.h"
#include "options/options.h"
#include "options/options_file.h"
#include "util/files.h"
#include "util/text.h"
#include "util/version.h"

using namespace warbler;

namespace {

enum ExitStatus { exitOk = 0, exitIoFailed = 1, exitUsage = 2, exitModule = 3, exitOptions = 4 };

constexpr std::string_view usageText =
    "Usage: warbler-convert [-o FILE] [-c FILE] [-q] MODULE\n"
    "       warbler-convert --song-only [--label NAME] [--dialect tasm|sdas] [--area NAME]\n"
    "                       [-o FILE] [-c FILE] [-q] MODULE\n"
    "Converts a four-channel MOD module into Z80 assembly source for the TRILLO replay routine.\n"
    "\n"
    "  MODULE              completed with \".MOD\" like every module name\n"
    "  -o, --output FILE   the assembly file; \".ASM\" added when FILE has no extension;\n"
    "                      default: MODULE with its extension replaced by \".ASM\"\n"
    "  -c, --options FILE  an options file (\".CFG\" added when it has no extension), applied\n"
    "                      after the module's sample volumes have been measured\n"
    "  -q, --quiet         print nothing on success\n"
    "      --song-only     only the song data under a label, at no fixed address, for a game\n"
    "      --label NAME    the song's label; default TRILLO_SONG\n"
    "      --dialect NAME  tasm (the default) or sdas, for sdasz80 of the SDCC toolchain\n"
    "      --area NAME     with sdas: the area the song goes into; default _CODE\n"
    "  -h, --help          show this text\n"
    "      --version       show the version\n"
    "\n"
    "Exit status: 0 done; 1 a read or write failed; 2 usage error; 3 the module could not be\n"
    "loaded; 4 the options file could not be used. SOURCE_DATE_EPOCH, when set, gives the\n"
    "date in the ROM header (as a UTC date).\n";

struct Arguments {
    std::string module;
    std::string output;
    std::string options;
    bool quiet = false;
    SongOnlyOptions game;
};

constexpr std::string_view programName = "warbler-convert";

void say(std::string_view line) {
    sayLine(programName, line);
}

int fail(int status, std::string_view first, std::string_view second = {}) {
    say(first);
    if (!second.empty())
        say(second);
    return status;
}

// Parses the command line; returns -1 to go on, otherwise the exit status.
int parseArguments(int argc, char **argv, Arguments &args) {
    const std::string version =
        "Warbler " + std::string(versionText) + std::string(creditText) + "\n";
    const ValueOption values[] = {{"-o", "--output", "a FILE", &args.output},
                                  {"-c", "--options", "a FILE", &args.options},
                                  {"", "--label", "a NAME", &args.game.label},
                                  {"", "--dialect", "a NAME", &args.game.dialect},
                                  {"", "--area", "a NAME", &args.game.area}};
    const FlagOption flags[] = {{"-q", "--quiet", &args.quiet},
                                {"", "--song-only", &args.game.songOnly}};
    return parseCommandLine({programName, usageText, version, "MODULE", values, flags}, argc, argv,
                            args.module);
}

// The module name with the extension of its last part replaced by ".ASM".
std::string defaultOutputName(const std::string &moduleName) {
    const std::size_t nameStart = moduleName.find_last_of("\\:/") + 1;
    const std::size_t dot = moduleName.rfind('.');
    const std::size_t stem = dot == std::string::npos || dot < nameStart ? moduleName.size() : dot;
    return moduleName.substr(0, stem) + ".ASM";
}

} // namespace

int main(int argc, char **argv) {
    Arguments args;
    if (const int status = parseArguments(argc, argv, args); status >= 0)
        return status;
    SongOnlyFormat songOnly;
    if (const int status = songOnlyFormat(programName, args.game, songOnly); status >= 0)
        return status;
    CalendarDate date;
    if (!headerDate(date))
        return usageError(programName, "SOURCE_DATE_EPOCH is not a number of seconds since 1970");

    Module module;
    OptionSet options;
    resetOptions(options);
    const LoadResult loaded =
        loadModule(completeInputFileName(args.module, ".MOD"), module, options);
    if (loaded != LoadResult::ok) {
        const MessageLines message = loadFailureMessage(loaded, module);
        return fail(exitModule, message.first, message.second);
    }

    if (!args.options.empty()) {
        const std::string name = completeInputFileName(args.options, ".CFG");
        const OptionsLoadResult result = loadOptionsFile(name, options);
        if (result != OptionsLoadResult::ok) {
            const MessageLines message = optionsLoadMessage(result, name);
            return fail(exitOptions, message.first, message.second);
        }
    }

    const std::string outputName = args.output.empty() ? defaultOutputName(module.fileName)
                                                       : completeFileName(args.output, ".ASM");
    if (isSameFile(outputName, module.fileName))
        return fail(exitUsage,
                    "The output file would be the module file itself:", "\"" + outputName + "\"");

    TextFile asmFile;
    if (!createText(asmFile, outputName))
        return fail(exitIoFailed, "Couldn't open output file:", "\"" + outputName + "\"");
    ByteFile moduleFile;
    if (!openRead(moduleFile, module.fileName)) {
        closeText(asmFile);
        return fail(exitIoFailed, "Couldn't open input file:", module.fileName);
    }

    TextSink out = fileSink(asmFile);
    const ConversionState state =
        args.game.songOnly ? runSongOnlyConversion(out, moduleFile, module, options, songOnly)
                           : runConversion(out, moduleFile, module, options, date, {});
    if (!closeConversionFiles(asmFile, moduleFile))
        return fail(exitIoFailed, "There was an error while creating the output file.");

    if (!args.quiet) {
        for (const std::string &line : statisticsLines(state, module))
            std::printf("%s\n", line.c_str());
    }
    return exitOk;
}
