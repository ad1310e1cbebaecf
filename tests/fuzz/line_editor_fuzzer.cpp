// The line editor under any key stream. Input: the field's column, row and width, then the
// key codes as the console delivers them (0 and a code for an extended key). When the keys
// run out, Enter ends the field. An independent model of the editing keys says what the
// field holds after every key; checked against it: the text returned, the field and the
// cursor at every key wait, and that nothing outside the field changes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "ui/keys.h"
#include "ui/line_input.h"
#include "ui/memory_console.h"
#include "ui/screen.h"

using namespace warbler;
using warbler::fuzz::patternedScreen;
using warbler::fuzz::require;
using warbler::fuzz::sameCells;

namespace {

// What the keys mean, written from the editor's description rather than from its code.
struct EditModel {
    std::size_t maximum = 0; // width - 1: the last cell stays free for the cursor
    std::string text;
    std::size_t position = 0;
    bool extendedNext = false;
    bool ended = false;
    bool cancelled = false;

    void press(std::uint8_t code) {
        if (extendedNext) {
            extendedNext = false;
            if (code == keyLeft && position > 0)
                --position;
            else if (code == keyRight && position < text.size())
                ++position;
            else if (code == keyHome)
                position = 0;
            else if (code == keyEnd)
                position = text.size();
            else if (code == keyDelete && position < text.size())
                text.erase(position, 1);
            return;
        }
        if (code == keyExtended) {
            extendedNext = true;
        } else if (code == keyEnter) {
            ended = true;
        } else if (code == keyEscape || code == keyCtrlC) {
            ended = cancelled = true;
        } else if (code == keyBackspace) {
            if (position > 0)
                text.erase(--position, 1);
        } else if (code >= 32 && text.size() < maximum) {
            text.insert(position++, 1, static_cast<char>(code));
        }
    }
};

struct Field {
    int column, row, width;
};

// The picture holds `start` everywhere but in the field, and the field shows `text`, white
// on black, followed by blanks.
void requireField(const ScreenBuffer &picture, const ScreenBuffer &start, const Field &field,
                  const std::string &text) {
    const auto first = static_cast<std::ptrdiff_t>(field.row * screenColumns + field.column);
    const auto end = first + field.width;
    require(sameCells(picture, start, 0, first) &&
                sameCells(picture, start, end, static_cast<std::ptrdiff_t>(start.cells.size())),
            "nothing outside the field changes");
    for (std::ptrdiff_t i = 0; i < field.width; ++i) {
        const std::uint8_t shown =
            i < static_cast<std::ptrdiff_t>(text.size()) ? static_cast<std::uint8_t>(text[i]) : ' ';
        require(picture.cells.data()[first + i] == Cell{shown, 0x0F},
                "the field shows the text, white on black");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 4)
        return 0;
    Field field;
    field.column = data[0] % screenColumns;
    field.row = data[1] % screenRows;
    field.width = data[2] % (screenColumns - field.column + 1); // the field within its row
    const std::vector<std::uint8_t> keys(data + 4, data + size);

    resetMemoryConsole();
    const ScreenBuffer start = patternedScreen(data[3]);
    setMemoryConsoleStart(ConsoleStart{}, start);
    require(initScreen(), "the memory console opens");
    int closingKeys = 0;
    onScriptUsedUp([&closingKeys] {
        // Enter ends the field; a second one covers a stream that ends in an extended prefix.
        if (closingKeys++ < 2)
            scriptKeys({pressEnter});
    });
    for (const std::uint8_t code : keys)
        scriptKeys({ScriptedKey{code}});

    const std::string result =
        readLine(static_cast<std::uint8_t>(field.column), static_cast<std::uint8_t>(field.row),
                 static_cast<std::uint8_t>(field.width));

    // One picture is shown before every key is read: the model's state before that key.
    EditModel model;
    model.maximum = field.width > 0 ? static_cast<std::size_t>(field.width - 1) : 0;
    std::vector<std::uint8_t> pressed = keys;
    pressed.insert(pressed.end(), {keyEnter, keyEnter});
    const std::vector<PresentedPicture> &pictures = presentedPictures();
    std::size_t used = 0;
    while (!model.ended) {
        require(used < pictures.size(), "a picture is shown before every key");
        const PresentedPicture &picture = pictures[used];
        requireField(picture.screen, start, field, model.text);
        require(picture.cursor ==
                    ConsoleCursor{field.column + static_cast<int>(model.position), field.row, true},
                "the cursor is shown at the edit position while the field is edited");
        model.press(pressed[used++]);
    }
    require(used == pictures.size(), "the field ends at the key that ends it, and not before");
    require(result == (model.cancelled ? cancelMarker : model.text),
            "the text returned is the text the keys typed");
    require(result.size() <= model.maximum || result == cancelMarker,
            "the text fits the field with its last cell free");
    requireField(screen, start, field, model.text);
    require(!memoryCursor().visible, "the cursor is hidden after the field");
    require(textColor == 0x0F, "the colour is left at white on black");
    require(screenCopiesOut() == 0, "the field opens no window");
    resetMemoryConsole(); // frees what the run took, or libFuzzer would look for a leak
    return 0;
}
