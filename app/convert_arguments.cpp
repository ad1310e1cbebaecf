#include "app/convert_arguments.h"

#include <array>
#include <cstdio>

#include "util/command_line.h"
#include "util/version.h"

namespace warbler {

namespace {

enum class After { goOn, showUsage, showVersion };

// One option: "-x" and "--long", or only the long one. It stores a value (from the next
// argument or after "--long="), or sets a switch, or ends the command line with a text.
// Its help lines follow "  -x, --long VALUE" in the usage text.
struct OptionRule {
    char shortName;             // '\0': none
    std::string_view longName;  // without the dashes
    std::string_view valueName; // for `value`; empty for the others
    std::optional<std::string> ConvertArguments::*value;
    bool ConvertArguments::*flag;
    After after;
    std::string_view help; // lines of the usage text, "\n" between them
};

using A = ConvertArguments;

const auto optionRules = std::to_array<OptionRule>({
    {'o', "output", "FILE", &A::output, nullptr, After::goOn,
     "the assembly file; \".ASM\" is added when FILE has no\n"
     "extension and no file of that exact name exists; an\n"
     "existing device or FIFO is written as a stream. \"-\":\n"
     "standard output, the statistics then go to standard\n"
     "error. An existing folder, or a name ending in \"/\": the\n"
     "file \"<module name>.ASM\" in it. Default: MODULE with its\n"
     "extension replaced by \".ASM\"; standard output for a\n"
     "module from standard input"},
    {'c', "options", "FILE", &A::options, nullptr, After::goOn,
     "an options file (\".CFG\" is added when FILE has no\n"
     "extension and no file of that exact name exists),\n"
     "applied after the module's sample volumes are measured"},
    {'\0', "suggest", "", nullptr, &A::suggest, After::goOn,
     "convert with the noise settings the analysis suggests:\n"
     "after -c, it sets per pattern the channel that goes to\n"
     "the noise channel and the noise frequencies, and per\n"
     "sample periodic or white noise, where it finds a reason"},
    {'\0', "save-options", "FILE", &A::saveOptions, nullptr, After::goOn,
     "write the options used (-c, then --suggest) into an\n"
     "options file after the conversion; \".CFG\" is added\n"
     "when FILE has no extension and no file of that exact\n"
     "name exists; an existing folder, or a name ending in\n"
     "\"/\": the file \"<module name>.CFG\" in it"},
    {'\0', "name", "NAME", &A::name, nullptr, After::goOn,
     "with MODULE \"-\": the module's name in the assembly\n"
     "file and in messages (default \"-\"), and what its\n"
     "\".ASM\" file is called in an output folder"},
    {'q', "quiet", "", nullptr, &A::quiet, After::goOn,
     "print nothing on success: no statistics, no report of\n"
     "the effects lost, no warning of a song too large"},
    {'\0', "check", "", nullptr, &A::check, After::goOn,
     "a song whose data does not fit below the ROM header\n"
     "is a failure (status 5), and nothing is written"},
    {'\0', "info", "", nullptr, &A::info, After::goOn,
     "describe MODULE on standard output and write no file:\n"
     "its samples, the samples each channel plays, the song\n"
     "data's size and room, and the effects a conversion loses"},
    {'\0', "song-only", "", nullptr, &A::songOnly, After::goOn,
     "only the song data under a label, at no fixed address,\n"
     "for a game"},
    {'\0', "label", "NAME", &A::label, nullptr, After::goOn,
     "the song's label; default TRILLO_SONG"},
    {'\0', "dialect", "NAME", &A::dialect, nullptr, After::goOn,
     "tasm (the default) or sdas, for sdasz80 of the SDCC\n"
     "toolchain"},
    {'\0', "area", "NAME", &A::area, nullptr, After::goOn,
     "with sdas: the area the song goes into; default _CODE"},
    {'h', "help", "", nullptr, nullptr, After::showUsage, "show this text"},
    {'\0', "version", "", nullptr, nullptr, After::showVersion, "show the version"},
});

constexpr std::size_t helpColumn = 22;

// Every line fits in 80 columns.
std::string usageText() {
    std::string text =
        "Usage: warbler-convert [-o FILE] [-c FILE] [--suggest] [--save-options FILE]\n"
        "                       [--check] [--name NAME] [-q] MODULE\n"
        "       warbler-convert --song-only [--label NAME] [--dialect tasm|sdas]\n"
        "                       [--area NAME] [-o FILE] [-c FILE] [--suggest]\n"
        "                       [--save-options FILE] [--name NAME] [-q] MODULE\n"
        "       warbler-convert --info [-c FILE] [--check] [--name NAME] MODULE\n"
        "Converts a four-channel MOD module into Z80 assembly source for the TRILLO\n"
        "replay routine. The effects that the conversion loses are listed on standard\n"
        "error, and so is a warning when the song data will not fit below the ROM\n"
        "header.\n"
        "\n"
        "  MODULE              completed with \".MOD\" like every module name;\n"
        "                      \"-\" reads the module from standard input\n";
    for (const OptionRule &rule : optionRules) {
        std::string left = rule.shortName != '\0' ? std::string("  -") + rule.shortName + ", "
                                                  : std::string(6, ' ');
        left += "--" + std::string(rule.longName);
        if (!rule.valueName.empty())
            left += " " + std::string(rule.valueName);
        // A long option name puts its help on the next line.
        if (left.size() >= helpColumn)
            left += "\n" + std::string(helpColumn, ' ');
        else
            left.resize(helpColumn, ' ');
        text += left;
        for (const char c : rule.help)
            text += c == '\n' ? "\n" + std::string(helpColumn, ' ') : std::string(1, c);
        text += "\n";
    }
    text += "\n"
            "An existing output file is replaced only by a complete conversion.\n"
            "\n"
            "Exit status: 0 done; 1 a read or write failed; 2 usage error; 3 the module\n"
            "could not be loaded; 4 the options file could not be used; 5 with --check,\n"
            "the song data does not fit below the ROM header.\n"
            "SOURCE_DATE_EPOCH, when set, gives the date in the ROM header (as a UTC date).\n";
    return text;
}

// The rule an argument beginning with "-" names, with the value written after "=".
const OptionRule *findRule(std::string_view arg, std::optional<std::string_view> &inlineValue) {
    for (const OptionRule &rule : optionRules) {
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

void printToStandardOutput(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

int parseConvertArguments(int argc, char **argv, ConvertArguments &arguments) {
    bool optionsEnded = false;
    bool haveModule = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg == standardStream || !arg.starts_with('-')) {
            if (haveModule)
                return usageError(convertProgram, "only one MODULE may be given");
            arguments.module = std::string(arg);
            haveModule = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string_view> value;
        const OptionRule *rule = findRule(arg, value);
        if (rule == nullptr)
            return usageError(convertProgram, "unknown option " + std::string(arg));
        const std::string_view given = arg.substr(0, arg.find('='));
        if (rule->valueName.empty() && value)
            return usageError(convertProgram, std::string(given) + " takes no value");
        if (!rule->valueName.empty() && !value) {
            if (i + 1 >= argc)
                return usageError(convertProgram,
                                  std::string(given) + " needs a " + std::string(rule->valueName));
            value = argv[++i];
        }
        if (rule->value != nullptr) {
            if (const int status = checkNameGiven(convertProgram, given, *value); status != 0)
                return status;
            arguments.*rule->value = std::string(*value);
        }
        if (rule->flag != nullptr)
            arguments.*rule->flag = true;
        switch (rule->after) {
        case After::goOn:
            break;
        case After::showUsage:
            printToStandardOutput(usageText());
            return 0;
        case After::showVersion:
            printToStandardOutput("Warbler " + std::string(versionText) + std::string(creditText) +
                                  "\n");
            return 0;
        }
    }
    if (!haveModule)
        return usageError(convertProgram, "no MODULE given");
    if (const int status = checkNameGiven(convertProgram, "MODULE", arguments.module); status != 0)
        return status;
    return -1;
}

} // namespace warbler
