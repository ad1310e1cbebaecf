/*
 * Draws into the shared cell buffer `screen` and reads rows back as text and as strings with one
 * hex digit of colour per cell, "E" for 14 and "F" for 15. The writing calls also carry a current
 * position and colour in textColumn, textRow and textColor, so the order of calls inside a test
 * matters. Windows are checked by comparing whole copies of the buffer from before opening and
 * after closing.
 */
#include "ui/screen.h"

#include <gtest/gtest.h>

#include "ui/keys.h"
#include "ui_fixture.h"

namespace warbler {
namespace {

using ScreenTest = ConsoleTest;

const std::string blankRow(80, ' ');

TEST_F(ScreenTest, WriteAtRunsIntoTheNextRowAndDropsWhatFallsOffTheScreen) {
    setTextColor(14, 1);
    writeAt(76, 3, "abcdefg");
    EXPECT_EQ(rowText(3, 76, 79), "abcd");
    EXPECT_EQ(rowText(4, 0, 3), "efg ");
    EXPECT_EQ(rowForegrounds(4, 0, 3), "EEE7");
    EXPECT_EQ(rowBackgrounds(4, 0, 3), "1110");
    // The position does not wrap along with the text: it is 76 + 7 = 83, still on row 3.
    EXPECT_EQ(textColumn, 83);
    EXPECT_EQ(textRow, 3);

    const ScreenBuffer before = screen;
    // Row 24 is the last row, so "x" and "y" fill its final two cells and "z" has nowhere to go.
    // Comparing the whole buffer shows that it changes no other cell either.
    writeAt(78, 24, "xyz");
    EXPECT_EQ(rowText(24, 78, 79), "xy");
    ScreenBuffer expected = before;
    expected.at(78, 24) = Cell{'x', textColor};
    expected.at(79, 24) = Cell{'y', textColor};
    EXPECT_TRUE(sameScreen(screen, expected));
}

TEST_F(ScreenTest, WriteTextWriteLineAndNextWindowLineMoveThePosition) {
    Window window{10, 2, 40, 12, "T", {}};
    setTextPos(20, 5);
    writeText("ab");
    writeText("cd");
    EXPECT_EQ(rowText(5, 20, 23), "abcd");
    writeLine("ef"); // back to where "ef" began, not to the window's edge
    EXPECT_EQ(textColumn, 24);
    EXPECT_EQ(textRow, 6);

    const ScreenBuffer before = screen;
    writeLine(""); // a blank line changes no cell
    EXPECT_TRUE(sameScreen(screen, before));
    EXPECT_EQ(textColumn, 24);
    EXPECT_EQ(textRow, 7);

    // The column comes from the window, left edge 10 plus 1, while the row goes on from the 7 that
    // the blank line left.
    nextWindowLine(window); // after writeLine: one blank row between
    EXPECT_EQ(textColumn, 11);
    EXPECT_EQ(textRow, 8);
    writeText("x");
    nextWindowLine(window); // after writeText: just the next row
    EXPECT_EQ(textColumn, 11);
    EXPECT_EQ(textRow, 9);
}

TEST_F(ScreenTest, WriteLineClippedCutsLongTextsToTheMaximum) {
    struct Case {
        std::size_t length;
        std::size_t cellsWritten;
        bool clipped;
    };
    for (const Case &c :
         {Case{75, 75, false}, Case{76, 76, false}, Case{77, 76, true}, Case{100, 76, true}}) {
        SCOPED_TRACE(c.length);
        resetMemoryConsole();
        ASSERT_TRUE(initScreen());
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i)
            text += static_cast<char>('a' + i % 26);
        setTextPos(2, 12);
        writeLineClipped(text, 76);
        // The dots count towards the maximum: 73 + 3 = 76, so a text of 77 already loses four
        // characters.
        const std::string expected = c.clipped ? text.substr(0, 73) + "..." : text;
        EXPECT_EQ(rowText(12, 2, 1 + static_cast<int>(c.cellsWritten)), expected);
        EXPECT_EQ(rowText(12, 2 + static_cast<int>(c.cellsWritten), 79),
                  std::string(78 - c.cellsWritten, ' '));
        EXPECT_EQ(textColumn, 2);
        EXPECT_EQ(textRow, 13);
    }
}

TEST_F(ScreenTest, FrameHasLightTopAndLeftAndDarkBottomAndRight) {
    const ScreenBuffer before = screen;
    drawFrame(0, 8, 79, 16);
    EXPECT_EQ(rowText(8), "┌" + repeated("─", 78) + "┐");
    // The two upper corners differ: the left one is light like the top edge, the right one dark
    // like the right edge, hence 79 light cells and one dark.
    EXPECT_EQ(rowForegrounds(8), std::string(79, 'F') + "8");
    EXPECT_EQ(rowBackgrounds(8), std::string(80, '7'));
    EXPECT_EQ(rowText(16, 0, 1), "└─");
    EXPECT_EQ(rowText(16, 78, 79), "─┘");
    EXPECT_EQ(rowForegrounds(16), std::string(80, '8'));
    for (int row = 9; row <= 15; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rowText(row), "│" + std::string(78, ' ') + "│");
        EXPECT_EQ(rowForegrounds(row), "F" + std::string(78, '7') + "8");
        EXPECT_EQ(rowBackgrounds(row), "7" + std::string(78, '0') + "7");
    }
    for (int row : {0, 7, 17, 24})
        EXPECT_TRUE(rowText(row) == rowText(before, row));
    // The dark edge's colour stays current, so text written after a frame needs its own
    // setTextColor first.
    EXPECT_EQ(textColor, 8 + 16 * 7);
}

TEST_F(ScreenTest, NarrowFramesHaveNoRunsAndNoSides) {
    // Columns 5 and 6 are both corners, so the run between them is 6 - 5 - 1 = 0 cells long, and
    // no row is left for the sides.
    drawFrame(5, 5, 6, 6);
    EXPECT_EQ(rowText(5, 4, 7), " ┌┐ ");
    EXPECT_EQ(rowText(6, 4, 7), " └┘ ");
    EXPECT_EQ(rowForegrounds(5, 5, 6), "F8");
    EXPECT_EQ(rowForegrounds(6, 5, 6), "88");
}

TEST_F(ScreenTest, FilledFramePaintsTheInsideWithLightGreyBlocks) {
    drawFrameFilled(10, 3, 14, 6);
    EXPECT_EQ(rowText(3, 10, 14), "┌───┐");
    EXPECT_EQ(rowText(4, 10, 14), "│███│");
    EXPECT_EQ(rowForegrounds(4, 10, 14), "F7778");
    EXPECT_EQ(rowBackgrounds(4, 10, 14), "70007");
    EXPECT_EQ(rowText(6, 10, 14), "└───┘");
}

TEST_F(ScreenTest, OpenWindowPaintsTitleBarAndBodyAndNothingElse) {
    setTextColor(2, 0);
    for (std::uint8_t row = 0; row < screenRows; ++row)
        writeAt(0, row, std::string(80, '.'));
    const ScreenBuffer before = screen;
    Window about{24, 7, 55, 16, "About", {}};
    openWindow(about);
    // The bar is 55 - 24 + 1 = 32 cells wide: one block, five letters and 26 blocks. Blocks show
    // their foreground 9 and letters their background 9, which makes one even bar.
    EXPECT_EQ(rowText(7, 23, 56), ".█About" + repeated("█", 26) + ".");
    EXPECT_EQ(rowForegrounds(7, 24, 55), "9FFFFF" + std::string(26, '9'));
    EXPECT_EQ(rowBackgrounds(7, 24, 55), "099999" + std::string(26, '0'));
    for (int row = 8; row <= 16; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rowText(row, 23, 56), "." + repeated("█", 32) + ".");
        EXPECT_EQ(rowForegrounds(row, 24, 55), std::string(32, '7'));
        EXPECT_EQ(rowBackgrounds(row, 24, 55), std::string(32, '0'));
        EXPECT_EQ(rowText(row, 23, 23), ".");
        EXPECT_EQ(rowText(row, 56, 56), ".");
    }
    for (int row : {6, 17})
        EXPECT_EQ(rowText(row), rowText(before, row));
    closeWindow(about);
    EXPECT_TRUE(sameScreen(screen, before));
    EXPECT_EQ(about.savedScreen, nullptr);
}

TEST_F(ScreenTest, WindowsCloseInReverseOrderAndRestoreExactly) {
    setTextColor(3, 1);
    writeAt(0, 0, "underneath");
    const ScreenBuffer beforeA = screen;
    const std::size_t copies = screenCopiesOut();
    Window a{5, 3, 60, 20, "Window A", {}};
    openWindow(a);
    startWindowText(a);
    writeLine("text in A");
    const ScreenBuffer withA = screen;
    Window b{20, 8, 50, 14, "Window B", {}};
    openWindow(b);
    EXPECT_EQ(screenCopiesOut(), copies + 2);
    // This frame lies one cell outside B on every side, on top of A. Closing B must undo it too,
    // so restoring only B's own rectangle would not be enough.
    drawFrame(19, 7, 51, 15);
    ASSERT_FALSE(sameScreen(screen, withA));
    // B goes first because its saved copy has A in it; closed after A, it would bring A's picture
    // back.
    closeWindow(b);
    EXPECT_TRUE(sameScreen(screen, withA));
    closeWindow(a);
    EXPECT_TRUE(sameScreen(screen, beforeA));
    EXPECT_EQ(screenCopiesOut(), copies);
    closeWindow(a); // closed already: nothing to give back
    EXPECT_EQ(screenCopiesOut(), copies);
}

TEST_F(ScreenTest, StartWindowTextBeginsOneRowBelowTheTitleInBlackOnGrey) {
    Window window{1, 9, 78, 15, "Error message", {}};
    openWindow(window);
    startWindowText(window);
    // The title is on row 9 and row 10 stays empty, so text starts at 9 + 2 = 11.
    EXPECT_EQ(textColumn, 2);
    EXPECT_EQ(textRow, 11);
    EXPECT_EQ(textColor, 0 + 16 * 7);
    closeWindow(window);
}

TEST_F(ScreenTest, InitScreenTakesTheStartAndHidesTheCursor) {
    ScreenBuffer content;
    content.cells.fill(Cell{'#', 0x1E});
    resetMemoryConsole();
    // The start has to be in place before initScreen, which takes the cursor, colour and cells
    // from it.
    setMemoryConsoleStart(ConsoleStart{7, 3, 0x1E}, content);
    ASSERT_TRUE(initScreen());
    EXPECT_EQ(startCursorColumn, 7);
    EXPECT_EQ(startCursorRow, 3);
    EXPECT_EQ(startColor, 0x1E);
    EXPECT_EQ(textColor, 0x1E);
    EXPECT_EQ(rowText(24, 0, 2), "###");
    EXPECT_FALSE(memoryCursor().visible);

    placeCursor(12, 4);
    EXPECT_EQ(memoryCursor(), (ConsoleCursor{12, 4, true}));
    setCursorVisible(false);
    EXPECT_FALSE(memoryCursor().visible);
    setCursorVisible(true);
    // Showing the cursor again puts it at 0, 0 and not back at 12, 4, where it was hidden.
    EXPECT_EQ(memoryCursor(), (ConsoleCursor{0, 0, true}));
}

TEST_F(ScreenTest, InitScreenFailsWithoutAConsole) {
    resetMemoryConsole();
    setMemoryConsoleAvailable(false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(initScreen());
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_FALSE(memoryConsoleIsOpen());
}

TEST_F(ScreenTest, EscapeAndCtrlCAreTheSameKey) {
    EXPECT_TRUE(isEscapeKey(27));
    EXPECT_TRUE(isEscapeKey(3));
    EXPECT_FALSE(isEscapeKey(13));
    EXPECT_FALSE(isEscapeKey(0));
}

} // namespace
} // namespace warbler
