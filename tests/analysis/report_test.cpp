/*
 * Checks the text and numbers that tell a user what a conversion will do to a module.
 * findLostEffects counts the effects that are dropped and lossReportLines prints them; songFit
 * works out where the song data ends in the ROM, and songTooLargeWarning speaks up only when it
 * does not fit. infoLines combines these with the sample table and the suggested settings, so its
 * test compares the complete output. The remaining test covers how bytes from a module's names and
 * tag are made printable.
 */
#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "core/report.h"
#include "util/command_line.h"

namespace warbler {
namespace {

using testing::loadSong;

// The report is indexed by the enum's value, so the order of LostEffect is also the order of the
// report's entries.
std::uint32_t countOf(const LossReport &report, LostEffect effect) {
    return report[static_cast<std::size_t>(effect)].count;
}

TEST(LostEffects, EachEffectTheConversionDrops) {
    // Several rows sit on either side of a limit. Effect F with 0x1F is a speed and is carried,
    // while 0x20 is a tempo and is lost; period 1832 is carried and 1833 is too low. A slide is
    // lost only when both of its digits are set, and a pattern break only when it names a target
    // row.
    const struct {
        modbuild::Note note;
        LostEffect lost; // LostEffect::count: nothing is lost
    } cases[] = {
        {{0, 0, 0x0, 0x37}, LostEffect::arpeggio},
        {{0, 0, 0x0, 0x00}, LostEffect::count},
        {{0, 0, 0x1, 0x04}, LostEffect::portamentoUp},
        {{0, 0, 0x2, 0x04}, LostEffect::portamentoDown},
        {{0, 0, 0x3, 0x10}, LostEffect::tonePortamento},
        {{0, 0, 0x5, 0x02}, LostEffect::tonePortamento},
        {{0, 0, 0x4, 0x44}, LostEffect::vibrato},
        {{0, 0, 0x6, 0x20}, LostEffect::vibrato},
        {{0, 0, 0x7, 0x44}, LostEffect::tremolo},
        {{0, 0, 0x8, 0x80}, LostEffect::panning},
        {{0, 0, 0xE, 0x84}, LostEffect::panning},
        {{0, 0, 0x9, 0x10}, LostEffect::sampleOffset},
        {{0, 0, 0xA, 0x12}, LostEffect::doubleSlide},
        {{0, 0, 0xA, 0x02}, LostEffect::count},
        {{0, 0, 0xB, 0x01}, LostEffect::positionJump},
        {{0, 0, 0xD, 0x10}, LostEffect::breakTarget},
        {{0, 0, 0xD, 0x00}, LostEffect::count},
        {{0, 0, 0xE, 0x12}, LostEffect::finePortamento},
        {{0, 0, 0xE, 0x22}, LostEffect::finePortamento},
        {{0, 0, 0xE, 0x31}, LostEffect::glissando},
        {{0, 0, 0xE, 0x41}, LostEffect::waveform},
        {{0, 0, 0xE, 0x71}, LostEffect::waveform},
        {{0, 0, 0xE, 0x53}, LostEffect::finetune},
        {{0, 0, 0xE, 0x62}, LostEffect::patternLoop},
        {{0, 0, 0xE, 0x93}, LostEffect::retrigger},
        {{0, 0, 0xE, 0xA3}, LostEffect::count},
        {{0, 0, 0xE, 0xB3}, LostEffect::count},
        {{0, 0, 0xE, 0xC3}, LostEffect::noteCut},
        {{0, 0, 0xE, 0xD3}, LostEffect::noteDelay},
        {{0, 0, 0xE, 0xE3}, LostEffect::patternDelay},
        {{0, 0, 0xE, 0xF3}, LostEffect::invertLoop},
        {{0, 0, 0xE, 0x01}, LostEffect::count},
        {{0, 0, 0xF, 0x00}, LostEffect::speedZero},
        {{0, 0, 0xF, 0x1F}, LostEffect::count},
        {{0, 0, 0xF, 0x20}, LostEffect::tempo},
        {{0, 0, 0xC, 0x20}, LostEffect::count},
        {{1833, 1, 0x0, 0x00}, LostEffect::lowNotes},
        {{1832, 1, 0x0, 0x00}, LostEffect::count},
    };
    for (const auto &c : cases) {
        modbuild::Song song = testing::drumKitSong();
        // The kit song has no notes or effects of its own, so this one cell is all the report can
        // count.
        song.at(0, 5, 2) = c.note;
        const testing::LoadedModule m = loadSong(song);
        const LossReport report = findLostEffects(m.module, m.data);
        // Every entry is checked, not just the expected one, so an effect reported under two
        // headings fails too. LostEffect::count matches no index in this loop, which makes all
        // entries expect 0.
        for (std::size_t e = 0; e < lostEffectCount; ++e)
            EXPECT_EQ(report[e].count, e == static_cast<std::size_t>(c.lost) ? 1u : 0u)
                << "effect " << int(c.note.effect) << " parameter " << int(c.note.parameter)
                << " as " << e;
    }
}

// Two orders are at work: each pattern is counted once however often it is played, but the places
// are listed by song position. Pattern 1 comes first in the song, so its cell on row 63 is listed
// ahead of row 10 of pattern 0.
TEST(LostEffects, CountsInThePatternsTheSongPlaysWithTheFirstPlacesInSongOrder) {
    modbuild::Song song = testing::drumKitSong();
    song.songLength = 4;
    song.order = {1, 0, 1, 2}; // pattern 3 is never played
    song.at(3, 0, 0) = {0, 0, 0x4, 0x11};
    // Five cells here and one in pattern 1 make the count of 6, more than the number of places
    // kept, so the count has to go on after the list is full.
    for (std::size_t row = 10; row < 15; ++row)
        song.at(0, row, 1) = {0, 0, 0x4, 0x11};
    song.at(1, 63, 3) = {0, 0, 0x4, 0x11};
    song.at(2, 1, 0) = {0, 0, 0x0, 0x47};
    const testing::LoadedModule m = loadSong(song);
    const LossReport report = findLostEffects(m.module, m.data);
    const LostEffectUse &vibrato = report[static_cast<std::size_t>(LostEffect::vibrato)];
    EXPECT_EQ(vibrato.count, 6u); // pattern 1 once, though it plays twice; pattern 3 not at all
    // The checks below index into the list, so a wrong size has to end the test here.
    ASSERT_EQ(vibrato.firstPlaces.size(), firstPlacesKept);
    const auto place = [](const CellPlace &p) {
        return std::vector<int>{p.songPosition, p.pattern, p.row, p.channel};
    };
    EXPECT_EQ(place(vibrato.firstPlaces[0]), (std::vector<int>{0, 1, 63, 3}));
    EXPECT_EQ(place(vibrato.firstPlaces[1]), (std::vector<int>{1, 0, 10, 1}));
    EXPECT_EQ(place(vibrato.firstPlaces[2]), (std::vector<int>{1, 0, 11, 1}));
    EXPECT_EQ(countOf(report, LostEffect::arpeggio), 1u);

    // Lines follow the order of the effects and not of the song: arpeggio is printed first
    // although its place, position 3, comes after all the vibrato ones.
    EXPECT_EQ(lossReportLines(report),
              (std::vector<std::string>{
                  "Not carried by the conversion (count, then the first places as "
                  "position:pattern:row:channel):",
                  "  0xy arpeggio                                             1  first at 3:2:1:0",
                  "  4xy/6xy vibrato                                          6  first at 0:1:63:3 "
                  "1:0:10:1 1:0:11:1"}));
    // An empty report gives one plain sentence instead of a heading with nothing under it.
    EXPECT_EQ(lossReportLines(LossReport{}),
              std::vector<std::string>{"The conversion carries every effect the song uses."});
}

// The options select the player program, and its size sets the address where the song data starts.
// The data size itself does not depend on them: 129 bytes plus 512 for each pattern, here 129 + 62
// * 512 = 31873.
TEST(SongFit, TheRoomBelowTheRomHeaderForEveryPlayerProgram) {
    const struct {
        std::uint8_t vdpCode, playerCallMode, gameGearStereo;
        std::uint32_t songAddress;
    } cases[] = {
        {2, 0, 0, 0x0212}, {1, 0, 0, 0x01EC}, {2, 1, 0, 0x020F},
        {2, 0, 1, 0x0216}, {1, 1, 1, 0x01ED}, {0, 0, 0, 0x01EC},
    };
    // A default Module with only its highest pattern set is enough, because the size follows from
    // the number of patterns.
    Module module;
    module.highestPattern = 61; // 62 patterns: the most that fit
    for (const auto &c : cases) {
        OptionSet options;
        resetOptions(options);
        options.vdpCode = c.vdpCode;
        options.playerCallMode = c.playerCallMode;
        options.gameGearStereo = c.gameGearStereo;
        const SongFit fit = songFit(module, options);
        EXPECT_EQ(fit.songAddress, c.songAddress) << int(c.vdpCode) << int(c.playerCallMode);
        EXPECT_EQ(fit.dataBytes, 31873u);
        EXPECT_EQ(fit.endAddress, c.songAddress + 31873u);
        // The sum is done in signed numbers because the room goes negative when a song is too
        // long. Across these cases it runs from 233 to 275 bytes, less than the 512 another
        // pattern needs.
        EXPECT_EQ(fit.roomBytes, 0x7F80 - static_cast<std::int32_t>(c.songAddress) - 31873);
    }
}

// The same options are used with 62, 63 and 128 patterns. One more pattern takes the room from 237
// to 237 - 512 = -275, and the warning prints that shortfall as a positive number.
TEST(SongFit, TheWarningNamesHowManyBytesAreTooMany) {
    Module module;
    OptionSet options;
    resetOptions(options);
    module.highestPattern = 61;
    EXPECT_EQ(songFit(module, options).roomBytes, 237);
    EXPECT_FALSE(songTooLargeWarning(songFit(module, options)));
    module.highestPattern = 62;
    // The end address is the first byte after the data: 0x0212 + 32385 = 0x8093.
    const SongFit fit = songFit(module, options);
    EXPECT_EQ(fit.roomBytes, -275);
    EXPECT_EQ(songTooLargeWarning(fit).value_or(""),
              "Warning: the song data (32385 bytes from $0212) runs up to $8093, past the ROM "
              "header at $7F80: it is 275 bytes too long for the 32 KB bank.");
    // 0x0212 + 65665 = 0x10293 needs more than 16 bits. Kept in a 16-bit value it would wrap to
    // 0x0293 and look like a song that fits.
    module.highestPattern = 127; // past $FFFF
    EXPECT_EQ(songTooLargeWarning(songFit(module, options)).value_or(""),
              "Warning: the song data (65665 bytes from $0212) runs up to $10293, past the ROM "
              "header at $7F80: it is 33555 bytes too long for the 32 KB bank.");
}

// A module's names and tag are code page 437: a byte above 126 is one character there, which
// a terminal would take for part of a UTF-8 one ("\xc3\xa9" is two box-drawing characters, not
// an e with an accent). Every such byte is shown as an escape, in the reports as in messages.
TEST(ModuleTexts, EveryByteAbove126AndEveryControlIsAnEscape) {
    struct Case {
        // A std::string can hold the zero byte of the last case, which needs its length given. The
        // literals are split because a \x escape takes in every hex digit after it: "\x9b1m" would
        // read 9b1 as one number.
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"plain \"text\" \\ ~", "plain \"text\" \\ ~"},
        {"\x1b[2J\x07\x7f", "\\x1b[2J\\x07\\x7f"},
        {"caf\xc3\xa9", "caf\\xc3\\xa9"}, // valid UTF-8, but not what the name holds
        {"\x82"
         "t\x82",
         "\\x82t\\x82"}, // code page 437 e with an accent
        {"\xc2\x9b"
         "1m",
         "\\xc2\\x9b1m"}, // no C1 control either
        {std::string("a\0b", 3), "a\\x00b"},
    };
    for (const Case &c : cases) {
        modbuild::Song song = testing::drumKitSong();
        song.name = c.bytes;
        song.samples[1].name = c.bytes;
        const testing::LoadedModule m = loadSong(song);
        const std::vector<std::string> lines =
            infoLines(m.module, m.data, m.options, suggestSettings(m.module, m.data, m.options));
        EXPECT_EQ(lines[0], "Song \"" + c.shown + "\" (M.K.): 1 positions, patterns 0 to 0")
            << c.shown;
        // The 7 is the number, its padding and the two quotes around the name. Cutting there
        // leaves out the columns that follow.
        EXPECT_EQ(lines[4].substr(0, 7 + c.shown.size()), "   2 \"" + c.shown + "\"") << c.shown;
    }

    // The same tag goes through both message functions: the command line's escapes it for a
    // terminal, the other passes the bytes through.
    Module tagged;
    tagged.tag = {'\xc3', '\xa9', '\x1b', '!'};
    EXPECT_EQ(commandLineLoadFailureMessage(LoadResult::unknownTag, tagged).second,
              "(\"\\xc3\\xa9\\x1b!\")");
    EXPECT_EQ(loadFailureMessage(LoadResult::unknownTag, tagged).second, "(\"\xc3\xa9\x1b!\")")
        << "the screen shows the tag's characters themselves";
}

TEST(InfoLines, DescribeTheModule) {
    modbuild::Song song = testing::drumKitSong();
    // Control bytes in the song's name and in a sample's name show that both are escaped within
    // the full report, and that the column padding counts an escape at its printed width.
    song.name = "kit\x1b[31m";
    song.samples[0].name = "snare\x07";
    song.songLength = 2;
    song.order = {0, 1};
    // Samples 1 and 3 are on the same channel in different patterns, so the channel list has to
    // gather over the whole song. Channel 2 stays empty to get its "none".
    song.at(0, 0, 0) = {428, 1, 0, 0};
    song.at(0, 1, 1) = {428, 4, 0x4, 0x22};
    song.at(1, 0, 0) = {428, 3, 0, 0};
    song.at(1, 0, 3) = {428, 5, 0, 0};
    const testing::LoadedModule m = loadSong(song);
    const Suggestions s = suggestSettings(m.module, m.data, m.options);
    const std::vector<std::string> lines = infoLines(m.module, m.data, m.options, s);
    // The numbers tie in with the other tests: two patterns make 129 + 2 * 512 = 1153 bytes,
    // ending at 0x0212 + 1153 = 0x0693, which leaves 0x7F80 - 0x0693 = 30957. The loop 32+64 is in
    // bytes, so 64 stands for a repeat length of 32 words.
    const std::vector<std::string> expected = {
        "Song \"kit\\x1b[31m\" (M.K.): 2 positions, patterns 0 to 1",
        "Samples (volume 0-15 from the header, loudness 0-15 measured, loop as offset+length in "
        "bytes):",
        "   # name                       length loop          vol loud  kind",
        "   1 \"snare\\x07\"                  3000 none           15    7  noisy drum (white "
        "noise)",
        "   2 \"hi-hat\"                      800 none           11    4  noisy drum (white "
        "noise)",
        "   3 \"kick\"                       2400 none           15    5  low drum (periodic "
        "noise)",
        "   4 \"lead\"                       2048 32+64          15   15  tone",
        "   5 \"bass\"                       4096 32+64          15   15  tone",
        "Samples each channel plays:",
        "  channel 0: 1 3",
        "  channel 1: 4",
        "  channel 2: none",
        "  channel 3: 5",
        "Song data: 1153 bytes from $0212 to $0693; 30957 bytes left below the ROM header at "
        "$7F80",
        "Not carried by the conversion (count, then the first places as "
        "position:pattern:row:channel):",
        "  4xy/6xy vibrato                                          1  first at 0:0:1:1",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace warbler
