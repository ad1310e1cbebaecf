// F2, P and X on the main menu, in whole runs on the in-memory console: the Settings window
// changes each conversion setting with Enter and saves and loads the settings file, P switches
// the preset, X the song format, and the Convert command converts with what they set.
#include <gtest/gtest.h>

#include <string>

#include "app/settings_window.h"
#include "options/settings_file.h"
#include "scripted_run.h"

namespace warbler {
namespace {

constexpr ScriptedKey pressF2{keyF2, true};

TEST_F(ScriptedRun, F2ChangesEachSettingWithEnterAndSavesAndLoadsTheFile) {
    const std::string name = song(testing::squareWaveSong());
    // Tuning and, two down, one-shot notes changed; the file saved; the volume changed after
    // it, then the file loaded again over it; Esc back to the menu.
    scriptKeys({pressF2, pressEnter, pressDown, pressDown, pressEnter, pressDown, pressDown,
                pressDown, pressDown, pressDown, pressEnter});
    scriptText(dir.file("mine"));
    scriptKeys({pressEnter, pressHome, pressDown, pressEnter, pressEnd, pressUp, pressEnter});
    scriptText(dir.file("mine"));
    scriptKeys({pressEnter, pressEscape, pressEnd, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    EXPECT_EQ(session.document.settings.tuning, TuningRule::sample);

    const ConversionSettings &s = session.document.settings;
    EXPECT_EQ(s.tuning, TuningRule::sample);
    EXPECT_EQ(s.oneShot, OneShotLength::sample);
    EXPECT_EQ(s.volume, VolumeCurve::linear) << "the file loaded over the change";
    EXPECT_EQ(s.tempo, TempoRule::speed);
    OptionSet options;
    resetOptions(options);
    ConversionSettings saved;
    SettingsError error;
    ASSERT_EQ(loadSettingsFile(dir.file("mine.toml"), options, saved, error),
              SettingsLoadResult::ok);
    EXPECT_EQ(saved, s);
    EXPECT_EQ(options, session.document.options);

    const ScreenBuffer &window = firstShownWith(6, "Settings");
    const std::vector<std::string> entries = settingsEntries(ConversionSettings{});
    EXPECT_EQ(rowText(window, 8, 16, 15 + static_cast<int>(entries[0].size())), entries[0]);
    EXPECT_EQ(rowText(window, 16, 16, 15 + static_cast<int>(entries[7].size())), entries[7]);
    expectRestored();
}

TEST_F(ScriptedRun, GInTheSettingsWindowSuggestsTheTuningAndSaysWhy) {
    const std::string name = song(testing::squareWaveSong());
    scriptKeys({pressF2, 'g', 'x', pressEscape, pressEnd, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    EXPECT_EQ(session.document.settings.tuning, TuningRule::sample);
    const ScreenBuffer &shown = firstShownWith(1, "Suggestions");
    EXPECT_EQ(rowText(shown, 3, 1, 26), "Tuning: sample (suggested)");
    expectRestored();
}

TEST_F(ScriptedRun, PSwitchesThePresetAndConvertUsesIt) {
    const std::string name = song(testing::squareWaveSong());
    scriptKeys({pressEnter});
    scriptText(dir.file("plain"));
    scriptKeys({pressEnter, 'x', 'p', 'x', pressEnter});
    scriptText(dir.file("faithful"));
    scriptKeys({pressEnter, 'x', 'P', 'x', pressEnd, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    EXPECT_FALSE(hasFaithfulPreset(session.document.settings)) << "P twice";
    EXPECT_EQ(rowText(firstShownWith(1, "Faithful preset"), 3, 1, 33),
              "The faithful preset is on: each s");
    EXPECT_NE(testing::readText(dir.file("plain.ASM")),
              testing::readText(dir.file("faithful.ASM")));
    expectRestored();
}

// X switches the song format; Convert then writes the extended song, for TRILLOX.INC.
TEST_F(ScriptedRun, XSwitchesTheSongFormatAndConvertWritesIt) {
    const std::string name = song(testing::squareWaveSong());
    scriptKeys({'X', 'x', pressEnter});
    scriptText(dir.file("extended"));
    scriptKeys({pressEnter, 'x', pressEnd, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    EXPECT_EQ(session.document.settings.format, SongDataFormat::extended);
    EXPECT_EQ(rowText(firstShownWith(1, "Song format"), 3, 1, 33),
              "The song format is extended: the ");
    const std::string text = testing::readText(dir.file("extended.ASM"));
    EXPECT_NE(text.find(".include TRILLOX.INC"), std::string::npos);
    EXPECT_NE(text.find("TRILLOX_RAM             = RAM_START + 16"), std::string::npos);
    expectRestored();
}

} // namespace
} // namespace warbler
