/*
 * Tests the status line, which is laid over the bottom row of what is presented while the screen
 * buffer stays as it was, and the ticker that runs when a key read has to wait. The tests compare
 * the buffer with the recorded pictures, one for each present or wait.
 */
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/keys.h"
#include "ui_fixture.h"

namespace warbler {
namespace {

using StatusLineTest = ConsoleTest;

// The ticker of the tests: counts its turns and shows the count on the status line until
// `turnsWanted` turns have passed, then hides it.
struct Counter {
    int turns = 0;
    int turnsWanted = 2;
};

// Counts before it compares: with turnsWanted at 2, turns 1 and 2 show the line, and turn 3 hides
// it and returns false.
bool countTurn(void *context) {
    Counter &counter = *static_cast<Counter *>(context);
    ++counter.turns;
    if (counter.turns > counter.turnsWanted) {
        hideStatusLine();
        return false;
    }
    showStatusLine("turn " + std::to_string(counter.turns), 0x1F);
    return true;
}

TEST_F(StatusLineTest, ShownOverTheBottomRowAndNeverPartOfTheScreen) {
    setTextColor(2, 0);
    // Dots make a cell that is not put back stand out from a blank one.
    for (std::uint8_t row = 0; row < screenRows; ++row)
        writeAt(0, row, std::string(80, '.'));
    const ScreenBuffer before = screen;

    showStatusLine("playing", 0x1F);
    EXPECT_TRUE(statusLineShown());
    // Rows 20 to 24 take in the status row, so both opening and closing the window touch cells
    // under the line.
    Window window{0, 20, 79, 24, "Over the bottom row", {}};
    openWindow(window);
    consolePresent();
    closeWindow(window);
    consolePresent();
    hideStatusLine();
    consolePresent();

    const auto &pictures = presentedPictures();
    ASSERT_EQ(pictures.size(), 3u);
    // Picture 0 has the window open and picture 1 has it closed; the line looks the same in both,
    // padded to 80 cells.
    for (const std::size_t i : {0u, 1u}) {
        EXPECT_EQ(rowText(pictures[i].screen, 24), "playing" + std::string(73, ' '));
        EXPECT_EQ(rowBackgrounds(pictures[i].screen, 24), std::string(80, '1'));
        EXPECT_EQ(rowForegrounds(pictures[i].screen, 24), std::string(80, 'F'));
    }
    EXPECT_EQ(rowText(pictures[0].screen, 23), repeated("\u2588", 80)) << "the window's row";
    EXPECT_TRUE(sameScreen(screen, before)) << "the window put back what it covered";
    EXPECT_TRUE(sameScreen(pictures[2].screen, before)) << "and the line gone";
    EXPECT_EQ(shownCell(0, 24), before.at(0, 24));
}

TEST_F(StatusLineTest, TheTickerHasOneTurnAtEveryKeyReadThatWaits) {
    Counter counter;
    // The ticker keeps the address of counter, a local of this test.
    setKeyWaitTicker({countTurn, &counter});
    typeAhead({'a'});
    // The loop reads 'b', 'c' and F1, which makes three waits; 'd' is left for the read without a
    // ticker.
    scriptKeys({'b', 'c', pressF1, 'd'});
    EXPECT_EQ(readKeyPress(), (KeyPress{'a', false}));
    EXPECT_EQ(counter.turns, 0) << "a key waiting: no wait, no turn";
    for (int i = 0; i < 3; ++i)
        readKeyPress();
    EXPECT_EQ(counter.turns, 3) << "one per wait; an extended key's second code does not wait";
    const auto &pictures = presentedPictures();
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(rowText(pictures[0].screen, 24, 0, 5), "turn 1");
    EXPECT_EQ(rowText(pictures[1].screen, 24, 0, 5), "turn 2");
    EXPECT_EQ(rowText(pictures[2].screen, 24), std::string(80, ' ')) << "gone after the last";
    EXPECT_FALSE(statusLineShown());

    setKeyWaitTicker({});
    readKeyPress();
    EXPECT_EQ(counter.turns, 3);
}

} // namespace
} // namespace warbler
