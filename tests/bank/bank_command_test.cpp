// warbler-bank as a user runs it: the three files from songs and effects, its summary, and
// what it refuses (with nothing written).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bank/effect.h"
#include "options/options_file.h"
#include "tests/engine/fixtures.h"
#include "util/process.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

// Runs the built warbler-bank and warbler-convert as child processes in a scratch directory and
// judges them by exit status, printed text and the files they leave. Helpers first write small
// modules, options files and settings files there, so the command lines can name them by bare file
// name; the programs' own paths are made absolute because the child works in that directory. What
// a bank should hold is not spelled out as bytes: the same module goes through warbler-convert,
// and the labelled data of the two assembler sources is compared. The refusal cases also check
// that no output file appeared, and the last test covers warbler-convert's size warning.
std::string bankProgram() {
    return std::filesystem::absolute(binaryDir() + "/app/warbler-bank").string();
}

// A one-channel effect module: module channel 2 (tone 2) with four notes, or two channels.
modbuild::Song effectSong(bool twoChannels) {
    // The notes on rows 0 to 3 have periods 300, 260, 220 and 180, so each row differs from the
    // others in the data made from it.
    modbuild::Song song = smallSong();
    song.patterns.clear();
    song.songLength = 1;
    song.order = {0};
    for (std::size_t row = 0; row < 4; ++row)
        song.at(0, row, 2) = {static_cast<std::uint16_t>(300 - 40 * row), 1, 0, 0};
    // Effect 0x0D is the MOD pattern break: the pattern is left after row 4 instead of running
    // through all 64 rows, which keeps the effect short.
    song.at(0, 4, 2) = {0, 0, 0x0D, 0};
    // A single note on module channel 0 is enough to make the module sound on two tone channels,
    // which the refusal test expects to be rejected with "tone channels 0 and 2".
    if (twoChannels)
        song.at(0, 1, 0) = {428, 1, 0, 0};
    return song;
}

// title.mod serves as the song, jump.mod as a valid effect and chord.mod as one that must be
// refused. Call this before running a program, since the tests pass these names relative to the
// scratch directory.
ScratchDir &modules(ScratchDir &dir) {
    writeSong(dir, "title.mod", smallSong());
    writeSong(dir, "jump.mod", effectSong(false));
    writeSong(dir, "chord.mod", effectSong(true));
    return dir;
}

// Options files with every sample at one volume, and settings files.
void settingsFiles(const ScratchDir &dir) {
    for (const auto &[name, volume] : {std::pair{"loud.CFG", 15}, std::pair{"quiet.CFG", 6}}) {
        OptionSet options;
        // Starting from the reset options leaves the sample volumes as the one thing this helper
        // sets differently in the two files, 15 against 6.
        resetOptions(options);
        options.sampleVolume.fill(static_cast<std::uint8_t>(volume));
        // A fatal gtest assertion needs a function that returns void, which is why this helper
        // returns nothing.
        ASSERT_EQ(saveOptionsFile(dir.file(name), options), OptionsSaveResult::ok);
    }
    // The decibel curve alone leaves the title song as it is (its samples, bytes of one value,
    // have neither a pitch nor a drum's sound, whose levels it gives); one_shot "sample" beside
    // it makes the settings change the song.
    const std::string decibel = "volume = \"decibel\"\none_shot = \"sample\"\n";
    const std::string extended = "format = \"extended\"\n";
    writeFile(dir.file("db.toml"), {decibel.begin(), decibel.end()});
    writeFile(dir.file("ext.toml"), {extended.begin(), extended.end()});
}

// The song data warbler-convert makes of `module` with the options `options`.
std::vector<std::uint8_t> convertedSong(const ScratchDir &dir, const std::string &module,
                                        const std::vector<std::string> &options) {
    // The sdas dialect and a fixed label let labelledBytes read the result as it reads the bank's
    // source. Each call writes reference.s anew, so the bytes are read back before the next call.
    std::vector<std::string> arguments{
        std::filesystem::absolute(binaryDir() + "/app/warbler-convert").string(),
        "-q",
        "--song-only",
        "--dialect",
        "sdas",
        "--label",
        "_reference",
        "-o",
        "reference.s"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(module);
    const ProgramRun run = runProgram(arguments, dir.path.string());
    // This is EXPECT and not ASSERT because the function returns a value, and gtest's fatal
    // assertions work only in functions returning void.
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    return labelledBytes(readText(dir.file("reference.s")))["_reference"];
}

TEST(BankCommand, WritesTheSourceTheHeaderAndTheIdsAndSaysWhereTheSongsLie) {
    ScratchDir dir;
    modules(dir);
    // The comma expression in the last argument creates "out" before runProgram is entered, then
    // yields the working directory. The command line covers both spellings, "--sfx X" and
    // "--sfx=X", and ids taken from the file name as well as given before "=".
    const ProgramRun run =
        runProgram({bankProgram(), "-o", "out/sound", "title.mod", "boss=title.mod", "--sfx",
                    "jump.mod", "--sfx=hop=jump.mod:0"},
                   (std::filesystem::create_directory(dir.path / "out"), dir.path.string()));
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // One module under two ids is stored as two songs of 1153 bytes each. That is 129 + 512 * 2,
    // the size formula of the last test for two patterns.
    EXPECT_EQ(run.output, "SONG_TITLE: 1153 bytes in bank 2\nSONG_BOSS: 1153 bytes in bank 2\n"
                          "SFX_JUMP: 22 bytes\nSFX_HOP: 22 bytes\n"
                          "Link with -Wl-b_BANK2=0x8000; an image of 65536 bytes (makebin -s "
                          "65536)\n");
    // Songs and effects are numbered separately, each from 0 in command line order. The table's
    // symbol is "sound", the last part of the -o path, without its directory.
    const std::string header = readText(dir.file("out/sound.h"));
    EXPECT_NE(header.find("extern const unsigned char sound[];\n\n#define SONG_TITLE 0\n"
                          "#define SONG_BOSS 1\n#define SFX_JUMP 0\n#define SFX_HOP 1\n"),
              std::string::npos)
        << header;
    // The include file is compared whole, so any added line in it breaks this test, while the
    // header is only searched for a passage.
    EXPECT_EQ(readText(dir.file("out/sound.inc")),
              "; The ids of sound bank sound\nSONG_TITLE = 0\nSONG_BOSS = 1\nSFX_JUMP = 0\n"
              "SFX_HOP = 1\n");
    // sdasz80 takes the source, and the songs land where the table says.
    const ProgramRun assembled =
        runProgram({"sdasz80", "-o", "sound.rel", "out/sound.s"}, dir.path.string());
    EXPECT_EQ(assembled.exitStatus, 0) << assembled.output;
    const ProgramRun tasm = runProgram(
        {bankProgram(), "-q", "--dialect", "tasm", "-o", "flat", "title.mod"}, dir.path.string());
    EXPECT_EQ(tasm.exitStatus, 0) << tasm.output;
    // With -q a successful run prints nothing at all, not even the summary.
    EXPECT_EQ(tasm.output, "");
    // The tasm source fixes the song's address itself with .org. $817F plus the song's 1153 bytes
    // ($481) is $8600, so the song ends on a multiple of 512.
    EXPECT_NE(readText(dir.file("flat_songs.asm")).find("\n.org $817F\nflat_song0:\n"),
              std::string::npos);
}

// Each module is converted as warbler-convert converts it with the options file, settings
// file and preset that apply to it: its own after "@", else the command line's.
TEST(BankCommand, EachModuleIsConvertedWithItsOwnOptionsAndSettings) {
    struct Case {
        std::vector<std::string> bankOptions;
        std::string song;
        std::vector<std::string> convertOptions; // warbler-convert's for the same song
        std::string banner;                      // what the source's banner says of it
    };
    // A module's own file beats the command line's: quiet.CFG with "@options=loud" gives loud.CFG,
    // the extension being added. The last case mixes sources: options and settings come from the
    // item, faithful from the command line, and the banner lists options before settings although
    // the item names them the other way round.
    const Case cases[] = {
        {{}, "title.mod", {}, "title.mod, 1153 bytes"},
        {{}, "title.mod@options=loud.CFG", {"-c", "loud.CFG"}, "title.mod (options loud.CFG)"},
        {{"-c", "quiet.CFG"}, "title.mod@options=loud", {"-c", "loud.CFG"}, "(options loud.CFG)"},
        {{"-c", "quiet.CFG"}, "title.mod", {"-c", "quiet.CFG"}, "(options quiet.CFG)"},
        {{}, "title.mod@settings=db.toml", {"--settings", "db.toml"}, "(settings db.toml)"},
        {{"--settings", "db.toml"}, "title.mod", {"--settings", "db.toml"}, "(settings db.toml)"},
        {{}, "title.mod@faithful", {"--faithful"}, "title.mod (faithful)"},
        {{"--faithful", "-c", "quiet.CFG"},
         "t=title.mod@settings=db.toml@options=loud.CFG",
         {"-c", "loud.CFG", "--settings", "db.toml", "--faithful"},
         "SONG_T: title.mod (options loud.CFG, settings db.toml, faithful)"},
    };
    ScratchDir dir;
    modules(dir);
    settingsFiles(dir);
    // Kept in case order, because the check after the loop picks songs by index: 0 is the plain
    // conversion, 1 loud.CFG, 3 quiet.CFG, 4 db.toml and 6 faithful. A case inserted among these
    // shifts the indexes.
    std::vector<std::vector<std::uint8_t>> songs;
    for (const Case &c : cases) {
        std::vector<std::string> arguments{bankProgram(), "-q", "-o", "bk"};
        arguments.insert(arguments.end(), c.bankOptions.begin(), c.bankOptions.end());
        arguments.push_back(c.song);
        const ProgramRun run = runProgram(arguments, dir.path.string());
        ASSERT_EQ(run.exitStatus, 0) << c.song << ": " << run.output;
        const std::string source = readText(dir.file("bk.s"));
        const std::vector<std::uint8_t> song = labelledBytes(source)["_bk_song0"];
        // Without this floor, two empty results would compare equal below and the case would pass
        // having shown nothing.
        ASSERT_GE(song.size(), 1153u) << c.song;
        EXPECT_EQ(song, convertedSong(dir, "title.mod", c.convertOptions)) << c.song;
        EXPECT_NE(source.find(c.banner), std::string::npos) << source.substr(0, 400);
        songs.push_back(song);
    }
    // The options, the settings and the preset each change the song.
    for (const std::size_t other : {1, 3, 4, 6})
        EXPECT_NE(songs[0], songs[other]) << cases[other].song;

    // An effect takes them too: its rows are those of the song converted so.
    const ProgramRun run = runProgram({bankProgram(), "-q", "-o", "fx", "--sfx",
                                       "jump.mod:0@options=quiet.CFG", "--sfx", "jump.mod"},
                                      dir.path.string());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    auto effects = labelledBytes(readText(dir.file("fx.s")));
    ASSERT_GT(effects["_fx_sfx0"].size(), 2u);
    // The two effects come from one module but get different ids, as a pattern given after ":"
    // becomes part of the id. Here pattern 0 is named, while the second effect leaves the pattern
    // out.
    EXPECT_EQ(effects["_fx_sfx0"],
              effectFromSong(convertedSong(dir, "jump.mod", {"-c", "quiet.CFG"}), 0).effect);
    EXPECT_EQ(effects["_fx_sfx1"], effectFromSong(convertedSong(dir, "jump.mod", {})).effect);
    // The equalities above would also hold if quiet.CFG made no difference to the rows; this shows
    // that it does.
    EXPECT_NE(effects["_fx_sfx0"], effects["_fx_sfx1"]);
}

TEST(BankCommand, MistakesAreRefusedAndNothingIsWritten) {
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string message;
    };
    // The exit status tells the kinds of mistake apart: 2 for the command line, 3 for a module
    // file, 4 for an options or settings file, 1 for a module that cannot become the effect asked
    // for. "title.mod@faithfull" gives 3 because the misspelt suffix counts as part of the file's
    // name, and no such file exists.
    const Case cases[] = {
        {{"title.mod"}, 2, "warbler-bank: no -o NAME given"},
        {{"-o", "bk"}, 2, "warbler-bank: no SONG and no --sfx given"},
        {{"-o", "bk", "title.mod", "--bank", "0"},
         2,
         "--bank takes a bank from 1 to 255, not \"0\""},
        {{"-o", "bk", "title.mod", "--dialect", "gas"}, 2, "--dialect takes sdas or tasm"},
        {{"-o", "bk", "--dialect", "tasm", "--area", "_X", "title.mod"},
         2,
         "--area takes a name, with the sdas dialect"},
        {{"-o", "bk", "title.mod", "title.mod"}, 2, "would both be SONG_TITLE"},
        {{"-o", "bk", "--sfx", "jump.mod:x"}, 2, "names no pattern from 0 to 127"},
        {{"-o", "9b", "title.mod"}, 2, "the bank's name \"9b\" is no name"},
        {{"-o", "bk", "--zap", "title.mod"}, 2, "unknown option --zap"},
        {{"-o", "bk", "missing.mod"}, 3, "missing.mod"},
        {{"-o", "bk", "--sfx", "chord.mod"},
         1,
         "\"chord.mod\" sounds on tone channels 0 and 2: an effect takes one tone channel and "
         "the noise channel at most"},
        {{"-o", "bk", "--sfx", "jump.mod:3"}, 1, "\"jump.mod pattern 3\" has no pattern 3"},
        {{"-o", "bk", "--sfx="}, 2, "empty name given for --sfx"},
        {{"-o", "bk", "title.mod@options="}, 2, "gives @options= or @settings= without a file"},
        {{"-o", "bk", "title.mod@faithful@options=loud.CFG@faithful"},
         2,
         "gives a module's @options=, @settings= or @faithful twice"},
        {{"-o", "bk", "title.mod@settings=ext.toml"},
         4,
         "\"ext.toml\" asks for the extended song format; the songs of a sound bank are in the "
         "standard one"},
        {{"-o", "bk", "--settings", "ext.toml", "--sfx", "jump.mod"}, 4, "extended song format"},
        {{"-o", "bk", "title.mod@settings=none.toml"}, 4, "none.toml"},
        {{"-o", "bk", "title.mod@options=none"}, 4, "none.CFG"},
        {{"-o", "bk", "title.mod@faithfull"}, 3, "title.mod@faithfull"},
        {{"-o", "title", "title.h"}, 2, "the output \"title.h\" would be written over \"title.h\""},
        {{"-o", "jump", "--dialect", "tasm", "title.mod@options=jump_songs.asm"},
         2,
         "the output \"jump_songs.asm\" would be written over"},
    };
    ScratchDir dir;
    modules(dir);
    settingsFiles(dir);
    // These two modules bear the names of outputs, title.h for "-o title" and jump_songs.asm for
    // "-o jump" in the tasm dialect. The second is passed as an options file, yet status 2 is
    // expected and not 4: the clash is found before its contents matter.
    writeSong(dir, "title.h", smallSong());
    writeSong(dir, "jump_songs.asm", smallSong());
    for (const Case &c : cases) {
        std::vector<std::string> arguments{bankProgram()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = runProgram(arguments, dir.path.string());
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // title.h and jump_songs.asm are missing from this list because they exist as inputs;
        // title.s and jump.asm stand for the other outputs of those cases. The directory is shared
        // by all cases, so a file left by one also fails the later ones.
        for (const char *file : {"bk.s", "bk.h", "bk.inc", "9b.s", "title.s", "jump.asm"})
            EXPECT_FALSE(std::filesystem::exists(dir.file(file))) << c.message;
    }
}

// warbler-convert --song-only warns of a song that cannot lie in the bank its area names.
TEST(SongOnlyBank, ASongLargerThanTheBankOfItsAreaIsWarnedOf) {
    struct Case {
        std::uint8_t highestPattern; // 31: 16,513 bytes, 30: 16,001
        std::vector<std::string> format;
        bool warned;
    };
    // A warning needs both a song over 16384 bytes and an area named for a bank. 129 + 512 * 32 =
    // 16513 is over and 129 + 512 * 31 = 16001 is not; _CODE names no bank, and the tasm case
    // gives no area. _BANK12 covers a number of two digits.
    const Case cases[] = {
        {31, {"--dialect", "sdas", "--area", "_BANK2"}, true},
        {31, {"--dialect", "sdas", "--area", "_BANK12"}, true},
        {30, {"--dialect", "sdas", "--area", "_BANK2"}, false},
        {31, {"--dialect", "sdas", "--area", "_CODE"}, false},
        {31, {"--dialect", "tasm"}, false},
    };
    ScratchDir dir;
    for (const Case &c : cases) {
        writeSong(dir, "song.mod", songOfPatterns(c.highestPattern));
        std::vector<std::string> arguments{
            std::filesystem::absolute(binaryDir() + "/app/warbler-convert").string(), "--song-only",
            "-o", "song.s", "song.mod"};
        arguments.insert(arguments.end(), c.format.begin(), c.format.end());
        const ProgramRun run = runProgram(arguments, dir.path.string());
        // The warning does not make the conversion fail, so status 0 is expected in the warned
        // cases too.
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        // The text is built for every case, and where no warning is due it must be absent. The
        // area is the fourth word of the format; the size check keeps the two-word tasm case from
        // reading past its end.
        const std::string warning = "warbler-convert: Warning: the song data (" +
                                    std::to_string(129 + 512 * (c.highestPattern + 1)) +
                                    " bytes) is more than the 16384 bytes of a ROM bank, so in "
                                    "the area " +
                                    (c.format.size() > 3 ? c.format[3] : "") +
                                    " it runs past its bank; warbler-bank lays a song across "
                                    "banks for the game driver";
        EXPECT_EQ(run.output.find(warning) != std::string::npos, c.warned) << run.output;
    }
}

} // namespace
