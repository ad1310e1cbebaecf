// The generated program with our replay routine, built into a ROM and played on the emulated
// console, against the replay model: frame by frame, with both places of the tick call, with
// and without the VDP code, with sound toggles, Game Gear stereo, and the ROM header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>

#include "console.h"
#include "played_frames.h"
#include "replay/replay.h"
#include "rom_build.h"
#include "test_modules.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;
using modbuild::Song;

namespace {

constexpr std::size_t framesChecked = 3200;
constexpr std::uint64_t playBudgetTStates = 1000;

// Boots the image and runs it, the joypad as `pad` gives it per frame.
void play(emu::Console &console, const BuiltRom &built, const PlayerOptions &player,
          std::size_t frames, std::uint8_t (*pad)(std::size_t frame) = nullptr,
          emu::VideoSystem video = emu::VideoSystem::ntsc) {
    // Without the VDP code nothing would enable the frame interrupt: start the VDP as the
    // console's boot code leaves it, display and frame interrupt on.
    playImage(console, built.image, player.vdpCode != 2, emu::findPlayCall(built.image), frames,
              pad, video);
}

// The pacing a console gets from a TRILLO_FRAME_RATE (-1: ours, which finds the rate).
// Builds `song`, plays it for `frames` model frames on `video` and holds it to the model:
// every frame, one call a frame, the budget, the registers and the RAM it may touch.
void expectPlaysAsTheModelSays(const Song &song, const PlayerOptions &player,
                               emu::VideoSystem video, std::size_t frames) {
    ScratchDir dir;
    const BuiltRom built = buildRom(dir.path.string(), song, player);
    ASSERT_EQ(built.failure, "");

    emu::Console console;
    play(console, built, player, frames + detectionFrames, nullptr, video);
    const PlayedFrames played = playedFrames(console);
    const TickPacing pacing = pacingFor(player.trilloFrameRate, video);
    EXPECT_EQ(
        firstDifference(played, replayFrames(standardSong(built.songData), frames, {}, pacing)),
        "");
    EXPECT_LE(played.startFrames, player.trilloFrameRate <= 0 ? detectionFrames : 0);
    EXPECT_TRUE(console.stereoWrites.empty());

    ASSERT_NE(console.timing.callAddress, 0) << "no call of TRILLO_PLAY_NEXT_NOTE found";
    EXPECT_EQ(console.timing.calls, played.frames.size() - 2)
        << "one call per frame after the start (the running frame not counted)";
    EXPECT_FALSE(console.timing.interrupted);
    EXPECT_FALSE(console.timing.othersChanged) << "IX, IY or the inactive registers changed";
    EXPECT_LE(console.timing.worstTStates, playBudgetTStates);
    ::testing::Test::RecordProperty("play_worst_tstates",
                                    static_cast<int>(console.timing.worstTStates));
    std::printf("TRILLO_PLAY_NEXT_NOTE, call included: worst %llu T-states\n",
                static_cast<unsigned long long>(console.timing.worstTStates));
    // The routine keeps to its nine bytes and the stack; the program owns $C009 and $C00A.
    EXPECT_EQ(strayRamWrites(console, 11), "");
}

using RomCase = std::tuple<std::size_t, int, int>; // module, call mode, vdp code

class PlayerRom : public ::testing::TestWithParam<RomCase> {};

// Our routine as it is, on a 60 Hz console: it finds the rate, and every sixth call counts.
TEST_P(PlayerRom, PlaysEveryFrameAsTheModelSays) {
    const auto [moduleIndex, callMode, vdpCode] = GetParam();
    const PlayerOptions player{static_cast<std::uint8_t>(callMode),
                               static_cast<std::uint8_t>(vdpCode)};
    expectPlaysAsTheModelSays(testModules[moduleIndex].make(), player, emu::VideoSystem::ntsc,
                              framesChecked);
}

std::string romCaseName(const ::testing::TestParamInfo<RomCase> &info) {
    const auto [moduleIndex, callMode, vdpCode] = info.param;
    return std::string(testModules[moduleIndex].name) +
           (callMode == 0 ? "_MainLoop" : "_Interrupt") +
           (vdpCode == 2 ? "_VdpCode" : "_NoVdpCode");
}

INSTANTIATE_TEST_SUITE_P(Modules, PlayerRom,
                         ::testing::Combine(::testing::Range<std::size_t>(0,
                                                                          std::size(testModules)),
                                            ::testing::Values(0, 1), ::testing::Values(2, 1)),
                         romCaseName);

// TRILLO_FRAME_RATE 0 (find it), 50, 60 and 1 (no compensation), on both kinds of console,
// with both places of the call, on the routine's longest path and on changing speeds.
using RateCase = std::tuple<int, emu::VideoSystem, int, std::size_t>;

} // namespace

namespace warbler::emu {
void PrintTo(VideoSystem video, std::ostream *out) {
    *out << (video == VideoSystem::ntsc ? "NTSC" : "PAL");
}
} // namespace warbler::emu

namespace {

class PlayerRomFrameRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(PlayerRomFrameRate, PlaysEveryFrameAsTheModelSays) {
    const auto [frameRate, video, callMode, moduleIndex] = GetParam();
    PlayerOptions player{static_cast<std::uint8_t>(callMode)};
    player.trilloFrameRate = frameRate;
    expectPlaysAsTheModelSays(testModules[moduleIndex].make(), player, video, 1500);
}

std::string rateCaseName(const ::testing::TestParamInfo<RateCase> &info) {
    const auto [frameRate, video, callMode, moduleIndex] = info.param;
    const char *rate = frameRate == 0 ? "Find" : frameRate == 1 ? "Off" : nullptr;
    return std::string("Rate") + (rate != nullptr ? rate : std::to_string(frameRate).c_str()) +
           (video == emu::VideoSystem::ntsc ? "_Ntsc" : "_Pal") +
           (callMode == 0 ? "_MainLoop_" : "_Interrupt_") + testModules[moduleIndex].name;
}

INSTANTIATE_TEST_SUITE_P(
    Constants, PlayerRomFrameRate,
    ::testing::Combine(::testing::Values(0, 50, 60, 1),
                       ::testing::Values(emu::VideoSystem::ntsc, emu::VideoSystem::pal),
                       ::testing::Values(0, 1), ::testing::Values<std::size_t>(0, 2)),
    rateCaseName);

// The bundled demo, converted and built exactly as the README tells a user to.
TEST(PlayerRomDemo, TheDemoModulePlaysAsTheModelSays) {
    ScratchDir dir;
    const std::string work = dir.path.string();
    std::filesystem::copy_file(sourceDir() + "/examples/demo.mod", dir.file("demo.mod"));
    ASSERT_EQ(runProgram({converterProgram(), "-q", "demo.mod"}, work).exitStatus, 0);
    const ProgramRun built = runProgram({buildRomProgram(), "demo.ASM"}, work);
    ASSERT_EQ(built.exitStatus, 0) << built.output;
    BuiltRom rom;
    rom.image = readFile(dir.file("demo.sms"));
    rom.songData = songDataFromAsm(readText(dir.file("demo.ASM")));
    ASSERT_EQ(rom.songData.size(), 2177u);

    emu::Console console;
    play(console, rom, {}, 6000 + detectionFrames);
    EXPECT_EQ(firstDifference(playedFrames(console), replayFrames(standardSong(rom.songData), 6000,
                                                                  {}, TickPacing::fiveOfSix)),
              "");
    EXPECT_LE(console.timing.worstTStates, playBudgetTStates);
}

std::string callModeName(const ::testing::TestParamInfo<int> &mode) {
    return mode.param == 0 ? "MainLoop" : "Interrupt";
}

class PlayerRomButton : public ::testing::TestWithParam<int> {};

TEST_P(PlayerRomButton, APressSilencesTheNextResumesAndAHeldButtonTogglesOnce) {
    const PlayerOptions player{static_cast<std::uint8_t>(GetParam())};
    ScratchDir dir;
    const BuiltRom built = buildRom(dir.path.string(), speedChanges(), player);
    ASSERT_EQ(built.failure, "");
    emu::Console console;
    play(console, built, player, 2000, buttonScript);

    // The button counts in console frames, the model in frames from the start.
    const PlayedFrames played = playedFrames(console);
    const std::vector<PsgWrites> expected =
        replayFrames(standardSong(built.songData), 2000 - played.startFrames,
                     buttonToggles(played.startFrames), TickPacing::fiveOfSix);
    EXPECT_EQ(firstDifference(played, expected), "");

    const PsgWrites silence{0x9F, 0xBF, 0xDF, 0xFF};
    const PsgWrites &pressed = console.psgFrames[500];
    ASSERT_GE(pressed.size(), 4u);
    EXPECT_EQ(PsgWrites(pressed.end() - 4, pressed.end()), silence);
    for (std::size_t f = 501; f <= 900; ++f)
        ASSERT_EQ(console.psgFrames[f], PsgWrites{}) << "frame " << f;
    std::size_t rowsWhileHeld = 0;
    for (std::size_t f = 901; f < 1100; ++f) {
        ASSERT_NE(console.psgFrames[f], silence) << "frame " << f;
        rowsWhileHeld += console.psgFrames[f].empty() ? 0 : 1;
    }
    EXPECT_GT(rowsWhileHeld, 10u) << "the song plays on while the button is held";
}

INSTANTIATE_TEST_SUITE_P(CallModes, PlayerRomButton, ::testing::Values(0, 1), callModeName);

// The first row comes at the first frame interrupt after the start has returned and lasts
// its whole speed, whether the tick is called from the interrupt or from the main loop and
// whether or not the start timed a frame (a frame interrupt that came meanwhile is dropped).
TEST(PlayerRomFirstTick, TheFirstRowComesAtTheFirstFrameAfterTheStartAndLastsItsSpeed) {
    for (const StartCase &c : startCases) {
        PlayerOptions player{static_cast<std::uint8_t>(c.callMode)};
        player.trilloFrameRate = c.frameRate;
        ScratchDir dir;
        const BuiltRom built = buildRom(dir.path.string(), singlePattern(), player);
        ASSERT_EQ(built.failure, "");
        ASSERT_NE(afterStartCall(built.image), 0);
        const TickPacing pacing = pacingFor(c.frameRate, c.video);
        EXPECT_EQ(firstRowsAfterBoot(
                      built.image, afterStartCall(built.image), c.video,
                      replayFrames(standardSong(built.songData), firstRowFrames, {}, pacing)),
                  "")
            << startCaseName(c);
    }
}

TEST(PlayerRomStereo, TheMaskByteReachesPort06BeforeTheSongStarts) {
    PlayerOptions player;
    player.gameGearStereo = 1;
    player.stereoMask = {1, 0, 1, 0, 0, 1, 0, 1}; // bit 0 first: 10100101
    ScratchDir dir;
    const BuiltRom built = buildRom(dir.path.string(), singlePattern(), player);
    ASSERT_EQ(built.failure, "");
    emu::Console console;
    play(console, built, player, 200);
    ASSERT_EQ(console.stereoWrites.size(), 1u);
    EXPECT_EQ(console.stereoWrites[0].value, 0xA5);
    EXPECT_EQ(console.stereoWrites[0].frame, 0u);
    EXPECT_EQ(console.stereoWrites[0].psgWritesBefore, 0u) << "before the start silences the PSG";
    EXPECT_EQ(firstDifference(playedFrames(console), replayFrames(standardSong(built.songData), 190,
                                                                  {}, TickPacing::fiveOfSix)),
              "");
}

TEST(PlayerRomHeader, TheImageHoldsTheSdscAndTmrSegaHeaders) {
    Song song = singlePattern();
    song.name =
        "Say \"hi\" \\ to all!!!"; // 20 bytes: quotes and a backslash reach the image unchanged
    ScratchDir dir;
    const BuiltRom built = buildRom(dir.path.string(), song, {});
    ASSERT_EQ(built.failure, "");
    const std::vector<std::uint8_t> &image = built.image;
    ASSERT_EQ(image.size(), 0x10000u);
    const auto text = [&](std::size_t at, std::size_t length) {
        return std::string(image.begin() + static_cast<std::ptrdiff_t>(at),
                           image.begin() + static_cast<std::ptrdiff_t>(at + length));
    };
    EXPECT_EQ(text(0x7F80, 21), std::string("Say \"hi\" \\ to all!!!") + '\0');
    EXPECT_EQ(text(0x7FB0, 26), std::string("Created with Warbler V1.8") + '\0');
    EXPECT_EQ(text(0x7FE0, 4), "SDSC");
    const std::vector<std::uint8_t> sdsc(image.begin() + 0x7FE4, image.begin() + 0x7FF0);
    // Version 1.80, 9 July 2001 in BCD (day, month, year low and high), author none, then
    // the name and description pointers.
    EXPECT_EQ(sdsc, (std::vector<std::uint8_t>{0x01, 0x80, 0x09, 0x07, 0x01, 0x20, 0, 0, 0x80, 0x7F,
                                               0xB0, 0x7F}));
    EXPECT_EQ(text(0x7FF0, 8), "TMR SEGA");
    // The header completed for an export Master System: the checksum over the 64 KB its size
    // code $E names (the 16 header bytes left out), then region 4 and that size code.
    unsigned sum = 0;
    for (std::size_t a = 0; a < image.size(); ++a)
        sum += a < 0x7FF0 || a >= 0x8000 ? image[a] : 0;
    const std::vector<std::uint8_t> rest(image.begin() + 0x7FF8, image.begin() + 0x8000);
    EXPECT_EQ(rest,
              (std::vector<std::uint8_t>{0, 0, static_cast<std::uint8_t>(sum),
                                         static_cast<std::uint8_t>(sum >> 8), 0, 0, 0, 0x4E}));
    for (std::size_t a = 0x8000; a < image.size(); ++a)
        ASSERT_EQ(image[a], 0) << "at " << a;
    const auto songAt =
        std::search(image.begin(), image.end(), built.songData.begin(), built.songData.end());
    EXPECT_LT(songAt - image.begin(),
              0x7F80 - static_cast<std::ptrdiff_t>(built.songData.size()) + 1);
}

} // namespace
