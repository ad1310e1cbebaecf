/*
 * Builds the F1 window from two sources: a small record of what differs between screens, and the
 * lines they share. The record supplies the title, the targets of Home and End, the screen's own
 * keys and where playing starts; the list of lines is put together from it and then printed in two
 * columns, followed by the current listening status. A key added to a screen's handler has to be
 * added here by hand, since nothing connects the two.
 */
#include "app/key_help.h"

#include <string>

#include "app/listening.h"
#include "app/program.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace warbler {

namespace {

// The meanings start in this column of the window's text.
constexpr std::size_t keyColumnWidth = 14;

// The views point to string literals, so lines built from them stay valid after the record itself
// is gone.
struct ScreenText {
    std::string_view title;
    std::string_view home; // what Home and End go to
    std::vector<KeyLine> own;
    std::string_view play;
    // Last with a default, so that the option screens can leave it out of their initializers; only
    // the control center sets it to false.
    bool optionScreen = true; // Up and Down wrap around, Esc leaves
};

constexpr std::string_view fromTheStart = "play the song from the start; again: stop";
constexpr std::string_view fromThePattern =
    "play from the first song position with the pattern; again: stop";
constexpr std::string_view fromTheSample =
    "play from the first row that plays the sample; again: stop";

// Called for the title and again for the key lines, so it must give the same answer for the same
// screen.
ScreenText textOf(KeyScreen which) {
    switch (which) {
    case KeyScreen::controlCenter:
        return {"Control center",
                "the first or the last command",
                {{"Enter", "run the highlighted command"}},
                fromTheStart,
                false};
    case KeyScreen::sampleVolumes:
        return {"Sample volumes",
                "the first or the last sample",
                {{"Enter", "type the volume of the sample (0 to 15; \"$\" for hexadecimal)"},
                 {"G", "the measured volume for every sample; asks before changing yours"},
                 {"*", "the highlighted volume for every sample"}},
                fromTheSample};
    case KeyScreen::noiseTypes:
        return {"Periodic/white noise",
                "the first or the last sample",
                {{"Enter", "toggle the sample between periodic and white noise"},
                 {"G", "the suggested noise types; asks before changing yours"},
                 {"*", "the highlighted noise type for every sample"}},
                fromTheSample};
    case KeyScreen::noiseChannels:
        return {"Noise channel channels",
                "the first or the last pattern",
                {{"0 to 3", "the module channel that the noise channel plays in the pattern"},
                 {"G", "the suggested channels; asks before changing yours"},
                 {"*", "the highlighted channel for every pattern"}},
                fromThePattern};
    case KeyScreen::noiseFrequencies:
        return {"Noise channel frequencies",
                "the first or the last pattern",
                {{"1, 2, 3", "standard, channel 2 or relative frequencies for the pattern"},
                 {"G", "the suggested methods; asks before changing yours"},
                 {"*", "the highlighted method for every pattern"}},
                fromThePattern};
    // Leaves the switch for the return below it, which also gives a value outside the enumerators
    // a usable text.
    case KeyScreen::outputOptions:
        break;
    }
    return {"Output options",
            "the first or the last option",
            {{"Enter", "change the highlighted option, or type the stereo mask"}},
            fromTheStart};
}

} // namespace

// The order is movement, the screen's own keys, leaving, listening, the control center's extras
// and F1 last. The sample volumes, for example, get 3 + 3 + 1 + 4 + 1 = 12 lines, and the output
// options 10.
std::vector<KeyLine> screenKeys(KeyScreen which) {
    const ScreenText text = textOf(which);
    std::vector<KeyLine> keys = {
        {"Up, Down", text.optionScreen ? "one entry up or down, wrapping around at the ends"
                                       : "one command up or down, over the separators"},
        {"PgUp, PgDn", "a page up or down"},
        {"Home, End", text.home},
    };
    keys.insert(keys.end(), text.own.begin(), text.own.end());
    // The control center has no such line, as it is itself the main menu that the others go back
    // to.
    if (text.optionScreen)
        keys.push_back({"Esc, Ctrl-C", "back to the main menu"});
    keys.push_back({"Space, F5", text.play});
    keys.push_back({"Q W E R", "mute or unmute tone 1, tone 2, tone 3, the noise"});
    keys.push_back({"A S D F", "solo tone 1, tone 2, tone 3, the noise; again: all of them"});
    keys.push_back({"Tab", "switch between the PSG version and the original module"});
    if (which == KeyScreen::controlCenter) {
        keys.push_back({"I", "what the conversion loses, and the room left in the ROM"});
        keys.push_back({"F2", "the conversion settings, and the settings file"});
        keys.push_back({"P, X", "the faithful preset on or off; X: standard or extended format"});
    }
    keys.push_back({"F1", "this window"});
    return keys;
}

// Takes the listening state as const: the window reports it and leaves it as it is.
void showKeys(const Listening &listening, KeyScreen which) {
    Window window = windowAt(0, 1, 79, 23, "Keys: " + std::string(textOf(which).title));
    openWindow(window);
    startWindowText(window);
    for (const KeyLine &line : screenKeys(which)) {
        std::string keys(line.keys);
        // Pads the key names to a fixed width so that the meanings line up: "Up, Down" has 8
        // characters and gets 6 spaces. A name of 14 or more would touch its meaning or be cut, so
        // new names must stay shorter.
        keys.resize(keyColumnWidth, ' ');
        writeLine(keys + std::string(line.meaning));
    }
    writeLine("");
    for (const std::string &status : listeningStatus(listening))
        writeLine(status);
    writeLine("");
    writeLine("More in docs/guide.md, in README.md and in warbler(1).");
    writeLine("");
    writeLine("Press any key");
    // The key is dropped, so the one that closes the window does nothing on the screen below.
    waitKey();
    closeWindow(window);
}

} // namespace warbler
