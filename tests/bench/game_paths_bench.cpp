// Every path of the game driver's tick (player/TRILLO_GAME.INC) measured on the emulated
// console (tools/bench-game-driver runs it): a sound bank of songs that take the routine's
// longest ways (every row a break with a new noise control at speed 1, the end marker followed,
// speeds from 1 to 31, a song that crosses banks, and a corpus song over 16 KB), all paged, and
// effects on a tone channel, the noise channel and both, played by the test program of
// tests/player/driver_program with a script of game calls drawn at random (effects of any
// priority, fades of 1 to 255 frames, volumes, songs, pauses, the sound toggle), on 60 Hz and
// 50 Hz consoles, held to the model frame by frame. Prints the worst tick of each combination
// of the routine's paths that came, the call included.
//   warbler-game-paths [SONG.mod]... FRAMES
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bank/sound_bank.h"
#include "console.h"
#include "driver_program.h"
#include "played_frames.h"
#include "replay/game_model.h"
#include "rom/coff_symbols.h"
#include "rom_build.h"
#include "test_modules.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

constexpr std::uint64_t goalTStates = 1500;

// The routine's paths, by the label that begins each, and what the table calls them. One kind
// of call cannot keep to the goal, and is shown apart: a row of speed 1 that ends its pattern,
// as the next call plays the next pattern's first row, so this one takes that pattern: found
// ahead (in a call without a row of the pattern), or found now, reading the order list too,
// when no call of the pattern was without a row (its every row at speed 1, and no call that
// only counts: at 50 Hz, or a pattern of fewer than six rows at 60 Hz).
struct Path {
    const char *label;
    const char *name;
};
constexpr Path paths[] = {
    {"TRILLO_FADE_STEP", "fade"},
    {"TRILLO_FADE_ENDED", "fade's end"},
    {"TRILLO_CALL_COUNTED", "counted call"},
    {"TRILLO_EFFECT_WRITE", "effect row"},
    {"TRILLO_EFFECT_END", "effect's end"},
    {"TRILLO_GIVE_BACK_EFFECT_ROW", "channels given back"},
    {"TRILLO_TAKE_AHEAD", "next pattern taken"},
    {"TRILLO_FIND_NOW_SLOW", "next position found now"},
    {"TRILLO_FIND_POSITION", "next position (counted call, after a give back)"},
    {"TRILLO_LOOK_AHEAD", "next position found ahead"},
    {"TRILLO_NEXT_PATTERN", "pattern's end"},
    {"TRILLO_TAKE_AT_ONCE", "next pattern taken at once"},
    {"TRILLO_FIND_AT_ONCE", "next position found at once"},
    {"TRILLO_END_REACHED", "song's end reached"},
    {"TRILLO_AT_ONCE_END", "song's end reached"},
    {"TRILLO_PLAY_ROW", "row"},
    {"TRILLO_REWRITE_LEVELS", "levels again"},
    {"TRILLO_SONG_ENDED", "song ended"},
};
constexpr std::size_t pathIndex(std::string_view label) {
    std::size_t k = 0;
    while (k < std::size(paths) && paths[k].label != label)
        ++k;
    return k;
}
constexpr std::size_t foundNowPath = pathIndex("TRILLO_FIND_NOW_SLOW"),
                      foundAtOncePath = pathIndex("TRILLO_FIND_AT_ONCE"),
                      takenAtOncePath = pathIndex("TRILLO_TAKE_AT_ONCE"),
                      rowPath = pathIndex("TRILLO_PLAY_ROW");

// The busiest effect: tone channel 1 and the noise channel, a tick a row, all five bytes
// written in every row (the noise control new each time).
SoundEffect busiestEffect() {
    SoundEffect effect{0x0A};
    for (std::uint8_t row = 0; row < 24; ++row)
        effect.insert(effect.end(), {1, 5, static_cast<std::uint8_t>(0xA0 | row % 16),
                                     static_cast<std::uint8_t>(row + 4),
                                     static_cast<std::uint8_t>(0xB0 | row % 16),
                                     static_cast<std::uint8_t>(0xE0 | row % 8),
                                     static_cast<std::uint8_t>(0xF0 | (15 - row % 16))});
    effect.push_back(0);
    return effect;
}

// A small deterministic generator, the same on every machine.
struct Draw {
    std::uint32_t state = 2024;
    std::uint32_t operator()(std::uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    }
};

std::vector<GameCall> randomScript(std::size_t frames, std::size_t songs, std::size_t effects) {
    using K = GameCallKind;
    constexpr std::uint8_t fades[] = {1, 2, 3, 4, 5, 7, 10, 15, 16, 30, 60, 120, 255};
    Draw draw;
    std::vector<GameCall> calls{{1, K::playSong, 0, 0}};
    for (std::size_t f = 2; f < frames; ++f) {
        const auto song = static_cast<std::uint8_t>(draw(static_cast<std::uint32_t>(songs)));
        if (draw(5) == 0)
            calls.push_back({f, K::effect,
                             static_cast<std::uint8_t>(draw(static_cast<std::uint32_t>(effects))),
                             static_cast<std::uint8_t>(draw(16))});
        if (draw(70) == 0)
            calls.push_back({f, K::fadeOut, fades[draw(std::size(fades))], 0});
        if (draw(60) == 0)
            calls.push_back({f, K::volume, static_cast<std::uint8_t>(draw(16)), 0});
        if (draw(90) == 0)
            calls.push_back({f, K::playSong, song, static_cast<std::uint8_t>(draw(2))});
        if (draw(400) == 0)
            calls.push_back({f, K::pause, 0, 0});
        if (draw(40) == 0)
            calls.push_back({f, K::resume, 0, 0});
        if (draw(900) == 0)
            calls.push_back({f, K::stop, 0, 0});
        if (draw(1500) == 0) {
            calls.push_back({f, K::toggle, 0, 0});
            calls.push_back({f + 1 + draw(30), K::toggle, 0, 0});
        }
    }
    std::stable_sort(calls.begin(), calls.end(),
                     [](const GameCall &a, const GameCall &b) { return a.frame < b.frame; });
    return calls;
}

struct BuiltBench {
    std::string failure;
    SoundBank bank;
    std::vector<std::uint8_t> image;
    std::vector<std::uint16_t> pathAddresses; // of `paths`, in their order
    std::uint16_t gameCall = 0;               // the program's call of the game calls
};

BuiltBench buildBench(const ScratchDir &dir, const std::vector<std::string> &modules) {
    BuiltBench built;
    const std::string work = dir.path.string();
    built.failure = writeSongAndOptions(work, everyRowBreaks(), {});
    if (!built.failure.empty())
        return built;
    writeFile(dir.file("speeds.mod"), modbuild::build(speedChanges()));
    writeFile(dir.file("across.mod"), modbuild::build(acrossBanks()));
    std::vector<std::string> songs{"song.mod", "speeds.mod", "across.mod"};
    songs.insert(songs.end(), modules.begin(), modules.end());
    BankContents contents;
    contents.name = "BANK";
    for (const std::string &song : songs) {
        const ProgramRun run = runProgram(
            {converterProgram(), "-q", "-c", "player.cfg", "--song-only", "-o", "song.inc", song},
            work);
        if (run.exitStatus != 0) {
            built.failure = run.output;
            return built;
        }
        contents.songItems.push_back({"SONG", song});
        contents.bank.songs.push_back({0, songDataFromAsm(readText(dir.file("song.inc")))});
    }
    contents.bank.effects = driverTestEffects();
    contents.bank.effects.push_back(busiestEffect());
    for (std::size_t e = 0; e < contents.bank.effects.size(); ++e)
        contents.effectItems.push_back({"SFX_" + std::to_string(e), "test"});
    const std::vector<SongPlacement> placed = placeSongs(contents);
    const std::string table = bankSource(contents, placed, AsmDialect::tasm);
    const std::string songLines = bankSongsSource(contents, placed);
    writeFile(dir.file("BANK.asm"), {table.begin(), table.end()});
    writeFile(dir.file("BANK_songs.asm"), {songLines.begin(), songLines.end()});
    const std::string source = driverProgram(
        "BANK", ".include BANK.asm\n" + segaHeaderLines() + ".include BANK_songs.asm\n.org " +
                    std::to_string(imageBytesFor(placed) - 1) + "\n  .db 0\n");
    writeFile(dir.file("bench.asm"), {source.begin(), source.end()});
    const std::string routine = readText(sourceDir() + "/player/TRILLO_GAME.INC");
    writeFile(dir.file("TRILLO_GAME.INC"), {routine.begin(), routine.end()});
    built.image = assembleWithGnuAs(
        work, "bench.asm", {"TRILLO_GAME.INC", "BANK.asm", "BANK_songs.asm"}, built.failure);
    if (built.image.empty())
        return built;
    const std::vector<std::uint8_t> object = readFile(dir.file("gnu/image.o"));
    const std::vector<CoffSymbol> symbols = coffSymbols(object);
    for (const Path &path : paths) {
        const auto address = symbolValue(symbols, path.label);
        if (!address) {
            built.failure = std::string("the routine has no label ") + path.label;
            return built;
        }
        built.pathAddresses.push_back(static_cast<std::uint16_t>(*address));
    }
    const auto gameCall = symbolValue(symbols, "GAME_CALL");
    if (!gameCall) {
        built.failure = "the program has no label GAME_CALL";
        return built;
    }
    built.gameCall = static_cast<std::uint16_t>(*gameCall);
    built.bank = contents.bank;
    return built;
}

std::string pathText(std::uint32_t mask) {
    std::string text;
    for (std::size_t k = 0; k < std::size(paths); ++k) {
        // Two labels may begin the same path, reached two ways: named once.
        const auto named = [&](std::size_t j) {
            return (mask & (1u << j)) != 0 && std::string_view(paths[j].name) == paths[k].name;
        };
        bool before = false;
        for (std::size_t j = 0; j < k; ++j)
            before = before || named(j);
        if (named(k) && !before)
            text += (text.empty() ? "" : " + ") + std::string(paths[k].name);
    }
    return text.empty() ? "counting only" : text;
}

bool has(std::uint32_t mask, std::size_t path) {
    return (mask & (1u << path)) != 0;
}

// The worst of each game call, its own call included: what the program's call of the dispatch
// measured less the dispatch's 14 T-states for each kind before it.
void printGameCalls(const BuiltBench &built, emu::VideoSystem video,
                    const std::vector<GameCall> &script, std::size_t frames) {
    static constexpr const char *names[] = {
        "TRILLO_PLAY_SONG", "TRILLO_STOP_SONG",  "TRILLO_PAUSE_SONG",  "TRILLO_RESUME_SONG",
        "TRILLO_FADE_OUT",  "TRILLO_SET_VOLUME", "TRILLO_PLAY_EFFECT", "TRILLO_TOGGLE_SOUND"};
    const DriverRun run =
        runDriver(built.image, video, script, frames, built.pathAddresses, built.gameCall);
    std::uint64_t worst[std::size(names)] = {};
    for (std::size_t k = 0; k < run.calls.size() && k < script.size(); ++k) {
        const auto kind = static_cast<std::size_t>(script[k].kind);
        const std::uint64_t dispatch = 14 * (kind + 1);
        worst[kind] = std::max(worst[kind], run.calls[k].tStates - dispatch);
    }
    std::printf("  game calls, worst with the call:");
    for (std::size_t kind = 0; kind < std::size(names); ++kind)
        std::printf("%s %s %llu", kind == 0 ? "" : ",", names[kind],
                    static_cast<unsigned long long>(worst[kind]));
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: warbler-game-paths [SONG.mod]... FRAMES\n");
        return 2;
    }
    const std::size_t frames = std::strtoul(argv[argc - 1], nullptr, 10);
    const std::vector<std::string> modules(argv + 1, argv + argc - 1);
    ScratchDir dir;
    ::setenv("WARBLER_BINARY_DIR", WARBLER_BUILD_ROOT, 1);
    const BuiltBench built = buildBench(dir, modules);
    if (!built.failure.empty() || built.image.empty()) {
        std::fprintf(stderr, "warbler-game-paths: the program was not built: %s\n",
                     built.failure.c_str());
        return 1;
    }
    const std::vector<GameCall> script =
        randomScript(frames, built.bank.songs.size(), built.bank.effects.size());
    std::printf("game driver paths: %zu songs (all paged), %zu effects, %zu game calls drawn at "
                "random over %zu frames\n",
                built.bank.songs.size(), built.bank.effects.size(), script.size(), frames);
    bool met = true;
    for (const emu::VideoSystem video : {emu::VideoSystem::ntsc, emu::VideoSystem::pal}) {
        const DriverRun run = runDriver(built.image, video, script, frames, built.pathAddresses);
        const std::vector<PsgWrites> model =
            gameFrames(built.bank, frames, script, pacingOn(video));
        const std::string differs = firstDifference(run.played, model);
        std::map<std::uint32_t, std::pair<std::size_t, std::uint64_t>> worst; // count, T-states
        std::uint64_t others = 0, takenAtOnce = 0, foundAtOnce = 0;
        for (const emu::CallRecord &call : run.calls) {
            auto &[count, most] = worst[call.paths];
            ++count;
            most = std::max(most, call.tStates);
            const bool withRow = has(call.paths, rowPath);
            const bool finds = has(call.paths, foundNowPath) || has(call.paths, foundAtOncePath);
            std::uint64_t &kind = !withRow                           ? others
                                  : finds                            ? foundAtOnce
                                  : has(call.paths, takenAtOncePath) ? takenAtOnce
                                                                     : others;
            kind = std::max(kind, call.tStates);
        }
        std::vector<std::pair<std::uint64_t, std::uint32_t>> order;
        for (const auto &[mask, seen] : worst)
            order.emplace_back(seen.second, mask);
        std::sort(order.rbegin(), order.rend());
        std::printf("%s: %zu ticks, as the model: %s; the game's page kept: %s; IX, IY and the "
                    "other set kept: %s\n",
                    video == emu::VideoSystem::ntsc ? "NTSC" : "PAL", run.calls.size(),
                    differs.empty() ? "yes" : differs.c_str(),
                    run.pageChanged.empty() ? "yes" : run.pageChanged.c_str(),
                    run.timing.othersChanged ? "no" : "yes");
        std::printf("  worst tick with the call: %llu T-states on every path but one (goal at "
                    "most %llu);\n  a row of speed 1 that ends its pattern and takes the next: "
                    "%llu, %llu when it finds that one too\n",
                    static_cast<unsigned long long>(others),
                    static_cast<unsigned long long>(goalTStates),
                    static_cast<unsigned long long>(takenAtOnce),
                    static_cast<unsigned long long>(foundAtOnce));
        for (const auto &[most, mask] : order)
            std::printf("  %5llu  %7zu ticks  %s\n", static_cast<unsigned long long>(most),
                        worst[mask].first, pathText(mask).c_str());
        printGameCalls(built, video, script, frames);
        met = met && differs.empty() && run.pageChanged.empty() && others <= goalTStates &&
              !run.timing.othersChanged;
    }
    std::printf("%s\n",
                met ? "goals met but for a row of speed 1 that ends its pattern" : "goals NOT met");
    return met ? 0 : 1;
}
