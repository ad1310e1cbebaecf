// The example game as a game uses the driver: examples/sdcc_game built by build-game with
// warbler-bank's sound bank (two songs, three effects) and SDCC, played with the joypad on the
// emulated console against the game driver's model, frame by frame, on 60 Hz and 50 Hz
// consoles and as a Game Gear image: each effect on its channel, the music on the others, the
// music's channel given back exactly as a run without the effect has it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "core/psg_registers.h"
#include "played_frames.h"
#include "replay/game_model.h"
#include "rom_build.h"
#include "sdcc_build.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

// Each constant is the pad bit its button clears. The pad reads active low, so padAt clears these
// bits and modelGame inverts the reading before it tests them.
constexpr std::uint8_t up = 0x01, down = 0x02, left = 0x04, right = 0x08, button1 = 0x10,
                       button2 = 0x20;
// Length of the model's run in frames. runGame emulates ten console frames more, because it folds
// those up to the start's return into one.
constexpr std::size_t framesPlayed = 1000;

struct BuiltBankGame {
    std::string failure;
    std::vector<std::uint8_t> image;
    SoundBank bank;
    std::string map;
};

// The outputs share the image's stem: "game.sms" gives game.map and game.sound.s beside it. The
// build folder is put in the environment for this one run and removed again. On failure the image,
// bank and map stay empty, so callers check `failure` first.
BuiltBankGame buildBankGame(const ScratchDir &dir, const std::string &name) {
    BuiltBankGame built;
    ::setenv("WARBLER_BUILD_DIR", binaryDir().c_str(), 1);
    const ProgramRun run = runProgram(
        {sourceDir() + "/examples/sdcc_game/build-game", dir.file(name)}, dir.path.string());
    ::unsetenv("WARBLER_BUILD_DIR");
    if (run.exitStatus != 0) {
        built.failure = "build-game failed: " + run.output;
        return built;
    }
    const std::string stem = dir.file(name.substr(0, name.rfind('.')));
    built.image = readFile(dir.file(name));
    built.map = readText(stem + ".map");
    auto bytes = labelledBytes(readText(stem + ".sound.s"));
    // The order of the labels sets the song and effect numbers that modelGame plays, so it must
    // stay in step with them.
    for (const char *song : {"_sound_song0", "_sound_song1"})
        built.bank.songs.push_back({0, bytes[song]});
    for (const char *effect : {"_sound_sfx0", "_sound_sfx1", "_sound_sfx2"})
        built.bank.effects.push_back(bytes[effect]);
    return built;
}

// The joypad, active low: presses of one frame each.
std::uint8_t padAt(std::size_t frame, bool effects) {
    // `effect` marks the presses that start a sound effect. withoutEffects drops those and keeps
    // the ones that steer the music, so both runs go through the same songs, pause and fade.
    struct Press {
        std::size_t frame;
        std::uint8_t buttons;
        bool effect;
    };
    // The script covers the awkward moments: effects two frames apart (260, 262), an effect
    // between pause and resume (300, 330, 380), a fade followed by a second press of its button
    // (440, 560) and two effects in one frame (640).
    static const Press presses[] = {
        {100, up, true},        {140, down, true},     {180, left, true},     {230, right, false},
        {260, up, true},        {262, left, true},     {300, button1, false}, {330, down, true},
        {380, button1, false},  {440, button2, false}, {560, button2, false}, {600, right, false},
        {640, up | down, true}, {700, left, true},     {760, right, false},   {800, down, true},
    };
    std::uint8_t pad = emu::joypadIdle;
    // Entries of the same frame add up, as each clears its own bits. At 640, up | down is 0x03, so
    // bits 0 and 1 go low together.
    for (const Press &p : presses)
        if (p.frame == frame && (effects || !p.effect))
            pad = static_cast<std::uint8_t>(pad & ~p.buttons);
    return pad;
}

std::uint8_t withEffects(std::size_t frame) {
    return padAt(frame, true);
}
std::uint8_t withoutEffects(std::size_t frame) {
    return padAt(frame, false);
}

// game.c's main loop on the model: the calls each model frame's pad makes.
std::vector<PsgWrites> modelGame(const SoundBank &bank, TickPacing pacing, std::size_t start,
                                 std::uint8_t (*pad)(std::size_t), std::size_t frames) {
    GameReplay game;
    std::vector<PsgWrites> out;
    // Frame 0 holds both the bank's start and the first song's start, which matches how runGame
    // gathers everything up to the start's return.
    out.push_back(startBank(game, bank, pacing));
    std::uint8_t song = 0;
    playSong(game, song, false, out.back());
    std::uint8_t previous = 0xFF;
    for (std::size_t m = 1; m < frames; ++m) {
        PsgWrites &writes = out.emplace_back();
        // The tick comes before the pad is handled, so a press's writes follow the tick's within
        // the same frame. The comparison goes by frame, so this order has to match the game's
        // loop.
        gameTick(game, writes);
        // Model frame m is console frame start + m. With a start of 5, model frame 95 reads the
        // press scripted for frame 100.
        const std::uint8_t now = pad(start + m);
        // A bit is set where the button was up (1) and is now down (0). From 0xFF to 0xFE gives
        // 0x01; while the button stays down, `previous` is 0xFE too and the result is 0, so a held
        // button acts once.
        const auto pressed = static_cast<std::uint8_t>(previous & ~now);
        previous = now;
        if ((pressed & up) != 0)
            playEffect(game, 0, 2, writes);
        if ((pressed & down) != 0)
            playEffect(game, 1, 1, writes);
        if ((pressed & left) != 0)
            playEffect(game, 2, 3, writes);
        if ((pressed & right) != 0) {
            // The choice outlives a fade: button 2 later restarts whichever song was selected
            // last.
            song = song == 0 ? 1 : 0;
            playSong(game, song, false, writes);
        }
        if ((pressed & button1) != 0) {
            if (songState(game) == SongState::paused)
                resumeSong(game, writes);
            else
                pauseSong(game, writes);
        }
        if ((pressed & button2) != 0) {
            // The second press does different things depending on whether the fade has ended: with
            // no song left it starts the song again, otherwise it asks for another fade.
            if (songState(game) == SongState::none)
                playSong(game, song, false, writes);
            else
                fadeOut(game, 60, writes);
        }
    }
    return out;
}

struct GameRun {
    std::vector<PsgWrites> frames; // frame 0 everything up to the start's return
    std::size_t start = 0;         // the console frame in which the start returned
    // The first console frame that ended with slot 2 on a bank other than 2, or empty if none did.
    std::string pageChanged;
    emu::CallTiming timing;
};

GameRun runGame(const BuiltBankGame &built, emu::VideoSystem video,
                std::uint8_t (*pad)(std::size_t)) {
    GameRun run;
    emu::Console console;
    console.video = video;
    emu::powerOn(console, built.image, false);
    const std::uint16_t startCall =
        callOf(built.image, mapAddress(built.map, "_trillo_start_bank"));
    // A call instruction takes three bytes, so call address + 3 is where trillo_start_bank returns
    // to. Reaching it marks the end of the start.
    emu::watchAddress(console, static_cast<std::uint16_t>(startCall + 3));
    emu::measureCall(console, callOf(built.image, mapAddress(built.map, "_trillo_play")));
    // Folding console frames 0 to start into one shortens the list by `start` entries; the ten
    // extra frames make up for that.
    for (std::size_t f = 0; f < framesPlayed + 10; ++f) {
        console.joypad = pad(f);
        emu::runFrame(console);
        // Until the return address is reached, start moves on to the next frame. If it is reached
        // during frame 4, frames 0 to 3 have left start at 4. The page in slot 2 is checked from
        // that frame on, after the start has returned.
        if (console.watchedTimes.empty())
            run.start = f + 1;
        else if (console.slotBank[2] != 2 && run.pageChanged.empty())
            run.pageChanged = "console frame " + std::to_string(f);
    }
    run.frames.emplace_back();
    // The boot and the start may spread over several console frames, while the model has them as
    // one, so their writes are joined in order.
    for (std::size_t f = 0; f <= run.start; ++f)
        run.frames[0].insert(run.frames[0].end(), console.psgFrames[f].begin(),
                             console.psgFrames[f].end());
    run.frames.insert(run.frames.end(),
                      console.psgFrames.begin() + static_cast<std::ptrdiff_t>(run.start + 1),
                      console.psgFrames.end());
    run.timing = console.timing;
    return run;
}

// The PSG's registers after frame `frame` of `frames`.
PsgRegisters registersAfter(const std::vector<PsgWrites> &frames, std::size_t frame) {
    // PSG writes change single registers, so the state at a frame is found by applying every write
    // from the first frame on.
    PsgRegisters registers;
    for (std::size_t f = 0; f <= frame && f < frames.size(); ++f)
        applyPsgWrites(registers, frames[f]);
    return registers;
}

using GameCase = std::pair<const char *, emu::VideoSystem>; // image name, console

class SdccBankGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(SdccBankGame, TwoSongsAndThreeEffectsPlayAsTheModelSays) {
    const auto [name, video] = GetParam();
    ScratchDir dir;
    const BuiltBankGame built = buildBankGame(dir, name);
    ASSERT_EQ(built.failure, "");
    // The size is asserted before the header byte at 0x7FFF is read.
    ASSERT_EQ(built.image.size(), 0x10000u);
    // The high digit is the region, 7 for the Game Gear image and 4 for the Master System one; the
    // low digit E stands for 64 KB.
    EXPECT_EQ(built.image[0x7FFF], std::string(name).ends_with(".gg") ? 0x7E : 0x4E);
    for (const SoundEffect &effect : built.bank.effects)
        ASSERT_GT(effect.size(), 2u);

    const GameRun run = runGame(built, video, withEffects);
    ASSERT_GT(run.start, 0u);
    const std::vector<PsgWrites> model =
        modelGame(built.bank, pacingOn(video), run.start, withEffects, framesPlayed);
    // The two zeros say that no boot or start frames remain to be skipped, as runGame has already
    // folded them into frame 0.
    EXPECT_EQ(firstDifference({run.frames, 0, 0}, model), "");
    EXPECT_EQ(run.pageChanged, "") << "the game's page in slot 2 after every call";
    EXPECT_FALSE(run.timing.othersChanged);
    std::printf("trillo_play with a song and an effect, call included: worst %llu T-states\n",
                static_cast<unsigned long long>(run.timing.worstTStates));

    // The music's channels after each effect as a run without the effects has them: the same
    // dividers, attenuations and noise control, 40 frames after each effect's press.
    const GameRun plain = runGame(built, video, withoutEffects);
    for (const std::size_t press : {100, 140, 180, 260, 640, 700, 800}) {
        // Presses are console frames, while the lists begin at run.start: with a start of 5, the
        // press at 100 is checked at index 135. The same index fits `plain`, because the two pads
        // are equal up to frame 100.
        const std::size_t at = press + 40 - run.start;
        const PsgRegisters a = registersAfter(run.frames, at);
        const PsgRegisters b = registersAfter(plain.frames, at);
        EXPECT_EQ(a.toneDivider, b.toneDivider) << "after the press at " << press;
        EXPECT_EQ(a.attenuation, b.attenuation) << "after the press at " << press;
        EXPECT_EQ(a.noiseControl, b.noiseControl) << "after the press at " << press;
    }
}

std::uint8_t idle(std::size_t) {
    return emu::joypadIdle;
}

// player/README.md's commands for the game with a sound bank, run as they are from a folder
// that looks like the repository's top folder: the game plays its first song.
TEST(SdccBankGameReadme, TheReadmesCommandsBuildTheGameThatPlaysTheBank) {
    const std::string commands = fencedBlock(readText(sourceDir() + "/player/README.md"),
                                             "### A game with a sound bank", "sh");
    ASSERT_NE(commands, "");
    ScratchDir dir;
    linkRepository(dir.path.string());
    // With these options bash stops at the first failing command, unset variable or broken pipe,
    // so a failure early in the README's block is not hidden by a later success.
    const ProgramRun run =
        runProgram({"bash", "-euo", "pipefail", "-c", commands}, dir.path.string());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    BuiltBankGame built;
    built.image = readFile(dir.file("game.sms"));
    built.map = readText(dir.file("game.map"));
    ASSERT_EQ(built.image.size(), 0x10000u);
    EXPECT_EQ(built.image[0x7FFF], 0x4E);
    auto bytes = labelledBytes(readText(dir.file("sound.s")));
    for (const char *song : {"_sound_song0", "_sound_song1"})
        built.bank.songs.push_back({0, bytes[song]});
    for (const char *effect : {"_sound_sfx0", "_sound_sfx1", "_sound_sfx2"})
        built.bank.effects.push_back(bytes[effect]);
    // The README's game gets no presses, so this compares the first song alone, at the 60 Hz
    // pacing of five ticks in six frames.
    const GameRun played = runGame(built, emu::VideoSystem::ntsc, idle);
    EXPECT_EQ(firstDifference({played.frames, 0, 0}, modelGame(built.bank, TickPacing::fiveOfSix,
                                                               played.start, idle, framesPlayed)),
              "");
}

// Test names must be unique and may not contain a dot, so the image name can't serve. The Game
// Gear case is picked out first, since its console is NTSC as well.
std::string gameCaseName(const ::testing::TestParamInfo<GameCase> &param) {
    if (std::string(param.param.first).ends_with(".gg"))
        return "GameGear";
    return param.param.second == emu::VideoSystem::ntsc ? "Ntsc" : "Pal";
}

INSTANTIATE_TEST_SUITE_P(Consoles, SdccBankGame,
                         ::testing::Values(GameCase{"game.sms", emu::VideoSystem::ntsc},
                                           GameCase{"game.sms", emu::VideoSystem::pal},
                                           GameCase{"game.gg", emu::VideoSystem::ntsc}),
                         gameCaseName);

} // namespace
