// The game driver's goals, measured on the emulated console (tools/bench-game-driver runs it):
// the example game (examples/sdcc_game, built by its build-game with the README's commands)
// around a sound bank of two songs and the three bundled effects, its second song played with
// an effect started every 12 frames, on 60 Hz and 50 Hz consoles. Prints the worst frame of
// trillo_play with the call, its RAM from the linker's map, and where the songs landed.
//   warbler-game-bench FIRST.mod SECOND.mod FRAMES
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "sdcc_build.h"
#include "tests/engine/fixtures.h"
#include "util/process.h"

using namespace warbler;

namespace {

constexpr std::uint64_t goalTStates = 1500;
constexpr std::size_t goalRamBytes = 32;

// Right once (the second song), then up, down and left in turn every 12 frames.
std::uint8_t pad(std::size_t frame) {
    if (frame == 20)
        return emu::joypadIdle & ~0x08;
    if (frame > 40 && frame % 12 == 0)
        return static_cast<std::uint8_t>(emu::joypadIdle & ~(1u << (frame / 12 % 3)));
    return emu::joypadIdle;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: warbler-game-bench FIRST.mod SECOND.mod FRAMES\n");
        return 2;
    }
    const std::size_t frames = std::strtoul(argv[3], nullptr, 10);
    testing::ScratchDir dir;
    ::setenv("WARBLER_BUILD_DIR", WARBLER_BUILD_ROOT, 1);
    const ProgramRun built =
        runProgram({std::string(WARBLER_SOURCE_ROOT) + "/examples/sdcc_game/build-game",
                    dir.file("game.sms"), argv[1], argv[2]},
                   dir.path.string());
    if (built.exitStatus != 0) {
        std::fprintf(stderr, "build-game failed: %s\n", built.output.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> image = testing::readFile(dir.file("game.sms"));
    const std::string map = testing::readText(dir.file("game.map"));
    const std::string bank = testing::readText(dir.file("game.sound.s"));
    const std::size_t ram = testing::mapAddress(map, "l__TRILLO_RAM");
    std::printf("sound bank (one step, warbler-bank):\n");
    std::istringstream lines(bank);
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with("; song") || line.starts_with("; effect") ||
            line.starts_with("; Link"))
            std::printf("  %s\n", line.c_str() + 2);
    std::printf("image: %zu bytes; the driver's RAM: %zu bytes (goal at most %zu)\n", image.size(),
                ram, goalRamBytes);
    bool met = ram <= goalRamBytes;
    for (const emu::VideoSystem video : {emu::VideoSystem::ntsc, emu::VideoSystem::pal}) {
        emu::Console console;
        console.video = video;
        emu::powerOn(console, image, false);
        emu::measureCall(console, testing::callOf(image, testing::mapAddress(map, "_trillo_play")));
        std::size_t pageChanged = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            console.joypad = pad(f);
            emu::runFrame(console);
            pageChanged += f > 10 && console.slotBank[2] != 2 ? 1 : 0;
        }
        std::printf("%s, %zu frames, music and an effect nearly always: worst trillo_play %llu "
                    "T-states with the call (goal at most %llu), %zu calls; the game's page "
                    "changed after %zu\n",
                    video == emu::VideoSystem::ntsc ? "NTSC" : "PAL", frames,
                    static_cast<unsigned long long>(console.timing.worstTStates),
                    static_cast<unsigned long long>(goalTStates), console.timing.calls,
                    pageChanged);
        met = met && console.timing.worstTStates <= goalTStates && pageChanged == 0;
    }
    std::printf("%s\n", met ? "goals met" : "goals NOT met");
    return met ? 0 : 1;
}
