/*
 * Runs whole conversions and checks the assembly text they produce: the order list with its end
 * marker, the packed pattern words, the statistics, the lines chosen by options, and what is left
 * after a failed file operation. convertSong() builds a module, writes it to a scratch folder,
 * loads it, converts it and returns the results in a Converted, so tests work on text and counters
 * instead of open files. Tests find a line with lineIndex() and check its neighbours by offset, so
 * a line added to the output can shift what they compare. The fault tests share the global
 * ioFaultPlan and have to clear it when done.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "asm_lines.h"
#include "core/conversion.h"
#include "core/song_data.h"
#include "fixtures.h"

namespace warbler {
namespace {

using testing::ScratchDir;

struct Converted {
    std::string text;
    ConversionState state;
    Module module;
    // Set when closeConversionFiles returns false, which reports a write that failed earlier as
    // well as a refused close of the assembly file.
    bool failed = false;
    std::vector<std::string> files; // the folder's names afterwards
};

// Loads the song and converts it with the options as `adjust` leaves them.
template <typename Adjust>
Converted convertSong(const modbuild::Song &song, Adjust adjust, CalendarDate date = {2001, 7, 9}) {
    ScratchDir dir;
    const std::string modName = dir.file("song.mod");
    testing::writeFile(modName, modbuild::build(song));
    Converted c;
    OptionSet options;
    resetOptions(options);
    EXPECT_EQ(loadModule(modName, c.module, options), LoadResult::ok);
    c.module.fileName = "song.mod"; // the banner quotes the name as opened; keep it stable
    // Runs after loadModule, which is handed the options too, and before the two files are opened.
    // A fault plan set in here therefore leaves the load alone.
    adjust(options);
    TextFile asmFile;
    EXPECT_TRUE(createText(asmFile, dir.file("song.ASM")));
    ByteFile moduleFile;
    EXPECT_TRUE(openRead(moduleFile, modName));
    TextSink out = fileSink(asmFile);
    c.state = runConversion(out, moduleFile, c.module, options, date, {});
    // The text and the folder's names are read after this, since the output takes its final name
    // only when the close succeeds. After a failure the text comes back empty.
    c.failed = !closeConversionFiles(asmFile, moduleFile);
    c.text = testing::readText(dir.file("song.ASM"));
    c.files = testing::folderEntries(dir);
    return c;
}

Converted convertSong(const modbuild::Song &song) {
    return convertSong(song, [](OptionSet &) {});
}

// The 129 order entries of the 17 ".db" lines after the label.
std::vector<int> orderEntries(const std::vector<std::string> &lines, long label) {
    std::vector<int> entries;
    for (long i = label + 1; i <= label + 17; ++i) {
        // Drops the four characters of ".db " so that the numbers can be split at the commas.
        std::istringstream numbers(lines[i].substr(4));
        for (std::string number; std::getline(numbers, number, ',');)
            entries.push_back(std::stoi(number));
    }
    return entries;
}

TEST(PackRow, WordsAsTheReplayRoutineReadsThem) {
    // A word holds value * 16 + (15 - level): 239 at level 15 gives 3824, and 1023 at level 1
    // gives 0x3FF0 + 14 = 0x3FFE. The fourth word also carries the row speed in its high byte:
    // 0x86 * 256 + 5 * 16 + 0 = 34384. Fields left unset count as 0, so a silent tone word is 15
    // and row 0 ends in 6 * 256 + 15 = 1551.
    ConvertedPattern p;
    p.rowSpeed[0] = 6;
    p.channelValue[1][0] = 239;
    p.level[1][0] = 15;
    p.channelValue[2][3] = 5;
    p.level[2][3] = 15;
    p.rowSpeed[2] = 6 | 0x80;
    p.channelValue[3][1] = 1023;
    p.level[3][1] = 1;
    p.rowSpeed[3] = 31 | 0x80;
    EXPECT_EQ(packRow(p, 0), (std::array<std::uint16_t, 4>{15, 15, 15, 1551}));
    EXPECT_EQ(packRow(p, 1)[0], 3824);
    EXPECT_EQ(packRow(p, 2)[3], 34384);
    EXPECT_EQ(packRow(p, 3)[1], 0x3FFE);
    EXPECT_EQ(packRow(p, 3)[3] >> 8, 159);
}

TEST(SongData, EndMarkerAndOrderLines) {
    struct Case {
        // The marker stands at the entry with the index of the song length and is 128 plus the
        // restart position, so 3 gives 131. A restart of 127 counts as 0 and gives 128. With
        // length 128 the marker needs the 129th entry, alone on the last line.
        int length, restart;
        std::size_t markerIndex;
        int marker;
        const char *spareLine;
    } cases[] = {
        {128, 127, 128, 128, ".db 128"},
        {10, 3, 10, 131, ".db 0"},
        {0, 1, 0, 129, ".db 0"},
        {5, 127, 5, 128, ".db 0"},
    };
    for (const Case &c : cases) {
        modbuild::Song song = testing::smallSong();
        song.songLength = static_cast<std::uint8_t>(c.length);
        song.restartPosition = static_cast<std::uint8_t>(c.restart);
        // With 1 in the whole table, the marker and the zero in the spare entry stand out from the
        // copied entries.
        song.order.fill(1);
        const Converted out = convertSong(song);
        const std::vector<std::string> lines = linesOf(out.text);
        const long label = lineIndex(lines, "TRILLO_SONG:");
        ASSERT_GT(label, 0);
        const std::vector<int> order = orderEntries(lines, label);
        ASSERT_EQ(order.size(), 129u);
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i], i == c.markerIndex ? c.marker
                                : i < 128          ? 1
                                                   : 0)
                << c.length << " entry " << i;
        // The marker belongs to the written list only: the module's table must still read 1 at
        // that index, or 0 in the spare entry.
        EXPECT_EQ(out.module.orderTable[c.markerIndex], c.markerIndex < 128 ? 1 : 0)
            << "the module keeps its own table";
        EXPECT_EQ(lines[label + 17], c.spareLine) << c.length;
        EXPECT_EQ(lines[label + 18], "");
        EXPECT_EQ(lines[label + 19], "; Pattern 0:");
    }
    modbuild::Song song = testing::smallSong();
    // The marker falls on the first entry of the second line. It is 129 because smallSong()
    // restarts at position 1.
    song.order = {0, 1, 1, 0, 1, 0, 0, 1};
    song.songLength = 8;
    const std::vector<std::string> lines = linesOf(convertSong(song).text);
    const long label = lineIndex(lines, "TRILLO_SONG:");
    EXPECT_EQ(lines[label + 1], ".db 0,1,1,0,1,0,0,1");
    EXPECT_EQ(lines[label + 2], ".db 129,0,0,0,0,0,0,0");
}

TEST(SongData, SilentPatternsAndSizes) {
    modbuild::Song song;
    song.name = "silence";
    song.order = {0, 0, 0};
    song.order[7] = 2; // never played, written all the same
    song.patterns.resize(3);
    const Converted out = convertSong(song);
    const std::vector<std::string> lines = linesOf(out.text);
    // A line holds two rows of four words, so the 64 rows of a pattern take 32 lines.
    for (int p = 0; p < 3; ++p) {
        const long comment = lineIndex(lines, "; Pattern " + std::to_string(p) + ":");
        ASSERT_GT(comment, 0);
        for (int j = 1; j <= 32; ++j)
            ASSERT_EQ(lines[comment + j], ".dw 15,15,15,1551,15,15,15,1551");
    }
    EXPECT_EQ(lines[lineIndex(lines, "; Pattern 2:") + 33], "");
    // The order list takes 129 bytes and a pattern 64 rows * 4 words * 2 bytes = 512, so three
    // patterns come to 1665. The statistics cut the kilobytes down: 1665 / 1024 gives 1k.
    EXPECT_EQ(songDataBytes(out.module), 129u + 3 * 512);
    const auto stats = statisticsLines(out.state, out.module);
    EXPECT_EQ(stats[7], "TRILLO song size: 1665 bytes (1k)");

    Module m;
    // Highest pattern 11 means twelve patterns: 129 + 12 * 512 = 6273. The last case, 129 + 128 *
    // 512 = 65665, no longer fits in 16 bits.
    for (auto [highest, line] : {std::pair{0, "TRILLO song size: 641 bytes (0k)"},
                                 std::pair{11, "TRILLO song size: 6273 bytes (6k)"},
                                 std::pair{63, "TRILLO song size: 32897 bytes (32k)"},
                                 std::pair{127, "TRILLO song size: 65665 bytes (64k)"}}) {
        m.highestPattern = static_cast<std::uint16_t>(highest);
        EXPECT_EQ(statisticsLines(out.state, m)[7], line);
    }
}

TEST(SongData, CountersCoverEveryPatternAndRestartEachConversion) {
    modbuild::Song song = testing::smallSong();
    song.at(3, 0, 0) = {428, 1, 0x0C, 1}; // pattern 3 is never played
    // An entry past the played ones is enough to bring pattern 3 into the file, and its set volume
    // adds one to the count.
    song.order[20] = 3;
    const Converted first = convertSong(song);
    EXPECT_EQ(first.state.effectCounts[setVolumeCount], 2);
    EXPECT_EQ(first.state.effectCounts[volumeSlideCount], 1);
    EXPECT_EQ(first.state.effectCounts[fineSlideUpCount], 1);
    const auto stats = statisticsLines(first.state, first.module);
    EXPECT_EQ(stats[0], "Effect $5:  0");
    EXPECT_EQ(stats[2], "Effect $A:  1");
    EXPECT_EQ(stats[3], "Effect $C:  2");
    EXPECT_EQ(stats[4], "Effect $EA: 1");
    EXPECT_EQ(stats[5], "Effect $EB: 0");
    EXPECT_EQ(stats[6], "");
    // A second run has to give the same numbers; counters kept from the first would come out
    // doubled.
    EXPECT_EQ(convertSong(song).state.effectCounts, first.state.effectCounts);
}

TEST(AssemblyFile, SwitchesChooseTheirLines) {
    const std::vector<std::string> plain = linesOf(convertSong(testing::smallSong()).text);
    EXPECT_EQ(lineIndex(plain, "GAME_GEAR_STEREO_SOUND_PORT = $06"), -1);
    EXPECT_EQ(lineIndex(plain, "; Set Game Gear stereo sound mask"), -1);
    // By default nothing stands between the counter's increment and the exx of the interrupt
    // handler; the player is called from the main loop, after VWAIT.
    const long inc = lineIndex(plain, "  inc (HL)");
    EXPECT_EQ(plain[inc + 1], "");
    EXPECT_EQ(plain[inc + 2], "  exx");
    const long start = lineIndex(plain, "START:");
    EXPECT_EQ(plain[start + 1], "  call SETUP_FRAMES");
    EXPECT_EQ(plain[start + 2], "  call SET_VDP_REGS_TABLE");
    const long vwait = lineIndex(plain, "  call VWAIT");
    EXPECT_EQ(plain[vwait + 2], "  call TRILLO_PLAY_NEXT_NOTE      ; play next note");
    EXPECT_NE(lineIndex(plain, "VDP_REGS_TABLE:"), -1);

    const std::vector<std::string> flipped =
        linesOf(convertSong(testing::smallSong(), [](OptionSet &o) {
                    // Moves the player call from the main loop into the interrupt handler. The
                    // same two anchor lines, "inc (HL)" and "call VWAIT", show it appear in one
                    // place and vanish from the other.
                    o.playerCallMode = 1;
                    o.vdpCode = 1;
                    o.gameGearStereo = 1;
                    // Element n of the mask is bit n of the byte written to the port, so the last
                    // element alone gives 128.
                    o.stereoMask = {0, 0, 0, 0, 0, 0, 0, 1};
                }).text);
    const long irq = lineIndex(flipped, "  inc (HL)");
    EXPECT_EQ(flipped[irq + 1], "");
    EXPECT_EQ(flipped[irq + 2], "  call TRILLO_PLAY_NEXT_NOTE ; play next note");
    const long loop = lineIndex(flipped, "  call VWAIT");
    EXPECT_EQ(flipped[loop + 1], "");
    EXPECT_EQ(flipped[loop + 2], "  in a, (CONTROL_PORT)            ; get control status");
    EXPECT_EQ(lineIndex(flipped, "  call SET_VDP_REGS_TABLE"), -1);
    EXPECT_EQ(lineIndex(flipped, "SET_VDP_REGS_TABLE:"), -1);
    const long setup = lineIndex(flipped, "SETUP_FRAMES:");
    // With the VDP routine and its table left out, the song data follows directly after
    // SETUP_FRAMES.
    EXPECT_EQ(flipped[setup + 8], "  ret");
    EXPECT_EQ(flipped[setup + 9], "");
    EXPECT_EQ(flipped[setup + 10], "TRILLO_SONG:");
    EXPECT_EQ(flipped[lineIndex(flipped, "CONTROL_PORT = $DC") + 1],
              "GAME_GEAR_STEREO_SOUND_PORT = $06");
    const long mask = lineIndex(flipped, "; Set Game Gear stereo sound mask");
    EXPECT_EQ(flipped[mask + 1], "  ld a, 128");
    EXPECT_EQ(flipped[mask + 2], "  out (GAME_GEAR_STEREO_SOUND_PORT), a");
    EXPECT_EQ(flipped[mask + 3], "");
    EXPECT_EQ(flipped[mask - 2], "  call SETUP_FRAMES");

    // The value 0 leaves the routine out just as 1 does, while the default that resetOptions sets
    // keeps it.
    const std::vector<std::string> zeroVdp =
        linesOf(convertSong(testing::smallSong(), [](OptionSet &o) { o.vdpCode = 0; }).text);
    EXPECT_EQ(lineIndex(zeroVdp, "SET_VDP_REGS_TABLE:"), -1);
}

TEST(AssemblyFile, DateLinesAreBinaryCodedDecimal) {
    // The hex digits are the decimal ones, so day 31 is written $31 and not $1F. The year is split
    // into two bytes with the lower pair first: 1999 becomes $99, $19.
    struct Case {
        CalendarDate date;
        const char *day, *month, *year;
    } cases[] = {
        {{2001, 7, 9}, ".db $09", ".db $07", ".db $01, $20"},
        {{2024, 3, 5}, ".db $05", ".db $03", ".db $24, $20"},
        {{1999, 12, 31}, ".db $31", ".db $12", ".db $99, $19"},
    };
    for (const Case &c : cases) {
        const std::vector<std::string> lines =
            linesOf(convertSong(
                        testing::smallSong(), [](OptionSet &) {}, c.date)
                        .text);
        // The version byte serves as the anchor, with day, month and year on the three lines
        // behind it.
        const long version = lineIndex(lines, ".db $80");
        EXPECT_EQ(lines[version + 1], c.day);
        EXPECT_EQ(lines[version + 2], c.month);
        EXPECT_EQ(lines[version + 3], c.year);
    }
}

TEST(AssemblyFile, SongNameIsAlwaysTwentyCharacters) {
    modbuild::Song song = testing::smallSong();
    // Zero bytes in the name must come out as spaces, or they would land in the text and in the
    // quoted string.
    song.name = std::string(20, '\0');
    std::vector<std::string> lines = linesOf(convertSong(song).text);
    EXPECT_EQ(lines[2], "; Original MOD name: \"" + std::string(20, ' ') + "\"");
    EXPECT_NE(lineIndex(lines, ".text \"" + std::string(20, ' ') + "\""), -1);
    // Fills the 20 bytes of the name field, so no zero byte marks its end and the length has to
    // come from the field.
    song.name = "ABCDEFGHIJKLMNOPQRST";
    lines = linesOf(convertSong(song).text);
    EXPECT_EQ(lines[2], "; Original MOD name: \"ABCDEFGHIJKLMNOPQRST\"");
    EXPECT_EQ(lines[1], "; Original MOD file: \"song.mod\"");
}

// The whole file against a reviewed copy; regenerate with WARBLER_UPDATE_GOLDEN=1.
TEST(AssemblyFile, WholeFilesMatchTheGoldenCopies) {
    struct Case {
        const char *name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*adjust)(OptionSet &);
    } cases[] = {
        {"small-default.ASM", [](OptionSet &) {}},
        {"small-switches.ASM",
         [](OptionSet &o) {
             o.playerCallMode = 1;
             o.vdpCode = 1;
             o.gameGearStereo = 1;
             o.stereoMask = {1, 0, 1, 0, 0, 0, 0, 1};
             o.changeEqualVolumes = 0;
             o.disableNoiseLongTones = 1;
             o.noiseChannelSource[0] = 0;
             o.noiseFrequencyMethod[1] = 2;
         }},
    };
    for (const Case &c : cases) {
        const std::string text = convertSong(testing::smallSong(), c.adjust).text;
        const std::string golden = testing::sourceDir() + "/tests/engine/golden/" + c.name;
        // When the variable is set, the copy is rewritten first, so the comparison below then
        // reads back the text just written.
        if (std::getenv("WARBLER_UPDATE_GOLDEN") != nullptr) {
            testing::writeFile(golden, std::vector<std::uint8_t>(text.begin(), text.end()));
        }
        EXPECT_EQ(text, testing::readText(golden)) << c.name;
    }
}

// The number of file operations of a whole conversion (the module's reads, the writes and
// both closes), counted by a fault plan that never fires.
std::uint64_t conversionOperations() {
    convertSong(testing::smallSong(), [](OptionSet &) {
        // An operation number this high is not reached, so the plan counts without making anything
        // fail. It is set inside the adjust step so that the count starts after the module has
        // been loaded.
        ioFaultPlan = {std::numeric_limits<std::uint64_t>::max(), 0};
    });
    const std::uint64_t operations = ioFaultPlan.performed;
    // The plan is global: the count has to be taken before this reset, and without the reset the
    // plan would stay active for later tests.
    ioFaultPlan = {};
    return operations;
}

TEST(AssemblyFile, FailedWritesStillRunToTheEndAndLeaveNoFile) {
    // One write in the middle fails: every later operation still runs, the conversion
    // fails, and nothing takes the output's name.
    const std::uint64_t operations = conversionOperations();
    const Converted out = convertSong(testing::smallSong(), [](OptionSet &) {
        ioFaultPlan = {40, 0};
    });
    // Equal counts show that the conversion did not stop at operation 40. This has to be checked
    // before the plan is cleared.
    EXPECT_EQ(ioFaultPlan.performed, operations);
    ioFaultPlan = {};
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.files, std::vector<std::string>{"song.mod"});
    const Converted whole = convertSong(testing::smallSong());
    EXPECT_FALSE(whole.failed);
    EXPECT_NE(whole.text.find(".end\r\n"), std::string::npos);
    EXPECT_EQ(whole.files, (std::vector<std::string>{"song.ASM", "song.mod"}));
}

TEST(AssemblyFile, ARefusedCloseOfTheOutputFailsTheConversion) {
    // The last operation of a conversion is the close of the assembly file; the one before
    // it closes the module, which was only read and so cannot lose anything.
    const std::uint64_t operations = conversionOperations();
    const std::string whole = convertSong(testing::smallSong()).text;
    // Failing the last operation and then the one before it tells the two closes apart: only the
    // first of these fails the conversion and leaves no text, while the other still yields the
    // whole file.
    for (const std::uint64_t failAt : {operations, operations - 1}) {
        const Converted out = convertSong(testing::smallSong(), [&](OptionSet &) {
            ioFaultPlan = {failAt, 0};
        });
        ioFaultPlan = {};
        const bool closeRefused = failAt == operations;
        EXPECT_EQ(out.failed, closeRefused) << failAt;
        EXPECT_EQ(out.text, closeRefused ? "" : whole) << failAt;
    }
}

// The song data lines after the label as the bytes they assemble to.
std::vector<std::uint8_t> assembledSongData(const std::vector<std::string> &lines) {
    // Comment lines and empty lines are skipped, and reading stops at the ";---" line that opens
    // the next section, so its .db lines are not taken in.
    std::vector<std::uint8_t> bytes;
    for (long i = lineIndex(lines, "TRILLO_SONG:") + 1; i < static_cast<long>(lines.size()); ++i) {
        const std::string &line = lines[i];
        if (line.starts_with(";---"))
            break;
        if (!line.starts_with(".db ") && !line.starts_with(".dw "))
            continue;
        std::istringstream numbers(line.substr(4));
        for (std::string number; std::getline(numbers, number, ',');) {
            const int value = std::stoi(number);
            bytes.push_back(static_cast<std::uint8_t>(value));
            // Words are stored low byte first, as the Z80 reads them: 1551, or 0x060F, becomes
            // 0x0F and then 0x06.
            if (line[2] == 'w')
                bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    }
    return bytes;
}

TEST(AssemblyFile, IntoMemoryTheSameBytesAsIntoAFileAndTheInputsUnchanged) {
    ScratchDir dir;
    const std::string modName = dir.file("song.mod");
    modbuild::Song song = testing::smallSong();
    song.songLength = 2; // the marker lands on an entry the module holds
    testing::writeFile(modName, modbuild::build(song));
    Module module;
    OptionSet options;
    resetOptions(options);
    ASSERT_EQ(loadModule(modName, module, options), LoadResult::ok);
    options.noiseFrequencyMethod[1] = 2;
    // Copied after the last change to the options, so that a difference found later can only come
    // from a conversion.
    const Module moduleBefore = module;
    const OptionSet optionsBefore = options;

    ByteFile moduleFile;
    ASSERT_TRUE(openRead(moduleFile, modName));
    // A sink made without a file collects its text in its memory member, while fileSink() sends
    // the same output to a file.
    TextSink memory;
    const ConversionState inMemory =
        runConversion(memory, moduleFile, module, options, {2001, 7, 9}, {});
    EXPECT_TRUE(closeFile(moduleFile));
    EXPECT_EQ(module, moduleBefore);
    EXPECT_EQ(options, optionsBefore);

    TextFile asmFile;
    ASSERT_TRUE(createText(asmFile, dir.file("song.ASM")));
    // The module file was closed after the first run, so each later conversion opens it again.
    ASSERT_TRUE(openRead(moduleFile, modName));
    TextSink file = fileSink(asmFile);
    const ConversionState inFile =
        runConversion(file, moduleFile, module, options, {2001, 7, 9}, {});
    EXPECT_TRUE(closeConversionFiles(asmFile, moduleFile));
    EXPECT_EQ(memory.memory, testing::readText(dir.file("song.ASM")));
    EXPECT_EQ(inMemory.effectCounts, inFile.effectCounts);

    // The block as bytes is what the lines assemble to.
    ASSERT_TRUE(openRead(moduleFile, modName));
    // Starts fresh, so that its counters can be compared with those of the full conversion.
    ConversionState blockState;
    const std::vector<std::uint8_t> block = songDataBlock(moduleFile, module, options, blockState);
    EXPECT_TRUE(closeFile(moduleFile));
    EXPECT_EQ(block.size(), songDataBytes(module));
    // With a song length of 2 the marker is entry 2 of the order list, which is also byte 2 of the
    // block because entries take one byte.
    EXPECT_EQ(block[2], songEndMarker(module));
    EXPECT_EQ(block, assembledSongData(linesOf(memory.memory)));
    EXPECT_EQ(blockState.effectCounts, inMemory.effectCounts);
    EXPECT_EQ(module, moduleBefore);
}

} // namespace
} // namespace warbler
