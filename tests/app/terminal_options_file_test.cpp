// "Load options" and "Save options" on a real terminal: the round trip through a file, the
// overwrite question, the older file form and the files that are refused.
#include <filesystem>

#include "e2e_fixture.h"
#include "options/options_file.h"

namespace warbler::testing {
namespace {

struct OptionsFileSession : WarblerSession {
    void SetUp() override { writeSong("song.mod", effectSong()); }

    // Enter on output option `entry` (counted from the first) and back to the menu.
    void flipOutputOption(int entry) {
        choose(1);
        ASSERT_TRUE(terminal.waitForRow(1, "Output options")) << terminal.dump();
        for (int i = 0; i < entry; ++i)
            terminal.press("Down");
        terminal.press("Enter");
        if (entry == 5) {
            ASSERT_TRUE(terminal.waitForRow(10, "Set Game Gear stereo sound mask"))
                << terminal.dump();
            terminal.type("10000001");
            terminal.press("Enter");
            ASSERT_TRUE(terminal.waitWhileText("Set Game Gear stereo sound mask"))
                << terminal.dump();
        }
        // The editor keeps its highlight between visits; go back to the first entry.
        for (int i = 0; i < entry; ++i)
            terminal.press("Up");
        terminal.press("Escape");
        expectControlCenter();
    }

    // The output options as the screen lists them, rows 3 to 8.
    std::vector<std::string> outputOptionsShown() {
        choose(1);
        EXPECT_TRUE(terminal.waitForRow(1, "Output options")) << terminal.dump();
        EXPECT_TRUE(terminal.waitForRow(8, "sound mask")) << terminal.dump();
        std::vector<std::string> shown;
        for (int row = 3; row <= 8; ++row) {
            const std::string line = terminal.rows()[row];
            const std::size_t from = line.find("\u2502 ") + 4;
            std::string entry = line.substr(from, line.find(" \u2502", from) - from);
            while (!entry.empty() && entry.back() == ' ')
                entry.pop_back();
            shown.push_back(entry);
        }
        terminal.press("Escape");
        expectControlCenter();
        return shown;
    }

    void expectMessage(const std::string &line1, const std::string &line2) {
        ASSERT_TRUE(terminal.waitForRow(9, "Error message")) << terminal.dump();
        EXPECT_EQ(terminal.rows()[11], errorRow(line1));
        if (!line2.empty()) {
            EXPECT_EQ(terminal.rows()[12], errorRow(line2));
        }
        terminal.press("Enter");
        expectControlCenter();
    }
};

TEST_F(OptionsFileSession, SaveThenLoadThenConvertGivesTheSameFile) {
    startOn("song");
    flipOutputOption(0);
    flipOutputOption(3);
    flipOutputOption(5);
    optionsFile(10, "my");
    expectControlCenter();
    const std::vector<std::uint8_t> saved = readFile(dir.file("my.CFG"));
    ASSERT_EQ(saved.size(), 586u);
    convertTo("first");
    closeStatistics();

    // Saving over it asks first, over the name prompt; N keeps the file as it was.
    flipOutputOption(1);
    optionsFile(10, "my");
    ASSERT_TRUE(terminal.waitForRow(10, "Overwrite warning")) << terminal.dump();
    EXPECT_EQ(terminal.rows()[11],
              "  Please type in the fi\u2502" + std::string(32, ' ') + "\u2502ndard extension");
    EXPECT_EQ(terminal.rows()[12],
              "  is \".CFG\". Just press\u2502 The config file already exists.\u2502");
    terminal.press("n");
    ASSERT_TRUE(terminal.waitWhileText("Overwrite warning")) << terminal.dump();
    expectControlCenter();
    EXPECT_EQ(readFile(dir.file("my.CFG")), saved);
    quit();

    menuIndex = 0;
    startOn("song");
    optionsFile(9, "my");
    expectControlCenter();
    convertTo("second");
    closeStatistics();
    EXPECT_EQ(withoutDate(text("second.ASM")), withoutDate(text("first.ASM")));
    ASSERT_EQ(batchConvert("-o default song.mod"), 0);
    EXPECT_NE(withoutDate(text("second.ASM")), withoutDate(text("default.ASM")));
    quit();
}

TEST_F(OptionsFileSession, OlderFormLoadsWithTheStereoDefaults) {
    std::vector<std::uint8_t> old(577, 0);
    std::copy(optionsHeaderOld.begin(), optionsHeaderOld.end(), old.begin());
    for (std::size_t i = 255; i < 286; ++i)
        old[i] = 0; // periodic noise
    for (std::size_t i = 286; i < 317; ++i)
        old[i] = 9; // volumes
    for (std::size_t i = 317; i < 445; ++i)
        old[i] = 2; // noise from channel 2
    for (std::size_t i = 445; i < 573; ++i)
        old[i] = 1;                                         // channel 2 frequencies
    old[573] = 1, old[574] = 1, old[575] = 0, old[576] = 1; // the four switches changed
    writeFile(dir.file("old.cfg"), old);

    startOn("song");
    flipOutputOption(4);
    flipOutputOption(5);
    // "old" finds old.cfg when old.CFG is absent.
    optionsFile(9, "old");
    expectControlCenter();
    EXPECT_EQ(outputOptionsShown(),
              (std::vector<std::string>{
                  "Don't create any VDP code", "Call TRILLO routines in VBlank IRQ handler",
                  "Don't change equal volumes at start of new tones",
                  "Disable long tones for noise channel", "Disable Game Gear stereo sound",
                  " Game Gear stereo sound mask: 11111111"}));
    convertTo("fromold");
    closeStatistics();
    ASSERT_EQ(batchConvert("-c old.cfg -o batch song.mod"), 0);
    EXPECT_EQ(withoutDate(text("fromold.ASM")), withoutDate(text("batch.ASM")));
    quit();
}

TEST_F(OptionsFileSession, RefusedFilesLeaveTheOptionsAndSayWhy) {
    std::vector<std::uint8_t> newer(586, 0);
    const std::string newerHeader = "[Warbler V1.7   CFG]";
    std::copy(newerHeader.begin(), newerHeader.end(), newer.begin());
    writeFile(dir.file("newer.CFG"), newer);
    std::vector<std::uint8_t> cut(100, 0);
    std::copy(optionsHeaderNew.begin(), optionsHeaderNew.end(), cut.begin());
    writeFile(dir.file("cut.CFG"), cut);

    startOn("song");
    flipOutputOption(4);
    const MessageLines badHeader = optionsLoadMessage(OptionsLoadResult::badHeader, "");
    optionsFile(9, "missing");
    expectMessage("Couldn't open config file:", "missing.CFG");
    optionsFile(9, "newer");
    expectMessage(badHeader.first, badHeader.second);
    EXPECT_EQ(outputOptionsShown()[4], "Enable Game Gear stereo sound");

    // A right header on a file cut short: the options go back to their defaults, and the
    // transfer failure is told.
    optionsFile(9, "cut");
    expectMessage("There was an error while creating the config file.", "");
    EXPECT_EQ(outputOptionsShown()[4], "Disable Game Gear stereo sound");

    // No name, or Esc: nothing happens.
    optionsFile(9, "");
    expectControlCenter();
    optionsFile(10, "");
    expectControlCenter();
    choose(10);
    ASSERT_TRUE(terminal.waitForRow(9, "Save options")) << terminal.dump();
    terminal.type("never");
    terminal.press("Escape");
    expectControlCenter();
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.CFG")));
    quit();
}

} // namespace
} // namespace warbler::testing
