#include "app/module_asm.h"

#include "core/conversion.h"
#include "options/options_file.h"
#include "util/files.h"

namespace warbler {

ModuleAsm convertModuleToAsm(const std::string &moduleName, const std::string &optionsName,
                             const std::string &asmName, const CalendarDate &date) {
    Module module;
    OptionSet options;
    resetOptions(options);
    if (const LoadResult loaded = loadModule(moduleName, module, options); loaded != LoadResult::ok)
        return {ModuleAsmResult::moduleFailed, loadFailureMessage(loaded, module)};
    if (!optionsName.empty()) {
        if (const OptionsLoadResult result = loadOptionsFile(optionsName, options);
            result != OptionsLoadResult::ok)
            return {ModuleAsmResult::optionsFailed, optionsLoadMessage(result, optionsName)};
    }
    if (!createText(asmOutput, asmName))
        return {ModuleAsmResult::writeFailed,
                {"Couldn't open output file:", "\"" + asmName + "\""}};
    ByteFile moduleFile;
    if (!openRead(moduleFile, module.fileName)) {
        closeText(asmOutput);
        return {ModuleAsmResult::writeFailed, {"Couldn't open input file:", module.fileName}};
    }
    runConversion(moduleFile, module, options, date, {});
    const bool failed = errorFlag;
    closeText(asmOutput);
    closeFile(moduleFile);
    if (failed)
        return {ModuleAsmResult::writeFailed,
                {"There was an error while creating the output file.", ""}};
    return {};
}

} // namespace warbler
