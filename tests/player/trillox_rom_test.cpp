// The extended song with the TRILLOX routine, built into a ROM and played on the emulated
// console, against the routine's model: frame by frame on both kinds of console, with both
// places of the tick call, every frame-rate constant and sound toggles; when the first row
// comes; its cost (worst frame, the call included) and the RAM it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "console.h"
#include "extended/replay.h"
#include "played_frames.h"
#include "rom_build.h"
#include "test_modules.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;
using modbuild::Song;

namespace {

constexpr std::size_t framesChecked = 3200;
// The goal is 2,500 T-states; the routine reaches it on most songs, not yet on all. This
// bound holds it to what it takes today: 2,633 on EveryEffect (four notes with their effects
// in one row), 2,815 at most over the corpus of tools/measure-extended.
constexpr std::uint64_t playBudgetTStates = 2700;
constexpr std::size_t trilloxRamEnd = 16 + 84; // from $C000: the program's bytes, the routine's

void square(Song &song, std::size_t number, std::uint8_t volume, bool loops) {
    modbuild::Sample &s = song.samples[number - 1];
    s = {"square",
         volume,
         static_cast<std::uint16_t>(loops ? 8 : 0),
         static_cast<std::uint16_t>(loops ? 8 : 1),
         {}};
    for (int i = 0; i < 32; ++i)
        s.data.push_back(static_cast<std::int8_t>(i < 16 ? 90 : -90));
}

// Every channel busy with an effect in every row: the routine's dearest ticks, with notes,
// waves, slides and arpeggios on all four channels at once, retriggers, cuts and delays,
// pattern loops and delays, breaks, speed and tempo changes, and a song that loops.
Song everyEffect() {
    Song song;
    song.name = "every effect";
    square(song, 1, 64, true);
    square(song, 2, 40, false);
    square(song, 3, 50, true);
    song.songLength = 3;
    song.restartPosition = 0;
    song.order = {0, 1, 0};
    const std::uint8_t effects[][2] = {{0x4, 0x8F}, {0x0, 0x47}, {0x1, 0x03}, {0x6, 0x02},
                                       {0x7, 0x6C}, {0x2, 0x05}, {0xA, 0x03}, {0x5, 0x20},
                                       {0xE, 0x93}, {0xE, 0xD2}, {0xE, 0xC4}, {0x3, 0x06}};
    for (std::size_t pattern = 0; pattern < 2; ++pattern)
        for (std::size_t row = 0; row < 64; ++row)
            for (std::size_t c = 0; c < 4; ++c) {
                const auto *e = effects[(row + 3 * c + pattern) % std::size(effects)];
                const bool note = (row + c) % 3 == 0;
                song.at(pattern, row, c) = {
                    static_cast<std::uint16_t>(note ? 160 + 37 * ((row * 7 + c * 5) % 13) : 0),
                    static_cast<std::uint8_t>(note ? 1 + (row + c) % 3 : 0), e[0], e[1]};
            }
    song.at(0, 0, 0).effect = 0x0F;
    song.at(0, 0, 0).parameter = 0x05;
    song.at(0, 16, 3) = {0, 0, 0xE, 0x60};
    song.at(0, 19, 3) = {0, 0, 0xE, 0x62};
    song.at(0, 30, 2) = {0, 0, 0xE, 0xE2};
    song.at(0, 40, 1) = {0, 0, 0xF, 0x9B}; // 155 BPM: a tick every 50 Hz frame
    song.at(1, 0, 1) = {0, 0, 0xF, 0x50};  // 80 BPM
    song.at(1, 20, 2) = {0, 0, 0xF, 0x03};
    song.at(1, 50, 3) = {0, 0, 0xD, 0x04};
    return song;
}

// A song that ends: one pattern, no restart.
Song endingSong() {
    Song song;
    song.name = "ending";
    square(song, 1, 64, true);
    song.songLength = 1;
    song.restartPosition = 1;
    for (std::size_t row = 0; row < 64; row += 4)
        song.at(0, row, row % 3) = {static_cast<std::uint16_t>(200 + 4 * row), 1, 0x4, 0x34};
    return song;
}

struct ModuleCase {
    const char *name;
    std::vector<std::uint8_t> (*bytes)();
    const char *settings = ""; // the conversion settings file's text; "" none
};

std::vector<std::uint8_t> corpusFile(const char *name) {
    return readFile(sourceDir() + "/tests/corpus/" + name);
}

const ModuleCase moduleCases[] = {
    {"EveryEffect", [] { return modbuild::build(everyEffect()); }},
    {"EveryEffectDecibel", [] { return modbuild::build(everyEffect()); }, "volume = \"decibel\"\n"},
    {"Ending", [] { return modbuild::build(endingSong()); }},
    {"HighScore", [] { return corpusFile("tecnoballz--high-score.mod"); }},
    {"OverTheme", [] { return corpusFile("tecnoballz--over-theme.mod"); }},
    {"HiScreen", [] { return corpusFile("circuslinux--hiscreen.mod"); }},
};

void expectPlaysAsTheModelSays(const std::vector<std::uint8_t> &module, PlayerOptions player,
                               emu::VideoSystem video, std::size_t frames,
                               bool withButton = false) {
    player.extended = true;
    ScratchDir dir;
    const BuiltRom built = buildRomOfModule(dir.path.string(), module, player);
    ASSERT_EQ(built.failure, "");
    ASSERT_NE(built.asmText.find(".include TRILLOX.INC"), std::string::npos);

    emu::Console console;
    playImage(console, built.image, player.vdpCode != 2, emu::findPlayCall(built.image),
              frames + detectionFrames, withButton ? buttonScript : nullptr, video);
    const PlayedFrames played = playedFrames(console);
    const std::vector<std::size_t> toggles =
        withButton ? buttonToggles(played.startFrames) : std::vector<std::size_t>{};
    const std::size_t modelFrames = frames + detectionFrames - played.startFrames;
    EXPECT_EQ(
        firstDifference(played, extended::replayFrames(built.songData, modelFrames, toggles,
                                                       pacingFor(player.trilloFrameRate, video))),
        "");
    ASSERT_NE(console.timing.callAddress, 0) << "no call of TRILLO_PLAY_NEXT_NOTE found";
    EXPECT_FALSE(console.timing.interrupted);
    EXPECT_FALSE(console.timing.othersChanged) << "IX, IY or the inactive registers changed";
    EXPECT_LE(console.timing.worstTStates, playBudgetTStates);
    std::printf("TRILLOX: worst %llu T-states, the call included (call %zu)\n",
                static_cast<unsigned long long>(console.timing.worstTStates),
                console.timing.worstCall);
    EXPECT_EQ(strayRamWrites(console, trilloxRamEnd), "");
}

using RomCase = std::tuple<std::size_t, int, emu::VideoSystem>; // module, call mode, console

class TrilloxRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(TrilloxRom, PlaysEveryFrameAsTheModelSays) {
    const auto [module, callMode, video] = GetParam();
    PlayerOptions player{static_cast<std::uint8_t>(callMode)};
    player.settings = moduleCases[module].settings;
    expectPlaysAsTheModelSays(moduleCases[module].bytes(), player, video, framesChecked);
}

std::string romCaseName(const ::testing::TestParamInfo<RomCase> &info) {
    const auto [module, callMode, video] = info.param;
    return std::string(moduleCases[module].name) + (callMode == 0 ? "_MainLoop" : "_Interrupt") +
           (video == emu::VideoSystem::ntsc ? "_Ntsc" : "_Pal");
}

INSTANTIATE_TEST_SUITE_P(
    Modules, TrilloxRom,
    ::testing::Combine(::testing::Range<std::size_t>(0, std::size(moduleCases)),
                       ::testing::Values(0, 1),
                       ::testing::Values(emu::VideoSystem::ntsc, emu::VideoSystem::pal)),
    romCaseName);

// TRILLOX_FRAME_RATE 0 (find it), 50, 60 and 1 (no compensation) on both kinds of console.
using RateCase = std::tuple<int, emu::VideoSystem>;

class TrilloxRomFrameRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(TrilloxRomFrameRate, PlaysEveryFrameAsTheModelSays) {
    const auto [frameRate, video] = GetParam();
    PlayerOptions player;
    player.trilloFrameRate = frameRate;
    expectPlaysAsTheModelSays(moduleCases[0].bytes(), player, video, 1500);
}

std::string rateCaseName(const ::testing::TestParamInfo<RateCase> &info) {
    const auto [frameRate, video] = info.param;
    return "Rate" + std::to_string(frameRate) +
           (video == emu::VideoSystem::ntsc ? "_Ntsc" : "_Pal");
}

INSTANTIATE_TEST_SUITE_P(Constants, TrilloxRomFrameRate,
                         ::testing::Combine(::testing::Values(0, 50, 60, 1),
                                            ::testing::Values(emu::VideoSystem::ntsc,
                                                              emu::VideoSystem::pal)),
                         rateCaseName);

// The first row comes at the first frame interrupt after the start has returned and lasts
// its whole speed, whether the tick is called from the interrupt or from the main loop and
// whether or not the start timed a frame (a frame interrupt that came meanwhile is dropped).
// A row's writes come within the call's cost of its frame interrupt: the first row's first
// write some 1,900 T-states in, as the tick reads every stream before it writes.
TEST(TrilloxRomFirstTick, TheFirstRowComesAtTheFirstFrameAfterTheStartAndLastsItsSpeed) {
    for (const StartCase &c : startCases) {
        PlayerOptions player{static_cast<std::uint8_t>(c.callMode)};
        player.trilloFrameRate = c.frameRate;
        player.extended = true;
        ScratchDir dir;
        const BuiltRom built = buildRom(dir.path.string(), singlePattern(), player);
        ASSERT_EQ(built.failure, "");
        ASSERT_NE(afterStartCall(built.image), 0);
        const TickPacing pacing = pacingFor(c.frameRate, c.video);
        EXPECT_EQ(
            firstRowsAfterBoot(built.image, afterStartCall(built.image), c.video,
                               extended::replayFrames(built.songData, firstRowFrames, {}, pacing),
                               playBudgetTStates),
            "")
            << startCaseName(c);
    }
}

// Button 1 silences the song, pauses it and lets it go on where it stood.
TEST(TrilloxRomButton, TogglesAsTheModelSays) {
    expectPlaysAsTheModelSays(moduleCases[0].bytes(), {1}, emu::VideoSystem::ntsc, 2000, true);
}

} // namespace
