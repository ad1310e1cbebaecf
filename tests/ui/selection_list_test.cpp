/*
 * Runs selection lists against scripted keys and the memory console, then checks the chosen index,
 * the highlight and the drawn cells. A list is filled entry by entry, gets the index of its last
 * entry, and is either drawn once with drawList or handed to runList, which reads keys until
 * Enter. Keys have to be queued before runList starts. Moving keys change `current`, from which
 * the first visible entry follows; other keys go to an optional handler.
 */
#include "ui/selection_list.h"

#include <gtest/gtest.h>

#include "ui/screen.h"
#include "ui_fixture.h"

namespace warbler {
namespace {

using SelectionListTest = ConsoleTest;

// A list of `count` entries "Entry 0", "Entry 1", ... framed from `top` to `bottom`.
SelectionList numberedList(int count, std::uint8_t top, std::uint8_t bottom) {
    SelectionList list;
    list.x = 10;
    list.top = top;
    list.bottom = bottom;
    for (int i = 0; i < count; ++i)
        setEntry(list, static_cast<std::size_t>(i), "Entry " + std::to_string(i));
    // This is the index of the final entry, not the count, so `count` must be at least 1: zero
    // would turn into 255.
    list.last = static_cast<std::uint8_t>(count - 1);
    computeListWidth(list);
    return list;
}

// The entry shown in a visible row (0-based), read back from the screen.
std::string shownEntry(const SelectionList &list, int visibleRow) {
    // Column x holds the frame and x + 1 a blank, so the text starts at x + 2 and ends at x + 1 +
    // width. Shorter entries are padded with blanks, which are cut off below.
    std::string text = rowText(list.top + 1 + visibleRow, list.x + 2, list.x + 1 + list.width);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

TEST_F(SelectionListTest, ScrollingKeepsTheHighlightInTheMiddleUntilAnEnd) {
    struct Case {
        int count;
        std::uint8_t top, bottom;
        int current;
        int first;
    };
    // The first entry shown is current - rows / 2, kept between 0 and count - rows. With 31
    // entries in 23 - 2 - 1 = 20 rows, current 15 gives 15 - 10 = 5, while current 30 would give
    // 20 and is held at 31 - 20 = 11. With 5 rows, 10 - 5 / 2 = 8.
    const Case cases[] = {
        // 14 entries on rows 8..21: all visible, never scrolled
        {14, 7, 22, 0, 0},
        {14, 7, 22, 7, 0},
        {14, 7, 22, 13, 0},
        // 31 entries in 20 rows
        {31, 2, 23, 0, 0},
        {31, 2, 23, 10, 0},
        {31, 2, 23, 11, 1},
        {31, 2, 23, 15, 5},
        {31, 2, 23, 20, 10},
        {31, 2, 23, 21, 11},
        {31, 2, 23, 30, 11},
        // an odd number of rows: the highlight in the true middle
        {31, 2, 8, 10, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " entries, current " << c.current);
        SelectionList list = numberedList(c.count, c.top, c.bottom);
        list.current = static_cast<std::uint8_t>(c.current);
        drawList(list);
        EXPECT_EQ(firstShownEntry(list), c.first);
        const int rows = c.bottom - c.top - 1;
        for (int row = 0; row < rows; ++row) {
            EXPECT_EQ(shownEntry(list, row), "Entry " + std::to_string(c.first + row));
            const bool highlighted = c.first + row == c.current;
            // The highlight covers the blank on either side of the text as well, hence width + 2
            // cells.
            EXPECT_EQ(rowForegrounds(list.top + 1 + row, 11, 11 + list.width + 1),
                      std::string(list.width + 2, highlighted ? '7' : '0'));
            EXPECT_EQ(rowBackgrounds(list.top + 1 + row, 11, 11 + list.width + 1),
                      std::string(list.width + 2, highlighted ? '0' : '7'));
        }
    }
}

TEST_F(SelectionListTest, ShortListLeavesBlankRowsBelow) {
    SelectionList list = numberedList(5, 2, 23);
    drawList(list);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(shownEntry(list, row), "Entry " + std::to_string(row));
    for (int row = 5; row < 20; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rowText(3 + row, 11, 11 + list.width + 1), std::string(list.width + 2, ' '));
        EXPECT_EQ(rowBackgrounds(3 + row, 11, 11 + list.width + 1),
                  std::string(list.width + 2, '7'));
    }
    EXPECT_EQ(rowText(23, 11, 11), " "); // the frame row is not touched by drawList
}

TEST_F(SelectionListTest, WidthFollowsTheLongestEntry) {
    SelectionList list;
    list.x = 4;
    list.top = 3;
    list.bottom = 8;
    setEntry(list, 0, std::string(7, 'a'));
    setEntry(list, 1, std::string(25, 'c'));
    setEntry(list, 2, std::string(14, 'b'));
    list.last = 2;
    computeListWidth(list);
    EXPECT_EQ(list.width, 25);
    SelectionList other;
    // An entry holds at most 56 characters; the rest is cut off without an error.
    setEntry(other, 0, std::string(70, 'x'));
    EXPECT_EQ(other.entries[0], std::string(56, 'x'));

    scriptKeys({pressEnter});
    const ScreenBuffer before = screen;
    EXPECT_EQ(runList(list), 0);
    // runList puts the old screen back before it returns, so the list can only be seen in the last
    // picture presented.
    const ScreenBuffer &shown = presentedPictures().back().screen;
    // Between the corners lie 25 + 2 = 27 cells, which puts the right edge at column 4 + 27 + 1 =
    // 32.
    EXPECT_EQ(rowText(shown, 3, 3, 33), " ┌" + repeated("─", 27) + "┐ ");
    EXPECT_EQ(rowText(shown, 4, 4, 32), "│ aaaaaaa" + std::string(19, ' ') + "│");
    EXPECT_EQ(rowText(shown, 5, 4, 32), "│ " + std::string(25, 'c') + " │");
    EXPECT_EQ(rowText(shown, 7, 4, 32), "│" + std::string(27, ' ') + "│");
    EXPECT_EQ(rowText(shown, 8, 4, 32), "└" + repeated("─", 27) + "┘");
    EXPECT_TRUE(sameScreen(screen, before));
}

SelectionList mainMenu() {
    SelectionList list;
    list.x = 20;
    list.top = 10;
    list.bottom = 17;
    // Entry 2 is the separator. The expected results below depend on it standing between 1 and 3.
    const char *entries[] = {"Convert",      "Samples",      "\xC4\xC4\xC4\xC4",
                             "Load options", "Save options", "Quit"};
    for (std::size_t i = 0; i < std::size(entries); ++i)
        setEntry(list, i, entries[i]);
    list.last = 5;
    return list;
}

TEST_F(SelectionListTest, UpAndDownWrapAndSkipSeparators) {
    struct Case {
        const char *name;
        int start;
        std::vector<ScriptedKey> keys;
        int chosen;
    };
    // The last case goes 0, 1, 3, 4 and back up to 3, passing the separator without stopping on
    // it.
    const std::vector<Case> cases = {
        {"down over the separator", 1, {pressDown}, 3},
        {"up over the separator", 3, {pressUp}, 1},
        {"up from the first wraps", 0, {pressUp}, 5},
        {"down from the last wraps", 5, {pressDown}, 0},
        {"escape, ctrl-c and others change nothing",
         1,
         {pressEscape, pressCtrlC, 'x', pressLeft, pressDelete},
         1},
        {"several steps", 0, {pressDown, pressDown, pressDown, pressUp}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetMemoryConsole();
        ASSERT_TRUE(initScreen());
        SelectionList list = mainMenu();
        list.current = static_cast<std::uint8_t>(c.start);
        for (const ScriptedKey &key : c.keys)
            scriptKeys({key});
        // Only Enter ends the list, even after Escape or Ctrl-C, so each script has to finish with
        // it.
        scriptKeys({pressEnter});
        const ScreenBuffer before = screen;
        EXPECT_EQ(runList(list), c.chosen);
        EXPECT_EQ(list.current, c.chosen);
        EXPECT_TRUE(sameScreen(screen, before));
        // The list stayed on screen for every key read.
        for (const PresentedPicture &picture : presentedPictures())
            EXPECT_EQ(rowText(picture.screen, 10, 20, 20), "┌");
    }
}

TEST_F(SelectionListTest, PageAndEndKeysMoveWithoutWrappingAndSkipSeparators) {
    struct Case {
        const char *name;
        std::uint8_t bottom; // two visible rows with 13, six with 17
        int start;
        std::vector<ScriptedKey> keys;
        int chosen;
    };
    // A page is as many entries as there are visible rows, bottom - top - 1. With bottom 13 that
    // is two: from 0, Page Down lands on separator 2 and goes on to 3; from 4, Page Up lands on 2
    // and goes on to 1. The last case starts on the separator and goes 5, 4, 0, then wraps to 5,
    // since Up still wraps.
    const std::vector<Case> cases = {
        {"home", 17, 4, {pressHome}, 0},
        {"end", 17, 1, {pressEnd}, 5},
        {"page down stops at the last", 17, 1, {pressPageDown}, 5},
        {"page up stops at the first", 17, 4, {pressPageUp}, 0},
        {"page down at the last stays", 17, 5, {pressPageDown}, 5},
        {"page up at the first stays", 17, 0, {pressPageUp}, 0},
        {"a page of two rows", 13, 3, {pressPageDown}, 5},
        {"page down onto the separator goes past it", 13, 0, {pressPageDown}, 3},
        {"page up onto the separator goes past it", 13, 4, {pressPageUp}, 1},
        {"home and end mixed with up", 17, 2, {pressEnd, pressUp, pressHome, pressUp}, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetMemoryConsole();
        ASSERT_TRUE(initScreen());
        SelectionList list = mainMenu();
        list.bottom = c.bottom;
        list.current = static_cast<std::uint8_t>(c.start);
        for (const ScriptedKey &key : c.keys)
            scriptKeys({key});
        scriptKeys({pressEnter});
        EXPECT_EQ(runList(list), c.chosen);
    }
    // Without separators skipped, as the option editors move.
    SelectionList list = mainMenu();
    list.bottom = 13;
    // With false as the last argument the highlight may rest on the separator: 0 + 2 = 2. Keys
    // that do not move it return false and leave `current` alone.
    EXPECT_TRUE(moveHighlight(list, keyPageDown, false));
    EXPECT_EQ(list.current, 2);
    EXPECT_FALSE(moveHighlight(list, keyLeft, false));
    EXPECT_FALSE(moveHighlight(list, keyF1, false));
    EXPECT_EQ(list.current, 2);
}

TEST_F(SelectionListTest, KeysThatMoveNothingGoToTheHandler) {
    std::vector<KeyPress> handed;
    // The handler captures nothing and reaches the vector through `context`, so `handed` must
    // outlive the runList call.
    const auto remember = [](void *context, KeyPress key) {
        static_cast<std::vector<KeyPress> *>(context)->push_back(key);
    };
    SelectionList list = mainMenu();
    // Down moves to 1 and End to 5, where Enter chooses; these three never reach the handler. The
    // other five do, in the order typed, and Escape does not close the list.
    scriptKeys({' ', pressF5, pressDown, pressEscape, pressLeft, pressEnd, 'q', pressEnter});
    EXPECT_EQ(runList(list, {remember, &handed}), 5);
    // The flag tells special keys such as F5 and Left from plain characters, and Escape counts as
    // a character.
    const std::vector<KeyPress> expected = {
        {' ', false}, {keyF5, true}, {keyEscape, false}, {keyLeft, true}, {'q', false}};
    EXPECT_EQ(handed, expected);
}

} // namespace
} // namespace warbler
