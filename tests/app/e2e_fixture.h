// What the end-to-end tests share: a scratch folder with test modules, a terminal whose
// shell finds the programs, and the steps a user takes through the program.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "terminal_driver.h"
#include "tests/engine/fixtures.h"

namespace warbler::testing {

// The main menu as the control center shows it, index by index ("" for a separator).
inline const std::array<std::string, 14> menuTexts = {"Convert",
                                                      "Output options",
                                                      "",
                                                      "Sample volumes",
                                                      "Periodic/white noise",
                                                      "",
                                                      "Noise channel channels",
                                                      "Noise channel frequencies",
                                                      "",
                                                      "Load options",
                                                      "Save options",
                                                      "",
                                                      "About",
                                                      "Quit"};

inline std::string repeated(const std::string &piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// A row of the error box: the frame in columns 0 and 79, the text from column 2, which
// takes `shownLength` cells (its length, unless it holds characters beyond ASCII).
inline std::string errorRow(const std::string &text, std::size_t shownLength = std::string::npos) {
    const std::size_t cells = shownLength == std::string::npos ? text.size() : shownLength;
    return "\u2502 " + text + std::string(77 - cells, ' ') + "\u2502";
}

// The rows of an untouched control center for a song, trailing blanks removed.
inline std::vector<std::string> controlCenterRows(const std::string &songNameShown,
                                                  int songLength) {
    std::vector<std::string> rows(25);
    const std::string left(11, ' ');
    rows[2] = left + "Control center";
    rows[4] = left + "Song name:   \"" + songNameShown + "\"";
    rows[5] = left + "Song length: " + std::to_string(songLength) + " patterns";
    rows[7] = left + "\u250C" + repeated("\u2500", 27) + "\u2510";
    for (std::size_t i = 0; i < menuTexts.size(); ++i) {
        const std::string text = menuTexts[i].empty()
                                     ? repeated("\u2500", 25)
                                     : menuTexts[i] + std::string(25 - menuTexts[i].size(), ' ');
        rows[8 + i] = left + "\u2502 " + text + " \u2502";
    }
    rows[22] = left + "\u2514" + repeated("\u2500", 27) + "\u2518";
    return rows;
}

// A song with every effect the statistics count, three patterns and named samples.
inline modbuild::Song effectSong() {
    modbuild::Song song = smallSong();
    song.songLength = 4;
    song.order = {0, 1, 2, 1};
    song.at(2, 0, 0) = {320, 1, 0x05, 0x12};
    song.at(2, 1, 1) = {0, 0, 0x06, 0x21};
    song.at(2, 2, 2) = {285, 2, 0x0E, 0xB2};
    song.at(2, 3, 3) = {640, 2, 0x0C, 10};
    song.at(2, 5, 3) = {0, 0, 0x0B, 0};
    return song;
}

struct WarblerSession : ::testing::Test {
    ScratchDir dir;
    Terminal terminal{dir.path.string(), binaryDir() + "/app"};
    std::size_t menuIndex = 0; // where the main menu's highlight is

    void writeSong(const std::string &name, const modbuild::Song &song) const {
        writeFile(dir.file(name), modbuild::build(song));
    }

    // Starts warbler with the shell words `arguments`; the shell prints the exit status after it.
    void start(const std::string &arguments) {
        terminal.enter("warbler " + arguments + "; echo exit=$?");
    }

    // Starts warbler on `module` and waits for the control center.
    void startOn(const std::string &module) {
        start(module);
        ASSERT_TRUE(terminal.waitForRow(2, "Control center")) << terminal.dump();
        ASSERT_TRUE(terminal.waitForRow(21, "Quit")) << terminal.dump();
    }

    // Moves the highlight to `index` with Down (separators are skipped).
    void highlight(std::size_t index) {
        while (menuIndex != index) {
            terminal.press("Down");
            do
                menuIndex = (menuIndex + 1) % menuTexts.size();
            while (menuTexts[menuIndex].empty());
        }
    }

    // Moves the highlight to `index` and presses Enter.
    void choose(std::size_t index) {
        highlight(index);
        terminal.press("Enter");
    }

    // Waits for the control center after a command.
    void expectControlCenter() {
        EXPECT_TRUE(terminal.waitFor([](const std::vector<std::string> &r) {
            return r[2].find("Control center") != std::string::npos &&
                   r[21].find("Quit") != std::string::npos;
        })) << terminal.dump();
    }

    // Chooses Quit and waits for the shell to report the exit status.
    void quit() {
        expectControlCenter();
        choose(13);
        EXPECT_TRUE(terminal.waitForText("exit=0")) << terminal.dump();
    }

    // Convert with `answer` typed at the output name prompt.
    void convertTo(const std::string &answer) {
        choose(0);
        ASSERT_TRUE(terminal.waitForRow(11, "filename of the asm output file")) << terminal.dump();
        terminal.type(answer);
        terminal.press("Enter");
    }

    // "Load options" (`index` 9) or "Save options" (10) with `typed` at the name prompt.
    void optionsFile(std::size_t index, const std::string &typed) {
        choose(index);
        ASSERT_TRUE(terminal.waitForRow(9, index == 9 ? "Load options" : "Save options"))
            << terminal.dump();
        EXPECT_EQ(terminal.rows()[11],
                  "  Please type in the filename of the config file. The standard extension");
        EXPECT_EQ(terminal.rows()[12], "  is \".CFG\". Just press RETURN if you want to abort.");
        terminal.type(typed);
        terminal.press("Enter");
    }

    // Waits for the statistics window and closes it with a key.
    void closeStatistics() {
        ASSERT_TRUE(terminal.waitForRow(7, "Converting completed")) << terminal.dump();
        ASSERT_TRUE(terminal.waitForRow(16, "TRILLO song size:")) << terminal.dump();
        terminal.press("Space");
        expectControlCenter();
    }

    // Runs warbler-convert in the scratch folder; its exit status.
    int batchConvert(const std::string &arguments) const {
        const std::string command = "cd " + shellQuoted(dir.path.string()) + " && " +
                                    shellQuoted(binaryDir() + "/app/warbler-convert") + " -q " +
                                    arguments + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }

    std::string text(const std::string &name) const { return readText(dir.file(name)); }
};

// An assembly text without its three date lines (the day, the month and the year of the ROM
// header), which depend on the day the file was written.
inline std::string withoutDate(const std::string &assembly) {
    const std::string marker = ".db $80\r\n";
    const std::size_t at = assembly.rfind(marker);
    if (at == std::string::npos)
        return assembly;
    std::size_t end = at + marker.size();
    for (int line = 0; line < 3 && end != std::string::npos; ++line)
        end = assembly.find('\n', end) + 1;
    return assembly.substr(0, at + marker.size()) + assembly.substr(end);
}

} // namespace warbler::testing
