#include "app/command_line.h"

#include <cstdio>

#include "util/command_line.h"

namespace warbler {

namespace {

constexpr int goOn = -1;
constexpr int exitOk = 0;

// The rule an argument beginning with "-" names, with the value written after "=".
const OptionRule *findRule(const CommandLine &line, std::string_view arg,
                           std::optional<std::string_view> &inlineValue) {
    for (const OptionRule &rule : line.rules) {
        if (arg.starts_with("--")) {
            const std::string_view body = arg.substr(2);
            const std::size_t equals = body.find('=');
            if (body.substr(0, equals) != rule.longName)
                continue;
            if (equals != std::string_view::npos)
                inlineValue = body.substr(equals + 1);
            return &rule;
        }
        if (arg.size() == 2 && rule.shortName != '\0' && arg[1] == rule.shortName)
            return &rule;
    }
    return nullptr;
}

// "a FILE", "an IMAGE": the value name as the message about a missing value says it.
std::string withArticle(std::string_view valueName) {
    const bool vowel = !valueName.empty() &&
                       std::string_view("AEIOU").find(valueName[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(valueName);
}

void writeOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Writes the usage text or the version; false for an action that answers nothing.
bool answer(const CommandLine &line, OptionAction action) {
    switch (action) {
    case OptionAction::goOn:
        return false;
    case OptionAction::showUsage:
        writeOut(usageText(line));
        return true;
    case OptionAction::showVersion:
        writeOut(line.version);
        return true;
    }
    return false;
}

} // namespace

int parseCommandLine(const CommandLine &line, int argc, char **argv, std::string &operand) {
    const std::string operandName(line.operandName);
    bool optionsEnded = false;
    bool haveOperand = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            if (haveOperand)
                return usageError(line.program, "only one " + operandName + " may be given");
            operand = std::string(arg);
            haveOperand = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string_view> value;
        const OptionRule *rule = findRule(line, arg, value);
        if (rule == nullptr)
            return usageError(line.program, "unknown option " + std::string(arg));
        const std::string given(arg.substr(0, arg.find('=')));
        if (rule->valueName.empty() && value)
            return usageError(line.program, given + " takes no value");
        if (!rule->valueName.empty() && !value) {
            if (i + 1 >= argc) {
                const std::string needed = rule->valueNeeded.empty()
                                               ? withArticle(rule->valueName)
                                               : std::string(rule->valueNeeded);
                return usageError(line.program, given + " needs " + needed);
            }
            value = argv[++i];
        }
        if (rule->value != nullptr) {
            if (!rule->valueMayBeEmpty)
                if (const int status = checkNameGiven(line.program, given, *value); status != 0)
                    return status;
            *rule->value = std::string(*value);
        }
        if (rule->flag != nullptr)
            *rule->flag = rule->flagValue;
        if (answer(line, rule->action))
            return exitOk;
    }
    if (!haveOperand)
        return usageError(line.program, "no " + operandName + " given");
    if (const int status = checkNameGiven(line.program, operandName, operand); status != 0)
        return status;
    return goOn;
}

std::string usageText(const CommandLine &line) {
    const std::string indent(line.helpColumn, ' ');
    std::string text(line.usageStart);
    for (const OptionRule &rule : line.rules) {
        std::string left = rule.shortName != '\0' ? std::string("  -") + rule.shortName + ", "
                                                  : std::string(6, ' ');
        left += "--" + std::string(rule.longName);
        if (!rule.valueName.empty())
            left += " " + std::string(rule.valueName);
        // A long option name puts its help on the next line.
        if (left.size() >= line.helpColumn)
            left += "\n" + indent;
        else
            left.resize(line.helpColumn, ' ');
        text += left;
        for (const char c : rule.help)
            text += c == '\n' ? "\n" + indent : std::string(1, c);
        text += "\n";
    }
    return text + std::string(line.usageEnd);
}

bool answeredAtOnce(const CommandLine &line, std::string_view arg) {
    for (const OptionRule &rule : line.rules)
        if (arg == "--" + std::string(rule.longName) ||
            (rule.shortName != '\0' && arg == std::string{'-', rule.shortName}))
            return answer(line, rule.action);
    return false;
}

} // namespace warbler
