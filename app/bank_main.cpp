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
#include "bank/bank_items.h"
#include "bank/effect.h"
#include "bank/sound_bank.h"
#include "core/conversion_plan.h"
#include "core/module_data.h"
#include "core/song_data.h"
#include "util/command_line.h"
#include "util/file_io.h"
#include "util/files.h"

using namespace warbler;

namespace {

// Only the two statuses decided in this file; a usage error's 2 and the 3 and 4 of a module or
// options failure come back from usageError() and reportFailure() and are handed on unchanged.
enum ExitStatus { exitOk = 0, exitFailed = 1 };

constexpr std::string_view me = "warbler-bank";

// The driver pages a bank's song, so its song data has room for every pattern number the
// order list holds, copies of patterns for the conversion settings among them.
constexpr std::size_t bankPatternRoom = songEndBit;

// usageText() puts the option list, made from the rules in parseArguments(), between this text and
// usageEnd, so an option's help belongs in its rule and not here.
constexpr std::string_view usageStart =
    "Usage: warbler-bank -o NAME [OPTION]... SONG... [--sfx EFFECT]...\n"
    "Builds a sound bank for the TRILLO game driver (player/TRILLO_GAME.INC):\n"
    "songs and sound effects from modules in one assembly source, NAME.s for\n"
    "sdasz80 (NAME.asm and NAME_songs.asm with --dialect tasm), their ids in NAME.h\n"
    "for C and in NAME.inc for assembly.\n"
    "\n"
    "  SONG                a module, converted as warbler-convert converts it; its\n"
    "                      id is SONG_ and its file's name (ID=FILE: SONG_ID)\n"
    "  FILE@options=CFG    a SONG or an EFFECT converted with its own options file\n"
    "  FILE@settings=TOML  or settings file, in place of -c or --settings, or with\n"
    "  FILE@faithful       the preset; one or more of them after the file\n";
constexpr std::string_view usageEnd =
    "\n"
    "Songs go into ROM banks from --bank on, each able to run on into the next\n"
    "banks; link each area _BANKn at n x $4000 (the summary and NAME.h give the\n"
    "options). The table and the effects go into the area that stays mapped.\n"
    "Exit status: 0 built; 1 an effect or the bank could not be made, or a file\n"
    "not written; 2 usage error; 3 a module could not be loaded; 4 an options or\n"
    "settings file could not be used.\n";

// Values are kept as typed; buildBank() checks dialect, bank and area. An optional left unset
// means the option was not given, and the default of BankContents or the sdas dialect then stands.
struct Arguments {
    std::optional<std::string> output;
    std::optional<std::string> dialect;
    std::optional<std::string> bank;
    std::optional<std::string> area;
    std::optional<std::string> options;  // -c, for the modules without their own
    std::optional<std::string> settings; // --settings, likewise
    bool faithful = false;               // --faithful, for every module
    std::vector<std::string> songs;
    std::vector<std::string> effects;
    bool quiet = false;
};

// Reads the command line; -1 to go on, else the exit status.
int parseArguments(int argc, char **argv, Arguments &args) {
    // The rules point into `args`, and parsing writes straight through those pointers. A rule with
    // .values appends, so --sfx may be repeated, while one with .value overwrites what an earlier
    // use stored.
    const OptionRule rules[] = {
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
         .values = &args.effects},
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
        settingsFileRule(args.settings),
        faithfulRule(args.faithful),
        quietRule(args.quiet, "no summary"),
        helpRule,
        versionRule,
    };
    const std::string version = versionLine();
    const CommandLine line{me, "SONG", usageStart, usageEnd, 22, version, rules};
    // Any status from 0 up ends the program, and that includes the 0 after --help or --version, so
    // the checks below must not run before this.
    if (const int status = parseCommandLine(line, argc, argv, args.songs); status >= 0)
        return status;
    if (!args.output)
        return usageError(me, "no -o NAME given");
    // The list form of parseCommandLine() accepts a command line without operands, so that a bank
    // of effects alone can be built; only the lack of both is refused, here.
    if (args.songs.empty() && args.effects.empty())
        return usageError(me, "no SONG and no --sfx given");
    return -1;
}

// A song or an effect to convert, and what it is converted with.
struct BankInput {
    // The parsed argument, with the settings written after its own "@". The fields below hold what
    // is really applied, after take() in buildBank() has filled in the command line's defaults;
    // conversion and banner read those, not the ones in `item`.
    BankItemName item;
    std::optional<std::string> options;  // the options file applied
    std::optional<std::string> settings; // the settings file applied
    bool faithful = false;

    // The module, and an effect's pattern: "fx.mod pattern 3".
    std::string what() const {
        // Tests whether a pattern was given, not its number, so pattern 0 is named too.
        return item.file + (item.pattern ? " pattern " + std::to_string(*item.pattern) : "");
    }

    // What the banner says it came from: "fx.mod pattern 3 (options fx.CFG, faithful)".
    std::string from() const {
        const std::string text = what();
        std::string with;
        const auto add = [&with](const std::string &part) {
            with += (with.empty() ? "" : ", ") + part;
        };
        if (options)
            add("options " + optionsFileName(*options));
        if (settings)
            add("settings " + *settings);
        if (faithful)
            add("faithful");
        return with.empty() ? text : text + " (" + with + ")";
    }
};

// Each text completes a sentence that begins with the quoted argument, as in "x" names no file.
// take() asks only for results other than ok, for which the text is empty.
std::string itemProblem(BankItemResult result) {
    switch (result) {
    case BankItemResult::ok:
        break;
    case BankItemResult::noFile:
        return "names no file";
    case BankItemResult::badPattern:
        return "names no pattern from 0 to 127 after its \":\"";
    case BankItemResult::badId:
        return "gives no id an assembler takes (letters, digits and _)";
    case BankItemResult::repeatedSetting:
        return "gives a module's @options=, @settings= or @faithful twice";
    case BankItemResult::noSettingsFile:
        return "gives @options= or @settings= without a file";
    }
    return {};
}

// The module's song data block, converted as warbler-convert converts it with the options
// and settings of `input`; -1 or the exit status.
int songData(const BankInput &input, std::vector<std::uint8_t> &data) {
    // The order matters: loading fills in the module and its options, applySettings() then settles
    // how it is converted, and only after that can a plan be made and the song data written. Each
    // failure is reported here, so the caller just returns the status.
    ModuleInput module;
    if (const Failure failed = loadModuleInput(input.item.file, false, input.options, module);
        failed.status != 0)
        return reportFailure(me, failed);
    if (const Failure failed = applySettings(input.settings, input.faithful, module);
        failed.status != 0)
        return reportFailure(me, failed);
    // This has to follow applySettings(), since a settings file can choose the format and the
    // value is not final before it.
    if (module.settings.format == SongDataFormat::extended)
        return reportFailure(
            me, {exitOptionsFailed,
                 {quoted(*input.settings) + " asks for the extended song format; the songs of "
                                            "a sound bank are in the standard one",
                  ""},
                 0});
    std::optional<ConversionPlan> plan;
    // A plan is needed only when the settings depart from the specified conversion. Making one
    // takes the whole module in memory, hence the separate read of the file; otherwise `plan`
    // stays empty and songDataBlock() gets a null pointer.
    if (!isSpecifiedConversion(module.settings)) {
        std::vector<std::uint8_t> bytes;
        if (!readModuleBytes(input.item.file, bytes))
            return reportFailure(me,
                                 {exitFailed, {"cannot read " + quoted(input.item.file), ""}, 0});
        plan = planWithRoom(module.module, moduleData(module.module, bytes), module.options,
                            module.settings, bankPatternRoom);
    }
    ByteFile moduleFile;
    if (const Failure failed = reopenModule(module, moduleFile); failed.status != 0)
        return reportFailure(me, failed);
    ConversionState state;
    // The block is read from moduleFile while it is built, and a read that failed on the way is
    // reported by closeFile(). Until that has succeeded, `data` may not be used.
    data = songDataBlock(moduleFile, module.module, module.options, state, plan ? &*plan : nullptr);
    if (!closeFile(moduleFile))
        return reportFailure(me, {exitFailed, {"cannot read " + quoted(input.item.file), ""}, 0});
    return -1;
}

// The placements, songItems and bank.songs are parallel lists: index s is the same song in all
// three. buildBank() compares the number of placements with the songs before it calls this.
void printSummary(const BankContents &contents, const std::vector<SongPlacement> &placements,
                  AsmDialect dialect) {
    // The last bank is shown only when the song runs on: 20000 bytes from the start of bank 2 pass
    // its 16384 and give "in bank 2 to 3". The temporary string behind c_str() lives until
    // printf() has returned.
    for (std::size_t s = 0; s < placements.size(); ++s)
        std::printf("%s: %zu bytes in bank %u%s\n", contents.songItems[s].id.c_str(),
                    contents.bank.songs[s].data.size(), unsigned{placements[s].bank},
                    placements[s].lastBank != placements[s].bank
                        ? (" to " + std::to_string(placements[s].lastBank)).c_str()
                        : "");
    for (std::size_t e = 0; e < contents.effectItems.size(); ++e)
        std::printf("%s: %zu bytes\n", contents.effectItems[e].id.c_str(),
                    contents.bank.effects[e].size());
    // A bank of effects alone has no song areas to link or include, so the advice below would have
    // nothing to refer to.
    if (placements.empty())
        return;
    const std::size_t image = imageBytesFor(placements);
    if (dialect == AsmDialect::sdas)
        std::printf("Link with %s; an image of %zu bytes (makebin -s %zu)\n",
                    bankLinkOptions(placements).c_str(), image, image);
    else
        std::printf("Include %s_songs.asm after the Sega header; an image of %zu bytes\n",
                    contents.name.c_str(), image);
}

// Works in stages: check the arguments, convert every module, place the songs, make all the texts,
// then write them. Nothing is written before the last stage, so a bad argument or module leaves
// the files of an earlier build as they were.
int buildBank(int argc, char **argv) {
    Arguments args;
    if (const int status = parseArguments(argc, argv, args); status >= 0)
        return status;
    AsmDialect dialect = AsmDialect::sdas;
    if (args.dialect && !parseAsmDialect(*args.dialect, dialect))
        return usageError(me, "--dialect takes sdas or tasm, not " + quoted(*args.dialect));
    BankContents contents;
    // The files are written at the path given with -o, but the name inside them is the name part
    // alone. It becomes a symbol in assembly and C, which is why it is checked as one.
    contents.name = fileStem(*args.output);
    if (!isAssemblerName(contents.name))
        return usageError(me, "the bank's name " + quoted(contents.name) +
                                  " is no name an assembler takes (letters, digits and _)");
    if (args.area) {
        // The dialect must be known by now, because --area is refused with tasm.
        if (dialect != AsmDialect::sdas || !isAssemblerName(*args.area))
            return usageError(me, "--area takes a name, with the sdas dialect");
        contents.fixedArea = *args.area;
    }
    if (args.bank) {
        unsigned bank = 0;
        // from_chars() stops at the first character that is no digit, so the end is compared too:
        // "2x" reads as 2 but is refused. "-1" and an empty text are errors, and "300" fails the
        // range. The range also makes the cast to eight bits lossless.
        const auto [end, error] =
            std::from_chars(args.bank->data(), args.bank->data() + args.bank->size(), bank);
        if (error != std::errc() || end != args.bank->data() + args.bank->size() || bank < 1 ||
            bank > 255)
            return usageError(me, "--bank takes a bank from 1 to 255, not " + quoted(*args.bank));
        contents.firstBank = static_cast<std::uint8_t>(bank);
    }
    std::map<std::string, std::string> ids; // id, what has it
    // Turns one argument into a BankInput; -1 to go on, else the exit status. Songs and effects
    // share the `ids` map, as their ids must differ across the whole bank.
    const auto take = [&](const std::string &text, bool effect, BankInput &input) {
        if (const BankItemResult read =
                parseBankItem(text, effect ? "SFX_" : "SONG_", effect, input.item);
            read != BankItemResult::ok)
            return usageError(me, quoted(text) + " " + itemProblem(read));
        // emplace() leaves the first entry in place when the id is taken, so at->second is the
        // earlier argument and the message can name both. Two files of the same name in different
        // folders clash like this unless one is given as ID=FILE.
        if (const auto [at, fresh] = ids.emplace(input.item.id, text); !fresh)
            return usageError(me, quoted(text) + " and " + quoted(at->second) + " would both be " +
                                      input.item.id);
        // A module's own file replaces the command line's, for options and settings separately:
        // with @options= alone it still gets the --settings file. The preset is different:
        // --faithful holds for every module, and none can switch it off.
        input.options = input.item.options ? input.item.options : args.options;
        input.settings = input.item.settings ? input.item.settings : args.settings;
        input.faithful = input.item.faithful || args.faithful;
        return -1;
    };
    std::vector<BankInput> songs(args.songs.size());
    std::vector<BankInput> effects(args.effects.size());
    for (std::size_t s = 0; s < songs.size(); ++s)
        if (const int status = take(args.songs[s], false, songs[s]); status >= 0)
            return status;
    for (std::size_t e = 0; e < effects.size(); ++e)
        if (const int status = take(args.effects[e], true, effects[e]); status >= 0)
            return status;

    // No output is one of the files the bank is made from.
    const std::string base = *args.output;
    const bool sdas = dialect == AsmDialect::sdas;
    const std::string sourceName = base + (sdas ? ".s" : ".asm");
    const std::string songsName = base + "_songs.asm";
    std::vector<std::string> outputs{sourceName, base + ".h", base + ".inc"};
    if (!sdas)
        outputs.push_back(songsName);
    // Compares every output with each module, options file and settings file. An input that was
    // not given is an empty string here and is skipped. This has to come before the writing, which
    // would destroy the source.
    for (const std::vector<BankInput> *list : {&songs, &effects})
        for (const BankInput &input : *list)
            for (const std::string &read :
                 {input.item.file, input.options ? optionsFileName(*input.options) : "",
                  input.settings.value_or("")})
                for (const std::string &output : outputs)
                    if (!read.empty() && isSameFile(output, read))
                        return usageError(me, "the output " + quoted(output) +
                                                  " would be written over " + quoted(read) +
                                                  " itself");

    // Item and data are added together, so that songItems[n] always describes bank.songs[n]; the
    // summary relies on it, and the effects below keep the same rule.
    for (const BankInput &input : songs) {
        std::vector<std::uint8_t> data;
        if (const int status = songData(input, data); status >= 0)
            return status;
        contents.songItems.push_back({input.item.id, input.from()});
        contents.bank.songs.push_back({0, std::move(data)});
    }
    for (const BankInput &input : effects) {
        std::vector<std::uint8_t> data;
        if (const int status = songData(input, data); status >= 0)
            return status;
        // An effect is first converted as a whole song, and effectFromSong() then makes the effect
        // from that data, using the pattern number if one was given. Its error text continues the
        // sentence begun by what().
        const EffectMaking made = effectFromSong(data, input.item.pattern);
        if (!made.error.empty())
            return reportFailure(me,
                                 {exitFailed, {quoted(input.what()) + " " + made.error, ""}, 0});
        contents.effectItems.push_back({input.item.id, input.from()});
        contents.bank.effects.push_back(made.effect);
    }
    const std::vector<SongPlacement> placements = placeSongs(contents);
    // Fewer placements than songs is how placeSongs() tells that bank 255 was passed.
    if (placements.size() != contents.bank.songs.size())
        return reportFailure(
            me, {exitFailed, {"the songs do not fit into the banks up to bank 255", ""}, 0});

    std::vector<std::pair<std::string, std::string>> files = {
        {sourceName, bankSource(contents, placements, dialect)},
        {base + ".h", bankHeader(contents, placements)},
        {base + ".inc", bankInclude(contents)},
    };
    if (!sdas)
        files.emplace_back(songsName, bankSongsSource(contents, placements));
    // All the texts already exist at this point, so only a failed write can still stop the build.
    for (const auto &[name, text] : files)
        if (!writeWholeFile(name, text))
            return reportFailure(me, {exitFailed, {"cannot write " + quoted(name), ""}, 0});
    constexpr std::size_t sixteenBitEnd = 0x10000;
    // Only a warning: the files are written and the status stays 0. The end is one past the last
    // byte, so exactly $10000 still fits. Songs from bank 2 on start at 2 x $4000 = $8000, which
    // leaves them 32768 bytes.
    if (!sdas && songsEnd(placements, contents) > sixteenBitEnd)
        sayError(me, "warning: the songs run on past $FFFF of the image, where an assembler of "
                     "16-bit addresses cannot place them");
    if (!args.quiet)
        printSummary(contents, placements, dialect);
    return exitOk;
}

} // namespace

int main(int argc, char **argv) {
    // The summary has been printed by now, and the exit status is what finishStandardOutput()
    // returns, not buildBank()'s own value.
    return finishStandardOutput(me, buildBank(argc, argv));
}
