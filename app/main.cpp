// warbler: the interactive program. The first argument names the module unless it begins
// with "-"; --help and --version answer without starting the screen.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/program.h"
#include "app/session.h"
#include "util/command_line.h"
#include "util/process.h"

namespace {

constexpr std::string_view program = "warbler";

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

void print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

int main(int argc, char **argv) {
    warbler::ignoreFileSizeSignal();
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") {
        print(usageText);
        return warbler::finishStandardOutput(program, 0);
    }
    if (first == "--version") {
        print(warbler::warblerVersion() + "\n");
        return warbler::finishStandardOutput(program, 0);
    }
    if (argc > 1)
        if (const int status = warbler::checkNameGiven(program, "MODULE", first); status != 0)
            return status;
    warbler::Session session;
    return warbler::runWarbler(session, first.starts_with('-') ? std::string_view() : first);
}
