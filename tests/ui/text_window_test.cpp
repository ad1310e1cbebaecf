/*
 * Checks wrapLines on a table of lines and widths, and showTextWindow on an in-memory console that
 * each window test opens afresh. A window test queues its keys first, because showTextWindow
 * returns only once a key closes it. By then the live screen is restored, so what the window
 * looked like is read from the pictures recorded while it was open.
 */
#include "ui/text_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

namespace warbler {
namespace {

using TextWindowTest = ConsoleTest;

// A row may fill the width exactly: "exactly ten" has 11 characters and stays whole at 11. The
// two-blank indent uses up width, so at 9 "three four" would need 12 and splits again.
TEST(WrapLines, BreaksAtBlanksWithTheContinuationIndented) {
    const struct {
        std::string line;
        std::size_t width;
        std::vector<std::string> rows;
    } cases[] = {
        {"short", 10, {"short"}},
        {"", 10, {""}},
        {"exactly ten", 11, {"exactly ten"}},
        {"one two three four", 9, {"one two", "  three", "  four"}},
        {"  effect name   12  first at 0:1:2:3",
         20,
         {"  effect name   12", "    first at 0:1:2:3"}},
        // No blank to break at: cut at the width.
        {"abcdefghijklmnop", 6, {"abcdef", "  ghij", "  klmn", "  op"}},
        // Leading blanks are no place to break.
        {"      abcdefghij", 8, {"      ab", "    cdef", "    ghij"}},
        // Blanks at the break go.
        {"ab    cd", 4, {"ab", "  cd"}},
        // A gap between columns comes before a blank, unless it is in the room's first half.
        {"  name    12  first at 1:2 3:4", 22, {"  name    12", "    first at 1:2 3:4"}},
        {"a  b c d e f", 8, {"a  b c d", "  e f"}},
    };
    for (const auto &c : cases) {
        const std::vector<std::string> lines = {c.line};
        EXPECT_EQ(wrapLines(lines, c.width), c.rows) << '"' << c.line << "\" in " << c.width;
    }
    // Each input line wraps by itself: "e" starts a new line, so it gets no indent.
    const std::vector<std::string> two = {"ab cd", "e"};
    EXPECT_EQ(wrapLines(two, 4), (std::vector<std::string>{"ab", "  cd", "e"}));
}

// The text rows 3 to 20.
std::vector<std::string> textRows(const ScreenBuffer &shown) {
    std::vector<std::string> rows;
    // Both ends count, which makes 18 rows, the page the scrolling test reckons with.
    for (int row = 3; row <= 20; ++row)
        rows.push_back(windowRowText(shown, row));
    return rows;
}

TEST_F(TextWindowTest, AShortTextWaitsForAnyKeyAndPutsTheScreenBack) {
    setTextColor(2, 0);
    // Dots in every cell show up anything the window leaves behind or covers by mistake.
    for (std::uint8_t row = 0; row < screenRows; ++row)
        writeAt(0, row, std::string(80, '.'));
    const ScreenBuffer before = screen;
    typeAhead({'z'}); // typed before: not the answer
    scriptKeys({'x'});
    const std::vector<std::string> lines = {"First line", "", "Third"};
    showTextWindow("A title", lines);
    EXPECT_TRUE(sameScreen(screen, before));
    EXPECT_EQ(scriptedKeysLeft(), 0u);
    EXPECT_EQ(waitingCodes(), 0u);

    // ASSERT, not EXPECT: the lines below index the first picture.
    ASSERT_EQ(presentedPictures().size(), 1u);
    const ScreenBuffer &shown = presentedPictures()[0].screen;
    EXPECT_EQ(rowText(shown, 0), std::string(80, '.'));
    // The last two arguments are the first and last column, both included: 0 to 8 are nine cells.
    EXPECT_EQ(rowText(shown, 1, 0, 8), "\u2588A title\u2588");
    EXPECT_EQ(rowBackgrounds(shown, 1, 1, 7), "9999999");
    EXPECT_EQ(textRows(shown)[0], "First line");
    EXPECT_EQ(textRows(shown)[1], "");
    EXPECT_EQ(textRows(shown)[2], "Third");
    EXPECT_EQ(rowForegrounds(shown, 3, 1, 10), std::string(10, '0'));
    EXPECT_EQ(windowRowText(shown, 22), "Press any key");
    EXPECT_EQ(rowText(shown, 24), std::string(80, '.')) << "the bottom row is not the window's";
}

TEST_F(TextWindowTest, ALongTextScrollsWithTheListKeys) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 40; ++i)
        lines.push_back("line " + std::to_string(i));
    // Before each key: rows 1-18; Down: 2-19; End: 23-40; Down stays; PgUp: 5-22; Home: 1-18;
    // Up stays; PgDn: 19-36; F5 closes.
    scriptKeys(
        {pressDown, pressEnd, pressDown, pressPageUp, pressHome, pressUp, pressPageDown, pressF5});
    showTextWindow("Long", lines);
    // The first picture comes before any key and F5 adds none, so eight keys give eight pictures,
    // including those for keys that move nothing. The last page starts at 40 - 18 + 1 = 23.
    const int firsts[] = {1, 2, 23, 23, 5, 1, 1, 19};
    const auto &pictures = presentedPictures();
    ASSERT_EQ(pictures.size(), std::size(firsts));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> rows = textRows(pictures[i].screen);
        EXPECT_EQ(rows.front(), "line " + std::to_string(firsts[i]));
        EXPECT_EQ(rows.back(), "line " + std::to_string(firsts[i] + 17));
        EXPECT_EQ(windowRowText(pictures[i].screen, 22),
                  "Rows " + std::to_string(firsts[i]) + "-" + std::to_string(firsts[i] + 17) +
                      " of 40 (Up, Down, PgUp, PgDn, Home, End); any other key closes");
    }
    EXPECT_EQ(scriptedKeysLeft(), 0u);
}

} // namespace
} // namespace warbler
