#include "app/command_line.h"

#include <cstdio>

namespace warbler {

namespace {

constexpr int exitOk = 0;

void writeOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

int parseCommandLine(const CommandLine &line, int argc, char **argv, std::string &operand) {
    bool optionsEnded = false;
    bool haveOperand = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (haveOperand)
                return usageError(line.program,
                                  "only one " + std::string(line.operandName) + " may be given");
            operand = std::string(arg);
            haveOperand = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            writeOut(line.usage);
            return exitOk;
        }
        if (arg == "--version") {
            writeOut(line.version);
            return exitOk;
        }
        bool known = false;
        for (const FlagOption &flag : line.flags) {
            if (arg == flag.shortName || arg == flag.longName) {
                *flag.value = true;
                known = true;
            }
        }
        for (const ValueOption &option : line.values) {
            if (arg == option.shortName || arg == option.longName) {
                if (i + 1 >= argc)
                    return usageError(line.program,
                                      std::string(arg) + " needs " + std::string(option.valueName));
                *option.value = argv[++i];
                known = true;
            } else if (arg.size() > option.longName.size() && arg.starts_with(option.longName) &&
                       arg[option.longName.size()] == '=') {
                *option.value = std::string(arg.substr(option.longName.size() + 1));
                known = true;
            }
        }
        if (!known)
            return usageError(line.program, "unknown option " + std::string(arg));
    }
    if (!haveOperand)
        return usageError(line.program, "no " + std::string(line.operandName) + " given");
    return -1;
}

} // namespace warbler
