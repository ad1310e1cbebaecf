// warbler-bank as a user runs it: the three files from songs and effects, its summary, and
// what it refuses (with nothing written).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/fixtures.h"
#include "util/process.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

std::string bankProgram() {
    return std::filesystem::absolute(binaryDir() + "/app/warbler-bank").string();
}

// A one-channel effect module: module channel 2 (tone 2) with four notes, or two channels.
modbuild::Song effectSong(bool twoChannels) {
    modbuild::Song song = smallSong();
    song.patterns.clear();
    song.songLength = 1;
    song.order = {0};
    for (std::size_t row = 0; row < 4; ++row)
        song.at(0, row, 2) = {static_cast<std::uint16_t>(300 - 40 * row), 1, 0, 0};
    song.at(0, 4, 2) = {0, 0, 0x0D, 0};
    if (twoChannels)
        song.at(0, 1, 0) = {428, 1, 0, 0};
    return song;
}

ScratchDir &modules(ScratchDir &dir) {
    writeSong(dir, "title.mod", smallSong());
    writeSong(dir, "jump.mod", effectSong(false));
    writeSong(dir, "chord.mod", effectSong(true));
    return dir;
}

TEST(BankCommand, WritesTheSourceTheHeaderAndTheIdsAndSaysWhereTheSongsLie) {
    ScratchDir dir;
    modules(dir);
    const ProgramRun run =
        runProgram({bankProgram(), "-o", "out/sound", "title.mod", "boss=title.mod", "--sfx",
                    "jump.mod", "--sfx=hop=jump.mod:0"},
                   (std::filesystem::create_directory(dir.path / "out"), dir.path.string()));
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output, "SONG_TITLE: 1153 bytes in bank 2\nSONG_BOSS: 1153 bytes in bank 2\n"
                          "SFX_JUMP: 14 bytes\nSFX_HOP: 14 bytes\n"
                          "Link with -Wl-b_BANK2=0x8000; an image of 65536 bytes (makebin -s "
                          "65536)\n");
    const std::string header = readText(dir.file("out/sound.h"));
    EXPECT_NE(header.find("extern const unsigned char sound[];\n\n#define SONG_TITLE 0\n"
                          "#define SONG_BOSS 1\n#define SFX_JUMP 0\n#define SFX_HOP 1\n"),
              std::string::npos)
        << header;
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
    EXPECT_EQ(tasm.output, "");
    EXPECT_NE(readText(dir.file("flat.asm")).find("\n.org $817F\nflat_song0:\n"),
              std::string::npos);
}

TEST(BankCommand, MistakesAreRefusedAndNothingIsWritten) {
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string message;
    };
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
        {{"-o", "bk", "--sfx", "jump.mod:x"}, 2, "gives no id an assembler takes"},
        {{"-o", "9b", "title.mod"}, 2, "the bank's name \"9b\" is no name"},
        {{"-o", "bk", "--zap", "title.mod"}, 2, "unknown option --zap"},
        {{"-o", "bk", "missing.mod"}, 3, "missing.mod"},
        {{"-o", "bk", "--sfx", "chord.mod"},
         1,
         "\"chord.mod\" sounds on tone channels 0 and 2: an effect takes one tone channel and "
         "the noise channel at most"},
        {{"-o", "bk", "--sfx", "jump.mod:3"}, 1, "\"jump.mod pattern 3\" has no pattern 3"},
    };
    ScratchDir dir;
    modules(dir);
    for (const Case &c : cases) {
        std::vector<std::string> arguments{bankProgram()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = runProgram(arguments, dir.path.string());
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        for (const char *file : {"bk.s", "bk.h", "bk.inc", "9b.s"})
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
        EXPECT_EQ(run.exitStatus, 0) << run.output;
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
