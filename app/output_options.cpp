// The output options screen (the five output switches and the Game Gear stereo mask) and
// the About box.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "app/editor_frame.h"
#include "app/program.h"
#include "app/session.h"
#include "options/options.h"
#include "ui/keys.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/selection_list.h"
#include "util/text.h"
#include "util/version.h"

namespace warbler {

namespace {

// Every label is padded to the longest one, so the list keeps one width whatever is shown.
constexpr std::size_t labelWidth = 48;

// Ties one two-valued field of OptionSet to its labels. labels[i] is shown while the field holds
// values[i], so the two arrays must keep the same order.
struct SwitchLabels {
    std::uint8_t OptionSet::*field;
    std::array<std::string_view, 2> labels; // for the values `values[0]` and `values[1]`
    std::array<std::uint8_t, 2> values;
};

// An entry's index here is also its index in the list on screen. Entry 0 must stay vdpCode,
// because changeOutputOption steps that index between 1 and 2 and flips the others between 0 and
// 1.
const std::array<SwitchLabels, 5> switches = {{
    {&OptionSet::vdpCode, {"Create VDP code to clear VRAM", "Don't create any VDP code"}, {2, 1}},
    {&OptionSet::playerCallMode,
     {"Call TRILLO routines in a loop", "Call TRILLO routines in VBlank IRQ handler"},
     {0, 1}},
    {&OptionSet::changeEqualVolumes,
     {"Change equal volumes at start of new tones",
      "Don't change equal volumes at start of new tones"},
     {1, 0}},
    {&OptionSet::disableNoiseLongTones,
     {"Enable long tones for noise channel", "Disable long tones for noise channel"},
     {0, 1}},
    {&OptionSet::gameGearStereo,
     {"Disable Game Gear stereo sound", "Enable Game Gear stereo sound"},
     {0, 1}},
}};
// The entry after the switches, which take 0 to 4. It must grow with `switches`, or a switch's
// index would be taken for the mask.
constexpr std::size_t maskIndex = 5;

void askStereoMask(OptionSet &options) {
    Window box = windowAt(41, 10, 73, 21, "Set Game Gear stereo sound mask");
    openWindow(box);
    // The frame lies one cell outside the window on each side: columns 40 and 74 around 41 to 73,
    // rows 9 and 22 around 10 to 21.
    drawFrame(40, 9, 74, 22);
    startWindowText(box);
    for (const char *line :
         {"You must define each of the", "8 bits of the stereo mask with",
          "either 0 (bit not set) or", "1 (bit set) beginning with",
          "bit 7. Please refer the readme", "file of this program for more", "details."})
        writeLine(line);
    const std::string answer = readLine(46, 20, 9);
    if (!isNoAnswer(answer)) {
        // parseStereoMask gives all eight bits or nothing, so a refused answer leaves the old mask
        // as it was.
        if (const auto mask = parseStereoMask(answer)) {
            options.stereoMask = *mask;
        } else {
            showError("Corrupt stereo mask.", "");
        }
    }
    closeWindow(box);
}

// ENTER returns true even when the mask prompt was cancelled or its answer refused; any other key
// returns false with the options untouched.
bool changeOutputOption(Document &document, std::uint8_t key, std::size_t current) {
    if (key != keyEnter)
        return false;
    OptionSet &options = document.options;
    if (current == 0) {
        // 1 and 2 alternate; a 0 becomes 1.
        ++options.vdpCode;
        // A 2 has just become 3 here, and goes back to 1.
        if (options.vdpCode == 3)
            options.vdpCode = 1;
    } else if (current < maskIndex) {
        std::uint8_t &value = options.*switches[current].field;
        // Any non-zero value counts as set and becomes 0.
        value = value == 0 ? 1 : 0;
    } else {
        askStereoMask(options);
    }
    return true;
}

} // namespace

void outputEntry(const Document &document, SelectionList &list, std::size_t index) {
    const OptionSet &options = document.options;
    if (index == maskIndex) {
        std::string digits;
        // Bit 7 comes first, as parseStereoMask reads it, so a mask typed as 11110000 is shown the
        // same way. Testing before the decrement lets the unsigned index reach 0 without wrapping
        // inside the loop.
        for (std::size_t bit = options.stereoMask.size(); bit-- > 0;)
            digits += options.stereoMask[bit] != 0 ? '1' : '0';
        setEntry(list, index, " Game Gear stereo sound mask: " + digits);
        return;
    }
    const SwitchLabels &item = switches[index];
    const std::uint8_t value = options.*item.field;
    // A value that matches neither, such as a vdpCode of 0, leaves the entry's text unchanged.
    for (std::size_t i = 0; i < item.values.size(); ++i) {
        if (value == item.values[i]) {
            std::string label(item.labels[i]);
            label.resize(labelWidth, ' ');
            setEntry(list, index, label);
        }
    }
}

void editOutputOptions(Session &session) {
    runListEditor(session.document, session.listening,
                  {windowAt(4, 1, 75, 23, "Output options"),
                   58,
                   {"Press ENTER to", "change an option.", "", "Press ESCAPE to", "exit."},
                   session.screens.outputList,
                   static_cast<std::uint8_t>(maskIndex),
                   outputEntry,
                   changeOutputOption,
                   KeyScreen::outputOptions,
                   PlayFrom::songStart,
                   std::nullopt});
}

void showAbout() {
    Window about = windowAt(24, 7, 55, 16, "About");
    openWindow(about);
    startWindowText(about);
    // 55 - 24 gives 31; taken from the window, so the centring follows if its columns are changed.
    const auto width = static_cast<std::uint8_t>(about.x2 - about.x1);
    for (const std::string_view line :
         {std::string_view("Warbler"), std::string_view(), versionText, std::string_view(),
          creditText, std::string_view(), std::string_view("Press any key")})
        writeLine(line.empty() ? std::string() : centerText(line, width));
    waitKey();
    closeWindow(about);
}

std::optional<std::array<std::uint8_t, 8>> parseStereoMask(std::string_view text) {
    std::array<std::uint8_t, 8> mask{};
    if (text.size() != mask.size())
        return std::nullopt;
    for (std::size_t k = 0; k < mask.size(); ++k) {
        if (text[k] != '0' && text[k] != '1')
            return std::nullopt;
        // The first character is bit 7 and goes to mask[7], the last to mask[0]: 10000000 sets
        // only mask[7].
        mask[mask.size() - 1 - k] = text[k] == '1' ? 1 : 0;
    }
    return mask;
}

} // namespace warbler
