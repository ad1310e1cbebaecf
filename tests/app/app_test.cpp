// The program's screens on the in-memory console: entry texts, the typed values, file names
// between code page 437 and UTF-8, and scripted sessions checked cell by cell.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/file_names.h"
#include "app/program.h"
#include "scripted_run.h"
#include "tests/engine/fixtures.h"
#include "ui/memory_console.h"

namespace warbler {
namespace {

// Checks the name conversions and value parsers directly, then single list entries, then whole
// sessions driven by scripted keys. The entry tests set an option, rebuild one entry from the
// session's document and compare its exact text, padding included. A scripted test queues its keys
// first, because runWarbler plays the session to its end, and only afterwards looks at the
// pictures shown on the way. shownBeforeKey counts back from the end of the script: 0 is the
// picture before the last key, 1 the one before the key ahead of it. Adding or removing a key
// therefore changes both the menu path and the picture examined.
TEST(FileNames, TypedCodePageTextBecomesUtf8AndBack) {
    struct Case {
        std::string typed; // code page 437
        std::string utf8;
    };
    // The name starting with 0x81 is split into two literals because a hex escape takes every hex
    // digit after it: the "be" of "ber" would be read as part of the escape. The "t" after 0x82 is
    // no hex digit, so that name needs no split. The last case mixes a line-drawing character and
    // the no-break space with 0x7F, which must pass through unchanged.
    const Case cases[] = {
        {"song.mod", "song.mod"},
        {"\x82t\x82", "\u00E9t\u00E9"},
        {"\x81"
         "ber/\xE1",
         "\u00FCber/\u00DF"},
        {"\xC4\xFF~\x7F", "\u2500\u00A0~\x7F"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(typedNameToFileName(c.typed), c.utf8) << c.typed;
        EXPECT_EQ(fileNameForScreen(c.utf8), c.typed) << c.utf8;
    }
    // What code page 437 cannot show, and bytes that are not UTF-8, show as "?".
    EXPECT_EQ(fileNameForScreen("a\u20ACb"), "a?b");
    // 0xFF can't occur in UTF-8, and the final 0xC3 announces a second byte that never comes. Each
    // gives one "?", and the valid "y" between them has to survive.
    EXPECT_EQ(fileNameForScreen("x\xFFy\xC3"), "x?y?");
    EXPECT_EQ(fileNameForScreen("\xC0\xAF"), "??"); // an overlong "/"
}

TEST(TypedValues, SampleVolumeNumbers) {
    struct Case {
        std::string text;
        std::optional<std::int16_t> value;
    };
    // The accepted form is an optional leading blank or sign, then decimal digits, or "$" and hex
    // digits in either case. Nothing may follow the digits, so "5 " fails although " 3" passes.
    // The limits are those of int16_t: 32767 and -32768 are values, while 32768 must give no value
    // rather than wrap to -32768.
    const Case cases[] = {
        {"15", 15},
        {"7", 7},
        {"$F", 15},
        {"$a", 10},
        {" 3", 3},
        {"+4", 4},
        {"-1", -1},
        {"-0", 0},
        {"32767", 32767},
        {"-32768", -32768},
        {"$7FFF", 32767},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"1a", std::nullopt},
        {"5 ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"+-1", std::nullopt},
        {"$G", std::nullopt},
        {"32768", std::nullopt},
        {"1.5", std::nullopt},
        {"\x82", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(TypedValues, StereoMasks) {
    using Mask = std::array<std::uint8_t, 8>;
    EXPECT_EQ(parseStereoMask("10000001"), (Mask{1, 0, 0, 0, 0, 0, 0, 1}));
    // The text reads from element 7 down to element 0, so the leading ones land in elements 4 to
    // 7. The mask above is the same in both directions and can't show the order; this one does.
    EXPECT_EQ(parseStereoMask("11110000"), (Mask{0, 0, 0, 0, 1, 1, 1, 1}));
    // The texts of 7, 9 and 0 characters fail by length. "1111111x" and "1111 111" have the right
    // length of 8 and fail only because of one character that is neither 0 nor 1.
    for (const std::string bad : {"1111111", "1111111x", "111111111", "", "1111 111", "2222222"})
        EXPECT_EQ(parseStereoMask(bad), std::nullopt) << bad;
}

// Gives each entry test default options, freshly built screens and a first sample whose name holds
// a zero byte and a control character. The reference `options` points into `session`, so `session`
// has to stay declared before it.
struct EntryTexts : ::testing::Test {
    Session session;
    OptionSet &options = session.document.options;
    void SetUp() override {
        resetOptions(options);
        setUpScreens(session.screens);
        // The explicit length 6 keeps the zero byte and the "x" after it; without it the string
        // would end at "lead". With 15 letters and the final 0x01 the name is 6 + 15 + 1 = 22
        // bytes, the full width of a module's sample name.
        const std::string name = std::string("lead\0x", 6) + std::string(15, 'n') + "\x01";
        std::copy(name.begin(), name.end(), session.document.module.samples[0].name.begin());
    }
    const std::string shownName = std::string("lead\0x", 6) + std::string(15, 'n') + "\x01";
};

TEST_F(EntryTexts, SampleEditors) {
    const struct {
        std::uint8_t volume;
        std::string text;
    } volumes[] = {
        {12, "[Vol: 12/15]"}, {7, "[Vol:  7/15]"}, {0, "[Vol:  0/15]"}, {255, "[Vol: 255/15]"}};
    // The volume is padded to two places, so 7 and 12 give entries of equal length. 255 lies
    // beyond the scale of 15 and is still shown in full, which makes that entry one character
    // longer.
    for (const auto &v : volumes) {
        options.sampleVolume[0] = v.volume;
        volumeEntry(session.document, session.screens.sampleList, 0);
        EXPECT_EQ(session.screens.sampleList.entries[0], " 1: " + shownName + " " + v.text);
    }
    options.sampleVolume[30] = 9;
    volumeEntry(session.document, session.screens.sampleList, 30);
    EXPECT_EQ(session.screens.sampleList.entries[30],
              "31: " + std::string(22, '\0') + " [Vol:  9/15]");
    // 4 for "31: ", 22 for the name and 13 for the volume with its leading blank. An unnamed
    // sample keeps its 22 zero bytes, so the column after the name doesn't move.
    EXPECT_EQ(session.screens.sampleList.entries[30].size(), 39u);

    const struct {
        std::uint8_t type;
        std::string text;
    } types[] = {{1, "[ White noise  ]"}, {0, "[Periodic noise]"}, {2, "[Periodic noise]"}};
    // Type 2 stands for a value without a label of its own and has to read as periodic noise. Both
    // labels are 16 characters wide, and here no blank separates them from the name.
    for (const auto &t : types) {
        options.noiseType[0] = t.type;
        noiseTypeEntry(session.document, session.screens.sampleList, 0);
        EXPECT_EQ(session.screens.sampleList.entries[0], " 1: " + shownName + t.text);
    }
}

TEST_F(EntryTexts, PatternEditors) {
    options.noiseChannelSource[0] = 3;
    noiseChannelEntry(session.document, session.screens.patternList, 0);
    EXPECT_EQ(session.screens.patternList.entries[0], "  1: [ Channel 3 ]");
    options.noiseChannelSource[127] = 0;
    noiseChannelEntry(session.document, session.screens.patternList, 127);
    EXPECT_EQ(session.screens.patternList.entries[127], "128: [ Channel 0 ]");

    const std::string methods[] = {"[ Use standard frequencies ", "[ Use channel 2 frequencies",
                                   "[ Use relative frequencies ", ""};
    for (std::uint8_t method = 0; method < 4; ++method) {
        // The last round stores 7, a method without a label: the entry keeps its number and
        // closing bracket with nothing between, " 12:  ]".
        options.noiseFrequencyMethod[11] = method == 3 ? 7 : method;
        noiseFrequencyEntry(session.document, session.screens.patternList, 11);
        EXPECT_EQ(session.screens.patternList.entries[11], " 12: " + methods[method] + " ]");
    }
}

TEST_F(EntryTexts, OutputOptions) {
    for (std::size_t i = 0; i < 6; ++i)
        outputEntry(session.document, session.screens.outputList, i);
    const std::string defaults[] = {
        "Create VDP code to clear VRAM", "Call TRILLO routines in a loop",
        "Change equal volumes at start of new tones", "Enable long tones for noise channel",
        "Disable Game Gear stereo sound"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(session.screens.outputList.entries[i],
                  defaults[i] + std::string(48 - defaults[i].size(), ' '));
    EXPECT_EQ(session.screens.outputList.entries[5], " Game Gear stereo sound mask: 11111111");
    // Element 0 is the rightmost digit, the same order parseStereoMask reads: 1,0,0,0,0,1,1,0 is
    // shown as 01100001.
    options.stereoMask = {1, 0, 0, 0, 0, 1, 1, 0};
    outputEntry(session.document, session.screens.outputList, 5);
    EXPECT_EQ(session.screens.outputList.entries[5], " Game Gear stereo sound mask: 01100001");
    // A value without a label leaves the text as it was.
    options.vdpCode = 0;
    // The entries already hold their default texts from the loop above. Rebuilding them with 0 and
    // 7 must leave those texts standing instead of blanking them.
    options.gameGearStereo = 7;
    outputEntry(session.document, session.screens.outputList, 0);
    outputEntry(session.document, session.screens.outputList, 4);
    EXPECT_EQ(session.screens.outputList.entries[0], defaults[0] + std::string(19, ' '));
    EXPECT_EQ(session.screens.outputList.entries[4], defaults[4] + std::string(18, ' '));
}

TEST_F(ScriptedRun, ControlCenterColoursAndQuitRestoresTheConsole) {
    const std::string name = song(testing::smallSong());
    // Up from "Convert" wraps to "Quit", and Enter leaves. The picture before Up therefore has the
    // highlight on row 8, the one before Enter on row 21.
    scriptKeys({pressUp, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    const ScreenBuffer &menu = shownBeforeKey(1);
    EXPECT_EQ(rowText(menu, 2, 11, 24), "Control center");
    // One hex digit per cell for columns 10 to 69: 1 + 14 + 45 = 60 cells, with only the 14
    // letters of the title in colour F.
    EXPECT_EQ(rowForegrounds(menu, 2, 10, 69), "9" + std::string(14, 'F') + std::string(45, '9'));
    EXPECT_EQ(rowText(menu, 4, 11, 45), "Song name:   \"Twenty byte song nam\"");
    EXPECT_EQ(rowText(menu, 5, 11, 33), "Song length: 3 patterns");
    // The highlight: light grey on black over the whole row of the entry.
    EXPECT_EQ(rowText(menu, 8, 11, 39), "\u2502 Convert" + std::string(19, ' ') + "\u2502");
    EXPECT_EQ(rowBackgrounds(menu, 8, 12, 38), std::string(27, '0'));
    EXPECT_EQ(rowForegrounds(menu, 8, 12, 38), std::string(27, '7'));
    // The next entry keeps background 7, which shows that the highlight covers one row only.
    EXPECT_EQ(rowBackgrounds(menu, 9, 12, 38), std::string(27, '7'));
    std::string separator;
    for (int i = 0; i < 25; ++i)
        separator += "\u2500";
    EXPECT_EQ(rowText(menu, 10, 11, 39), "\u2502 " + separator + " \u2502");
    EXPECT_EQ(rowBackgrounds(shownBeforeKey(0), 21, 12, 38),
              std::string(27, '0')); // "Quit" after Up
    expectRestored();
}

TEST_F(ScriptedRun, EmptyPromptQuitsAtOnce) {
    scriptKeys({pressEnter});
    EXPECT_EQ(runWarbler(session, ""), 0);
    const ScreenBuffer &prompt = shownBeforeKey(0);
    EXPECT_EQ(rowText(prompt, 9, 2, 11), "Input file");
    EXPECT_EQ(rowBackgrounds(prompt, 14, 2, 77), std::string(76, '0'));
    expectRestored();
}

TEST_F(ScriptedRun, HighlightOnSample31ShowsSamples12To31AndIsShared) {
    const std::string name = song(testing::smallSong());
    // Sample volumes: Up wraps to sample 31; Esc; then Periodic/white noise shows it too.
    scriptKeys({pressDown, pressDown, pressEnter, pressUp, pressEscape, pressDown, pressEnter,
                pressEscape});
    // Separators are skipped, so six Downs lead from "Periodic/white noise" over the two noise
    // channel entries, the two options entries and "About" to "Quit".
    scriptKeys({pressDown, pressDown, pressDown, pressDown, pressDown, pressDown, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    const ScreenBuffer &noise = lastShownWith(1, "Periodic/white noise");
    EXPECT_EQ(rowText(noise, 1, 1, 20), "Periodic/white noise");
    // Rows 3 to 22 hold 20 entries, so with sample 31 on the bottom row the top one is 31 - 19 =
    // 12. The highlight was moved in the volume editor only; seeing it here shows that both
    // editors use one list position.
    EXPECT_EQ(rowText(noise, 3, 3, 5), "12:");
    EXPECT_EQ(rowText(noise, 22, 3, 5), "31:");
    EXPECT_EQ(rowBackgrounds(noise, 22, 2, 44), std::string(43, '0'));
    expectRestored();
}

TEST_F(ScriptedRun, SinglePatternListKeepsItsOneEntry) {
    modbuild::Song one = testing::smallSong();
    // The order may name only pattern 0, since resize leaves no other pattern in the song.
    one.order = {0, 0, 0};
    one.patterns.resize(1);
    const std::string name = song(one);
    // Noise channel frequencies: Up, Down, then 3 on pattern 1.
    scriptKeys({pressDown, pressDown, pressDown, pressDown, pressDown, pressEnter, pressUp,
                pressDown, '3', pressEscape, pressDown, pressDown, pressDown, pressDown,
                pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    const ScreenBuffer &editor = lastShownWith(1, "Noise channel frequencies");
    EXPECT_EQ(rowText(editor, 3, 9, 46), "\u2502   1: [ Use relative frequencies  ] \u2502");
    EXPECT_EQ(rowText(editor, 4, 9, 46), "\u2502" + std::string(36, ' ') + "\u2502");
    EXPECT_EQ(rowBackgrounds(editor, 3, 10, 45), std::string(36, '0'));
    // Key 3 stores method 2, as the methods count from 0. It reaches pattern 1 only if Up and Down
    // before it left the highlight on the single entry.
    EXPECT_EQ(session.document.options.noiseFrequencyMethod[0], 2);
    expectRestored();
}

TEST_F(ScriptedRun, AboutBoxClosesToTheScreenAsBefore) {
    const std::string name = song(testing::smallSong());
    // Two Ups go over "Quit" to "About", "x" closes the box, and one Down from "About" reaches
    // "Quit". Had the highlight returned to the top, the script would not end there.
    scriptKeys({pressUp, pressUp, pressEnter, 'x', pressDown, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    const ScreenBuffer &about = shownBeforeKey(2);
    EXPECT_EQ(rowText(about, 7, 25, 29), "About");
    EXPECT_EQ(rowText(about, 9, 25, 54), std::string(12, ' ') + "Warbler" + std::string(11, ' '));
    EXPECT_EQ(rowText(about, 15, 25, 54),
              std::string(9, ' ') + "Press any key" + std::string(8, ' '));
    EXPECT_EQ(rowForegrounds(about, 15, 25, 54), std::string(30, '0'));
    // After it the control center shows the highlight on "About" again.
    EXPECT_EQ(rowBackgrounds(shownBeforeKey(1), 20, 12, 38), std::string(27, '0'));
    expectRestored();
}

TEST_F(ScriptedRun, ConvertShowsItsProgressAndTheStatistics) {
    const std::string name = song(testing::smallSong());
    scriptKeys({pressEnter});
    // The name is typed without an extension; the checks below expect the program to add ".ASM"
    // and keep the completed name in the document.
    scriptText(dir.file("out"));
    scriptKeys({pressEnter, 'x', pressUp, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    const ScreenBuffer &started = firstShownWith(12, "Writing code...");
    EXPECT_EQ(rowText(started, 10, 25, 42), "Converting process");
    // The full block is the cell right after the text, not yet covered by " done.". In the row
    // below, a block stays between label and counter even in the last picture.
    EXPECT_EQ(rowText(started, 12, 25, 40), "Writing code...\u2588");
    EXPECT_EQ(rowText(lastShownWith(13, "0/1..."), 13, 25, 51),
              "Converting pattern\u25880/1...\u2588\u2588");
    const ScreenBuffer &last = lastShownWith(13, "1/1...");
    EXPECT_EQ(rowText(last, 12, 25, 45), "Writing code... done.");
    EXPECT_EQ(rowText(last, 13, 25, 49), "Converting pattern\u25881/1...");
    const ScreenBuffer &statistics = lastShownWith(7, "Converting completed");
    const char *lines[] = {"Effect $5:  0", "Effect $6:  0", "Effect $A:  1",
                           "Effect $C:  1", "Effect $EA: 1", "Effect $EB: 0"};
    // Each line is 13 cells wide, columns 17 to 29. The shorter effect names get an extra blank so
    // that all counts stand in column 29.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rowText(statistics, 9 + i, 17, 16 + 13), lines[i]);
    EXPECT_EQ(rowText(statistics, 16, 17, 49), "TRILLO song size: 1153 bytes (1k)");
    EXPECT_EQ(session.document.outputName, dir.file("out.ASM"));
    EXPECT_GT(testing::readText(dir.file("out.ASM")).size(), 1000u);
    expectRestored();
}

} // namespace
} // namespace warbler
