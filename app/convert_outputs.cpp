#include "app/convert_outputs.h"

#include <unistd.h>

#include "util/command_line.h"
#include "util/files.h"

namespace warbler {

namespace {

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

bool unnamedFromStandardInput(const ConvertArguments &args) {
    return args.module == standardStream && !args.name;
}

} // namespace

std::string moduleNameOf(const ConvertArguments &args) {
    if (args.module == standardStream)
        return args.name.value_or(std::string(standardStream));
    return completeInputFileName(args.module, ".MOD");
}

int chooseAssemblyOutput(const ConvertArguments &args, const std::string &moduleName,
                         OutputTarget &target) {
    const bool fromStandardInput = args.module == standardStream;
    const std::string given =
        args.output.value_or(fromStandardInput ? std::string(standardStream) : std::string());
    if (given == standardStream) {
        target = {std::string(standardStream), STDOUT_FILENO};
        return -1;
    }
    if (given.empty()) {
        const std::size_t nameStart = moduleName.find_last_of("\\:/") + 1;
        target.name = moduleName.substr(0, nameStart) + outputNameOf(moduleName, ".ASM");
    } else if (unnamedFromStandardInput(args) && namesFolder(given)) {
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

int chooseOptionsOutput(const ConvertArguments &args, const std::string &moduleName,
                        OutputTarget &target) {
    const std::string &given = *args.saveOptions;
    if (given == standardStream) {
        target = {std::string(standardStream), STDOUT_FILENO};
        return -1;
    }
    if (unnamedFromStandardInput(args) && namesFolder(given))
        return folderNeedsName("--save-options");
    target.name = outputFileName(given, moduleName, ".CFG");
    if (namesDescriptor(target.name, STDOUT_FILENO))
        target.descriptor = STDOUT_FILENO;
    return -1;
}

bool sameOutput(const OutputTarget &first, const OutputTarget &second) {
    if (first.descriptor >= 0 && second.descriptor >= 0)
        return true;
    if (first.descriptor < 0 && second.descriptor < 0)
        return wouldBeSameFile(first.name, second.name);
    const OutputTarget &stream = first.descriptor >= 0 ? first : second;
    const OutputTarget &file = first.descriptor >= 0 ? second : first;
    const FileIdentity identity = descriptorIdentity(stream.descriptor);
    return identity.known && identity == nameIdentity(file.name);
}

} // namespace warbler
