// warbler-convert: the batch converter for build scripts. Same conversion as the Convert
// command; messages go to standard error with the program's name in front.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "options/options_file.h"
#include "util/files.h"
#include "util/process.h"

using namespace warbler;

namespace {

enum ExitStatus { exitOk = 0, exitIoFailed = 1, exitUsage = 2, exitModule = 3, exitOptions = 4 };

constexpr std::string_view usageText =
    "Usage: warbler-convert [-o FILE] [-c FILE] [-q] MODULE\n"
    "Converts a four-channel MOD module into Z80 assembly source for the TRILLO replay routine.\n"
    "\n"
    "  MODULE              completed with \".MOD\" like every module name\n"
    "  -o, --output FILE   the assembly file; \".ASM\" added when FILE has no extension;\n"
    "                      default: MODULE with its extension replaced by \".ASM\"\n"
    "  -c, --options FILE  an options file (\".CFG\" added when it has no extension), applied\n"
    "                      after the module's sample volumes have been measured\n"
    "  -q, --quiet         print nothing on success\n"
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
};

void say(std::string_view line) {
    // Written by length: a message can quote a tag or name with zero bytes in it.
    const std::string text = "warbler-convert: " + std::string(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

int fail(int status, std::string_view first, std::string_view second = {}) {
    say(first);
    if (!second.empty())
        say(second);
    return status;
}

int usageError(std::string_view problem) {
    say(problem);
    std::fputs("Try 'warbler-convert --help'.\n", stderr);
    return exitUsage;
}

// Parses the command line; returns -1 to go on, otherwise the exit status.
int parseArguments(int argc, char **argv, Arguments &args) {
    bool optionsEnded = false;
    bool haveModule = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (haveModule)
                return usageError("only one MODULE may be given");
            args.module = std::string(arg);
            haveModule = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fwrite(usageText.data(), 1, usageText.size(), stdout);
            return exitOk;
        } else if (arg == "--version") {
            std::printf("Warbler %.*s%.*s\n", static_cast<int>(versionText.size()),
                        versionText.data(), static_cast<int>(creditText.size()), creditText.data());
            return exitOk;
        } else if (arg == "-q" || arg == "--quiet") {
            args.quiet = true;
        } else if (arg == "-o" || arg == "--output" || arg == "-c" || arg == "--options") {
            if (i + 1 >= argc)
                return usageError(std::string(arg) + " needs a FILE");
            (arg[1] == 'o' || arg == "--output" ? args.output : args.options) = argv[++i];
        } else if (arg.starts_with("--output=")) {
            args.output = std::string(arg.substr(9));
        } else if (arg.starts_with("--options=")) {
            args.options = std::string(arg.substr(10));
        } else {
            return usageError("unknown option " + std::string(arg));
        }
    }
    if (!haveModule)
        return usageError("no MODULE given");
    return -1;
}

// The module name with the extension of its last part replaced by ".ASM".
std::string defaultOutputName(const std::string &moduleName) {
    const std::size_t nameStart = moduleName.find_last_of("\\:/") + 1;
    const std::size_t dot = moduleName.rfind('.');
    const std::size_t stem = dot == std::string::npos || dot < nameStart ? moduleName.size() : dot;
    return moduleName.substr(0, stem) + ".ASM";
}

// Today's local date, or the UTC date of SOURCE_DATE_EPOCH when it is set.
bool headerDate(CalendarDate &date) {
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr) {
        date = currentDate();
        return true;
    }
    char *end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*epoch == '\0' || *end != '\0' || errno != 0 || seconds < 0)
        return false;
    const std::time_t instant = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (gmtime_r(&instant, &utc) == nullptr)
        return false;
    date = {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
    return true;
}

Module module;
OptionSet options;

} // namespace

int main(int argc, char **argv) {
    warbler::ignoreFileSizeSignal();
    Arguments args;
    if (const int status = parseArguments(argc, argv, args); status >= 0)
        return status;
    CalendarDate date;
    if (!headerDate(date))
        return usageError("SOURCE_DATE_EPOCH is not a number of seconds since 1970");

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

    if (!createText(asmOutput, outputName))
        return fail(exitIoFailed, "Couldn't open output file:", "\"" + outputName + "\"");
    ByteFile moduleFile;
    if (!openRead(moduleFile, module.fileName)) {
        closeText(asmOutput);
        return fail(exitIoFailed, "Couldn't open input file:", module.fileName);
    }

    const ConversionState state = runConversion(moduleFile, module, options, date, {});
    const bool failed = errorFlag;
    closeText(asmOutput);
    closeFile(moduleFile);
    if (failed)
        return fail(exitIoFailed, "There was an error while creating the output file.");

    if (!args.quiet) {
        for (const std::string &line : statisticsLines(state, module))
            std::printf("%s\n", line.c_str());
    }
    return exitOk;
}
