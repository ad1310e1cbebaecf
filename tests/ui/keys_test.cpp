/*
 * Tests the way from keys and colours to the codes the program works with. The waitKey tests run
 * on a console in memory: scripted keys answer waits, typed-ahead keys are there beforehand, and a
 * wait with nothing left ends the process. The other tests need no console and compare the
 * translations of characters, named keys, colours and code page 437 with tables or over the whole
 * code range.
 */
#include "ui/keys.h"

#include <gtest/gtest.h>

#include "ui/cp437.h"
#include "ui/terminal_colors.h"
#include "ui/terminal_keys.h"
#include "ui_fixture.h"

namespace warbler {
namespace {

using WaitKeyTest = ConsoleTest;

// Getting 'q' proves that the three waiting keys were dropped. The single picture shows that the
// screen was presented for one wait, not once per dropped key.
TEST_F(WaitKeyTest, DiscardsKeysTypedAheadAndWaitsForAFreshOne) {
    typeAhead({'a', 'b', 'c'});
    scriptKeys({'q'});
    EXPECT_EQ(waitKey(), 'q');
    EXPECT_EQ(scriptedKeysLeft(), 0u);
    EXPECT_EQ(presentedPictures().size(), 1u);
}

TEST_F(WaitKeyTest, AnExtendedKeyGivesZeroAndLeavesNothingWaiting) {
    scriptKeys({pressUp, 'r'});
    EXPECT_EQ(waitKey(), 0);
    // The second code of the arrow key must be taken too. The next waitKey would discard a
    // leftover as typed ahead, so this count is what reveals one.
    EXPECT_EQ(waitingCodes(), 0u);
    EXPECT_EQ(waitKey(), 'r');
}

TEST_F(WaitKeyTest, AProgramWaitingBeyondTheScriptStopsWithAMessage) {
    scriptKeys({'a'});
    EXPECT_EQ(waitKey(), 'a');
    // EXPECT_DEATH runs the call in a child process and matches the text against its error output,
    // so the test itself goes on.
    EXPECT_DEATH(waitKey(), "the program waits for a key but the key script is used up");
}

TEST_F(WaitKeyTest, AHandlerEndsTheRunWithItsClosingKeysWhenTheScriptIsUsedUp) {
    int calls = 0;
    // The first call supplies two closing keys; later calls add none, so a program that keeps
    // waiting still runs out of keys. The handler holds a reference to calls, a local that must
    // live as long as the handler can run.
    onScriptUsedUp([&calls] {
        if (++calls == 1)
            scriptKeys({pressEscape, pressEnter});
    });
    scriptKeys({'a'});
    EXPECT_EQ(waitKey(), 'a');
    // Taking the last scripted key does not call the handler; the next wait that finds the script
    // empty does.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(waitKey(), keyEscape);
    EXPECT_EQ(waitKey(), keyEnter);
    EXPECT_EQ(calls, 1);
    // A program that goes on waiting after the closing keys still stops.
    EXPECT_DEATH(waitKey(), "the program waits for a key but the key script is used up");
    resetMemoryConsole();
    EXPECT_DEATH(consoleReadKey(), "the key script is used up"); // the handler is gone
}

KeyCodes none() {
    return {};
}
// The first member is the number of codes, followed by room for two; a single code leaves the
// second at 0.
KeyCodes single(std::uint8_t code) {
    return KeyCodes{1, {code, 0}};
}
// An extended key is a 0 followed by its own code, which is why a typed NUL must give no codes.
KeyCodes extended(std::uint8_t code) {
    return KeyCodes{2, {0, code}};
}

TEST(TerminalKeys, CharactersBecomeTheirCodes) {
    struct Case {
        char32_t character;
        KeyCodes expected;
    };
    // Several inputs may share a code: ß and β both give 0xE1. The byte 0x7F is Backspace and
    // gives 8, while code 0x7F comes from the character ⌂.
    const Case cases[] = {
        // ordinary keys as their code
        {U'a', single('a')},
        {U' ', single(' ')},
        {U'~', single('~')},
        {U'Y', single('Y')},
        // Enter and Backspace whatever the terminal sends
        {U'\r', single(13)},
        {U'\n', single(13)},
        {0x7F, single(8)},
        {0x08, single(8)},
        // control keys as themselves: Ctrl-C and Esc are keys, not signals or sequences
        {0x03, single(3)},
        {0x1B, single(27)},
        {U'\t', single(9)},
        {0x01, single(1)},
        // NUL would read as the start of an extended key
        {0x00, none()},
        // characters of code page 437 come back as their code
        {U'é', single(0x82)},
        {U'Ç', single(0x80)},
        {U'ÿ', single(0x98)},
        {U'£', single(0x9C)},
        {U'ß', single(0xE1)},
        {U'β', single(0xE1)},
        {U'µ', single(0xE6)},
        {U'½', single(0xAB)},
        {0x00A0, single(0xFF)},
        {U'⌂', single(0x7F)},
        {U'─', single(0xC4)},
        // symbols whose codes are control codes are not keys; others are not typed at all
        {U'♥', none()},
        {U'☺', none()},
        {0x0085, none()},
        {U'€', none()},
        {U'あ', none()},
        {0x1F600, none()},
    };
    for (const Case &c : cases) {
        // Traced as a number, so a failing row can be told even when its character is a control
        // code.
        SCOPED_TRACE(static_cast<std::uint32_t>(c.character));
        EXPECT_EQ(translateCharacter(c.character), c.expected);
    }
}

// Backspace and Enter give 8 and 13 here as they do when they arrive as characters, so the program
// sees no difference between the two ways.
TEST(TerminalKeys, NamedKeysBecomeExtendedCodes) {
    struct Case {
        TerminalKey key;
        KeyCodes expected;
    };
    const Case cases[] = {
        {TerminalKey::up, extended(72)},         {TerminalKey::down, extended(80)},
        {TerminalKey::left, extended(75)},       {TerminalKey::right, extended(77)},
        {TerminalKey::home, extended(71)},       {TerminalKey::end, extended(79)},
        {TerminalKey::deleteChar, extended(83)}, {TerminalKey::backspace, single(8)},
        {TerminalKey::enter, single(13)},        {TerminalKey::other, none()},
        {TerminalKey::pageUp, extended(73)},     {TerminalKey::pageDown, extended(81)},
        {TerminalKey::f1, extended(59)},         {TerminalKey::f2, extended(60)},
        {TerminalKey::f5, extended(63)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        EXPECT_EQ(translateKey(c.key), c.expected);
    }
}

TEST(TerminalColors, PcPaletteInTerminalNumbers) {
    struct Case {
        int pcColor;
        short with256, with16, with8;
    };
    // PC colours hold blue in bit 0 and red in bit 2, terminals the reverse, so 1 becomes 4 and 3
    // becomes 6. With 256 colours the numbers start at 16, past the colours users often redefine.
    // Brown is 130 = 16 + 3 * 36 + 1 * 6, red level 3 and green level 1 in the colour cube.
    const Case cases[] = {
        // black, then the PC order blue, green, cyan, red, magenta, brown, light grey
        {0, 16, 0, 0},
        {1, 19, 4, 4},
        {2, 34, 2, 2},
        {3, 37, 6, 6},
        {4, 124, 1, 1},
        {5, 127, 5, 5},
        {6, 130, 3, 3},
        {7, 248, 7, 7},
        // the bright half; with 8 colours it folds onto the normal half, in bold as a foreground
        {8, 240, 8, 0},
        {9, 63, 12, 4},
        {10, 83, 10, 2},
        {11, 87, 14, 6},
        {12, 203, 9, 1},
        {13, 207, 13, 5},
        {14, 227, 11, 3},
        {15, 231, 15, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pcColor);
        EXPECT_EQ(terminalColorIndex(c.pcColor, 256), c.with256);
        // Counts between the known sizes use the next smaller table: 32767 colours take the
        // numbers for 256, and 88 those for 16.
        EXPECT_EQ(terminalColorIndex(c.pcColor, 32767), c.with256);
        EXPECT_EQ(terminalColorIndex(c.pcColor, 88), c.with16);
        EXPECT_EQ(terminalColorIndex(c.pcColor, 16), c.with16);
        EXPECT_EQ(terminalColorIndex(c.pcColor, 8), c.with8);
        // With 8 colours, 12 and 4 both become 1, so bold is what keeps a bright foreground apart.
        EXPECT_EQ(brightForegroundNeedsBold(c.pcColor, 8), c.pcColor >= 8);
        EXPECT_FALSE(brightForegroundNeedsBold(c.pcColor, 16));
        EXPECT_FALSE(brightForegroundNeedsBold(c.pcColor, 256));
    }
}

TEST(Cp437, EveryCodeHasALookAlikeAndPrintableOnesComeBack) {
    EXPECT_EQ(cp437ToUnicode(0), U' ');
    EXPECT_EQ(cp437ToUnicode(1), U'☺');
    EXPECT_EQ(cp437ToUnicode(3), U'♥');
    EXPECT_EQ(cp437ToUnicode(31), U'▼');
    EXPECT_EQ(cp437ToUnicode('A'), U'A');
    EXPECT_EQ(cp437ToUnicode(0xB0), U'░');
    EXPECT_EQ(cp437ToUnicode(0xC4), U'─');
    EXPECT_EQ(cp437ToUnicode(0xDB), U'█');
    EXPECT_EQ(cp437ToUnicode(0xDF), U'▀');
    EXPECT_EQ(cp437ToUnicode(0xE0), U'α');
    EXPECT_EQ(cp437ToUnicode(0xFE), U'■');
    // A hex escape runs on through any hex digits after it; the space after \xBF ends it.
    EXPECT_EQ(cp437ToUtf8("\xDA\xC4\xBF ok \xB3"), "┌─┐ ok │");

    // Starts at 1 because code 0 looks like the space, code 32, and would fail the check that no
    // two codes share a character.
    for (int code = 1; code < 256; ++code) {
        SCOPED_TRACE(code);
        const char32_t character = cp437ToUnicode(static_cast<std::uint8_t>(code));
        EXPECT_GE(character, 0x20u);
        EXPECT_FALSE(character >= 0x7F && character < 0xA0); // never a control character
        for (int other = 1; other < code; ++other)
            EXPECT_NE(cp437ToUnicode(static_cast<std::uint8_t>(other)), character);
        // Codes 1 to 31 have pictures but do not come back: typed ♥ must not turn into control
        // code 3.
        if (code >= 32) {
            EXPECT_EQ(unicodeToCp437(character), code);
        }
    }
}

} // namespace
} // namespace warbler
