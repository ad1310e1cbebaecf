// What warbler-convert says about a module besides converting it: the effects a conversion
// loses, the warning of a song too large for the ROM and --check, and --info.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <span>
#include <utility>

#include "cli_run.h"
#include "extended/song_fit.h"
#include "fixtures.h"
#include "tests/analysis/analysis_fixture.h"

namespace warbler {
namespace {

using testing::CliRun;
using testing::convert;
using testing::ScratchDir;
using testing::songOfPatterns;
using testing::writeSong;

// These numbers hold for the small song with and without the added effects, because vibrato,
// arpeggio and note cut are not among the effects counted here. The size is the end address less
// the start: $0693 - $0212 = $0481 = 1153.
const std::string statistics = "Effect $5:  0\nEffect $6:  0\nEffect $A:  1\nEffect $C:  1\n"
                               "Effect $EA: 1\nEffect $EB: 0\n\nTRILLO song size: 1153 bytes "
                               "(1k)\n";

// The small song with a vibrato, an arpeggio in each pattern and a note cut in pattern 1.
modbuild::Song lossySong() {
    // Cells are addressed as pattern, row, channel and hold period, sample, effect, parameter. The
    // places in lossReport follow from these calls, so a cell moved here must be moved there too.
    modbuild::Song song = testing::smallSong();
    song.at(0, 10, 1) = {0, 0, 0x4, 0x22};
    song.at(0, 12, 2) = {428, 1, 0x0, 0x37};
    song.at(1, 20, 2) = {428, 1, 0x0, 0x47};
    song.at(1, 30, 0) = {0, 0, 0xE, 0xC2};
    return song;
}

// Counts go by pattern cell, not by playing: three positions share two patterns, so one pattern
// plays twice, yet one arpeggio in each pattern gives 2 and not 3.
const std::string lossReport =
    "Not carried by the conversion (count, then the first places as "
    "position:pattern:row:channel):\n"
    "  0xy arpeggio                                             2  first at 0:0:12:2 1:1:20:2\n"
    "  4xy/6xy vibrato                                          1  first at 0:0:10:1\n"
    "  ECx note cut                                             1  first at 1:1:30:0\n";

// The size is fixed at that of songOfPatterns(62), so this text fits no other song. The three
// arguments must agree: $0212 + 32385 = $8093, and $8093 - $7F80 = 275.
std::string tooLarge(const std::string &from, const std::string &to, int bytes) {
    return "warbler-convert: Warning: the song data (32385 bytes from " + from + ") runs up to " +
           to + ", past the ROM header at $7F80: it is " + std::to_string(bytes) +
           " bytes too long for the 32 KB bank.\n";
}

// An options file with the defaults but for no VDP code and the call in the interrupt
// handler: the song data starts 41 bytes earlier.
std::vector<std::uint8_t> shorterProgramOptions() {
    // What is not set below stays zero, including the noise frequency method of each pattern at
    // 445 to 572.
    std::vector<std::uint8_t> cfg(586, 0);
    const std::string header = "[Warbler V1.6   CFG]";
    std::copy(header.begin(), header.end(), cfg.begin());
    // One entry for each of 31 samples: noise type from 255, then volume from 286.
    std::fill(cfg.begin() + 255, cfg.begin() + 286, 1);
    std::fill(cfg.begin() + 286, cfg.begin() + 317, 15);
    // One drum source channel for each of 128 patterns, here channel 3.
    std::fill(cfg.begin() + 317, cfg.begin() + 445, 3);
    cfg[573] = 1;
    cfg[574] = 1;
    cfg[575] = 1;
    std::fill(cfg.begin() + 578, cfg.end(), 1);
    return cfg;
}

TEST(LossReport, FollowsTheStatisticsOnStandardErrorOnlyWhenSomethingIsLost) {
    ScratchDir dir;
    writeSong(dir, "lossy.mod", lossySong());
    writeSong(dir, "song.mod", testing::smallSong());
    // The fixed SOURCE_DATE_EPOCH pins the date in the assembly header; without it the text of
    // this run could differ from that of the streamed run below.
    const CliRun run = convert(dir, "lossy", "SOURCE_DATE_EPOCH=994636800");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, statistics);
    EXPECT_EQ(run.err, lossReport);
    // Read now, since the "-q lossy" run below writes lossy.ASM again without the fixed date.
    const std::string text = testing::readText(dir.file("lossy.ASM"));

    const CliRun streamed = convert(dir, "-o - lossy.mod", "SOURCE_DATE_EPOCH=994636800");
    EXPECT_EQ(streamed.status, 0);
    EXPECT_EQ(streamed.out, text) << "standard output holds the assembly text alone";
    // With the assembly on standard output the statistics move to standard error, ahead of the
    // report.
    EXPECT_EQ(streamed.err, statistics + lossReport);

    for (const char *quiet : {"-q lossy", "-q -o - lossy"}) {
        const CliRun silent = convert(dir, quiet);
        EXPECT_EQ(silent.status, 0) << quiet;
        EXPECT_EQ(silent.err, "") << quiet;
    }
    // The arguments go through a shell, so they can carry redirections.
    const CliRun piped = convert(dir, "- <lossy.mod >piped.ASM", "SOURCE_DATE_EPOCH=994636800");
    EXPECT_EQ(piped.err, statistics + lossReport) << "the report reads standard input's bytes";
    const CliRun clean = convert(dir, "song");
    EXPECT_EQ(clean.out, statistics);
    EXPECT_EQ(clean.err, "") << "nothing is lost, nothing is said";
}

// A run of warbler-convert and what it must do: its status, its messages, and whether the
// output file exists after it.
struct SizeCase {
    const char *args;
    int status;
    std::string err;
    const char *output;
    bool written;
};

// Runs each case, the file `converted` removed before each.
void expectSizeCases(const ScratchDir &dir, std::span<const SizeCase> cases,
                     const std::string &converted) {
    for (const SizeCase &c : cases) {
        std::filesystem::remove(dir.file(converted));
        const CliRun run = convert(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
        EXPECT_EQ(std::filesystem::exists(dir.file(c.output)), c.written) << c.args;
    }
}

TEST(SongSize, ASongTooLargeIsWarnedOfAndCheckRefusesIt) {
    ScratchDir dir;
    writeSong(dir, "fits.mod", songOfPatterns(61));
    writeSong(dir, "big.mod", songOfPatterns(62));
    testing::writeFile(dir.file("short.CFG"), shorterProgramOptions());
    testing::writeFile(dir.file("old.ASM"), {'o', 'l', 'd'});
    const std::string warning = tooLarge("$0212", "$8093", 275);
    const SizeCase cases[] = {
        {"big", 0, warning, "big.ASM", true},
        {"-q big", 0, "", "big.ASM", true},
        {"-c short big", 0, tooLarge("$01E9", "$806A", 234), "big.ASM", true},
        {"--check big", 5, warning, "big.ASM", false},
        {"--check -q big", 5, warning, "big.ASM", false},
        {"--check -o old.ASM big", 5, warning, "old.ASM", true},
        {"--check fits", 0, "", "fits.ASM", true},
        {"--song-only -o big.ASM big", 0, "", "big.ASM", true}, // no ROM header: no limit
        {"--song-only --check big", 2,
         "warbler-convert: --check goes without --song-only, whose song has no ROM header\n"
         "Try 'warbler-convert --help'.\n",
         "big.ASM", false},
    };
    expectSizeCases(dir, cases, "big.ASM");
    EXPECT_EQ(testing::readText(dir.file("old.ASM")), "old") << "a refused song replaces nothing";
}

// The "$07C0" of an address: four hexadecimal digits at least, as the reports write them.
std::string hexAddress(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "$%04X", address);
    return text;
}

// The extended song lands after TRILLOX.INC and is as long as the encoder makes it: with the
// format extended, the warning, --check and --info speak of it, not of the standard song.
TEST(SongSize, AnExtendedSongTooLargeIsWarnedOfAndCheckRefusesIt) {
    ScratchDir dir;
    writeSong(dir, "dense.mod", testing::denseSong(79));
    writeSong(dir, "big.mod", songOfPatterns(62)); // too large in the standard format only
    testing::writeFile(dir.file("old.ASM"), {'o', 'l', 'd'});
    // The room of each extended song, from the size the conversion reports.
    const auto room = [&](const char *module, bool tooLarge) {
        const CliRun sized = convert(dir, std::string("--format extended -o sized.ASM ") + module);
        const std::string sizeLine = "TRILLOX song size: ";
        const std::size_t at = sized.out.find(sizeLine);
        EXPECT_NE(at, std::string::npos) << sized.out;
        const auto bytes = static_cast<std::uint32_t>(
            at == std::string::npos ? 0 : std::stoul(sized.out.substr(at + sizeLine.size())));
        const std::uint32_t from = 0x0212 + extended::trilloxExtraBytes, to = from + bytes;
        EXPECT_EQ(to > 0x7F80, tooLarge) << module << ": the fixture's song is not as meant";
        const std::string sizes = std::to_string(bytes) + " bytes from " + hexAddress(from);
        return std::pair{
            "Song data: " + sizes + " to " + hexAddress(to) + "; " +
                (tooLarge ? std::to_string(to - 0x7F80) + " bytes too many for the room below"
                          : std::to_string(0x7F80 - to) + " bytes left below") +
                " the ROM header at $7F80\n",
            tooLarge ? "warbler-convert: Warning: the song data (" + sizes + ") runs up to " +
                           hexAddress(to) + ", past the ROM header at $7F80: it is " +
                           std::to_string(to - 0x7F80) + " bytes too long for the 32 KB bank.\n"
                     : std::string()};
    };
    const auto [denseRoom, warning] = room("dense", true);
    const auto [bigRoom, none] = room("big", false);
    const SizeCase cases[] = {
        {"--format extended dense", 0, warning, "dense.ASM", true},
        {"--format extended -q dense", 0, "", "dense.ASM", true},
        {"--format extended --check dense", 5, warning, "dense.ASM", false},
        {"--format extended --check -q -o old.ASM dense", 5, warning, "old.ASM", true},
        {"--format extended --check big", 0, "", "big.ASM", true},
        {"--format extended --song-only -o dense.ASM dense", 0, "", "dense.ASM", true},
    };
    expectSizeCases(dir, cases, "dense.ASM");
    EXPECT_EQ(testing::readText(dir.file("old.ASM")), "old") << "a refused song replaces nothing";

    // --info: the extended song's room and what the extended format loses; --check fails on
    // its size.
    const CliRun info = convert(dir, "--info --format extended dense");
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("\n" + denseRoom), std::string::npos) << info.out;
    EXPECT_TRUE(info.out.ends_with("\nThe conversion carries every effect the song uses.\n"))
        << info.out;
    EXPECT_EQ(info.err, warning);
    EXPECT_EQ(convert(dir, "--info --check --format extended dense").status, 5);
    const CliRun fits = convert(dir, "--info --check --format extended big");
    EXPECT_EQ(fits.status, 0);
    EXPECT_NE(fits.out.find("\n" + bigRoom), std::string::npos) << fits.out;
    EXPECT_EQ(fits.err, "");
}

// The description is what was asked for, so it goes to standard output; the warning of a song
// too large stays a message on standard error.
TEST(Info, DescribesTheModuleOnStandardOutputAndWritesNothing) {
    ScratchDir dir;
    writeSong(dir, "lossy.mod", lossySong());
    writeSong(dir, "big.mod", songOfPatterns(62));
    const std::string description =
        "Song \"Twenty byte song nam\" (M.K.): 3 positions, patterns 0 to 1\n"
        "Samples (volume 0-15 from the header, loudness 0-15 measured, loop as offset+length in "
        "bytes):\n"
        "   # name                       length loop          vol loud  kind\n"
        "   1 \"looping lead\"                 64 16+16          15   15  tone\n"
        "   2 \"one-shot drum\"                32 none           11    8  tone\n"
        "Samples each channel plays:\n"
        "  channel 0: 1\n"
        "  channel 1: 2\n"
        "  channel 2: 1\n"
        "  channel 3: 2\n"
        "Song data: 1153 bytes from $0212 to $0693; 30957 bytes left below the ROM header at "
        "$7F80\n" +
        lossReport;
    for (const char *args : {"--info lossy", "--info - <lossy.mod", "--info --check lossy.mod"}) {
        const CliRun run = convert(dir, args);
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_EQ(run.out, description) << args;
        EXPECT_EQ(run.err, "") << args;
    }

    // The warning follows the description.
    const CliRun big = convert(dir, "--info big");
    EXPECT_EQ(big.status, 0);
    const std::string room = "\nSong data: 32385 bytes from $0212 to $8093; 275 bytes too many "
                             "for the room below the ROM header at $7F80\n";
    EXPECT_NE(big.out.find(room), std::string::npos) << big.out;
    EXPECT_TRUE(big.out.ends_with("\nThe conversion carries every effect the song uses.\n"))
        << big.out;
    EXPECT_EQ(big.err, tooLarge("$0212", "$8093", 275));
    const CliRun checked = convert(dir, "--info --check big");
    EXPECT_EQ(checked.status, 5);
    EXPECT_EQ(checked.out, big.out);
    EXPECT_EQ(checked.err, big.err);

    const std::string conflict =
        "warbler-convert: --info converts nothing: -o, -q, --save-options and --song-only go "
        "with a conversion\nTry 'warbler-convert --help'.\n";
    for (const char *args : {"--info -o x lossy", "--info -q lossy",
                             "--info --save-options x lossy", "--info --song-only lossy"}) {
        const CliRun refused = convert(dir, args);
        EXPECT_EQ(refused.status, 2) << args;
        EXPECT_EQ(refused.err, conflict) << args;
    }
    EXPECT_EQ(convert(dir, "--info missing").status, 3);
    EXPECT_EQ(testing::folderEntries(dir), (std::vector<std::string>{"big.mod", "lossy.mod"}));
}

// -c and --suggest make the description what a conversion with them would be, and it says so
// first: the options file, then every value the suggestions change, with the reason.
TEST(Info, AppliesTheOptionsFileAndTheSuggestionsAndSaysSo) {
    ScratchDir dir;
    writeSong(dir, "lossy.mod", lossySong());
    writeSong(dir, "drums.mod", testing::drumsOnChannelOne());
    testing::writeFile(dir.file("short.CFG"), shorterProgramOptions());

    const CliRun plain = convert(dir, "--info lossy");
    const CliRun shorter = convert(dir, "--info -c short lossy");
    EXPECT_EQ(shorter.status, 0);
    const std::string said = "With the options file \"short.CFG\".\n\n";
    ASSERT_TRUE(shorter.out.starts_with(said)) << shorter.out;
    EXPECT_NE(shorter.out.substr(said.size()), plain.out) << "the room is for these options";
    EXPECT_NE(shorter.out.find("Song data: 1153 bytes from $01E9"), std::string::npos)
        << shorter.out;

    const std::string suggested =
        "With the noise settings the analysis suggests:\n"
        "  pattern 0 noise channel: channel 1, was channel 3 (channel 1 plays samples 1, 2: "
        "short, one-shot, noisy)\n"
        "  pattern 1 noise channel: channel 1, was channel 3 (channel 1 plays samples 1, 2: "
        "short, one-shot, noisy)\n"
        "  sample 3 \"kick\": periodic noise, was white noise (short, one-shot, low: periodic "
        "noise)\n\n";
    const CliRun drums = convert(dir, "--info --suggest drums");
    EXPECT_EQ(drums.status, 0);
    EXPECT_TRUE(drums.out.starts_with(suggested)) << drums.out;
    EXPECT_EQ(drums.out.substr(suggested.size()), convert(dir, "--info drums").out);
    EXPECT_EQ(drums.err, "");
    // Options saved with the suggestions leave them nothing to change.
    ASSERT_EQ(convert(dir, "-q --suggest --save-options sug.CFG -o /dev/null drums").status, 0);
    EXPECT_TRUE(convert(dir, "--info -c sug --suggest drums")
                    .out.starts_with("With the options file \"sug.CFG\", then the noise settings "
                                     "the analysis suggests:\n  they change nothing\n\n"));
    EXPECT_EQ(testing::folderEntries(dir),
              (std::vector<std::string>{"drums.mod", "lossy.mod", "short.CFG", "sug.CFG"}));
}

// A module's names and tag are code page 437, so every byte above 126 is an escape, also
// where it would make UTF-8; the same rule in every program's messages.
TEST(ModuleTexts, AreEscapedByteForByteInTheDescriptionAndInMessages) {
    ScratchDir dir;
    modbuild::Song song = testing::smallSong();
    song.name = "caf\xc3\xa9\x1b[2J";
    song.samples[1].name = "\x82t\x82\x07";
    writeSong(dir, "names.mod", song);
    song.tag = "\xc3\xa9K.";
    writeSong(dir, "tag.mod", song);

    const CliRun info = convert(dir, "--info names");
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out.substr(0, info.out.find('\n')),
              "Song \"caf\\xc3\\xa9\\x1b[2J\" (M.K.): 3 positions, patterns 0 to 1");
    EXPECT_NE(info.out.find("\n   2 \"\\x82t\\x82\\x07\"       "), std::string::npos) << info.out;

    const std::string tagLine = ": Unknown or not supported MOD Tag.\n";
    const std::string shown = ": (\"\\xc3\\xa9K.\")\n";
    const std::string unknown = "a tag Warbler does not know; it reads M.K., M!K!, FLT4 and 4CHN";
    const std::string programs = testing::binaryDir() + "/app/";
    const struct {
        std::string line;
        std::string program;
    } runs[] = {
        {"\"$CONVERT\" tag.mod", "warbler-convert"},
        {"'" + programs + "warbler-preview' -w out.wav tag.mod", "warbler-preview"},
        {"'" + programs + "warbler-build-rom' tag.mod", "warbler-build-rom"},
    };
    for (const auto &r : runs) {
        const CliRun run = testing::shell(dir, r.line);
        EXPECT_EQ(run.status, 3) << r.line;
        EXPECT_EQ(run.err,
                  r.program + tagLine + r.program + shown + r.program + ": " + unknown + "\n")
            << r.line;
    }
}

} // namespace
} // namespace warbler
