// The batch converter as a build script runs it: arguments, output, messages, exit status.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "fixtures.h"

namespace warbler {
namespace {

using testing::CliRun;
using testing::convert;
using testing::ScratchDir;
using testing::writeSong;

// Runs the converter twice on one module, first with a bare stem and printed statistics, then
// quietly with an explicit output name, and holds the two assembly texts against each other.
TEST(ConvertCli, ConvertsAndPrintsTheStatistics) {
    ScratchDir dir;
    writeSong(dir, "song.mod", testing::smallSong());
    // SOURCE_DATE_EPOCH fixes the time the output is stamped with. The quiet run below gets the
    // same value, so the two texts can be compared whole. The stem "song" has to find song.mod,
    // whose extension is in lower case.
    const CliRun run = convert(dir, "song", "SOURCE_DATE_EPOCH=994636800");
    EXPECT_EQ(run.status, 0) << run.err;
    // The size in brackets is in whole units of 1024 bytes, rounded down: 1153 / 1024 gives 1.
    EXPECT_EQ(run.out, "Effect $5:  0\nEffect $6:  0\nEffect $A:  1\nEffect $C:  1\nEffect $EA: 1\n"
                       "Effect $EB: 0\n\nTRILLO song size: 1153 bytes (1k)\n");
    EXPECT_EQ(run.err, "");
    const std::string text = testing::readText(dir.file("song.ASM"));
    EXPECT_NE(text.find("; Original MOD file: \"song.mod\"\r\n"), std::string::npos)
        << "the lower-case extension was found and is quoted as opened";
    // Generated lines end in CR LF, so a search for text that spans lines has to spell out \r\n.
    EXPECT_NE(text.find(".db $09\r\n.db $07\r\n.db $01, $20\r\n"), std::string::npos);

    // Quiet, an explicit output without extension, and an existing output overwritten.
    testing::writeFile(dir.file("out.ASM"), {'o', 'l', 'd'});
    // "-o out" names no extension and must land in out.ASM, which already holds "old". Equality
    // with the first text shows both that the extension was added and that no old byte stayed.
    const CliRun quiet = convert(dir, "-q -o out song.mod", "SOURCE_DATE_EPOCH=994636800");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(testing::readText(dir.file("out.ASM")), text);
    // Here the long option is joined by "=" and -q follows the module name, so options are
    // accepted on either side of it. This run is given no fixed time, which is why only a
    // non-empty file is asked for.
    EXPECT_EQ(convert(dir, "--output=dir.s song.mod -q").status, 0);
    EXPECT_TRUE(testing::readFile(dir.file("dir.s")).size() > 0);
}

TEST(ConvertCli, OptionsFileIsAppliedAfterTheMeasurement) {
    ScratchDir dir;
    writeSong(dir, "song.MOD", testing::smallSong());
    // The options file is built by hand at its full length of 586 bytes. The 20 characters of the
    // header fill bytes 0 to 19, and what is not set below stays zero.
    std::vector<std::uint8_t> cfg(586, 0);
    const std::string header = "[Warbler V1.6   CFG]";
    std::copy(header.begin(), header.end(), cfg.begin());
    // One byte for each of a module's 31 samples, at offsets 286 to 316. The next table starts
    // directly after it, at 317, and its 128 bytes end at 444.
    for (int i = 0; i < 31; ++i)
        cfg[286 + i] = 15;
    for (int i = 0; i < 128; ++i)
        cfg[317 + i] = 3;
    cfg[573] = 1; // no VDP code
    cfg[574] = 1; // call in the IRQ handler
    testing::writeFile(dir.file("opts.CFG"), cfg);
    // "-c opts" is given without its extension and has to find opts.CFG, in the same way as the
    // module name finds song.MOD.
    const CliRun run = convert(dir, "-q -c opts song");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string text = testing::readText(dir.file("song.ASM"));
    // The absent table proves that byte 573 was read, and the call searched for next proves byte
    // 574. A shift of either offset would fail one of the two.
    EXPECT_EQ(text.find("SET_VDP_REGS_TABLE"), std::string::npos);
    EXPECT_NE(text.find("  call TRILLO_PLAY_NEXT_NOTE ; play next note\r\n"), std::string::npos);
}

TEST(ConvertCli, SettingsFileAndPresetAfterTheOptionsAndSavedForTheNextRun) {
    ScratchDir dir;
    writeSong(dir, "song.MOD", testing::squareWaveSong());
    // plain.ASM is the reference for the whole test: the conversion of this song with no settings
    // at all. The ASSERTs stop the test where a later comparison would read a file that was never
    // written.
    ASSERT_EQ(convert(dir, "-q -o plain.ASM song").status, 0);
    const CliRun faithful = convert(dir, "-q --faithful --save-settings s.toml -o f.ASM song");
    ASSERT_EQ(faithful.status, 0) << faithful.err;
    // The preset must change the output for this song. Without this check the round trip below
    // would also pass if --faithful did nothing.
    EXPECT_NE(testing::readText(dir.file("f.ASM")), testing::readText(dir.file("plain.ASM")));
    const std::string saved = testing::readText(dir.file("s.toml"));
    EXPECT_NE(saved.find("tuning = \"sample\""), std::string::npos) << saved;
    // The second run is given only the saved file, not the preset. Equal output means that s.toml
    // carries everything the preset changed for this song.
    ASSERT_EQ(convert(dir, "-q --settings s.toml -o again.ASM song").status, 0);
    EXPECT_EQ(testing::readText(dir.file("again.ASM")), testing::readText(dir.file("f.ASM")));
    // A settings file of defaults converts as no settings file does.
    testing::writeFile(dir.file("plain.toml"), {'#', '\n'});
    ASSERT_EQ(convert(dir, "-q --settings plain.toml -o same.ASM song").status, 0);
    EXPECT_EQ(testing::readText(dir.file("same.ASM")), testing::readText(dir.file("plain.ASM")));

    // --suggest suggests the tuning; it converts with it where the run uses settings.
    const CliRun suggested = convert(dir, "--suggest -o s1.ASM song");
    EXPECT_NE(suggested.err.find("Suggested: tuning = \"sample\""), std::string::npos)
        << suggested.err;
    // Saving settings makes this a run that uses them, so the suggested tuning has to reach
    // t.toml. -q does not keep it from being applied.
    ASSERT_EQ(convert(dir, "-q --suggest --save-settings t.toml -o s2.ASM song").status, 0);
    EXPECT_NE(testing::readText(dir.file("t.toml")).find("tuning = \"sample\""), std::string::npos);

    const std::string bad = "tuning = \"sample\"\n[output]\nvdp = 1\n";
    testing::writeFile(dir.file("bad.toml"), std::vector<std::uint8_t>(bad.begin(), bad.end()));
    const CliRun refused = convert(dir, "--settings bad.toml -o bad.ASM song");
    EXPECT_EQ(refused.status, 4);
    EXPECT_EQ(refused.err, "warbler-convert: Settings file \"bad.toml\", line 3:\n"
                           "warbler-convert: unknown key \"vdp\" in [output]\n");
    // Settings are refused before any output appears, so a build script does not find a bad.ASM
    // that looks up to date.
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.ASM")));
    EXPECT_EQ(convert(dir, "--settings none.toml song").status, 4);
    // The output name is the settings file that the run reads. This is a usage error, status 2,
    // and not a settings failure, status 4, because s.toml itself is good.
    const CliRun over = convert(dir, "--settings s.toml -o s.toml song");
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.err.find("would be the settings file itself"), std::string::npos) << over.err;
}

TEST(ConvertCli, TheSongSizeCountsTheCopiesTheSettingsMake) {
    ScratchDir dir;
    modbuild::Song song = testing::smallSong();
    // The parameter of effect D is read as two decimal digits, so $10 means row 10 and not row 16.
    // A pattern entered in the middle needs a copy of its own under --faithful.
    song.at(1, 16, 3) = {0, 0, 0x0D, 0x10}; // position 2 plays pattern 0 from row 10: a copy
    writeSong(dir, "song.mod", song);
    // The copy adds 512 bytes to the 1153 of the plain conversion: 1153 + 512 = 1665. Each report
    // below must give this same total, or a user would reserve too little room.
    const std::string copied = "1665 bytes";
    const CliRun run = convert(dir, "--faithful song");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("TRILLO song size: " + copied + " (1k)"), std::string::npos) << run.out;
    // The song-only output states the size twice, in the printed statistics and in the assembly
    // text, and both must count the copy.
    const CliRun songOnly = convert(dir, "--song-only --faithful -o part.s song");
    EXPECT_NE(songOnly.out.find("TRILLO song size: " + copied), std::string::npos);
    EXPECT_NE(testing::readText(dir.file("part.s")).find(copied), std::string::npos);
    // The second address is one past the last byte: $0893 - $0212 = $0681, which is 1665. The
    // range and the size in front of it have to agree.
    const CliRun info = convert(dir, "--info --faithful song");
    EXPECT_NE(info.out.find("Song data: " + copied + " from $0212 to $0893"), std::string::npos)
        << info.out;
    // The defaults hold the module's two patterns.
    EXPECT_NE(convert(dir, "--info song").out.find("Song data: 1153 bytes"), std::string::npos);
}

TEST(ConvertCli, FailuresGiveTheirMessageAndStatus) {
    ScratchDir dir;
    writeSong(dir, "song.MOD", testing::smallSong());
    modbuild::Song badTag = testing::smallSong();
    badTag.tag = "m.k.";
    writeSong(dir, "tag.MOD", badTag);
    // One byte short of the 1084 that the header tables take, which is the longest file that can
    // still fail for this reason.
    testing::writeFile(dir.file("short.MOD"), std::vector<std::uint8_t>(1083, 0));
    // This file has a good header but ends after 100 bytes, while new.CFG has the full 586 bytes
    // and a wrong header. The two faults have different messages, so each needs its own file.
    std::vector<std::uint8_t> cut(100, 0);
    const std::string header = "[Warbler V1.6   CFG]";
    std::copy(header.begin(), header.end(), cut.begin());
    testing::writeFile(dir.file("cut.CFG"), cut);
    testing::writeFile(dir.file("new.CFG"), std::vector<std::uint8_t>(586, 'x'));
    // /dev/full can be opened but fails each write with "No space left on device". The link gives
    // it a name that the converter takes as an ordinary output.
    std::filesystem::create_symlink("/dev/full", dir.path / "full.ASM"); // a disk that is full

    const std::string unknownTag =
        "warbler-convert: a tag Warbler does not know; it reads M.K., M!K!, FLT4 and 4CHN\n";
    // The status tells a script which input to look at: 3 for the module, 4 for the options file,
    // 1 for the output and 2 for the command line.
    struct Case {
        const char *args;
        int status;
        std::string err;
    } cases[] = {
        {"missing", 3,
         "warbler-convert: Couldn't open inputfile:\nwarbler-convert: \"missing.MOD\"\n"
         "warbler-convert: No such file or directory\n"},
        {"short", 3,
         "warbler-convert: Inputfile is corrupt.\nwarbler-convert: too short: 1083 bytes of the "
         "1084 a module's header tables take\n"},
        {"tag.MOD", 3,
         "warbler-convert: Unknown or not supported MOD Tag.\nwarbler-convert: (\"m.k.\")\n" +
             unknownTag},
        {"-c none song", 4,
         "warbler-convert: Couldn't open config file:\nwarbler-convert: none.CFG\n"
         "warbler-convert: No such file or directory\n"},
        {"-c cut.CFG song", 4,
         "warbler-convert: There was an error while creating the config file.\n"},
        {"-c new song", 4,
         "warbler-convert: Config file is corrupt or made by a newer version of Warbler. Get the "
         "latest\n"
         "warbler-convert: version from the Warbler project page; questions go to the Warbler "
         "team.\n"},
        {"-o full.ASM song", 1,
         "warbler-convert: There was an error while creating the output file.\n"
         "warbler-convert: No space left on device\n"},
        {"-o /nonexistent/x song", 1,
         "warbler-convert: Couldn't open output file:\nwarbler-convert: \"/nonexistent/x.ASM\"\n"
         "warbler-convert: No such file or directory\n"},
        {"-o song.MOD song", 2,
         "warbler-convert: The output file would be the module file itself:\nwarbler-convert: "
         "\"song.MOD\"\n"},
    };
    for (const Case &c : cases) {
        const CliRun run = convert(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
        // Nothing may reach standard output in a failed run. That includes the full.ASM case,
        // where the module itself was loaded without fault.
        EXPECT_EQ(run.out, "") << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("song.ASM")))
        << "nothing is converted after an options failure";

    modbuild::Song zeroTag = testing::smallSong();
    // The length is given because a string made from the bare literal would end at the zero byte
    // and leave a tag of one character.
    zeroTag.tag = std::string("M\0K.", 4);
    writeSong(dir, "zero.MOD", zeroTag);
    const CliRun zero = convert(dir, "zero");
    EXPECT_EQ(zero.status, 3);
    EXPECT_EQ(zero.err, "warbler-convert: Unknown or not supported MOD Tag.\n"
                        "warbler-convert: (\"M\\x00K.\")\n" +
                            unknownTag)
        << "a zero byte in the tag is shown, as an escape";
    // One of the cases above named the module as its own output. Its bytes must still be those the
    // builder makes, so the refusal came before the file was opened for writing.
    EXPECT_EQ(testing::readFile(dir.file("song.MOD")), modbuild::build(testing::smallSong()));
}

// After the message of a failed load, a line says what the file is: another format, a MOD
// of another channel count, text, a tag it does not know, or how much too short it is. Every
// program says it, for a file and for standard input.
TEST(ConvertCli, AFileThatIsNoModuleOfOursIsSaidWhatItIs) {
    ScratchDir dir;
    // Pads the text with zeros up to the size and never cuts it: a size of 0 gives the text as it
    // is. The size decides which failure is met, since below 1084 bytes the header tables cannot
    // be read whole.
    const auto bytesOf = [](std::string_view text, std::size_t size) {
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        bytes.resize(std::max(size, bytes.size()), 0);
        return bytes;
    };
    const auto tagged = [](const char *tag) {
        modbuild::Song song = testing::smallSong();
        song.tag = tag;
        return modbuild::build(song);
    };
    std::vector<std::uint8_t> s3m(1000, 0);
    // The mark of an S3M module stands at byte 44 and not at the start, so recognising it takes
    // more than a look at the first bytes.
    std::copy_n("SCRM", 4, s3m.begin() + 44);
    // The cut falls far behind the header tables, so the tables can be read and the expected
    // message names the length they describe. tiny.mod covers the other case, in which the tables
    // themselves are incomplete.
    std::vector<std::uint8_t> cut = modbuild::build(testing::smallSong());
    const std::size_t whole = cut.size();
    cut.resize(whole - 100);
    // 100 lines of 28 bytes make 2800, more than the header tables take. The tab and the CR LF are
    // there because control characters of this kind still have to count as plain text.
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "A line of text\twith a tab.\r\n";
    const std::string corrupt = "Inputfile is corrupt.";
    const std::string tag = "Unknown or not supported MOD Tag.";
    const std::string reads = "; Warbler reads four-channel MOD";
    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> lines; // after the program's name
    } cases[] = {
        // Long enough for every read, the tables are zeros: a tag of four zero bytes.
        {"song.xm",
         bytesOf("Extended Module: song", 3000),
         {tag, "(\"\\x00\\x00\\x00\\x00\")", "an XM module" + reads}},
        {"song.s3m", s3m, {corrupt, "an S3M module" + reads}},
        {"song.it", bytesOf("IMPM", 1000), {corrupt, "an IT module" + reads}},
        {"song.zip",
         bytesOf("PK\x03\x04", 1000),
         {corrupt, "a ZIP archive (unpack the module first)" + reads}},
        {"eight.mod", tagged("8CHN"), {tag, "(\"8CHN\")", "8 channels; Warbler reads four"}},
        {"six.mod", tagged("6CHN"), {tag, "(\"6CHN\")", "6 channels; Warbler reads four"}},
        {"twelve.mod", tagged("12CH"), {tag, "(\"12CH\")", "12 channels; Warbler reads four"}},
        {"flt8.mod", tagged("FLT8"), {tag, "(\"FLT8\")", "8 channels; Warbler reads four"}},
        {"notes.txt", bytesOf(text, 0), {corrupt, "plain text" + reads}},
        {"tiny.mod",
         bytesOf("", 500),
         {corrupt, "too short: 500 bytes of the 1084 a module's header tables take"}},
        {"cut.mod",
         cut,
         {corrupt, "too short: " + std::to_string(whole - 100) + " bytes of the " +
                       std::to_string(whole) + " its header tables describe"}},
        {"odd.mod",
         tagged("ABCD"),
         {tag, "(\"ABCD\")", "a tag Warbler does not know; it reads M.K., M!K!, FLT4 and 4CHN"}},
    };
    // Builds the expected standard error by putting the program's name before each line. One table
    // of lines can then serve the three programs.
    const auto said = [](const std::string &program, const std::vector<std::string> &lines) {
        std::string err;
        for (const std::string &line : lines)
            err += program + ": " + line + "\n";
        return err;
    };
    for (const Case &c : cases) {
        testing::writeFile(dir.file(c.name), c.bytes);
        const std::string name = c.name;
        // The ROM build takes text for an assembly file, and a file that is no text for a
        // module, which it says first.
        const bool byContents = !name.ends_with(".mod");
        // The first two runs read the same bytes by name and through standard input. Their
        // messages must be equal, since none of these lines names the file.
        const struct {
            std::string line;
            std::string program;
        } runs[] = {
            {"\"$CONVERT\" " + name, "warbler-convert"},
            {"\"$CONVERT\" - <" + name, "warbler-convert"},
            {"\"$PREVIEW\" -w x " + name, "warbler-preview"},
            {name == "notes.txt" ? "" : "\"$BUILDROM\" " + name, "warbler-build-rom"},
        };
        for (const auto &r : runs) {
            // An empty line marks a run that does not apply: the ROM build would take notes.txt
            // for an assembly file and not fail as a module.
            if (r.line.empty())
                continue;
            const CliRun run = testing::shell(dir, r.line);
            EXPECT_EQ(run.status, 3) << r.line;
            const std::string first = r.program == "warbler-build-rom" && byContents
                                          ? r.program + ": \"" + name +
                                                "\" is no text, so no assembly file; as a module:\n"
                                          : "";
            EXPECT_EQ(run.err, first + said(r.program, c.lines)) << r.line;
        }
    }
}

TEST(ConvertCli, AModuleThatEndsBeforeItsPatternsLoadsButFailsToConvert) {
    // Without samples nothing past the header is read at start-up; the patterns are missing.
    // The conversion runs to its end, and the output it would replace stays as it was.
    ScratchDir dir;
    std::vector<std::uint8_t> bytes = modbuild::build(testing::smallSong());
    // The length of a sample is a two-byte word at offset 42 of the file, repeated every 30 bytes
    // for the 31 sample records. Clearing both bytes leaves no sample data to load.
    for (std::size_t i = 0; i < 31; ++i)
        bytes[42 + 30 * i] = bytes[43 + 30 * i] = 0;
    // A pattern takes 64 rows of 4 channels with 4 bytes each, so 1024 bytes. The file holds the
    // header, one whole pattern and the first 100 bytes of the next.
    bytes.resize(1084 + 1024 + 100); // the second pattern is cut short
    testing::writeFile(dir.file("cut.MOD"), bytes);
    testing::writeFile(dir.file("cut.ASM"), {'o', 'l', 'd'});
    const CliRun run = convert(dir, "cut");
    EXPECT_EQ(run.status, 1);
    // No reason from the system follows the message, unlike for a full disk: each write succeeded,
    // and it is the module that ran out.
    EXPECT_EQ(run.err, "warbler-convert: There was an error while creating the output file.\n");
    EXPECT_EQ(testing::readText(dir.file("cut.ASM")), "old");
    // What went to standard output cannot be taken back, so this run shows how far the conversion
    // got, while the status still reports the failure.
    const CliRun streamed = convert(dir, "-o - cut");
    EXPECT_EQ(streamed.status, 1);
    EXPECT_NE(streamed.out.find("; Pattern 1:\r\n.dw "), std::string::npos);
    EXPECT_TRUE(streamed.out.ends_with(".end\r\n")) << "the text is still written to its end";
}

TEST(ConvertCli, UsageErrorsAndInformation) {
    ScratchDir dir;
    // In order: no module, an unknown option, two modules, and an option without its value. In the
    // last one "--" ends the options, so "-q" is a module name and fails as a missing file with 3
    // instead of 2.
    for (const char *args : {"", "-x song", "a b", "-o", "-- -q"}) {
        const CliRun run = convert(dir, args);
        EXPECT_EQ(run.status, args == std::string("-- -q") ? 3 : 2) << args;
        EXPECT_NE(run.err.find("warbler-convert: "), std::string::npos) << args;
    }
    // The module "a" does not exist either, which alone would give 3. Status 2 shows that the time
    // is checked before the module is opened.
    EXPECT_EQ(convert(dir, "a", "SOURCE_DATE_EPOCH=yesterday").status, 2);
    const CliRun version = convert(dir, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Warbler V1.8 by the Warbler team\n");
    const CliRun help = convert(dir, "--help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can only match at the very start, so this compares the first line and
    // leaves the rest of the help free to change.
    EXPECT_EQ(
        help.out.rfind(
            "Usage: warbler-convert [-o FILE] [-c FILE] [--suggest] [--save-options FILE]\n", 0),
        0u);
}

TEST(ConvertCli, SongOnlyForAGameAndItsUsageErrors) {
    ScratchDir dir;
    writeSong(dir, "song.mod", testing::smallSong());
    // The label is passed as a separate argument and the area with "=", so both spellings of a
    // long option with a value are covered.
    const CliRun run =
        convert(dir, "--song-only --dialect sdas --label _song --area=_BANK2 -o song.s song");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, convert(dir, "song").out) << "the same statistics";
    const std::string text = testing::readText(dir.file("song.s"));
    // The double colon makes the label global in sdas, so that a game's other object files can
    // refer to it.
    EXPECT_NE(text.find("\r\n  .area _BANK2\r\n\r\n_song::\r\n.db 0,1,0,129,"), std::string::npos);
    // The linker places an area, so a fixed address in the text would work against it.
    EXPECT_EQ(text.find(".org"), std::string::npos);

    const std::string rule = "letters, digits and \"_\", not beginning with a digit, at most 32, "
                             "and no register's name\n";
    struct Case {
        const char *args;
        std::string err;
    } cases[] = {
        {"--label MUSIC song", "--label, --dialect and --area go with --song-only\n"},
        {"--dialect sdas song", "--label, --dialect and --area go with --song-only\n"},
        {"--song-only --dialect gas song", "--dialect is tasm or sdas\n"},
        {"--song-only --label 1st song", "--label needs a NAME of " + rule},
        {"--song-only --label hl song", "--label needs a NAME of " + rule},
        {"--song-only --label 'A: .db 1' song", "--label needs a NAME of " + rule},
        {"--song-only --area _BANK2 song", "--area goes with --dialect sdas\n"},
        {"--song-only --dialect sdas --area 'two words' song", "--area needs a NAME of " + rule},
        {"--song-only --label", "--label needs a NAME\n"},
    };
    for (const Case &c : cases) {
        // The output option comes first so that "--song-only --label" still ends the command line
        // and its label really has no value. All cases share the name out.s, so one check after
        // the loop covers them all.
        const CliRun failed = convert(dir, "-o out.s " + std::string(c.args));
        EXPECT_EQ(failed.status, 2) << c.args;
        EXPECT_EQ(failed.err, "warbler-convert: " + c.err + "Try 'warbler-convert --help'.\n")
            << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.s")));
}

TEST(DemoModule, TheBundledFileIsWhatTheGeneratorWrites) {
    ScratchDir dir;
    // The single quotes keep a path with blanks as one argument of the shell.
    const std::string command =
        "'" + testing::binaryDir() + "/tools/make-demo-mod' '" + dir.file("demo.mod") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The bundled module and its generator have to change together: an edit to one alone fails
    // here, byte for byte.
    EXPECT_EQ(testing::readFile(dir.file("demo.mod")),
              testing::readFile(testing::sourceDir() + "/examples/demo.mod"));
    const CliRun run = convert(dir, "-q demo.mod");
    EXPECT_EQ(run.status, 0) << run.err;
}

} // namespace
} // namespace warbler
