// The windows that say what the conversion does, in whole runs on the in-memory console: I
// on the main menu with the loss report and the room in the ROM as warbler-convert --info
// gives them, for the output options as they are at the time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/report_windows.h"
#include "core/analysis.h"
#include "core/module_data.h"
#include "core/report.h"
#include "extended/encoder.h"
#include "extended/song_fit.h"
#include "scripted_run.h"
#include "util/files.h"

namespace warbler {
namespace {

// The line with every run of blanks after its first letter made one blank.
std::string squeezed(const std::string &line) {
    std::string out;
    for (const char c : line)
        if (c != ' ' || out.find_first_not_of(' ') == std::string::npos || out.back() != ' ')
            out += c;
    return out;
}

// The small song with a vibrato at song position 1 (pattern 1, row 5, channel 2) and an
// arpeggio at position 0 (pattern 0, row 10, channel 1).
modbuild::Song losingSong() {
    modbuild::Song song = testing::smallSong();
    song.at(1, 5, 2) = {428, 1, 0x4, 0x37};
    song.at(0, 10, 1) = {0, 0, 0x0, 0x37};
    return song;
}

TEST_F(ScriptedRun, IShowsTheLossesAndTheRoomForTheOptionsAsTheyAre) {
    const std::string name = song(losingSong());
    // I, closed; "Output options": Enter makes the VDP code "Don't create"; I again.
    scriptKeys({'i', 'x', pressDown, pressEnter, pressEnter, pressEscape, 'I', pressF5});
    scriptKeys({pressEnd, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);

    const auto &pictures = presentedPictures();
    std::vector<const ScreenBuffer *> windows;
    for (const PresentedPicture &picture : pictures)
        if (windowRowText(picture.screen, 1) == "What the conversion loses")
            windows.push_back(&picture.screen);
    ASSERT_EQ(windows.size(), 2u);
    const std::vector<std::string> rows = {
        "Song data: 1153 bytes from $0212 to $0693; 30957 bytes left below the ROM",
        "  header at $7F80",
        "",
        "Not carried by the conversion (count, then the first places as",
        "  position:pattern:row:channel):",
        "  0xy arpeggio        1  first at 0:0:10:1",
        "  4xy/6xy vibrato     1  first at 1:1:5:2",
        "",
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(windowRowText(*windows[0], static_cast<int>(i + 3)), rows[i]) << "row " << i + 3;
    EXPECT_EQ(windowRowText(*windows[0], 22), "Press any key");
    // Without the VDP code the song data starts 38 bytes earlier.
    EXPECT_EQ(windowRowText(*windows[1], 3),
              "Song data: 1153 bytes from $01EC to $066D; 30995 bytes left below the ROM");
    EXPECT_EQ(windowRowText(*windows[1], 8), rows[5]);
    expectRestored();

    // What --info says, the columns closer together.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readWholeFile(name, bytes));
    const Module &module = session.document.module;
    const ModuleData data = moduleData(module, bytes);
    std::vector<std::string> info;
    for (const std::string &line :
         infoLines(module, data, session.document.options,
                   suggestSettings(module, data, session.document.options)))
        info.push_back(squeezed(line));
    for (const std::string &line : lossWindowLines(module, bytes, session.document.options)) {
        if (!line.empty()) {
            EXPECT_NE(std::find(info.begin(), info.end(), squeezed(line)), info.end()) << line;
        }
    }
}

TEST(LossWindow, WithTheConversionSettingsCountsTheirCopiesAndWhatTheyCarry) {
    modbuild::Song song = losingSong();
    song.at(1, 16, 3) = {0, 0, 0x0D, 0x10}; // position 2 plays pattern 0 from row 10: a copy
    const std::vector<std::uint8_t> bytes = modbuild::build(song);
    testing::ScratchDir dir;
    const std::string name = dir.file("song.mod");
    testing::writeFile(name, bytes);
    Module module;
    OptionSet options;
    resetOptions(options);
    ASSERT_EQ(loadModule(name, module, options), LoadResult::ok);
    ConversionSettings faithful;
    applyFaithfulPreset(faithful);
    const std::vector<std::string> plain = lossWindowLines(module, bytes, options);
    const std::vector<std::string> planned = lossWindowLines(module, bytes, options, faithful);
    EXPECT_EQ(plain[0].substr(0, 22), "Song data: 1153 bytes ");
    EXPECT_EQ(planned[0].substr(0, 22), "Song data: 1665 bytes ");
    const auto mentions = [](const std::vector<std::string> &lines, const std::string &what) {
        return std::ranges::any_of(
            lines, [&](const std::string &line) { return line.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(mentions(plain, "Dxx break to a row")) << "the standard conversion loses it";
    EXPECT_FALSE(mentions(planned, "Dxx break to a row")) << "the settings carry it";
}

// With the format switched to extended (X), the window's room is the extended song's, after
// TRILLOX.INC, and its losses the extended format's (it carries the vibrato and arpeggio).
TEST_F(ScriptedRun, IShowsTheExtendedSongsRoomWhenTheFormatIsExtended) {
    const std::string name = song(losingSong());
    scriptKeys({'X', 'x', 'I', 'x', pressEnd, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readWholeFile(name, bytes));
    const Module &module = session.document.module;
    const std::size_t songBytes =
        extended::encodeSong(module, session.document.options, bytes, {}).bytes.size();
    const std::uint32_t from = 0x0212 + extended::trilloxExtraBytes;
    char room[80];
    std::snprintf(room, sizeof room, "Song data: %zu bytes from $%04X to $%04X; %u bytes left",
                  songBytes, from, static_cast<unsigned>(from + songBytes),
                  static_cast<unsigned>(0x7F80 - from - songBytes));
    const ScreenBuffer &window = firstShownWith(1, "What the conversion loses");
    EXPECT_TRUE(windowRowText(window, 3).starts_with(room)) << windowRowText(window, 3);
    EXPECT_EQ(windowRowText(window, 6), "The conversion carries every effect the song uses.");
    expectRestored();
}

TEST_F(ScriptedRun, IWithTheModuleGoneSaysSo) {
    const std::string name = song(testing::smallSong());
    // Once the control center waits for a key, the file goes and I is pressed.
    bool gone = false;
    onScriptUsedUp([&] {
        if (gone)
            return;
        gone = true;
        std::filesystem::remove(name);
        scriptKeys({'I', 'x', pressEnd, pressEnter});
    });
    EXPECT_EQ(runWarbler(session, name), 0);
    const ScreenBuffer &box = firstShownWith(9, "Error message");
    EXPECT_EQ(rowText(box, 11, 2, 26), "Couldn't open input file:");
    EXPECT_EQ(rowText(box, 12, 2, 1 + static_cast<int>(name.size())), name);
    expectRestored();
}

} // namespace
} // namespace warbler
