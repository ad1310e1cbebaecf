/*
 * Checks the error box and the yes/no question: their layout, the keys they accept and that the
 * screen comes back afterwards. Both boxes are gone when the call returns, so the layout is read
 * from the picture recorded while the box waited for a key. The screen itself is compared with a
 * copy made before the call. Keys typed ahead must not answer a box, and no code of the answering
 * key may be left for the next screen.
 */
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui_fixture.h"

namespace warbler {
namespace {

using MessageBoxTest = ConsoleTest;

// Cells 1..78 of a body row of the error box: light grey blocks with text from column 2.
std::string bodyRow(const std::string &text) {
    // Expects plain ASCII of at most 76 characters, since size() counts bytes. With "Corrupt
    // number." that is 15 characters and 61 blocks, which together with the two outer blocks and
    // the border make 80 cells.
    return "│█" + text + repeated("█", 76 - static_cast<int>(text.size())) + "█│";
}

void fillScreenWithDots() {
    // Green on black appears nowhere in the box, so colours that were not put back would be
    // noticed as well.
    setTextColor(2, 0);
    for (std::uint8_t row = 0; row < screenRows; ++row)
        writeAt(0, row, std::string(80, '.'));
}

TEST_F(MessageBoxTest, OneLineErrorBoxSpansRowsEightToFifteen) {
    fillScreenWithDots();
    const ScreenBuffer before = screen;
    scriptKeys({'x'});
    showError("Corrupt number.", "");
    EXPECT_TRUE(sameScreen(screen, before));

    ASSERT_EQ(presentedPictures().size(), 1u);
    // The screen has already been restored here, so this picture is where the box can still be
    // seen.
    const ScreenBuffer &box = presentedPictures()[0].screen;
    EXPECT_EQ(rowText(box, 7), std::string(80, '.'));
    EXPECT_EQ(rowText(box, 8), "┌" + repeated("─", 78) + "┐");
    EXPECT_EQ(rowText(box, 9), "│█Error message" + repeated("█", 64) + "│");
    // The title's 13 letters are white on blue, while the blocks around them get their blue from
    // the foreground colour. The frame is white on the left and dark grey on the right.
    EXPECT_EQ(rowForegrounds(box, 9), "F9" + std::string(13, 'F') + std::string(64, '9') + "8");
    EXPECT_EQ(rowBackgrounds(box, 9), "70" + std::string(13, '9') + std::string(64, '0') + "7");
    EXPECT_EQ(rowText(box, 10), bodyRow(""));
    EXPECT_EQ(rowText(box, 11), bodyRow("Corrupt number."));
    // The 15 letters are black on light grey, followed by 62 light grey blocks: 61 of padding and
    // the one beside the border.
    EXPECT_EQ(rowForegrounds(box, 11), "F7" + std::string(15, '0') + std::string(62, '7') + "8");
    EXPECT_EQ(rowBackgrounds(box, 11), "70" + std::string(15, '7') + std::string(62, '0') + "7");
    EXPECT_EQ(rowText(box, 12), bodyRow(""));
    EXPECT_EQ(rowText(box, 13), bodyRow("Press any key"));
    EXPECT_EQ(rowText(box, 14), bodyRow(""));
    EXPECT_EQ(rowText(box, 15), "└" + repeated("─", 78) + "┘");
    EXPECT_EQ(rowText(box, 16), std::string(80, '.'));
    EXPECT_FALSE(presentedPictures()[0].cursor.visible);
}

TEST_F(MessageBoxTest, TwoLineErrorBoxClipsALongSecondLine) {
    fillScreenWithDots();
    std::string name;
    // Running through the alphabet makes a cut in the wrong place visible, which a row of equal
    // letters would not.
    for (int i = 0; i < 100; ++i)
        name += static_cast<char>('A' + i % 26);
    scriptKeys({'x'});
    showError("Couldn't open output file:", name);

    const ScreenBuffer &box = presentedPictures().back().screen;
    EXPECT_EQ(rowText(box, 11), bodyRow("Couldn't open output file:"));
    // The second line may fill 76 cells, so a longer one keeps 73 characters and ends in three
    // dots. The extra line also moves everything below it down by one row.
    EXPECT_EQ(rowText(box, 12), bodyRow(name.substr(0, 73) + "..."));
    EXPECT_EQ(rowText(box, 13), bodyRow(""));
    EXPECT_EQ(rowText(box, 14), bodyRow("Press any key"));
    EXPECT_EQ(rowText(box, 15), bodyRow(""));
    EXPECT_EQ(rowText(box, 16), "└" + repeated("─", 78) + "┘");
    EXPECT_EQ(rowText(box, 17), std::string(80, '.'));
}

TEST_F(MessageBoxTest, KeysTypedAheadNeverDismissTheBox) {
    typeAhead({'a', pressDown, pressEnter});
    scriptKeys({'z'});
    showError("Corrupt number.", "");
    // The box waited for the fresh key and was on screen while it did.
    EXPECT_EQ(scriptedKeysLeft(), 0u);
    // One picture means one wait, so the typed keys neither closed the box nor made it appear
    // again.
    ASSERT_EQ(presentedPictures().size(), 1u);
    EXPECT_EQ(rowText(presentedPictures()[0].screen, 11, 2, 16), "Corrupt number.");
}

TEST_F(MessageBoxTest, TheDismissingKeyNeverReachesTheNextScreen) {
    // Down is chosen because it gives two codes. If the second one, 80, stayed behind, the next
    // screen would read it as the letter P.
    scriptKeys({pressDown});
    showError("Corrupt number.", "");
    EXPECT_EQ(waitingCodes(), 0u);
}

TEST_F(MessageBoxTest, ErrorBoxOverAnOpenWindowPutsTheWindowBack) {
    // Covers rows 5 to 12, which the error box on rows 8 to 15 overlaps, so part of the window has
    // to be put back.
    Window prompt{1, 5, 78, 12, "Save options", {}};
    openWindow(prompt);
    startWindowText(prompt);
    writeLine("Name of the options file:");
    // Copied after the text is written, so the comparison covers the window's contents and not
    // just its frame.
    const ScreenBuffer withPrompt = screen;
    scriptKeys({'x'});
    showError("Couldn't create options file:", "SONG.CFG");
    EXPECT_TRUE(sameScreen(screen, withPrompt));
    closeWindow(prompt);
}

// The corners describe the inside, 32 cells wide and 5 rows high; the frame lies one cell further
// out, on columns 23 and 56 and rows 9 and 15.
Window overwriteWindow() {
    return Window{24, 10, 55, 14, "Overwrite warning", {}};
}

TEST_F(MessageBoxTest, AskYesNoAnswers) {
    struct Case {
        const char *name;
        std::vector<ScriptedKey> typedAhead;
        std::vector<ScriptedKey> keys;
        bool answer;
    };
    // The extended key with code 'Y' arrives as two codes, and the second must be skipped together
    // with the first. If it were read as a letter, the answer would be yes and 'n' would be left
    // in the script.
    const std::vector<Case> cases = {
        {"Y", {}, {'Y'}, true},
        {"y counts as Y", {}, {'y'}, true},
        {"N", {}, {'N'}, false},
        {"n", {}, {'n'}, false},
        {"Esc is no", {}, {pressEscape}, false},
        {"Ctrl-C is no", {}, {pressCtrlC}, false},
        {"arrows and other keys do nothing",
         {},
         {pressUp, pressDown, pressLeft, 'x', pressEnter, 'y'},
         true},
        {"an extended code that looks like a letter is no answer",
         {},
         {ScriptedKey{'Y', true}, 'n'},
         false},
        {"a y typed ahead is discarded", {'y'}, {'n'}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty queue and script, so keys left by a failed case cannot
        // answer the next one.
        resetMemoryConsole();
        ASSERT_TRUE(initScreen());
        for (const ScriptedKey &key : c.typedAhead)
            typeAhead({key});
        for (const ScriptedKey &key : c.keys)
            scriptKeys({key});
        const ScreenBuffer before = screen;
        Window window = overwriteWindow();
        EXPECT_EQ(
            askYesNo(window, "The outputfile already exists.", "Shall it be overwritten? (Y/N)"),
            c.answer);
        // Proves that the keys before the answer were read and passed over, and that the answer
        // itself was taken.
        EXPECT_EQ(scriptedKeysLeft(), 0u);
        EXPECT_TRUE(sameScreen(screen, before));
        // The saved screen is released once it has been put back, so the window counts as closed.
        EXPECT_EQ(window.savedScreen, nullptr);
    }
}

TEST_F(MessageBoxTest, AskYesNoLayout) {
    fillScreenWithDots();
    scriptKeys({'n'});
    Window window = overwriteWindow();
    askYesNo(window, "The config file already exists.", "Shall it be overwritten? (Y/N)");
    const ScreenBuffer &box = presentedPictures().back().screen;
    // The range takes in one column on each side of the frame, where the dots must be untouched.
    EXPECT_EQ(rowText(box, 8, 22, 57), std::string(36, '.'));
    EXPECT_EQ(rowText(box, 9, 22, 57), ".┌" + repeated("─", 32) + "┐.");
    EXPECT_EQ(rowText(box, 10, 22, 57), ".│█Overwrite warning" + repeated("█", 14) + "│.");
    EXPECT_EQ(rowText(box, 11, 23, 56), "│" + repeated("█", 32) + "│");
    EXPECT_EQ(rowText(box, 12, 23, 56), "│█The config file already exists.│");
    // The 31 characters and the block before them fill the 32 cells exactly, so this is the
    // longest text that fits without clipping.
    EXPECT_EQ(rowText(box, 13, 23, 56), "│█Shall it be overwritten? (Y/N)█│");
    EXPECT_EQ(rowText(box, 14, 23, 56), "│" + repeated("█", 32) + "│");
    EXPECT_EQ(rowText(box, 15, 22, 57), ".└" + repeated("─", 32) + "┘.");
    EXPECT_EQ(rowText(box, 16, 22, 57), std::string(36, '.'));
}

} // namespace
} // namespace warbler
