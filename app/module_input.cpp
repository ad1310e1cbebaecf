/*
 * Turns a module name, or the bytes of standard input, into a loaded module with its options and
 * settings, and reports trouble as Failure values whose status 0 means success. loadModuleInput
 * must come first, since it resets the options and records the file names; applySettings then lays
 * its file over those options. checkNotAnInput compares an output with the recorded names, so it
 * belongs after both. reopenModule supplies the module's bytes once more for the conversion.
 */
#include "app/module_input.h"

#include <unistd.h>

#include "app/module_diagnosis.h"
#include "options/options_file.h"

namespace warbler {

namespace {

Failure loadModuleOnly(const std::string &name, ModuleInput &input) {
    ByteFile file;
    if (input.fromStandardInput) {
        int error = 0;
        if (!readWhole(STDIN_FILENO, moduleReachBytes, input.standardInputBytes, error,
                       &input.standardInputCut))
            return {exitModuleFailed, {"Couldn't open inputfile:", quoted(name)}, error};
        // Passed without a move, because the failure path below and reopenModule still use these
        // bytes.
        openMemory(file, input.standardInputBytes);
    } else if (!openRead(file, name)) {
        // readModule does not run on this path, and the message is built from the module, so the
        // name is stored here first.
        input.module.fileName = name;
        return {exitModuleFailed,
                commandLineLoadFailureMessage(LoadResult::cannotOpen, input.module),
                file.openError};
    }
    const LoadResult loaded = readModule(file, name, input.module, input.options);
    if (loaded == LoadResult::ok)
        return {};
    // What the file is, from its bytes: those of standard input, or the file's once more.
    std::vector<std::uint8_t> fileBytes;
    // Standard input cannot be read a second time, so only a named file is read again. A failure
    // of this second read is not reported; the diagnosis works on whatever fileBytes then holds.
    if (!input.fromStandardInput)
        readModuleBytes(name, fileBytes);
    return {exitModuleFailed, commandLineLoadFailureMessage(loaded, input.module), 0,
            unreadableModuleLine(loaded,
                                 input.fromStandardInput ? input.standardInputBytes : fileBytes)};
}

Failure applyOptionsFile(const std::string &name, OptionSet &options) {
    ByteFile file;
    if (!openRead(file, name))
        return {exitOptionsFailed, optionsLoadMessage(OptionsLoadResult::cannotOpen, name),
                file.openError};
    const OptionsLoadResult result = readOptionsFile(file, options);
    if (result != OptionsLoadResult::ok)
        return {exitOptionsFailed, optionsLoadMessage(result, name)};
    return {};
}

} // namespace

Failure applySettings(const std::optional<std::string> &given, bool faithful, ModuleInput &input) {
    if (given) {
        input.settingsFileName = *given;
        SettingsError error;
        const SettingsLoadResult result =
            loadSettingsFile(*given, input.options, input.settings, error);
        if (result != SettingsLoadResult::ok)
            return {exitOptionsFailed, settingsLoadMessage(result, quoted(*given), error)};
    }
    // The preset goes last, so where it and the settings file set the same value, the preset's
    // stays.
    if (faithful)
        applyFaithfulPreset(input.settings);
    return {};
}

std::string optionsFileName(std::string_view given) {
    return fileExists(given) ? std::string(given) : completeInputFileName(given, ".CFG");
}

Failure loadModuleInput(const std::string &name, bool fromStandardInput,
                        const std::optional<std::string> &optionsGiven, ModuleInput &input) {
    input.fromStandardInput = fromStandardInput;
    // readModule is given these options and the options file goes over them, so the defaults must
    // be in place before either.
    resetOptions(input.options);
    if (Failure failed = loadModuleOnly(name, input); failed.status != 0)
        return failed;
    if (!optionsGiven)
        return {};
    input.optionsFileName = optionsFileName(*optionsGiven);
    return applyOptionsFile(input.optionsFileName, input.options);
}

Failure checkNotAnInput(const ModuleInput &input, const FileIdentity &output,
                        const std::string &name) {
    const auto over = [&](std::string_view read) -> Failure {
        return {
            usageErrorStatus,
            {"The output file would be the " + std::string(read) + " file itself:", quoted(name)}};
    };
    // An output without a known identity cannot be matched to an input, so it passes.
    if (!output.known)
        return {};
    const FileIdentity module = input.fromStandardInput ? descriptorIdentity(STDIN_FILENO)
                                                        : nameIdentity(input.module.fileName);
    if (output == module)
        return over("module");
    // An empty name means no such file was applied, so there is nothing to compare.
    if (!input.optionsFileName.empty() && output == nameIdentity(input.optionsFileName))
        return over("options");
    if (!input.settingsFileName.empty() && output == nameIdentity(input.settingsFileName))
        return over("settings");
    return {};
}

Failure reopenModule(ModuleInput &input, ByteFile &moduleFile) {
    if (input.fromStandardInput) {
        // The move hands over the stored bytes, so standard input can be reopened only once for
        // each load.
        openMemory(moduleFile, std::move(input.standardInputBytes));
        return {};
    }
    if (!openRead(moduleFile, input.module.fileName))
        return {exitReadOrWriteFailed,
                {"Couldn't open input file:", input.module.fileName},
                moduleFile.openError};
    return {};
}

} // namespace warbler
