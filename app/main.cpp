// warbler: the interactive program. The first argument names the module unless it begins
// with "-"; --help and --version answer without starting the screen.
#include <cstdio>
#include <string_view>

#include "app/program.h"
#include "core/asm_writer.h"
#include "util/process.h"

namespace {

constexpr std::string_view usageText =
    "Usage: warbler [MODULE]\n"
    "Converts a four-channel MOD module into Z80 assembly source for the TRILLO replay routine,\n"
    "on an 80x25 text screen: the conversion, its options, and options files.\n"
    "\n"
    "  MODULE        the module (\".MOD\" added when it has no extension); without it, or\n"
    "                when the first argument begins with \"-\", the program asks for it\n"
    "  -h, --help    show this text\n"
    "      --version show the version\n"
    "\n"
    "Only the first argument is looked at. The batch converter is warbler-convert.\n";

} // namespace

int main(int argc, char **argv) {
    warbler::ignoreFileSizeSignal();
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") {
        std::fwrite(usageText.data(), 1, usageText.size(), stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("Warbler %.*s%.*s\n", static_cast<int>(warbler::versionText.size()),
                    warbler::versionText.data(), static_cast<int>(warbler::creditText.size()),
                    warbler::creditText.data());
        return 0;
    }
    return warbler::runWarbler(first.starts_with('-') ? std::string_view() : first);
}
