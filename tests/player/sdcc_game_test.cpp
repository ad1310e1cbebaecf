// The song as a game's music: player/README.md's C game, built with the very commands the
// README shows around a song written by warbler-convert --song-only --dialect sdas,
// player/crt0.s and player/trillo.s (the game driver), played on the emulated console against
// the replay model, frame by frame, on 60 Hz and 50 Hz consoles and with the button.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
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

constexpr std::size_t framesChecked = 1500;
constexpr std::uint16_t songAddress = 0x8000; // the area _BANK2, in slot 2
// trillo.s is the game driver: a bound on its tick with the music alone that catches a tick
// gone astray (1,678 T-states on the routine's longest path, every row a break at speed 1).
constexpr std::uint64_t playBudgetTStates = 2000;
constexpr std::size_t trilloRamBytes = 9 + 23; // the seven variables and the game calls'

struct BuiltGame {
    std::string failure; // empty when the image was built
    std::vector<std::uint8_t> songData;
    std::vector<std::uint8_t> image;
    std::string map; // the linker's map
};

// The README's C game built with the README's commands around `song` (converted with the
// tests' options instead of the demo with the defaults).
BuiltGame buildGame(const std::string &dir, const modbuild::Song &song) {
    BuiltGame built;
    built.failure = writeSongAndOptions(dir, song, {});
    if (!built.failure.empty())
        return built;
    const std::string readme = readText(sourceDir() + "/player/README.md");
    const std::string game = fencedBlock(readme, "### A C game", "c");
    std::string commands = fencedBlock(readme, "### A C game", "sh");
    for (const auto &[from, to] :
         {std::pair<std::string, std::string>{"examples/demo.mod", "song.mod"},
          {"--song-only", "-q -c player.cfg --song-only"}}) {
        const std::size_t at = commands.find(from);
        if (at == std::string::npos) {
            built.failure = "the README's commands have no " + from;
            return built;
        }
        commands.replace(at, from.size(), to);
    }
    writeFile(dir + "/game.c", {game.begin(), game.end()});
    linkRepository(dir);
    const ProgramRun run = runProgram({"bash", "-euo", "pipefail", "-c", commands}, dir);
    if (run.exitStatus != 0) {
        built.failure = "the README's commands failed: " + run.output;
        return built;
    }
    built.songData = songDataFromAsm(readText(dir + "/song.s"), "_song::");
    built.image = readFile(dir + "/game.sms");
    built.map = readText(dir + "/game.map");
    return built;
}

using GameCase = std::tuple<emu::VideoSystem, std::size_t>; // console, module

class SdccGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(SdccGame, PlaysEveryFrameAsTheModelSays) {
    const auto [video, moduleIndex] = GetParam();
    ScratchDir dir;
    const BuiltGame built = buildGame(dir.path.string(), testModules[moduleIndex].make());
    ASSERT_EQ(built.failure, "");
    ASSERT_EQ(built.image.size(), 0x10000u);
    // A header an export Master System's BIOS accepts: the checksum of the 64 KB its size
    // code $E names, the 16 header bytes left out, then region 4 and that size code.
    unsigned sum = 0;
    for (std::size_t a = 0; a < built.image.size(); ++a)
        sum += a < 0x7FF0 || a >= 0x8000 ? built.image[a] : 0;
    EXPECT_EQ(std::vector<std::uint8_t>(built.image.begin() + 0x7FF0, built.image.begin() + 0x8000),
              (std::vector<std::uint8_t>{'T', 'M', 'R', ' ', 'S', 'E', 'G', 'A', 0, 0,
                                         static_cast<std::uint8_t>(sum),
                                         static_cast<std::uint8_t>(sum >> 8), 0, 0, 0, 0x4E}));
    ASSERT_EQ(mapAddress(built.map, "_song"), songAddress);
    EXPECT_TRUE(
        std::equal(built.songData.begin(), built.songData.end(), built.image.begin() + songAddress))
        << "the song is where its area was placed";
    const std::uint16_t playCall = callOf(built.image, mapAddress(built.map, "_trillo_play"));
    ASSERT_NE(playCall, 0) << "no call of trillo_play found";

    emu::Console console;
    playGame(console, built.image, playCall, framesChecked + 8, nullptr, video);
    const PlayedFrames played = playedFrames(console);
    EXPECT_EQ(firstDifference(played, replayFrames(standardSong(built.songData), framesChecked, {},
                                                   pacingOn(video))),
              "");
    EXPECT_LE(played.startFrames, detectionFrames);
    EXPECT_LE(played.bootFrames, 4u) << "clearing 8 KB of RAM takes three frames";
    EXPECT_EQ(console.timing.calls, played.frames.size() - 2)
        << "one call per frame after the start (the running frame not counted)";
    EXPECT_FALSE(console.timing.othersChanged) << "IX, IY or the other register set changed";
    EXPECT_LE(console.timing.worstTStates, playBudgetTStates);
    std::printf("trillo_play, call included: worst %llu T-states\n",
                static_cast<unsigned long long>(console.timing.worstTStates));
    // After the start: C's variables and the routine's bytes, in the RAM areas from
    // $C000 on.
    ASSERT_EQ(mapAddress(built.map, "l__TRILLO_RAM"), trilloRamBytes);
    const std::size_t ramEnd = mapAddress(built.map, "s__TRILLO_RAM") + trilloRamBytes;
    ASSERT_GT(ramEnd, 0xC000u);
    EXPECT_EQ(strayRamWrites(console, ramEnd - 0xC000), "");
}

std::string gameCaseName(const ::testing::TestParamInfo<GameCase> &info) {
    const auto [video, moduleIndex] = info.param;
    return std::string(video == emu::VideoSystem::ntsc ? "Ntsc_" : "Pal_") +
           testModules[moduleIndex].name;
}

// Changing speeds, and the routine's longest path (a break and a new noise control at every
// tick, the end marker followed at every other).
INSTANTIATE_TEST_SUITE_P(Consoles, SdccGame,
                         ::testing::Combine(::testing::Values(emu::VideoSystem::ntsc,
                                                              emu::VideoSystem::pal),
                                            ::testing::Values<std::size_t>(0, 2)),
                         gameCaseName);

TEST(SdccGameButton, APressSilencesTheNextResumesAndAHeldButtonTogglesOnce) {
    ScratchDir dir;
    const BuiltGame built = buildGame(dir.path.string(), speedChanges());
    ASSERT_EQ(built.failure, "");
    emu::Console console;
    playGame(console, built.image, 0, 2000, buttonScript);
    const PlayedFrames played = playedFrames(console);
    const std::size_t before = played.bootFrames + played.startFrames;
    EXPECT_EQ(firstDifference(played, replayFrames(standardSong(built.songData), 2000 - before,
                                                   buttonToggles(before), TickPacing::fiveOfSix)),
              "");
    for (std::size_t f = 501; f <= 900; ++f)
        ASSERT_EQ(console.psgFrames[f], PsgWrites{}) << "frame " << f << ": the sound is off";
}

// The first row comes at the first frame interrupt after trillo_init has returned and lasts
// its whole speed: a frame interrupt that came while it timed a frame is not taken at `ei`.
TEST(SdccGameFirstTick, TheFirstRowComesAtTheFirstFrameAfterTheStartAndLastsItsSpeed) {
    ScratchDir dir;
    const BuiltGame built = buildGame(dir.path.string(), singlePattern());
    ASSERT_EQ(built.failure, "");
    const std::uint16_t initCall = callOf(built.image, mapAddress(built.map, "_trillo_init"));
    ASSERT_NE(initCall, 0);
    const auto resume = static_cast<std::uint16_t>(initCall + 3);
    for (const emu::VideoSystem video : {emu::VideoSystem::ntsc, emu::VideoSystem::pal})
        EXPECT_EQ(firstRowsAfterBoot(built.image, resume, video,
                                     replayFrames(standardSong(built.songData), firstRowFrames, {},
                                                  pacingOn(video))),
                  "")
            << (video == emu::VideoSystem::ntsc ? "NTSC" : "PAL");
}

// player/README.md's C game, built with the README's commands run as they are from a folder
// that looks like the repository's top folder, plays the demo song as the model does.
TEST(SdccGameReadme, TheReadmesGameBuildsWithItsCommandsAndPlaysTheSong) {
    const std::string readme = readText(sourceDir() + "/player/README.md");
    const std::string game = fencedBlock(readme, "### A C game", "c");
    const std::string commands = fencedBlock(readme, "### A C game", "sh");
    ASSERT_NE(game, "");
    ASSERT_NE(commands, "");
    ScratchDir dir;
    writeFile(dir.file("game.c"), {game.begin(), game.end()});
    linkRepository(dir.path.string());
    const ProgramRun built =
        runProgram({"bash", "-euo", "pipefail", "-c", commands}, dir.path.string());
    ASSERT_EQ(built.exitStatus, 0) << built.output;

    const std::vector<std::uint8_t> image = readFile(dir.file("game.sms"));
    ASSERT_EQ(image.size(), 0x10000u);
    EXPECT_EQ(image[0x7FFF], 0x4E) << "the header completed: region 4, 64 KB";
    const std::vector<std::uint8_t> song = songDataFromAsm(readText(dir.file("song.s")), "_song::");
    ASSERT_EQ(song.size(), 2177u);
    emu::Console console;
    playGame(console, image, 0, 3000);
    EXPECT_EQ(firstDifference(playedFrames(console),
                              replayFrames(standardSong(song), 2900, {}, TickPacing::fiveOfSix)),
              "");
}

} // namespace
