/*
 * Runs a whole conversion without a screen: load the module, lay the options file over it, then
 * write the assembly text. Each step that fails returns at once with its own result and message.
 */
#include "app/module_asm.h"

#include "core/conversion.h"
#include "options/options_file.h"
#include "util/files.h"

namespace warbler {

ModuleAsm convertModuleToAsm(const std::string &moduleName, const std::string &optionsName,
                             const std::string &asmName, const CalendarDate &date) {
    Module module;
    OptionSet options;
    // The defaults come first because loadModule is given the options as well, and the options
    // file goes last so that its values win.
    resetOptions(options);
    if (const LoadResult loaded = loadModule(moduleName, module, options); loaded != LoadResult::ok)
        return {ModuleAsmResult::moduleFailed, commandLineLoadFailureMessage(loaded, module)};
    if (!optionsName.empty()) {
        if (const OptionsLoadResult result = loadOptionsFile(optionsName, options);
            result != OptionsLoadResult::ok)
            return {ModuleAsmResult::optionsFailed, optionsLoadMessage(result, optionsName)};
    }
    // Created only after the module and the options have loaded, so a failure in those steps does
    // not touch an assembly file already there.
    TextFile asmFile;
    if (!createText(asmFile, asmName))
        return {ModuleAsmResult::writeFailed,
                {"Couldn't open output file:", "\"" + asmName + "\""}};
    ByteFile moduleFile;
    if (!openRead(moduleFile, module.fileName)) {
        closeText(asmFile);
        return {ModuleAsmResult::writeFailed, {"Couldn't open input file:", module.fileName}};
    }
    TextSink out = fileSink(asmFile);
    runConversion(out, moduleFile, module, options, date, {});
    // The outcome of the conversion is learned here, when both files are closed, so this result
    // must not be dropped.
    if (!closeConversionFiles(asmFile, moduleFile))
        return {ModuleAsmResult::writeFailed,
                {"There was an error while creating the output file.", ""}};
    return {};
}

} // namespace warbler
