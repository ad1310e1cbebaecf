// warbler-convert: the batch converter for build scripts. Same conversion as the Convert
// command; messages go to standard error with the program's name in front. "-" stands for
// standard input as MODULE and for standard output as -o FILE. After the statistics come, on
// standard error, the effects the conversion loses and the warning of a song too large for
// the ROM; --info describes the module there instead of converting it.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "app/convert_arguments.h"
#include "app/header_date.h"
#include "app/module_input.h"
#include "app/song_only_options.h"
#include "core/analysis.h"
#include "core/asm_writer.h"
#include "core/conversion.h"
#include "core/module.h"
#include "core/module_data.h"
#include "core/pattern.h"
#include "core/report.h"
#include "extended/conversion.h"
#include "options/options.h"
#include "options/options_file.h"
#include "util/command_line.h"
#include "util/files.h"
#include "util/process.h"
#include "util/text.h"

using namespace warbler;

namespace {

enum ExitStatus {
    exitOk = 0,
    exitIoFailed = 1,
    exitUsage = 2,
    // 3 and 4: the module and the options file (app/module_input.h)
    exitTooLarge = 5, // --check: the song data runs into the ROM header
};

int fail(int status, const MessageLines &message, int reason = 0) {
    return reportFailure(convertProgram, {status, message, reason});
}

// The name the module goes by: completed like every module name, or for standard input "-"
// or the name given with --name.
std::string moduleNameOf(const ConvertArguments &args) {
    if (args.module == standardStream)
        return args.name.value_or(std::string(standardStream));
    return completeInputFileName(args.module, ".MOD");
}

// The module name's last part with its extension replaced by `extension`.
std::string outputNameOf(std::string_view moduleName, std::string_view extension) {
    const std::size_t separator = moduleName.find_last_of("\\:/");
    const std::size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
    const std::size_t dot = moduleName.rfind('.');
    const std::size_t stem =
        dot == std::string_view::npos || dot < nameStart ? moduleName.size() : dot;
    return std::string(moduleName.substr(nameStart, stem - nameStart)) + std::string(extension);
}

bool namesFolder(const std::string &given) {
    return given.ends_with('/') || fileKind(given) == FileKind::directory;
}

// The file that an output option's FILE names: in a folder, the module's file name with
// `extension`; a name that no file has yet, completed with `extension`; any other as it is.
std::string outputFileName(const std::string &given, const std::string &moduleName,
                           std::string_view extension) {
    if (namesFolder(given))
        return given + (given.ends_with('/') ? "" : "/") + outputNameOf(moduleName, extension);
    return fileKind(given) == FileKind::none ? completeFileName(given, extension) : given;
}

// The usage error of an output folder for a module from standard input that has no name.
int folderNeedsName(std::string_view option) {
    return usageError(convertProgram, std::string(option) +
                                          " names a folder: give the module from standard "
                                          "input a name with --name");
}

// Where the assembly text goes: a file by name, or an open stream (standard output).
struct OutputTarget {
    std::string name;    // as messages show it; "-" for standard output
    int descriptor = -1; // the stream written to, or -1 for the file `name`
};

// Finds the output from -o and the module's name; -1, or the exit status of a usage error.
int chooseOutput(const ConvertArguments &args, const std::string &moduleName,
                 bool fromStandardInput, OutputTarget &target) {
    const std::string given =
        args.output.value_or(fromStandardInput ? std::string(standardStream) : std::string());
    if (given == standardStream) {
        target = {std::string(standardStream), STDOUT_FILENO};
        return -1;
    }
    if (given.empty()) {
        const std::size_t nameStart = moduleName.find_last_of("\\:/") + 1;
        target.name = moduleName.substr(0, nameStart) + outputNameOf(moduleName, ".ASM");
    } else if (fromStandardInput && !args.name && namesFolder(given)) {
        return folderNeedsName("-o");
    } else {
        target.name = outputFileName(given, moduleName, ".ASM");
    }
    // Our own standard output by another name: written as the stream it is, so that it
    // stays one stream with what the shell made of it.
    if (namesDescriptor(target.name, STDOUT_FILENO))
        target.descriptor = STDOUT_FILENO;
    return -1;
}

// --info converts nothing, and --check needs the ROM header, which --song-only leaves out.
int checkModes(const ConvertArguments &args) {
    if (args.info &&
        (args.output || args.quiet || args.suggest || args.saveOptions || args.songOnly))
        return usageError(convertProgram, "--info converts nothing: -o, -q, --suggest, "
                                          "--save-options and --song-only go with a conversion");
    if (args.check && args.songOnly)
        return usageError(convertProgram,
                          "--check goes without --song-only, whose song has no ROM header");
    return -1;
}

// True when the options file would be the file the assembly text goes to.
bool writesTheOutput(const OutputTarget &target, const std::string &optionsName) {
    if (target.descriptor < 0)
        return wouldBeSameFile(target.name, optionsName);
    const FileIdentity stream = descriptorIdentity(target.descriptor);
    return stream.known && stream == nameIdentity(optionsName);
}

// Writes the options used; -1, or the exit status.
int saveTheOptions(const std::string &name, const OptionSet &options) {
    ByteFile file;
    if (!createWrite(file, name))
        return fail(exitIoFailed, optionsSaveMessage(OptionsSaveResult::cannotCreate, name),
                    file.openError);
    const OptionsSaveResult saved = writeOptionsFile(file, options);
    if (saved != OptionsSaveResult::ok)
        return fail(exitIoFailed, optionsSaveMessage(saved, name), file.writeError);
    return -1;
}

// --info: the module's description on standard error, and the warning when the song does
// not fit; with --check that is a failure.
int describeModule(const Module &module, const ModuleData &data, const OptionSet &options,
                   bool check) {
    printLines(stderr, infoLines(module, data, options, suggestSettings(module, data, options)));
    const std::optional<std::string> tooLarge = songTooLargeWarning(songFit(module, options));
    if (!tooLarge)
        return exitOk;
    sayError(convertProgram, *tooLarge);
    return check ? exitTooLarge : exitOk;
}

int convert(const ConvertArguments &args) {
    const SongOnlyOptions game{args.songOnly, args.label.value_or(""), args.dialect.value_or(""),
                               args.area.value_or("")};
    SongOnlyFormat songOnly;
    if (const int status = songOnlyFormat(convertProgram, game, songOnly); status >= 0)
        return status;
    if (const int status = checkModes(args); status >= 0)
        return status;
    const bool extendedFormat = args.format == "extended";
    if (args.format && !extendedFormat && args.format != "standard")
        return usageError(convertProgram,
                          "--format takes standard or extended, not " + quoted(*args.format));
    CalendarDate date;
    if (!args.info && !headerDate(date))
        return usageError(convertProgram,
                          "SOURCE_DATE_EPOCH is not a number of seconds since 1970");
    const bool fromStandardInput = args.module == standardStream;
    if (args.name && !fromStandardInput)
        return usageError(convertProgram, "--name names a module read from standard input (\"-\")");

    const std::string moduleName = moduleNameOf(args);
    OutputTarget target;
    if (!args.info)
        if (const int status = chooseOutput(args, moduleName, fromStandardInput, target);
            status >= 0)
            return status;
    std::string optionsOutput;
    if (args.saveOptions) {
        if (fromStandardInput && !args.name && namesFolder(*args.saveOptions))
            return folderNeedsName("--save-options");
        optionsOutput = outputFileName(*args.saveOptions, moduleName, ".CFG");
    }

    ModuleInput input;
    if (const Failure failed = loadModuleInput(moduleName, fromStandardInput, args.options, input);
        failed.status != 0)
        return reportFailure(convertProgram, failed);
    const Module &module = input.module;
    OptionSet &options = input.options;
    const FileIdentity moduleIdentity =
        fromStandardInput ? descriptorIdentity(STDIN_FILENO) : nameIdentity(module.fileName);
    const FileIdentity outputIdentity =
        target.descriptor >= 0 ? descriptorIdentity(target.descriptor) : nameIdentity(target.name);
    const auto isTheModule = [&](const FileIdentity &output) {
        return moduleIdentity.known && moduleIdentity == output;
    };
    if (isTheModule(outputIdentity) || isTheModule(nameIdentity(optionsOutput)))
        return fail(exitUsage, {"The output file would be the module file itself:",
                                quoted(isTheModule(outputIdentity) ? target.name : optionsOutput)});
    if (args.saveOptions && writesTheOutput(target, optionsOutput))
        return fail(exitUsage,
                    {"The options file would be the output file itself:", quoted(optionsOutput)});

    // The analysis and the reports read the module's bytes: those of standard input, or the
    // file again, as far as a module reaches, or for the loss report alone up to the end of
    // the patterns.
    std::vector<std::string> lostEffects;
    if (args.info || args.suggest || !args.quiet) {
        std::vector<std::uint8_t> fileBytes;
        if (!fromStandardInput)
            readWholeFile(module.fileName, fileBytes,
                          args.info || args.suggest ? moduleReachBytes
                                                    : patternOffset(module.highestPattern + 1u));
        const ModuleData data =
            moduleData(module, fromStandardInput ? input.standardInputBytes : fileBytes);
        if (args.suggest)
            applySuggestions(suggestSettings(module, data, options), options);
        if (args.info)
            return describeModule(module, data, options, args.check);
        if (const LossReport lost = findLostEffects(module, data); losesAnything(lost))
            lostEffects = lossReportLines(lost);
    }
    const std::optional<std::string> tooLarge = args.songOnly || extendedFormat
                                                    ? std::nullopt
                                                    : songTooLargeWarning(songFit(module, options));
    if (tooLarge && args.check)
        return fail(exitTooLarge, {*tooLarge, ""});

    TextFile asmFile;
    const bool created = target.descriptor >= 0
                             ? openTextStream(asmFile, target.descriptor)
                             : createText(asmFile, target.name, FifoWriting::waitForReader);
    if (!created)
        return fail(exitIoFailed, {"Couldn't open output file:", quoted(target.name)},
                    asmFile.openError);
    ByteFile moduleFile;
    if (const Failure failed = reopenModule(input, moduleFile); failed.status != 0) {
        abandonText(asmFile);
        return reportFailure(convertProgram, failed);
    }

    TextSink out = fileSink(asmFile);
    std::vector<std::string> statistics;
    if (extendedFormat) {
        std::vector<std::uint8_t> fileBytes = input.standardInputBytes;
        if (!fromStandardInput && !readWholeFile(module.fileName, fileBytes, moduleReachBytes))
            moduleFile.failed = true;
        const extended::EncodedSong song =
            args.songOnly
                ? extended::runExtendedSongOnly(out, module, options, fileBytes, songOnly, {})
                : extended::runExtendedConversion(out, module, options, fileBytes, date, {});
        statistics.push_back(extended::extendedSizeLine(song));
    } else {
        const ConversionState state =
            args.songOnly ? runSongOnlyConversion(out, moduleFile, module, options, songOnly)
                          : runConversion(out, moduleFile, module, options, date, {});
        const auto lines = statisticsLines(state, module);
        statistics.assign(lines.begin(), lines.end());
    }
    if (!closeConversionFiles(asmFile, moduleFile))
        return fail(exitIoFailed, {"There was an error while creating the output file.", ""},
                    asmFile.writeError);
    if (args.saveOptions)
        if (const int status = saveTheOptions(optionsOutput, options); status >= 0)
            return status;

    if (!args.quiet) {
        // Standard output holds the assembly text: nothing else goes into it.
        printLines(target.descriptor == STDOUT_FILENO ? stderr : stdout, statistics);
        printLines(stderr, lostEffects);
        if (tooLarge)
            sayError(convertProgram, *tooLarge);
    }
    return exitOk;
}

} // namespace

int main(int argc, char **argv) {
    ignoreFileSizeSignal();
    ConvertArguments args;
    int status = parseConvertArguments(argc, argv, args);
    if (status < 0)
        status = convert(args);
    return finishStandardOutput(convertProgram, status);
}
