// The four option list editors: sample volumes, periodic/white noise, and the noise
// channel's source channel and frequency method per pattern.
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
#include "core/module.h"
#include "options/options.h"
#include "ui/keys.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/selection_list.h"
#include "util/text.h"

namespace warbler {

namespace {

// The number right-aligned in `width` columns; a wider number is shown whole.
std::string rightAligned(int number, std::size_t width) {
    // The cast to 16 bits keeps the value because the callers pass entry numbers counted from 1
    // and volume bytes.
    const std::string digits = intToText(static_cast<std::int16_t>(number));
    // The size is compared before subtracting because the difference is unsigned and would wrap to
    // a huge count for a number wider than the column. 7 in two columns gives " 7", 128 in two
    // columns stays "128".
    return std::string(digits.size() < width ? width - digits.size() : 0, ' ') + digits;
}

// Entries count from 0 but are shown from 1, so index 0 reads " 1: " followed by the name.
std::string sampleLabel(const Document &document, std::size_t index) {
    const auto &name = document.module.samples[index].name;
    return rightAligned(static_cast<int>(index + 1), 2) + ": " +
           std::string(name.begin(), name.end());
}

// Three columns hold the largest label, 128, so the text after the colon starts in the same column
// for each pattern.
std::string patternLabel(std::size_t index) {
    return rightAligned(static_cast<int>(index + 1), 3) + ": ";
}

// The sample volume input box over the list: a valid number from 0 to 15 is stored.
bool askSampleVolume(Document &document, std::uint8_t key, std::size_t current) {
    // False tells the caller that the key was not used here; the other key handlers below answer
    // the same way.
    if (key != keyEnter)
        return false;
    Window box = windowAt(59, 12, 77, 21, "Set sample volume");
    openWindow(box);
    // The frame lies one cell outside the window on each side: columns 58 to 78 around 59 to 77,
    // rows 11 to 22 around 12 to 21.
    drawFrame(58, 11, 78, 22);
    startWindowText(box);
    for (const char *line : {"The sample volume", "must be between 0", "and 15. 0 is the",
                             "quietest and 15", "the loudest."})
        writeLine(line);
    const std::string answer = readLine(60, 20, 3);
    // Without an answer the stored volume stays as it is, and the box still closes below.
    if (!isNoAnswer(answer)) {
        // Parsing and range are told apart: "1x" is corrupt, while "99" is a number but out of
        // range. Hexadecimal is accepted too, so "$F" stores 15.
        const std::optional<std::int16_t> number = parseNumber(answer);
        if (!number) {
            showError("Corrupt number.", "");
        } else if (*number < 0 || *number > 15) {
            showError("Number is out of range.", "");
        } else {
            document.options.sampleVolume[current] = static_cast<std::uint8_t>(*number);
        }
    }
    closeWindow(box);
    // True means that the key was handled, even when the input was refused or missing; it does not
    // say that the volume changed.
    return true;
}

bool toggleNoiseType(Document &document, std::uint8_t key, std::size_t current) {
    if (key != keyEnter)
        return false;
    std::uint8_t &type = document.options.noiseType[current];
    // 0 becomes 1 and any other value becomes 0, so after a press the entry holds one of the two
    // values that noiseTypeEntry tells apart.
    type = type == 0 ? 1 : 0;
    return true;
}

bool setNoiseChannel(Document &document, std::uint8_t key, std::size_t current) {
    if (key < '0' || key > '3')
        return false;
    // The digit is stored as its own number: key '2' stores 2.
    document.options.noiseChannelSource[current] = static_cast<std::uint8_t>(key - '0');
    return true;
}

bool setNoiseFrequency(Document &document, std::uint8_t key, std::size_t current) {
    if (key < '1' || key > '3')
        return false;
    // The keys count from 1 but the stored methods count from 0: key '3' stores 2, the last index
    // of the texts in noiseFrequencyEntry.
    document.options.noiseFrequencyMethod[current] = static_cast<std::uint8_t>(key - '1');
    return true;
}

} // namespace

// Builds the whole line from the document's present value, so it has to be called again after a
// change. A volume of 7 ends the line with "[Vol:  7/15]".
void volumeEntry(const Document &document, SelectionList &list, std::size_t index) {
    setEntry(list, index,
             sampleLabel(document, index) +
                 " [Vol: " + rightAligned(document.options.sampleVolume[index], 2) + "/15]");
}

// Both texts are 16 characters long, so switching one for the other leaves nothing of the old text
// behind.
void noiseTypeEntry(const Document &document, SelectionList &list, std::size_t index) {
    setEntry(list, index,
             sampleLabel(document, index) + (document.options.noiseType[index] == 1
                                                 ? "[ White noise  ]"
                                                 : "[Periodic noise]"));
}

void noiseChannelEntry(const Document &document, SelectionList &list, std::size_t index) {
    setEntry(list, index,
             patternLabel(index) + "[ Channel " +
                 intToText(document.options.noiseChannelSource[index]) + " ]");
}

void noiseFrequencyEntry(const Document &document, SelectionList &list, std::size_t index) {
    // Indexed by the stored method. The three texts are padded to equal length so that the closing
    // bracket stays in one column.
    constexpr std::array<std::string_view, 3> methods = {"[ Use standard frequencies ",
                                                         "[ Use channel 2 frequencies",
                                                         "[ Use relative frequencies "};
    const std::uint8_t method = document.options.noiseFrequencyMethod[index];
    // A method above 2 gives an empty text instead of a read past the end of the array.
    setEntry(list, index,
             patternLabel(index) + std::string(method < methods.size() ? methods[method] : "") +
                 " ]");
}

// The settings are positional: volumeEntry makes the text of an entry, askSampleVolume handles its
// key, and the last two values name where the play key starts and which table is edited. These
// have to agree, since both functions work on sampleVolume directly.
void editSampleVolumes(Session &session) {
    runListEditor(session.document, session.listening,
                  {windowAt(0, 1, 79, 23, "Sample volumes"),
                   45,
                   {"Press RETURN to set the sample", "volume.", "", "Press ESCAPE to exit."},
                   session.screens.sampleList,
                   sampleCount - 1,
                   volumeEntry,
                   askSampleVolume,
                   KeyScreen::sampleVolumes,
                   PlayFrom::sample,
                   OptionTable::sampleVolume});
}

// Shares the sample list and its last index with the volume editor, but pairs them with the noise
// type functions and table.
void editNoiseTypes(Session &session) {
    runListEditor(session.document, session.listening,
                  {windowAt(0, 1, 79, 23, "Periodic/white noise"),
                   48,
                   {"Press ENTER to toggle between", "periodic and white noise", "for each sample.",
                    "", "Press ESCAPE to exit."},
                   session.screens.sampleList,
                   sampleCount - 1,
                   noiseTypeEntry,
                   toggleNoiseType,
                   KeyScreen::noiseTypes,
                   PlayFrom::sample,
                   OptionTable::noiseType});
}

// The list ends at the module's highest pattern, read when the editor opens, so table entries for
// later patterns are not offered. The last index is inclusive, as in the sample editors: a highest
// pattern of 9 gives ten entries.
void editNoiseChannels(Session &session) {
    runListEditor(
        session.document, session.listening,
        {windowAt(8, 1, 71, 23, "Noise channel channels"),
         32,
         {"Press a number between 0 and 3 to set", "the channel played by the noise channel",
          "for each pattern.", "", "Press ESCAPE to exit."},
         session.screens.patternList,
         static_cast<std::uint8_t>(session.document.module.highestPattern),
         noiseChannelEntry,
         setNoiseChannel,
         KeyScreen::noiseChannels,
         PlayFrom::pattern,
         OptionTable::noiseChannelSource});
}

// The help text names the keys 1 to 3, which setNoiseFrequency stores as 0 to 2; a change to the
// choices has to be made in both and in the texts of noiseFrequencyEntry.
void editNoiseFrequencies(Session &session) {
    runListEditor(
        session.document, session.listening,
        {windowAt(8, 1, 71, 23, "Noise channel frequencies"),
         48,
         {"Press a number between", "1 and 3 to select the", "method how to create",
          "the noise channel", "frequencies for each", "pattern.", "", " Use", "1: standard",
          "2: channel 2", "3: relative", " frequencies.", "", "Press ESCAPE to exit."},
         session.screens.patternList,
         static_cast<std::uint8_t>(session.document.module.highestPattern),
         noiseFrequencyEntry,
         setNoiseFrequency,
         KeyScreen::noiseFrequencies,
         PlayFrom::pattern,
         OptionTable::noiseFrequencyMethod});
}

// Reads leading spaces, an optional sign, an optional "$" for hexadecimal, and then digits up to
// the very end, so a trailing space is refused. " -$1F" gives -31. There is no value for text that
// breaks this form or does not fit 16 bits.
std::optional<std::int16_t> parseNumber(std::string_view text) {
    std::size_t pos = text.find_first_not_of(' ');
    // Empty text and text of spaces alone end here, before text[pos] is read.
    if (pos == std::string_view::npos)
        return std::nullopt;
    bool negative = false;
    // The position moves past either sign, but a minus alone sets the flag.
    if (text[pos] == '+' || text[pos] == '-')
        negative = text[pos++] == '-';
    int base = 10;
    // The sign may have been the last character, so the length is tested again before reading on.
    if (pos < text.size() && text[pos] == '$')
        base = 16, ++pos;
    // A sign or "$" with no digit after it is not a number; without this test "-" would come out
    // as 0.
    if (pos == text.size())
        return std::nullopt;
    long value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
        // The limit is 32768, one above the largest positive result, because -32768 is valid and
        // its sign is applied later. Testing after each digit also keeps the value small: the next
        // step reaches at most 32768 * 16 + 15, so long input cannot overflow.
        if (value > 32768)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Of the magnitudes let through above, 32768 fits only with a minus: "-32768" passes and
    // "32768" is refused here.
    if (value > 32767)
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

} // namespace warbler
