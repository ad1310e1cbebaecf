// warbler: the interactive program. The first argument names the module unless it begins
// with "-"; --help and --version answer without starting the screen.
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/program.h"
#include "app/session.h"
#include "app/shared_options.h"
#include "util/command_line.h"
#include "util/process.h"

namespace {

constexpr std::string_view program = "warbler";

// The usage text is in two parts, passed to answeredAtOnce along with the option rules.
constexpr std::string_view usageStart =
    "Usage: warbler [MODULE]\n"
    "Converts a four-channel MOD module into Z80 assembly source for the TRILLO\n"
    "replay routine, on an 80x25 text screen: the conversion, its options, and\n"
    "options files.\n"
    "\n"
    "  MODULE        the module (\".MOD\" added when it has no extension); without it,\n"
    "                or when the first argument begins with \"-\", the program asks\n"
    "                for it\n";

constexpr std::string_view usageEnd =
    "\n"
    "Only the first argument is looked at. The batch converter is warbler-convert.\n";

} // namespace

int main(int argc, char **argv) {
    // Comes before anything is written, so that it already holds for the help and version output.
    warbler::ignoreFileSizeSignal();
    // Without an argument argv[1] is null, which a string_view must not be built from.
    const std::string_view first = argc > 1 ? argv[1] : "";
    const warbler::OptionRule rules[] = {warbler::helpRule, warbler::versionRule};
    const std::string version = warbler::versionLine();
    if (warbler::answeredAtOnce({program, "MODULE", usageStart, usageEnd, 16, version, rules},
                                first))
        return warbler::finishStandardOutput(program, 0);
    // The count is tested rather than the text, so an empty argument is still checked while a
    // missing one is not. A nonzero status ends the program before a session exists.
    if (argc > 1)
        if (const int status = warbler::checkNameGiven(program, "MODULE", first); status != 0)
            return status;
    warbler::Session session;
    // An argument such as "-x" that gets this far is passed on as an empty name, the same as no
    // argument. The view points into argv, which lasts as long as the program.
    return warbler::runWarbler(session, first.starts_with('-') ? std::string_view() : first);
}
