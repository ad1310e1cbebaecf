// Writes a replay routine for SDCC games in the syntax of sdasz80 from its TASM-style source:
//   make-trillo-s player/TRILLO_GAME.INC player/trillo.s
//   make-trillo-s player/TRILLOX.INC player/trillox.s
// Tests hold the committed files to what this writes.
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tools/trillo_sdas.h"
#include "util/command_line.h"
#include "util/file_io.h"
#include "util/files.h"

namespace {

constexpr std::string_view program = "make-trillo-s";

} // namespace

int main(int argc, char **argv) {
    using namespace warbler;
    if (argc != 3) {
        sayError(program, "usage: make-trillo-s ROUTINE.INC OUTPUT.s");
        return usageErrorStatus;
    }
    std::vector<std::uint8_t> source;
    int error = 0;
    if (!readWholeFile(argv[1], source, std::numeric_limits<std::size_t>::max(), &error)) {
        sayError(program, "cannot read " + std::string(argv[1]) + ": " + openFailureReason(error));
        return 1;
    }
    const std::string sourceName = std::filesystem::path(argv[1]).filename().string();
    const std::string outputName = std::filesystem::path(argv[2]).filename().string();
    const SdasTranslation translated =
        translateTrilloToSdas(std::string(source.begin(), source.end()), {sourceName, outputName});
    if (!translated.error.empty()) {
        sayError(program, std::string(argv[1]) + ":" + translated.error);
        return 1;
    }
    if (!writeWholeFile(argv[2], translated.text)) {
        sayError(program, "cannot write " + std::string(argv[2]));
        return 1;
    }
    return 0;
}
