/*
 * Checks the line editor by scripting keys and comparing the returned text, the cursor and the
 * drawn field. A picture is recorded each time readLine waits for a key, so picture n shows the
 * state before scripted key n is handled, counting from zero. The table test restarts the console
 * for each case; the other two look at the colours while typing and at keys typed ahead.
 */
#include "ui/line_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui_fixture.h"

namespace warbler {
namespace {

using LineInputTest = ConsoleTest;

// The tables count cursor cells from the start of the field, so this is added to get the screen
// column.
constexpr std::uint8_t fieldColumn = 10;
constexpr std::uint8_t fieldRow = 5;

// scriptKeys is given a braced list, which a vector cannot stand in for, so the keys are added one
// by one in their order.
void scriptAll(const std::vector<ScriptedKey> &keys) {
    for (const ScriptedKey &key : keys)
        scriptKeys({key});
}

TEST_F(LineInputTest, EditingKeys) {
    struct Case {
        const char *name;
        // The field holds one character less than its width, as the cursor needs a cell behind the
        // text: width 3 takes "12" and ignores a third digit.
        std::uint8_t width;
        std::vector<ScriptedKey> keys; // the last one ends the input
        std::string result;
        int cursorCell; // where the cursor stood when the last key was read
    };
    const ScriptedKey f1{59, true}, insert{82, true};
    // In "then delete", Left moves the cursor from 3 to 2, Backspace removes the b and leaves it
    // at 1, and Delete takes the c under it, so "a" remains. Cancelling returns cancelMarker
    // whatever was typed.
    const std::vector<Case> cases = {
        {"third digit beyond the maximum", 3, {'1', '2', '3', pressEnter}, "12", 2},
        {"home then insert", 76, {'a', 'b', 'c', pressHome, 'x', pressEnter}, "xabc", 1},
        {"left then backspace",
         76,
         {'a', 'b', 'c', pressLeft, pressBackspace, pressEnter},
         "ac",
         1},
        {"then delete",
         76,
         {'a', 'b', 'c', pressLeft, pressBackspace, pressDelete, pressEnter},
         "a",
         1},
        {"backspace at the start", 76, {'a', 'b', pressHome, pressBackspace, pressEnter}, "ab", 0},
        {"delete at the end", 76, {'a', 'b', pressDelete, pressEnter}, "ab", 2},
        {"empty enter", 76, {pressEnter}, "", 0},
        {"escape drops the text", 76, {'a', 'b', 'c', pressEscape}, cancelMarker, 3},
        {"ctrl-c drops the text", 76, {'a', 'b', 'c', pressCtrlC}, cancelMarker, 3},
        {"right stops at the end", 76, {'a', pressRight, pressRight, pressEnter}, "a", 1},
        {"home, right, end", 76, {'a', 'b', pressHome, pressRight, pressEnd, pressEnter}, "ab", 2},
        {"end stops at the maximum", 3, {'1', '2', '3', pressHome, pressEnd, pressEnter}, "12", 2},
        {"right stops at the maximum",
         3,
         {'1', '2', pressHome, pressRight, pressRight, pressRight, pressEnter},
         "12",
         2},
        {"full field ignores inserts anywhere", 3, {'1', '2', pressHome, '9', pressEnter}, "12", 0},
        {"control codes ignored, 127 and above typed",
         76,
         {'\t', 1, 0x82, 127, 0xFF, pressEnter},
         "\x82\x7f\xff",
         3},
        {"other extended keys ignored", 76, {'a', f1, insert, pressEnter}, "a", 1},
        {"backspace on an empty field", 76, {pressBackspace, 'q', pressEnter}, "q", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the pictures and keys of the previous case, so the last picture below belongs to
        // this one.
        resetMemoryConsole();
        ASSERT_TRUE(initScreen());
        scriptAll(c.keys);
        EXPECT_EQ(readLine(fieldColumn, fieldRow, c.width), c.result);
        // Shows that no earlier key ended the input.
        EXPECT_EQ(scriptedKeysLeft(), 0u);
        const PresentedPicture &last = presentedPictures().back();
        // Taken from the last picture because readLine hides the cursor before it returns, as the
        // next check shows. For "home then insert" the column is 10 + 1 = 11.
        EXPECT_EQ(last.cursor, (ConsoleCursor{fieldColumn + c.cursorCell, fieldRow, true}));
        EXPECT_FALSE(memoryCursor().visible);
    }
}

TEST_F(LineInputTest, FieldIsWhiteOnBlackAndShowsTheTextWhileTyping) {
    // Black dots on light grey surround the field, so a cell drawn too far to either side would
    // show.
    setTextColor(0, 7);
    writeAt(0, fieldRow, std::string(80, '.'));
    scriptKeys({'a', 'b', pressHome, pressEnter});
    EXPECT_EQ(readLine(fieldColumn, fieldRow, 9), "ab");

    const auto &pictures = presentedPictures();
    // Four keys give four pictures, and the effect of Enter is in none of them.
    ASSERT_EQ(pictures.size(), 4u);
    // Before the first key: an empty field of 9 cells, the cursor at its start.
    EXPECT_EQ(rowText(pictures[0].screen, fieldRow, 9, 19), ".         .");
    // The range reaches one cell beyond each end of the field: nine white cells, F, between two
    // untouched black ones.
    EXPECT_EQ(rowForegrounds(pictures[0].screen, fieldRow, 9, 19), "0FFFFFFFFF0");
    EXPECT_EQ(rowBackgrounds(pictures[0].screen, fieldRow, 9, 19), "70000000007");
    EXPECT_EQ(pictures[0].cursor, (ConsoleCursor{fieldColumn, fieldRow, true}));
    EXPECT_EQ(rowText(pictures[1].screen, fieldRow, 9, 19), ".a        .");
    EXPECT_EQ(pictures[1].cursor.column, fieldColumn + 1);
    EXPECT_EQ(rowText(pictures[3].screen, fieldRow, 9, 19), ".ab       .");
    // Home was the key before this picture, so the cursor is back at the start while the text
    // stays.
    EXPECT_EQ(pictures[3].cursor.column, fieldColumn);

    // The field stays as last drawn; the colour is left white on black.
    EXPECT_EQ(rowText(fieldRow, 9, 19), ".ab       .");
    EXPECT_EQ(textColor, 15);
}

// Unlike waitKey, readLine must not discard waiting keys, or fast typing would lose its first
// letters.
TEST_F(LineInputTest, KeysTypedAheadAreKept) {
    typeAhead({'o', 'k'});
    scriptKeys({pressEnter});
    EXPECT_EQ(readLine(fieldColumn, fieldRow, 76), "ok");
}

} // namespace
} // namespace warbler
