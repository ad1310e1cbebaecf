// Writes the replay routine for SDCC games, player/trillo.s, from player/TRILLO.INC:
//   make-trillo-s TRILLO.INC trillo.s
// A test holds the committed trillo.s to what this writes.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/trillo_sdas.h"
#include "util/file_io.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: make-trillo-s TRILLO.INC trillo.s\n");
        return 2;
    }
    std::vector<std::uint8_t> source;
    if (!warbler::readWholeFile(argv[1], source)) {
        std::fprintf(stderr, "make-trillo-s: cannot read %s\n", argv[1]);
        return 1;
    }
    const warbler::SdasTranslation translated =
        warbler::translateTrilloToSdas(std::string(source.begin(), source.end()));
    if (!translated.error.empty()) {
        std::fprintf(stderr, "make-trillo-s: %s:%s\n", argv[1], translated.error.c_str());
        return 1;
    }
    if (!warbler::writeWholeFile(argv[2], translated.text)) {
        std::fprintf(stderr, "make-trillo-s: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
