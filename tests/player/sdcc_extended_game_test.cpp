// An extended song as a C game's music: examples/sdcc_extended built by its build-game (and
// by the commands player/README.md shows) around a song written by warbler-convert --format
// extended --song-only --dialect sdas, player/crt0.s and player/trillox.s, played on the
// emulated console against the extended format's model in the replay seam, frame by frame,
// on 60 Hz and 50 Hz consoles, with the conversion settings and with the button, and when
// the first row comes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "console.h"
#include "played_frames.h"
#include "replay/replay.h"
#include "rom_build.h"
#include "sdcc_build.h"
#include "test_modules.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

constexpr std::size_t framesChecked = 3000;
constexpr std::uint16_t songAddress = 0x8000; // the area _BANK2, in slot 2
// TRILLOX's worst call over the corpus of tools/measure-extended, the call included, is 2,815
// T-states (2,169 to 2,416 on these songs); this bound catches a tick gone astray.
constexpr std::uint64_t playBudgetTStates = 3000;

struct BuiltGame {
    std::string failure; // empty when the image was built
    std::vector<std::uint8_t> songData;
    std::vector<std::uint8_t> image;
    std::string map;
};

// The example game built by build-game around `module` (with the settings file `settings`
// when it is not empty) as GAME.sms in `dir`.
BuiltGame buildGame(const ScratchDir &dir, const std::vector<std::uint8_t> &module,
                    const std::string &settings = "") {
    BuiltGame built;
    writeFile(dir.file("song.mod"), module);
    std::vector<std::string> command = {sourceDir() + "/examples/sdcc_extended/build-game",
                                        dir.file("GAME.sms"), dir.file("song.mod")};
    if (!settings.empty()) {
        writeFile(dir.file("settings.toml"), {settings.begin(), settings.end()});
        command.push_back(dir.file("settings.toml"));
    }
    ::setenv("WARBLER_BUILD_DIR", std::filesystem::absolute(binaryDir()).c_str(), 1);
    const ProgramRun run = runProgram(command, dir.path.string());
    ::unsetenv("WARBLER_BUILD_DIR");
    if (run.exitStatus != 0) {
        built.failure = "build-game failed: " + run.output;
        return built;
    }
    built.songData = songDataFromAsm(readText(dir.file("GAME.song.s")), "_song::");
    built.image = readFile(dir.file("GAME.sms"));
    built.map = readText(dir.file("GAME.map"));
    return built;
}

std::vector<std::uint8_t> corpusFile(const char *name) {
    return readFile(sourceDir() + "/tests/corpus/" + name);
}

struct ModuleCase {
    const char *name;
    const char *file;     // in tests/corpus
    const char *settings; // the settings file's text; "" none
};

// Songs with vibratos, slides, arpeggios and volume slides, one with each sample's own pitch
// (dividers scaled per sample) and its one-shot notes as long as the sample lasts.
const ModuleCase moduleCases[] = {
    {"HighScore", "tecnoballz--high-score.mod", ""},
    {"HiScreen", "circuslinux--hiscreen.mod", ""},
    {"OverThemeSampleTuning", "tecnoballz--over-theme.mod",
     "tuning = \"sample\"\none_shot = \"sample\"\n"},
};

using GameCase = std::tuple<std::size_t, emu::VideoSystem>; // module, console

class SdccExtendedGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(SdccExtendedGame, PlaysEveryFrameAsTheExtendedModelSays) {
    const auto [moduleIndex, video] = GetParam();
    const ModuleCase &module = moduleCases[moduleIndex];
    ScratchDir dir;
    const BuiltGame built = buildGame(dir, corpusFile(module.file), module.settings);
    ASSERT_EQ(built.failure, "");
    ASSERT_EQ(built.image.size(), 0x10000u);
    EXPECT_EQ(built.image[0x7FFF], 0x4E) << "the header completed: region 4, 64 KB";
    ASSERT_EQ(mapAddress(built.map, "_song"), songAddress);
    ASSERT_GT(built.songData.size(), 5u);
    EXPECT_TRUE(
        std::equal(built.songData.begin(), built.songData.end(), built.image.begin() + songAddress))
        << "the song is where its area was placed";
    const std::uint16_t playCall = callOf(built.image, mapAddress(built.map, "_trillo_play"));
    ASSERT_NE(playCall, 0) << "no call of trillo_play found";

    emu::Console console;
    playGame(console, built.image, playCall, framesChecked + 8, nullptr, video);
    const PlayedFrames played = playedFrames(console);
    EXPECT_EQ(firstDifference(played, replayFrames(extendedSong(built.songData), framesChecked, {},
                                                   pacingOn(video))),
              "");
    EXPECT_LE(played.startFrames, detectionFrames);
    EXPECT_EQ(console.timing.calls, played.frames.size() - 2)
        << "one call per frame after the start (the running frame not counted)";
    EXPECT_FALSE(console.timing.othersChanged) << "IX, IY or the other register set changed";
    EXPECT_LE(console.timing.worstTStates, playBudgetTStates);
    std::printf("trillo_play of trillox.s, call included: worst %llu T-states\n",
                static_cast<unsigned long long>(console.timing.worstTStates));
    // After the start: C's variables and the routine's, in the RAM areas from $C000 on.
    const std::size_t ramEnd =
        mapAddress(built.map, "s__TRILLO_RAM") + mapAddress(built.map, "l__TRILLO_RAM");
    ASSERT_GT(mapAddress(built.map, "l__TRILLO_RAM"), 0u);
    ASSERT_GT(ramEnd, 0xC000u);
    EXPECT_EQ(strayRamWrites(console, ramEnd - 0xC000), "");
}

std::string gameCaseName(const ::testing::TestParamInfo<GameCase> &info) {
    const auto [moduleIndex, video] = info.param;
    return std::string(moduleCases[moduleIndex].name) +
           (video == emu::VideoSystem::ntsc ? "_Ntsc" : "_Pal");
}

INSTANTIATE_TEST_SUITE_P(
    Consoles, SdccExtendedGame,
    ::testing::Combine(::testing::Range<std::size_t>(0, std::size(moduleCases)),
                       ::testing::Values(emu::VideoSystem::ntsc, emu::VideoSystem::pal)),
    gameCaseName);

TEST(SdccExtendedGameButton, APressSilencesTheNextResumesAndAHeldButtonTogglesOnce) {
    ScratchDir dir;
    const BuiltGame built = buildGame(dir, corpusFile("tecnoballz--high-score.mod"));
    ASSERT_EQ(built.failure, "");
    emu::Console console;
    playGame(console, built.image, 0, 2000, buttonScript);
    const PlayedFrames played = playedFrames(console);
    const std::size_t before = played.bootFrames + played.startFrames;
    EXPECT_EQ(firstDifference(played, replayFrames(extendedSong(built.songData), 2000 - before,
                                                   buttonToggles(before), TickPacing::fiveOfSix)),
              "");
    for (std::size_t f = 501; f <= 900; ++f)
        ASSERT_EQ(console.psgFrames[f], PsgWrites{}) << "frame " << f << ": the sound is off";
}

// The first row comes at the first frame interrupt after trillo_init has returned and lasts
// its whole speed: a frame interrupt that came while it timed a frame is not taken at `ei`.
// A row's writes come within the call's cost of its frame interrupt.
TEST(SdccExtendedGameFirstTick, TheFirstRowComesAtTheFirstFrameAfterTheStartAndLastsItsSpeed) {
    ScratchDir dir;
    const BuiltGame built = buildGame(dir, modbuild::build(singlePattern()));
    ASSERT_EQ(built.failure, "");
    const std::uint16_t initCall = callOf(built.image, mapAddress(built.map, "_trillo_init"));
    ASSERT_NE(initCall, 0);
    const auto resume = static_cast<std::uint16_t>(initCall + 3);
    for (const emu::VideoSystem video : {emu::VideoSystem::ntsc, emu::VideoSystem::pal})
        EXPECT_EQ(firstRowsAfterBoot(built.image, resume, video,
                                     replayFrames(extendedSong(built.songData), firstRowFrames, {},
                                                  pacingOn(video)),
                                     playBudgetTStates),
                  "")
            << (video == emu::VideoSystem::ntsc ? "NTSC" : "PAL");
}

// A song too large for its bank: warbler-convert warns of it, and the build stops and leaves
// no image.
TEST(SdccExtendedGameBuild, ASongOverItsBankIsRefused) {
    modbuild::Song song;
    song.name = "long";
    song.samples[0] = {"square", 64, 8, 8, std::vector<std::int8_t>(32, 60)};
    song.songLength = 64;
    for (std::size_t position = 0; position < 64; ++position) {
        song.order[position] = static_cast<std::uint8_t>(position);
        for (std::size_t row = 0; row < 64; ++row)
            for (std::size_t c = 0; c < 4; ++c)
                song.at(position, row, c) = {
                    static_cast<std::uint16_t>(120 + (row * 37 + c * 11 + position * 5) % 700), 1,
                    0x4, static_cast<std::uint8_t>(0x11 + row % 7 + 16 * c)};
    }
    ScratchDir dir;
    const BuiltGame built = buildGame(dir, modbuild::build(song));
    EXPECT_NE(built.failure.find("more than the 16384 of its ROM bank"), std::string::npos)
        << built.failure;
    EXPECT_NE(built.failure.find("warbler-convert: Warning: the song data ("), std::string::npos)
        << built.failure;
    EXPECT_NE(built.failure.find(" bytes) is more than the 16384 bytes of a ROM bank, so in the "
                                 "area _BANK2 it runs past its bank; TRILLOX reads the song "
                                 "where it was linked, not paged"),
              std::string::npos)
        << built.failure;
    EXPECT_FALSE(std::filesystem::exists(dir.file("GAME.sms")));
}

// player/README.md's commands for an extended song, run as they are from a folder that looks
// like the repository's top folder, build the example around the demo song, which plays as
// the model says.
TEST(SdccExtendedGameReadme, TheReadmesCommandsBuildTheGameAndItPlaysTheSong) {
    const std::string readme = readText(sourceDir() + "/player/README.md");
    const std::string commands = fencedBlock(readme, "### An extended song in a C game", "sh");
    ASSERT_NE(commands.find("--format extended"), std::string::npos) << commands;
    ScratchDir dir;
    linkRepository(dir.path.string());
    const ProgramRun built =
        runProgram({"bash", "-euo", "pipefail", "-c", commands}, dir.path.string());
    ASSERT_EQ(built.exitStatus, 0) << built.output;

    const std::vector<std::uint8_t> image = readFile(dir.file("game.sms"));
    ASSERT_EQ(image.size(), 0x10000u);
    EXPECT_EQ(image[0x7FFF], 0x4E) << "the header completed: region 4, 64 KB";
    const std::vector<std::uint8_t> song = songDataFromAsm(readText(dir.file("song.s")), "_song::");
    ASSERT_GT(song.size(), 5u);
    emu::Console console;
    playGame(console, image, 0, 3000);
    EXPECT_EQ(firstDifference(playedFrames(console),
                              replayFrames(extendedSong(song), 2900, {}, TickPacing::fiveOfSix)),
              "");
}

} // namespace
