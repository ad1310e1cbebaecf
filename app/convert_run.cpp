// warbler-convert: the batch converter for build scripts. Same conversion as the Convert
// command; messages go to standard error with the program's name in front. "-" stands for
// standard input as MODULE and for standard output as -o FILE. After the statistics come, on
// standard error, the effects the conversion loses and the warning of a song too large for
// the ROM; --info describes the module there instead of converting it.
#include "app/convert_run.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/convert_arguments.h"
#include "app/convert_info.h"
#include "app/convert_outputs.h"
#include "app/header_date.h"
#include "app/module_input.h"
#include "app/shared_options.h"
#include "app/song_only_options.h"
#include "core/analysis.h"
#include "core/asm_writer.h"
#include "core/conversion.h"
#include "core/conversion_plan.h"
#include "core/module.h"
#include "core/module_data.h"
#include "core/report.h"
#include "extended/conversion.h"
#include "extended/effect_table.h"
#include "extended/song_fit.h"
#include "options/options.h"
#include "options/options_file.h"
#include "util/command_line.h"
#include "util/files.h"

namespace warbler {

namespace {

enum ExitStatus {
    exitOk = 0,
    exitIoFailed = 1,
    exitUsage = 2,
    // 3 and 4: the module and the options file (app/module_input.h)
    exitTooLarge = 5, // --check: the song data runs into the ROM header
};

constexpr int goOn = -1;

int fail(int status, const MessageLines &message, int reason = 0) {
    return reportFailure(convertProgram, {status, message, reason});
}

// What one run works with, as its steps settle it.
struct Run {
    const ConvertArguments &args;
    SongOnlyFormat songOnly{};
    CalendarDate date{};
    bool fromStandardInput = false;
    std::string moduleName{};
    OutputTarget assembly{};
    OutputTarget optionsFile{}; // with --save-options
    ModuleInput input{};
    std::vector<std::string> lostEffects{};
    std::optional<ConversionPlan> plan{}; // with conversion settings other than the defaults
    OutputTarget settingsFile{};          // with --save-settings
    std::optional<std::string> tooLarge{};
    ConversionState state{};
    bool extendedFormat = false;           // --format extended
    std::vector<std::string> statistics{}; // what the conversion made
};

// The options that go together, the header's date, and --name only for standard input.
int checkArguments(Run &run) {
    const ConvertArguments &args = run.args;
    const SongOnlyOptions game{args.songOnly, args.label.value_or(""), args.dialect.value_or(""),
                               args.area.value_or("")};
    if (const int status = songOnlyFormat(convertProgram, game, run.songOnly); status >= 0)
        return status;
    // --info converts nothing, and --check needs the ROM header, which --song-only leaves out.
    if (args.info && (args.output || args.quiet || args.saveOptions || args.songOnly))
        return usageError(convertProgram, "--info converts nothing: -o, -q, --save-options and "
                                          "--song-only go with a conversion");
    if (args.check && args.songOnly)
        return usageError(convertProgram,
                          "--check goes without --song-only, whose song has no ROM header");
    if (!args.info && !headerDate(run.date))
        return usageError(convertProgram,
                          "SOURCE_DATE_EPOCH is not a number of seconds since 1970");
    if (const int status = songFormatOf(convertProgram, args.format, run.extendedFormat);
        status >= 0)
        return status;
    run.fromStandardInput = args.module == standardStream;
    if (args.name && !run.fromStandardInput)
        return usageError(convertProgram, "--name names a module read from standard input (\"-\")");
    return goOn;
}

int chooseOutputs(Run &run) {
    run.moduleName = moduleNameOf(run.args);
    if (!run.args.info)
        if (const int status = chooseAssemblyOutput(run.args, run.moduleName, run.assembly);
            status >= 0)
            return status;
    if (run.args.saveSettings)
        run.settingsFile.name = *run.args.saveSettings;
    if (run.args.saveOptions)
        return chooseOptionsOutput(run.args, run.moduleName, run.optionsFile);
    return goOn;
}

int loadTheModule(Run &run) {
    const Failure failed =
        loadModuleInput(run.moduleName, run.fromStandardInput, run.args.options, run.input);
    if (run.input.standardInputCut && !run.args.quiet)
        sayError(convertProgram, "standard input goes on past the " +
                                     std::to_string(moduleReachBytes) +
                                     " bytes a module can use; the rest was not read");
    if (failed.status != 0)
        return reportFailure(convertProgram, failed);
    if (const Failure settings = applySettings(run.args.settings, run.args.faithful, run.input);
        settings.status != 0)
        return reportFailure(convertProgram, settings);
    // The settings file's format, unless --format gave one.
    if (!run.args.format && run.input.settings.format == SongDataFormat::extended)
        run.extendedFormat = true;
    return goOn;
}

// No output is a file the run reads, and no two outputs are one file.
int keepFilesApart(Run &run) {
    struct Output {
        const OutputTarget &target;
        std::string_view role;
    };
    std::vector<Output> outputs;
    for (const Output output :
         {Output{run.assembly, "output file"}, Output{run.optionsFile, "options file"},
          Output{run.settingsFile, "settings file"}})
        if (output.target.descriptor >= 0 || !output.target.name.empty())
            outputs.push_back(output);
    for (const Output &output : outputs) {
        const OutputTarget &target = output.target;
        const FileIdentity identity = target.descriptor >= 0 ? descriptorIdentity(target.descriptor)
                                                             : nameIdentity(target.name);
        if (const Failure failed = checkNotAnInput(run.input, identity, target.name);
            failed.status != 0)
            return reportFailure(convertProgram, failed);
    }
    if (run.args.saveOptions && *run.args.saveOptions == standardStream &&
        run.assembly.descriptor == STDOUT_FILENO)
        return usageError(convertProgram, "-o and --save-options cannot both be standard "
                                          "output: give -o FILE");
    for (std::size_t later = 1; later < outputs.size(); ++later)
        for (std::size_t earlier = 0; earlier < later; ++earlier)
            if (sameOutput(outputs[earlier].target, outputs[later].target))
                return fail(exitUsage,
                            {"The " + std::string(outputs[later].role) + " would be the " +
                                 std::string(outputs[earlier].role) + " itself:",
                             quoted(outputs[later].target.name)});
    return goOn;
}

// The analysis and the reports read the module's bytes: those of standard input, or the
// file again, as far as a module reaches, or for the loss report alone up to the end of the
// patterns. --suggest applies what it suggests; --info ends the run with the description.
int analyse(Run &run) {
    const ConvertArguments &args = run.args;
    const bool planned = !isSpecifiedConversion(run.input.settings);
    if (!args.info && !args.suggest && !planned && args.quiet)
        return goOn;
    const Module &module = run.input.module;
    std::vector<std::uint8_t> fileBytes;
    if (!run.fromStandardInput && (args.info || args.suggest || planned))
        readModuleBytes(module.fileName, fileBytes);
    else if (!run.fromStandardInput)
        readWholeFile(module.fileName, fileBytes, patternOffset(module.highestPattern + 1u));
    const ModuleData data =
        moduleData(module, run.fromStandardInput ? run.input.standardInputBytes : fileBytes);
    OptionSet &options = run.input.options;
    const OptionSet before = options;
    const Suggestions suggestions =
        args.suggest ? suggestSettings(module, data, options) : Suggestions{};
    if (args.suggest)
        applySuggestions(suggestions, options);
    // The tuning lives in the conversion settings, which an options file cannot hold: it is
    // applied where the run uses them, and only suggested otherwise.
    std::vector<std::string> suggestedTuning;
    if (args.suggest && !args.info) {
        const TuningSuggestion tuning = suggestTuning(module, data, options);
        const bool withSettings = args.settings || args.faithful || args.saveSettings;
        if (tuning.decided && withSettings)
            run.input.settings.tuning = tuning.rule;
        else if (tuning.decided && run.input.settings.tuning != tuning.rule)
            suggestedTuning.push_back("Suggested: tuning = \"sample\" (" + tuning.reason +
                                      "); --faithful or --settings converts with it");
    }
    const bool withPlan = !isSpecifiedConversion(run.input.settings);
    if (args.info) {
        // The room and the losses of the song format: the extended song's, or in the
        // standard format with conversion settings the plan's (its copies counted).
        const ConversionPlan plan = planConversion(module, data, options, run.input.settings,
                                                   songFit(module, options).songAddress);
        EffectTable plannedEffects{};
        std::optional<SongDescription> song;
        if (run.extendedFormat)
            song = SongDescription{
                extended::extendedSongFit(
                    module, run.fromStandardInput ? run.input.standardInputBytes : fileBytes,
                    options, run.input.settings),
                &extended::extendedEffectTable()};
        else if (withPlan)
            song = plannedSongDescription(plan, options, plannedEffects);
        const int status =
            describeModule(module, data, options,
                           {run.input.optionsFileName, args.suggest ? &suggestions : nullptr,
                            &before, args.check, song ? &*song : nullptr});
        // With conversion settings: what the tuning found per sample and what the plan
        // cannot carry.
        printLines(stderr, planLines(plan));
        return status;
    }
    run.lostEffects = suggestedTuning;
    if (withPlan) {
        run.plan = planConversion(module, data, run.input.options, run.input.settings,
                                  songFit(module, run.input.options).songAddress);
        const std::vector<std::string> lines = planLines(*run.plan);
        run.lostEffects.insert(run.lostEffects.end(), lines.begin(), lines.end());
    }
    const EffectTable effects = run.extendedFormat ? extended::extendedEffectTable()
                                                   : plannedEffectTable(run.input.settings);
    if (const LossReport lost = findLostEffects(module, data, effects); losesAnything(lost)) {
        const std::vector<std::string> lines = lossReportLines(lost);
        run.lostEffects.insert(run.lostEffects.end(), lines.begin(), lines.end());
    }
    return goOn;
}

// With --song-only into an area _BANKn: the warning of a song of `bytes` bytes that cannot
// lie in its bank. TRILLOX reads an extended song where it was linked, and no sound bank
// takes one, so for it the warning says so.
std::optional<std::string> bankTooSmallWarning(const Run &run, std::uint32_t bytes) {
    constexpr std::uint32_t bankBytes = 0x4000;
    const std::string &area = run.songOnly.area;
    const bool bankArea = area.size() > 5 && area.starts_with("_BANK") &&
                          area.find_first_not_of("0123456789", 5) == std::string::npos;
    if (run.songOnly.dialect != AsmDialect::sdas || !bankArea || bytes <= bankBytes)
        return std::nullopt;
    return "Warning: the song data (" + std::to_string(bytes) +
           " bytes) is more than the 16384 bytes of a ROM bank, so in the area " + area +
           " it runs past its bank; " +
           (run.extendedFormat ? "TRILLOX reads the song where it was linked, not paged"
                               : "warbler-bank lays a song across banks for the game driver");
}

// The room of the extended song the run writes, or nothing when the module's bytes do not
// read (the conversion then says so).
std::optional<SongFit> extendedFit(const Run &run) {
    std::vector<std::uint8_t> fileBytes = run.input.standardInputBytes;
    if (!run.fromStandardInput && !readModuleBytes(run.input.module.fileName, fileBytes))
        return std::nullopt;
    return extended::extendedSongFit(run.input.module, fileBytes, run.input.options,
                                     run.input.settings);
}

// The warning of a song too large for the ROM, which --check makes a failure.
int checkSongFits(Run &run) {
    if (!run.args.songOnly && !run.extendedFormat)
        run.tooLarge = songTooLargeWarning(
            run.plan ? songFit(run.input.options, plannedPatternCount(*run.plan))
                     : songFit(run.input.module, run.input.options));
    if (!run.args.songOnly && run.extendedFormat)
        if (const std::optional<SongFit> fit = extendedFit(run))
            run.tooLarge = songTooLargeWarning(*fit);
    if (run.args.songOnly && !run.extendedFormat)
        run.tooLarge = bankTooSmallWarning(
            run, songDataBytes(run.input.module, run.plan ? &*run.plan : nullptr));
    if (run.args.songOnly && run.extendedFormat)
        if (const std::optional<SongFit> fit = extendedFit(run))
            run.tooLarge = bankTooSmallWarning(run, fit->dataBytes);
    if (run.tooLarge && run.args.check)
        return fail(exitTooLarge, {*run.tooLarge, ""});
    return goOn;
}

int writeAssembly(Run &run) {
    const OutputTarget &target = run.assembly;
    TextFile asmFile;
    const bool created = target.descriptor >= 0
                             ? openTextStream(asmFile, target.descriptor)
                             : createText(asmFile, target.name, FifoWriting::waitForReader);
    if (!created)
        return fail(exitIoFailed, {"Couldn't open output file:", quoted(target.name)},
                    asmFile.openError);
    ByteFile moduleFile;
    if (const Failure failed = reopenModule(run.input, moduleFile); failed.status != 0) {
        abandonText(asmFile);
        return reportFailure(convertProgram, failed);
    }
    TextSink out = fileSink(asmFile);
    const Module &module = run.input.module;
    if (run.extendedFormat) {
        std::vector<std::uint8_t> fileBytes = run.input.standardInputBytes;
        if (!run.fromStandardInput && !readModuleBytes(module.fileName, fileBytes))
            moduleFile.failed = true;
        const extended::EncoderSettings settings =
            extended::encoderSettingsFor(module, fileBytes, run.input.options, run.input.settings);
        const extended::EncodedSong song =
            run.args.songOnly ? extended::runExtendedSongOnly(out, module, run.input.options,
                                                              fileBytes, run.songOnly, settings)
                              : extended::runExtendedConversion(out, module, run.input.options,
                                                                fileBytes, run.date, settings);
        run.statistics.push_back(extended::extendedSizeLine(song));
    } else {
        run.state = run.args.songOnly
                        ? runSongOnlyConversion(out, moduleFile, module, run.input.options,
                                                run.songOnly, run.plan ? &*run.plan : nullptr)
                        : runConversion(out, moduleFile, module, run.input.options, run.date, {},
                                        run.plan ? &*run.plan : nullptr);
        const auto lines = statisticsLines(run.state, module, run.plan ? &*run.plan : nullptr);
        run.statistics.assign(lines.begin(), lines.end());
    }
    if (!closeConversionFiles(asmFile, moduleFile))
        return fail(exitIoFailed, {"There was an error while creating the output file.", ""},
                    asmFile.writeError);
    return goOn;
}

// --save-options: the options used, after the conversion.
int saveOptions(Run &run) {
    if (!run.args.saveOptions)
        return goOn;
    const std::string &name = run.optionsFile.name;
    ByteFile file;
    const bool created = run.optionsFile.descriptor >= 0
                             ? openByteStream(file, run.optionsFile.descriptor)
                             : createWrite(file, name);
    if (!created)
        return fail(exitIoFailed, optionsSaveMessage(OptionsSaveResult::cannotCreate, name),
                    file.openError);
    const OptionsSaveResult saved = writeOptionsFile(file, run.input.options);
    if (saved != OptionsSaveResult::ok)
        return fail(exitIoFailed, optionsSaveMessage(saved, name), file.writeError);
    return goOn;
}

// --save-settings: the options and the conversion settings used, after the conversion.
int saveSettings(Run &run) {
    if (!run.args.saveSettings)
        return goOn;
    const std::string &name = run.settingsFile.name;
    const SettingsSaveResult saved = saveSettingsFile(name, run.input.options, run.input.settings,
                                                      settingsSampleNames(run.input.module));
    if (saved != SettingsSaveResult::ok)
        return fail(exitIoFailed, settingsSaveMessage(saved, quoted(name)));
    return goOn;
}

// The statistics, the effects lost and the warning of a song too large, unless -q.
int printSummary(Run &run) {
    if (run.args.quiet)
        return exitOk;
    // Standard output that holds a file gets nothing else.
    const bool fileOnStandardOutput =
        run.assembly.descriptor == STDOUT_FILENO || run.optionsFile.descriptor == STDOUT_FILENO;
    printLines(fileOnStandardOutput ? stderr : stdout, run.statistics);
    printLines(stderr, run.lostEffects);
    if (run.tooLarge)
        sayError(convertProgram, *run.tooLarge);
    return exitOk;
}

// The steps of a run in their order; each returns goOn or the exit status it ends with.
using Step = int (*)(Run &);
constexpr Step steps[] = {checkArguments, chooseOutputs, loadTheModule, keepFilesApart,
                          analyse,        checkSongFits, writeAssembly, saveOptions,
                          saveSettings,   printSummary};

} // namespace

int runConvert(int argc, char **argv) {
    ConvertArguments args;
    if (const int status = parseConvertArguments(argc, argv, args); status >= 0)
        return status;
    Run run{.args = args};
    for (const Step step : steps)
        if (const int status = step(run); status >= 0)
            return status;
    return exitOk;
}

} // namespace warbler
