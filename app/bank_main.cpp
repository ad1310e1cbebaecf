// warbler-bank: several modules in one sound bank for the TRILLO game driver, songs and sound
// effects, as an assembly source with a C header and an assembly include of their ids.
// Messages go to standard error with the program's name in front, the summary to standard
// output.
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/module_input.h"
#include "app/shared_options.h"
#include "bank/effect.h"
#include "bank/sound_bank.h"
#include "core/song_data.h"
#include "util/command_line.h"
#include "util/file_io.h"
#include "util/files.h"

using namespace warbler;

namespace {

enum ExitStatus { exitOk = 0, exitFailed = 1 };

constexpr std::string_view me = "warbler-bank";

constexpr std::string_view usageStart =
    "Usage: warbler-bank -o NAME [OPTION]... SONG... [--sfx EFFECT]...\n"
    "Builds a sound bank for the TRILLO game driver (player/TRILLO_GAME.INC):\n"
    "songs and sound effects from modules in one assembly source, NAME.s for\n"
    "sdasz80 (NAME.asm with --dialect tasm), their ids in NAME.h for C and in\n"
    "NAME.inc for assembly.\n"
    "\n"
    "  SONG                a module, converted as warbler-convert converts it; its\n"
    "                      id is SONG_ and its file's name (ID=FILE: SONG_ID)\n";

constexpr std::string_view usageEnd =
    "\n"
    "Songs go into ROM banks from --bank on, each able to run on into the next\n"
    "banks; link each area _BANKn at n x $4000 (the summary and NAME.h give the\n"
    "options). The table and the effects go into the area that stays mapped.\n"
    "Exit status: 0 built; 1 an effect or the bank could not be made, or a file\n"
    "not written; 2 usage error; 3 a module could not be loaded; 4 the options\n"
    "file could not be used.\n";

struct Arguments {
    std::optional<std::string> output;
    std::optional<std::string> dialect;
    std::optional<std::string> bank;
    std::optional<std::string> area;
    std::optional<std::string> options;
    std::optional<std::string> effect; // the last --sfx, taken into `effects` at once
    std::vector<std::string> songs;
    std::vector<std::string> effects;
    bool quiet = false;
};

std::vector<OptionRule> rulesFor(Arguments &args) {
    return {
        {.shortName = 'o',
         .longName = "output",
         .valueName = "NAME",
         .help = "the bank: the files NAME.s (or .asm), NAME.h and NAME.inc,\n"
                 "and the C name of its table (the name part of NAME)",
         .value = &args.output},
        {.longName = "sfx",
         .valueName = "EFFECT",
         .help = "a sound effect: a short module as it plays, FILE:N its\n"
                 "pattern N; its id is SFX_ and the file's name (ID=FILE)",
         .value = &args.effect},
        {.longName = "dialect",
         .valueName = "NAME",
         .help = "sdas (the default), for sdasz80 of SDCC, or tasm",
         .value = &args.dialect},
        {.longName = "bank",
         .valueName = "N",
         .help = "the first ROM bank of the songs, 1-255 (default 2)",
         .value = &args.bank},
        {.longName = "area",
         .valueName = "NAME",
         .help = "sdas: the area of the table and the effects, which must\n"
                 "stay mapped (default _CODE)",
         .value = &args.area},
        optionsFileRule(args.options),
        quietRule(args.quiet, "no summary"),
        helpRule,
        versionRule,
    };
}

// Reads the command line; -1 to go on, else the exit status.
int parseArguments(int argc, char **argv, Arguments &args) {
    const std::vector<OptionRule> rules = rulesFor(args);
    const std::string version = std::string(me) + " (" + warblerVersion() + ")\n";
    const CommandLine line{me, "SONG", usageStart, usageEnd, 22, version, rules};
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsDone || arg == "-" || !arg.starts_with("-")) {
            args.songs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.starts_with("--") ? arg.substr(2, equals - 2) : arg;
        const OptionRule *rule = nullptr;
        for (const OptionRule &r : rules)
            if ((arg.starts_with("--") && r.longName == name) ||
                (!arg.starts_with("--") && arg.size() == 2 && r.shortName == arg[1]))
                rule = &r;
        if (rule == nullptr)
            return usageError(me, "unknown option " + std::string(arg));
        if (rule->action == OptionAction::showUsage) {
            std::fputs(usageText(line).c_str(), stdout);
            return exitOk;
        }
        if (rule->action == OptionAction::showVersion) {
            std::fputs(version.c_str(), stdout);
            return exitOk;
        }
        if (rule->flag != nullptr) {
            *rule->flag = rule->flagValue;
            continue;
        }
        std::string value;
        if (arg.starts_with("--") && equals != std::string_view::npos)
            value = std::string(arg.substr(equals + 1));
        else if (i + 1 < argc)
            value = argv[++i];
        else
            return usageError(me, std::string(arg) + " needs a " + std::string(rule->valueName));
        if (value.empty())
            return usageError(me, std::string(arg) + " needs a " + std::string(rule->valueName));
        *rule->value = value;
        if (rule->value == &args.effect)
            args.effects.push_back(value);
    }
    if (!args.output)
        return usageError(me, "no -o NAME given");
    if (args.songs.empty() && args.effects.empty())
        return usageError(me, "no SONG and no --sfx given");
    return -1;
}

// "ID=FILE" or "FILE" (and for an effect "FILE:N"): the id, the file and the pattern.
struct ItemName {
    std::string id;
    std::string file;
    std::optional<std::uint8_t> pattern;
};

std::string stem(std::string_view file) {
    const std::size_t slash = file.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

bool parseItem(std::string_view text, std::string_view prefix, bool effect, ItemName &item) {
    std::string_view file = text;
    std::string_view id;
    if (const std::size_t equals = text.find('='); equals != std::string_view::npos) {
        id = text.substr(0, equals);
        file = text.substr(equals + 1);
    }
    if (const std::size_t colon = file.rfind(':'); effect && colon != std::string_view::npos) {
        const std::string_view number = file.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        if (error != std::errc() || end != number.data() + number.size() || value > 127 ||
            number.empty())
            return false;
        item.pattern = static_cast<std::uint8_t>(value);
        file = file.substr(0, colon);
    }
    if (file.empty())
        return false;
    item.file = std::string(file);
    item.id = bankId(prefix, id.empty() ? stem(file) : id);
    if (item.pattern && id.empty())
        item.id += "_" + std::to_string(*item.pattern);
    return isAssemblerName(item.id);
}

// The module's song data block, converted as warbler-convert converts it.
int songData(const std::string &file, const Arguments &args, std::vector<std::uint8_t> &data) {
    ModuleInput input;
    if (const Failure failed = loadModuleInput(file, false, args.options, input);
        failed.status != 0)
        return reportFailure(me, failed);
    ByteFile moduleFile;
    if (const Failure failed = reopenModule(input, moduleFile); failed.status != 0)
        return reportFailure(me, failed);
    ConversionState state;
    data = songDataBlock(moduleFile, input.module, input.options, state);
    if (!closeFile(moduleFile))
        return reportFailure(me, {exitFailed, {"cannot read " + quoted(file), ""}, 0});
    return -1;
}

int buildBank(int argc, char **argv) {
    Arguments args;
    if (const int status = parseArguments(argc, argv, args); status >= 0)
        return status;
    AsmDialect dialect = AsmDialect::sdas;
    if (args.dialect && !parseAsmDialect(*args.dialect, dialect))
        return usageError(me, "--dialect takes sdas or tasm, not " + quoted(*args.dialect));
    BankContents contents;
    contents.name = stem(*args.output);
    if (!isAssemblerName(contents.name))
        return usageError(me, "the bank's name " + quoted(contents.name) +
                                  " is no name an assembler takes (letters, digits and _)");
    if (args.area) {
        if (dialect != AsmDialect::sdas || !isAssemblerName(*args.area))
            return usageError(me, "--area takes a name, with the sdas dialect");
        contents.fixedArea = *args.area;
    }
    if (args.bank) {
        unsigned bank = 0;
        const auto [end, error] =
            std::from_chars(args.bank->data(), args.bank->data() + args.bank->size(), bank);
        if (error != std::errc() || end != args.bank->data() + args.bank->size() || bank < 1 ||
            bank > 255)
            return usageError(me, "--bank takes a bank from 1 to 255, not " + quoted(*args.bank));
        contents.firstBank = static_cast<std::uint8_t>(bank);
    }
    std::map<std::string, std::string> ids; // id, what has it
    const auto take = [&](const std::string &text, bool effect, ItemName &item) {
        if (!parseItem(text, effect ? "SFX_" : "SONG_", effect, item))
            return usageError(me, quoted(text) + " gives no id an assembler takes, or no file");
        if (const auto [at, fresh] = ids.emplace(item.id, text); !fresh)
            return usageError(me, quoted(text) + " and " + quoted(at->second) + " would both be " +
                                      item.id);
        return -1;
    };
    for (const std::string &text : args.songs) {
        ItemName item;
        if (const int status = take(text, false, item); status >= 0)
            return status;
        std::vector<std::uint8_t> data;
        if (const int status = songData(item.file, args, data); status >= 0)
            return status;
        contents.songItems.push_back({item.id, item.file});
        contents.bank.songs.push_back({0, std::move(data)});
    }
    for (const std::string &text : args.effects) {
        ItemName item;
        if (const int status = take(text, true, item); status >= 0)
            return status;
        std::vector<std::uint8_t> data;
        if (const int status = songData(item.file, args, data); status >= 0)
            return status;
        const EffectMaking made = effectFromSong(data, item.pattern);
        const std::string from =
            item.file + (item.pattern ? " pattern " + std::to_string(*item.pattern) : "");
        if (!made.error.empty())
            return reportFailure(me, {exitFailed, {quoted(from) + " " + made.error, ""}, 0});
        contents.effectItems.push_back({item.id, from});
        contents.bank.effects.push_back(made.effect);
    }
    const std::vector<SongPlacement> placements = placeSongs(contents);
    if (placements.size() != contents.bank.songs.size())
        return reportFailure(
            me, {exitFailed, {"the songs do not fit into the banks up to bank 255", ""}, 0});

    const std::string base = *args.output;
    const std::pair<std::string, std::string> files[] = {
        {base + (dialect == AsmDialect::sdas ? ".s" : ".asm"),
         bankSource(contents, placements, dialect)},
        {base + ".h", bankHeader(contents, placements)},
        {base + ".inc", bankInclude(contents)},
    };
    for (const auto &[name, text] : files)
        if (!writeWholeFile(name, text))
            return reportFailure(me, {exitFailed, {"cannot write " + quoted(name), ""}, 0});
    if (!args.quiet) {
        for (std::size_t s = 0; s < placements.size(); ++s)
            std::printf("%s: %zu bytes in bank %u%s\n", contents.songItems[s].id.c_str(),
                        contents.bank.songs[s].data.size(), unsigned{placements[s].bank},
                        placements[s].lastBank != placements[s].bank
                            ? (" to " + std::to_string(placements[s].lastBank)).c_str()
                            : "");
        for (std::size_t e = 0; e < contents.effectItems.size(); ++e)
            std::printf("%s: %zu bytes\n", contents.effectItems[e].id.c_str(),
                        contents.bank.effects[e].size());
        if (dialect == AsmDialect::sdas && !placements.empty())
            std::printf("Link with %s; an image of %zu bytes (makebin -s %zu)\n",
                        bankLinkOptions(placements).c_str(), imageBytesFor(placements),
                        imageBytesFor(placements));
    }
    return exitOk;
}

} // namespace

int main(int argc, char **argv) {
    return finishStandardOutput(me, buildBank(argc, argv));
}
