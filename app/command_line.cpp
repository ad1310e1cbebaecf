/*
 * Reads a program's arguments by a table of option rules and writes the usage text from the same
 * table. A Parse carries the position through argv: each argument is taken as an operand or an
 * option, and an option goes from findRule() through takeValue() to applyRule(), which stores into
 * the caller's variables through the rule's pointers. Each step returns goOn or an exit status,
 * and the first status ends the parse. Values are stored as they are read, so after an error the
 * caller's variables may be partly set.
 */
#include "app/command_line.h"

#include <cstdio>

#include "util/command_line.h"

namespace warbler {

namespace {

// Negative, so that callers can test for a status with >= 0, the 0 after --help included.
// checkNameGiven() differs: its 0 means the name is good, hence the != 0 tests, and passing that 0
// on would end the program.
constexpr int goOn = -1;
constexpr int exitOk = 0;

// The rule an argument beginning with "-" names, with the value written after "=".
const OptionRule *findRule(const CommandLine &line, std::string_view arg,
                           std::optional<std::string_view> &inlineValue) {
    for (const OptionRule &rule : line.rules) {
        if (arg.starts_with("--")) {
            const std::string_view body = arg.substr(2);
            // "--bank=3" compares "bank" and gives the value "3"; "--bank=" gives an empty value,
            // which is not the same as none. Names must match in full, so "--out" does not find
            // "output".
            const std::size_t equals = body.find('=');
            if (body.substr(0, equals) != rule.longName)
                continue;
            if (equals != std::string_view::npos)
                inlineValue = body.substr(equals + 1);
            return &rule;
        }
        // Short options stand alone: "-oNAME" and "-o=NAME" match no rule.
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
    writeStream(stdout, text);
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

// Where the parse has got to in argv.
struct Parse {
    // `next` starts at 1 to pass over the program's name. When `operands` is set, operands go into
    // that list, and haveOperand is left alone.
    const CommandLine &line;
    int argc;
    char **argv;
    int next = 1; // the argument read next
    bool optionsEnded = false;
    bool haveOperand = false;
    std::vector<std::string> *operands = nullptr; // a program of any number of them
};

// The operand, which may be given once.
int takeOperand(Parse &parse, std::string_view arg, std::string &operand) {
    if (parse.operands != nullptr) {
        // In a list an empty operand is refused at once; a single one is checked by checkOperand()
        // after the parse.
        if (const int status = checkNameGiven(parse.line.program, parse.line.operandName, arg);
            status != 0)
            return status;
        parse.operands->emplace_back(arg);
        return goOn;
    }
    if (parse.haveOperand)
        return usageError(parse.line.program,
                          "only one " + std::string(parse.line.operandName) + " may be given");
    operand = std::string(arg);
    parse.haveOperand = true;
    return goOn;
}

// The option's value: after "=", or the next argument when it takes one; none when it takes
// none.
int takeValue(Parse &parse, const OptionRule &rule, const std::string &given,
              std::optional<std::string_view> &value) {
    if (rule.valueName.empty())
        return value ? usageError(parse.line.program, given + " takes no value") : goOn;
    if (value)
        return goOn;
    if (parse.next >= parse.argc) {
        const std::string needed =
            rule.valueNeeded.empty() ? withArticle(rule.valueName) : std::string(rule.valueNeeded);
        return usageError(parse.line.program, given + " needs " + needed);
    }
    // The next argument is taken whatever it looks like: after "-o -c", the value of -o is "-c".
    // Moving `next` on keeps it from being read again as an option.
    value = parse.argv[parse.next++];
    return goOn;
}

// Sets what the rule sets; exitOk after its answer (--help, --version).
int applyRule(const Parse &parse, const OptionRule &rule, const std::string &given,
              const std::optional<std::string_view> &value) {
    // Reading *value relies on takeValue() having filled it, which it does only for rules with a
    // valueName. A rule that sets `value` or `values` must therefore have one.
    if (rule.value != nullptr) {
        if (!rule.valueMayBeEmpty)
            if (const int status = checkNameGiven(parse.line.program, given, *value); status != 0)
                return status;
        *rule.value = std::string(*value);
    }
    if (rule.values != nullptr) {
        if (const int status = checkNameGiven(parse.line.program, given, *value); status != 0)
            return status;
        rule.values->emplace_back(*value);
    }
    if (rule.flag != nullptr)
        *rule.flag = rule.flagValue;
    return answer(parse.line, rule.action) ? exitOk : goOn;
}

int takeOption(Parse &parse, std::string_view arg) {
    std::optional<std::string_view> value;
    const OptionRule *rule = findRule(parse.line, arg, value);
    if (rule == nullptr)
        return usageError(parse.line.program, "unknown option " + std::string(arg));
    // The option as typed, without "=" and what follows, for use in messages.
    const std::string given(arg.substr(0, arg.find('=')));
    if (const int status = takeValue(parse, *rule, given, value); status >= 0)
        return status;
    return applyRule(parse, *rule, given, value);
}

// The operand must have been given, and not empty.
int checkOperand(const Parse &parse, const std::string &operand) {
    const std::string operandName(parse.line.operandName);
    if (!parse.haveOperand)
        return usageError(parse.line.program, "no " + operandName + " given");
    if (const int status = checkNameGiven(parse.line.program, operandName, operand); status != 0)
        return status;
    return goOn;
}

// Reads argv as `parse` says; the operands into `operand`, or into parse.operands.
int parseArguments(Parse &parse, std::string &operand) {
    while (parse.next < parse.argc) {
        const std::string_view arg = parse.argv[parse.next++];
        int status = goOn;
        // A lone "-" counts as an operand, and so does an empty argument. The first "--" only ends
        // the options; a second one is an operand.
        if (parse.optionsEnded || arg == "-" || !arg.starts_with('-'))
            status = takeOperand(parse, arg, operand);
        else if (arg == "--")
            parse.optionsEnded = true;
        else
            status = takeOption(parse, arg);
        if (status >= 0)
            return status;
    }
    return goOn;
}

} // namespace

int parseCommandLine(const CommandLine &line, int argc, char **argv, std::string &operand) {
    Parse parse{line, argc, argv};
    if (const int status = parseArguments(parse, operand); status >= 0)
        return status;
    return checkOperand(parse, operand);
}

int parseCommandLine(const CommandLine &line, int argc, char **argv,
                     std::vector<std::string> &operands) {
    Parse parse{line, argc, argv};
    parse.operands = &operands;
    // Stays empty, since takeOperand() fills the list instead. No operand at all is accepted here,
    // so a program that needs one must check the list itself.
    std::string unused;
    return parseArguments(parse, unused);
}

std::string usageText(const CommandLine &line) {
    const std::string indent(line.helpColumn, ' ');
    std::string text(line.usageStart);
    for (const OptionRule &rule : line.rules) {
        // Six spaces stand in for "  -o, ", so the long names line up with or without a short one.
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

// True when the argument is exactly an option that answers by itself, and the answer has then
// already been written. It stores no values, and an option that only sets something gives false.
bool answeredAtOnce(const CommandLine &line, std::string_view arg) {
    for (const OptionRule &rule : line.rules)
        if (arg == "--" + std::string(rule.longName) ||
            (rule.shortName != '\0' && arg == std::string{'-', rule.shortName}))
            return answer(line, rule.action);
    return false;
}

} // namespace warbler
