// extended-measure: the extended format measured over modules, for the closing figures and
// tools/measure-extended. Per module: the song data's size in the standard format and in the
// extended one, and the TRILLOX routine's worst call (T-states, the call included) and the
// RAM it wrote, from the ROM built with the extended song and played on the emulated console,
// NTSC and PAL, for as many frames as the song plays before it loops or ends (at most -f).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "core/asm_writer.h"
#include "core/module.h"
#include "core/song_data.h"
#include "extended/conversion.h"
#include "extended/replay.h"
#include "played_frames.h"
#include "rom/image_build.h"
#include "util/files.h"

using namespace warbler;

namespace {

constexpr std::uint16_t ramBase = 0xC010; // TRILLOX_RAM in the program Warbler writes
constexpr std::size_t routineRam = 84;

std::string textOf(const std::vector<std::uint8_t> &bytes) {
    return {bytes.begin(), bytes.end()};
}

struct Played {
    std::uint64_t worst = 0;
    std::size_t ramBytes = 0;
    bool strayWrites = false;
};

Played play(const std::vector<std::uint8_t> &image, emu::VideoSystem video, std::size_t frames) {
    emu::Console console;
    testing::playImage(console, image, false, emu::findPlayCall(image), frames, nullptr, video);
    Played played;
    played.worst = console.timing.worstTStates;
    for (std::size_t a = 0; a < routineRam; ++a)
        played.ramBytes += console.ramWritten[ramBase - 0xC000 + a] ? 1 : 0;
    played.strayWrites = !testing::strayRamWrites(console, ramBase - 0xC000 + routineRam).empty();
    return played;
}

// Frames of the song up to its loop or end at 50 Hz, at most `limit`.
std::size_t songFrames(const std::vector<std::uint8_t> &song, std::size_t limit) {
    extended::ReplayState state;
    extended::startSong(state, song, TickPacing::everyCall);
    std::size_t frames = 0;
    while (frames < limit && !state.songOver) {
        PsgWrites writes;
        extended::playTick(state, song, writes);
        ++frames;
    }
    return frames;
}

} // namespace

int main(int argc, char **argv) {
    std::size_t frameLimit = 20000;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-f") == 0) {
        frameLimit = std::strtoul(argv[2], nullptr, 10);
        first = 3;
    }
    const char *root = std::getenv("WARBLER_SOURCE_ROOT");
    const std::string routineName =
        std::string(root != nullptr ? root : WARBLER_SOURCE_ROOT) + "/player/TRILLOX.INC";
    std::vector<std::uint8_t> routine;
    if (!readWholeFile(routineName, routine)) {
        std::fprintf(stderr, "extended-measure: cannot read %s\n", routineName.c_str());
        return 1;
    }
    std::printf("%-44s %8s %8s %6s %7s %7s %4s\n", "module", "standard", "extended", "ratio",
                "worstN", "worstP", "RAM");
    int status = 0;
    for (int i = first; i < argc; ++i) {
        std::vector<std::uint8_t> bytes;
        Module module;
        OptionSet options;
        resetOptions(options);
        ByteFile file;
        if (!readModuleBytes(argv[i], bytes)) {
            std::fprintf(stderr, "extended-measure: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        openMemory(file, bytes);
        if (readModule(file, argv[i], module, options) != LoadResult::ok) {
            std::fprintf(stderr, "extended-measure: %s is no module\n", argv[i]);
            status = 1;
            continue;
        }
        TextSink program;
        const extended::EncodedSong song = extended::runExtendedConversion(
            program, module, options, bytes, CalendarDate{2027, 1, 1}, {});
        RomSources sources;
        sources.program = program.memory;
        sources.programName = argv[i];
        sources.routine = textOf(routine);
        sources.routineName = routineName;
        sources.routineFile = "TRILLOX.INC";
        const RomBuild built = buildRomImage(sources, RomRegion::exportMasterSystem);
        std::string name = argv[i];
        name = name.substr(name.rfind('/') + 1);
        if (built.image.empty()) {
            std::printf("%-44s %8u %8zu  (no image: %s)\n", name.c_str(), songDataBytes(module),
                        song.bytes.size(), built.failure.c_str());
            status = 1;
            continue;
        }
        const std::size_t frames = songFrames(song.bytes, frameLimit) + 8;
        const Played ntsc = play(built.image, emu::VideoSystem::ntsc, frames * 6 / 5);
        const Played pal = play(built.image, emu::VideoSystem::pal, frames);
        std::printf("%-44s %8u %8zu %5.1f%% %7llu %7llu %4zu%s\n", name.c_str(),
                    songDataBytes(module), song.bytes.size(),
                    100.0 * static_cast<double>(song.bytes.size()) / songDataBytes(module),
                    static_cast<unsigned long long>(ntsc.worst),
                    static_cast<unsigned long long>(pal.worst),
                    std::max(ntsc.ramBytes, pal.ramBytes),
                    ntsc.strayWrites || pal.strayWrites ? " stray RAM writes" : "");
        std::fflush(stdout);
    }
    return status;
}
