// The whole interactive program on the in-memory console, from start-up to quitting, under
// any key stream. Input: byte 0 chooses whether the module is named on the command line
// (bit 0 clear) or typed at the prompt, and the start cursor's row; byte 1 its column and
// the screen found at start; then the key codes as the console delivers them (0 and a code
// for an extended key). The keys are handed over one at a time, each when the program waits
// for it; when they run out, Esc backs out of every dialog and End and Enter choose Quit,
// twice at most: a program still waiting then is a hang, and the console aborts.
//
// The program runs in a scratch folder of its own with a small module in it, which is its
// working directory during the run (so give libFuzzer absolute paths); a "/" is never
// typed, so every name it is given stays in that folder. Sound goes to an output that takes
// every buffer at once, so no sound server is needed, and a song that loops plays until it
// is stopped: what the program shows never depends on time.
//
// Checked: the program returns 0 and gives the console back as it found it, screen,
// cursor and colour; windows are closed in balance (a few open at any key, none at the
// end); the cursor is shown only on a line editor's field (white on black); the module
// is never written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "app/program.h"
#include "app/session.h"
#include "audio/sound_output.h"
#include "tests/engine/fixtures.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/console.h"
#include "ui/keys.h"
#include "ui/memory_console.h"
#include "ui/screen.h"
#include "util/file_io.h"

using namespace warbler;
using warbler::fuzz::patternedScreen;
using warbler::fuzz::require;

namespace {

constexpr std::size_t headerBytes = 2;
constexpr std::string_view moduleName = "song.MOD";
// The deepest the program nests its saved screens: the start-up screen, an editor's window
// and list, a box over it, the error box over that; three more leave room for any path.
constexpr std::size_t mostScreenCopies = 8;
constexpr std::uint8_t fieldColour = 0x0F; // the line editor's white on black

// Sound that goes nowhere: every buffer is taken at once and none is held.
SoundOutput silentOutput() {
    SoundOutput output;
    output.open = [](void *, std::string &) { return true; };
    output.write = [](void *, const std::int16_t *, std::size_t, std::string &) { return true; };
    output.flush = [](void *) {};
    output.latency = [](void *) -> std::uint64_t { return 0; };
    output.close = [](void *) {};
    output.interrupt = [](void *, bool) {};
    return output;
}

// The scratch folder with the module, made at the first run; the working directory to go
// back to after each run.
struct Folder {
    ScratchFolder scratch;
    std::vector<std::uint8_t> module = modbuild::build(testing::smallSong());
    int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
};

Folder &folder() {
    static Folder made = [] {
        // quitProgram ends the terminal's row on standard output; a run is not a terminal.
        require(std::freopen("/dev/null", "w", stdout) != nullptr, "standard output is quiet");
        return Folder{};
    }();
    return made;
}

// After a run: the module as it was, and the folder emptied again of what the run wrote. (A
// temporary file left behind cannot be told from a name typed like one.)
void requireFolderAndClean(const Folder &place) {
    std::vector<std::uint8_t> module;
    require(readWholeFile(std::string(moduleName), module) && module == place.module,
            "the module is never written");
    std::error_code error;
    std::vector<std::filesystem::path> written;
    for (const auto &entry : std::filesystem::directory_iterator(".", error))
        if (entry.path().filename() != moduleName)
            written.push_back(entry.path());
    for (const std::filesystem::path &name : written)
        std::filesystem::remove_all(name, error);
    require(!error, "the scratch folder can be listed and emptied");
}

// Hands over the keys one at a time, then the closing keys.
struct KeyFeed {
    const std::uint8_t *next;
    const std::uint8_t *end;
    std::size_t closingGiven = 0;

    void handOver() {
        static const std::vector<ScriptedKey> closing = {
            pressEscape, pressEscape, pressEscape, pressEscape, pressEscape, pressEscape,
            pressEnd,    pressEnter,  pressEscape, pressEscape, pressEscape, pressEscape,
            pressEscape, pressEscape, pressEnd,    pressEnter};
        while (next != end) {
            const std::uint8_t code = *next++;
            if (code == keyExtended && next != end) {
                scriptKeys({ScriptedKey{*next++, true}});
                return;
            }
            if (code != keyExtended && code != '/') {
                scriptKeys({ScriptedKey{code}});
                return;
            }
        }
        if (closingGiven < closing.size())
            scriptKeys({closing[closingGiven++]});
    }
};

void requirePictures(const ScreenBuffer &start, const ConsoleStart &startValues) {
    const std::vector<PresentedPicture> &pictures = presentedPictures();
    require(!pictures.empty(), "the program shows something");
    for (std::size_t i = 0; i + 1 < pictures.size(); ++i) {
        const ConsoleCursor &cursor = pictures[i].cursor;
        require(!cursor.visible ||
                    (cursor.column < screenColumns && cursor.row < screenRows &&
                     pictures[i].screen.at(cursor.column, cursor.row).attribute == fieldColour),
                "the cursor is shown only in a line editor's field");
    }
    const PresentedPicture &last = pictures.back();
    require(last.screen.cells == start.cells &&
                last.cursor == ConsoleCursor{startValues.cursorColumn, startValues.cursorRow, true},
            "quitting shows the screen and the cursor found at start");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < headerBytes)
        return 0;
    Folder &place = folder();
    require(!place.scratch.path.empty() && place.home >= 0 &&
                ::chdir(place.scratch.path.c_str()) == 0,
            "the run has its scratch folder");
    if (!std::filesystem::exists(moduleName))
        require(writeWholeFile(
                    std::string(moduleName),
                    {reinterpret_cast<const char *>(place.module.data()), place.module.size()}),
                "the module is written");

    resetMemoryConsole();
    const ConsoleStart startValues{data[1] % screenColumns, (data[0] >> 1) % screenRows,
                                   static_cast<std::uint8_t>(0x80 | data[1] >> 1)};
    const ScreenBuffer start = patternedScreen(data[1]);
    setMemoryConsoleStart(startValues, start);
    KeyFeed feed{data + headerBytes, data + size};
    onScriptUsedUp([&feed] {
        require(screenCopiesOut() >= 1 && screenCopiesOut() <= mostScreenCopies,
                "at a key, the start-up screen and a few windows are saved");
        feed.handOver();
    });

    auto session = std::make_unique<Session>();
    session->listening.output = silentOutput();
    const bool typed = (data[0] & 1) != 0;
    const int status = runWarbler(*session, typed ? std::string_view() : "song");
    session.reset();

    require(status == 0, "the program ends with status 0");
    require(!memoryConsoleIsOpen(), "the console is given back");
    require(screenCopiesOut() == 0, "every window opened is closed");
    require(screen.cells == start.cells && textColor == startValues.color,
            "the screen and the colour are as found at start");
    requirePictures(start, startValues);
    requireFolderAndClean(place);
    require(::fchdir(place.home) == 0, "the working directory is given back");
    resetMemoryConsole(); // frees what the run took, or libFuzzer would look for a leak
    return 0;
}
