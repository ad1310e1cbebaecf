// The keys that the interactive program adds to its list screens, in whole runs on the
// in-memory console: the F1 key windows, PgUp, PgDn, Home and End, the highlighted value
// for a whole list, the suggestions with their question, and the listening keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "app/key_help.h"

#include "audio/memory_output.h"
#include "options/options_file.h"
#include "scripted_run.h"
#include "tests/analysis/analysis_fixture.h"
#include "ui/memory_console.h"

namespace warbler {
namespace {

// Main menu indexes.
constexpr std::size_t outputOptions = 1, sampleVolumes = 3, noiseTypes = 4, noiseChannels = 6,
                      noiseFrequencies = 7, loadOptions = 9, saveOptions = 10;

// From anywhere in the main menu: to its entry `index` and Enter.
void openMenuEntry(std::size_t index) {
    // Home comes first so that the count of Down keys starts at entry 0 wherever the highlight was
    // left. Index 7 takes five Downs, as `at` runs 0, 1, 3, 4, 6 and then reaches 7; index 4 takes
    // three.
    scriptKeys({pressHome});
    // Down skips the separators at 2, 5, 8 and 11.
    for (std::size_t at = 0; at < index; at += (at + 2) % 3 == 0 ? 2 : 1)
        scriptKeys({pressDown});
    scriptKeys({pressEnter});
}

// End puts the highlight on the last command of the main menu and Enter runs it. A script has to
// be back in the main menu before this, which is why the keys for each list screen end with
// Escape.
void quitFromMenu() {
    scriptKeys({pressEnd, pressEnter});
}

// The box-drawing character takes more than one byte in a narrow string, so the line is built by
// appending the literal once per cell; std::string(cells, c) could only repeat a single byte.
std::string lineOf(int cells) {
    std::string line;
    for (int i = 0; i < cells; ++i)
        line += "\u2500";
    return line;
}

// The number at the start of the highlighted entry of the sample list.
std::string highlightedSample(const ScreenBuffer &shown) {
    // The list stands on rows 3 to 22, twenty entries at a time, and the highlighted one is told
    // by background 0 at column 2. The result keeps the padding and the colon, as in " 1:" or
    // "21:"; "none" means that no row was highlighted.
    for (int row = 3; row < 23; ++row)
        if (rowBackgrounds(shown, row, 2, 2) == "0")
            return rowText(shown, row, 3, 5);
    return "none";
}

// The pictures that show the suggestion key's question.
std::vector<std::size_t> questions() {
    // The question has its title on row 10 from column 25, while the window of changes has the
    // same title on row 1, so only the question is found here. The indexes ascend, and tests use
    // the pictures next to them to see the screen before the question and after the answer.
    std::vector<std::size_t> found;
    const auto &pictures = presentedPictures();
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (rowText(pictures[i].screen, 10, 25, 35) == "Suggestions")
            found.push_back(i);
    return found;
}

// Fixture for whole runs of the program with the sound going to `out`. A test scripts all its keys
// first, then calls runWarbler, and only afterwards looks through the presented pictures, which it
// finds by their titles or by their distance from the last key.
struct ListKeys : ScriptedRun {
    void SetUp() override {
        ScriptedRun::SetUp();
        out.speed = 8;
        // The output goes on using `out` after this call: a test may still change it before its
        // run, as the one that sets `refuseWith` does.
        session.listening.output = memoryOutput(out);
    }
    // Where the pictures with `title` on row 1 are among those shown.
    std::vector<std::size_t> picturesWith(const std::string &title) const {
        // Only as many cells as the title has are compared, from column 1 on, so this is a match
        // on the start of the row: a title that begins another title would find the pictures of
        // both.
        std::vector<std::size_t> found;
        const auto &pictures = presentedPictures();
        for (std::size_t i = 0; i < pictures.size(); ++i)
            if (rowText(pictures[i].screen, 1, 1, static_cast<int>(title.size())) == title)
                found.push_back(i);
        return found;
    }
    // The first picture with the title. A title that was not shown fails the test without ending
    // it, and 0 is returned so that the caller still has an index to go on with.
    std::size_t pictureWith(const std::string &title) const {
        const std::vector<std::size_t> found = picturesWith(title);
        if (found.empty())
            ADD_FAILURE() << "never shown: " << title;
        return found.empty() ? 0 : found.front();
    }
    // The index is not checked here. Tests that index by a list of found pictures therefore assert
    // the size of that list first, with ASSERT_EQ, which ends the test when it is wrong.
    const ScreenBuffer &picture(std::size_t index) const {
        return presentedPictures()[index].screen;
    }
};

TEST_F(ListKeys, F1ListsTheKeysOfEveryScreenAndPutsTheScreenBack) {
    const std::string name = song(testing::smallSong());
    scriptKeys({pressF1, 'x'});
    for (const std::size_t entry :
         {sampleVolumes, noiseTypes, noiseChannels, noiseFrequencies, outputOptions}) {
        // The screens can be visited in any order, because openMenuEntry goes Home first and the
        // Escape below leads back to the main menu.
        openMenuEntry(entry);
        scriptKeys({pressF1, ' ', pressEscape}); // Space closes the window, plays nothing
    }
    quitFromMenu();
    EXPECT_EQ(runWarbler(session, name), 0);

    // Rows are screen rows: the title is on row 1, row 2 is empty and the keys begin on row 3. The
    // meanings begin after a key column of 14 characters, so the spaces in these strings count.
    const struct {
        std::string title;
        int row;
        std::string line;
    } windows[] = {
        {"Keys: Control center", 3, "Up, Down      one command up or down, over the separators"},
        {"Keys: Control center", 6, "Enter         run the highlighted command"},
        {"Keys: Control center", 7, "Space, F5     play the song from the start; again: stop"},
        {"Keys: Sample volumes", 6,
         "Enter         type the volume of the sample (0 to 15; \"$\" for hexadecimal)"},
        {"Keys: Sample volumes", 7,
         "G             the measured volume for every sample; asks before changing yours"},
        {"Keys: Sample volumes", 10,
         "Space, F5     play from the first row that plays the sample; again: stop"},
        {"Keys: Periodic/white noise", 6,
         "Enter         toggle the sample between periodic and white noise"},
        {"Keys: Noise channel channels", 6,
         "0 to 3        the module channel that the noise channel plays in the pattern"},
        {"Keys: Noise channel channels", 8,
         "*             the highlighted channel for every pattern"},
        {"Keys: Output options", 5, "Home, End     the first or the last option"},
        {"Keys: Output options", 6,
         "Enter         change the highlighted option, or type the stereo mask"},
        {"Keys: Output options", 7, "Esc, Ctrl-C   back to the main menu"},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.title);
        // The script opens each window once, so the first picture with the title is the only
        // opening of it, and its two neighbours are the screen before F1 and the screen after the
        // closing key.
        const std::size_t at = pictureWith(w.title);
        EXPECT_EQ(windowRowText(presentedPictures()[at].screen, w.row), w.line);
        // Closing it puts back the screen it was opened on.
        EXPECT_EQ(presentedPictures()[at + 1].screen.cells,
                  presentedPictures()[at - 1].screen.cells);
    }

    // One window whole: the pattern editor with the most keys.
    const ScreenBuffer &shown =
        presentedPictures()[pictureWith("Keys: Noise channel frequencies")].screen;
    // These are the 23 rows below row 0, in order, with the empty ones included. The two status
    // rows come out as 16 and 17, the same rows that the tests of the sound status read.
    const std::vector<std::string> rows = {
        "Keys: Noise channel frequencies",
        "",
        "Up, Down      one entry up or down, wrapping around at the ends",
        "PgUp, PgDn    a page up or down",
        "Home, End     the first or the last pattern",
        "1, 2, 3       standard, channel 2 or relative frequencies for the pattern",
        "G             the suggested methods; asks before changing yours",
        "*             the highlighted method for every pattern",
        "Esc, Ctrl-C   back to the main menu",
        "Space, F5     play from the first song position with the pattern; again: stop",
        "Q W E R       mute or unmute tone 1, tone 2, tone 3, the noise",
        "A S D F       solo tone 1, tone 2, tone 3, the noise; again: all of them",
        "Tab           switch between the PSG version and the original module",
        "F1            this window",
        "",
        "Sound: stopped; the play key plays the PSG version",
        "PSG channels heard: tone 1, tone 2, tone 3, noise",
        "",
        "More in docs/guide.md, in README.md and in warbler(1).",
        "",
        "Press any key",
        "",
        "",
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(windowRowText(shown, static_cast<int>(i + 1)), rows[i]) << "row " << i + 1;
    // The row has 80 cells: one before the title, the 31 characters of "Keys: Noise channel
    // frequencies" in foreground F, and 48 after it. Another title would need other counts.
    EXPECT_EQ(rowForegrounds(shown, 1, 0, 79),
              "9" + std::string(31, 'F') + std::string(48, '9')); // the title bar
    EXPECT_EQ(rowText(shown, 0), rowText(before, 0)) << "row 0 untouched";
    expectRestored();
}

// The keys that warbler(1) lists under KEYS, by the title of their subsection: each item is
// ".TP", the keys in bold, and their meaning on the next line.
std::map<std::string, std::vector<std::string>> manualKeys() {
    // A page that cannot be opened gives no lines and so an empty map, which the test below
    // reports as an empty list of keys for each screen.
    std::ifstream in(testing::sourceDir() + "/app/warbler.1");
    std::map<std::string, std::vector<std::string>> found;
    bool inKeys = false;
    std::string section;
    std::string keys;
    for (std::string line; std::getline(in, line);) {
        // The page writes a hyphen as a backslash and a hyphen. Erasing just the backslash turns
        // "Ctrl\-C" into "Ctrl-C", as the windows spell it; the search repeats until the line has
        // none left.
        for (std::size_t dash; (dash = line.find("\\-")) != std::string::npos;)
            line.erase(dash, 1);
        // Any other .SH ends the KEYS section. For a subsection, substr drops the five characters
        // up to the opening quote and the closing quote: .SS "Sample volumes" has 20 characters,
        // and the 14 from index 5 on are the title.
        if (line.starts_with(".SH"))
            inKeys = line == ".SH KEYS";
        else if (inKeys && line.starts_with(".SS "))
            section = line.substr(5, line.size() - 6); // the title in its quotes
        else if (inKeys && line.starts_with(".B "))
            keys = line.substr(3);
        else if (inKeys && !keys.empty() && !line.starts_with("."))
            found[section].push_back(keys + " | " + line);
        // Lines that begin with a dot leave `keys` standing, so a macro between the keys and their
        // meaning does no harm. The first line of text uses the keys up, and a second line of text
        // under the same item is not added.
        if (line.starts_with("."))
            continue;
        keys.clear();
    }
    return found;
}

TEST(KeyWindows, TheManualPageListsTheKeysOfEveryWindow) {
    // Not const, because the lookups below use operator[], which adds an empty entry for a title
    // that the page lacks.
    std::map<std::string, std::vector<std::string>> manual = manualKeys();
    const struct {
        KeyScreen screen;
        std::string title;
    } screens[] = {
        {KeyScreen::controlCenter, "Control center"},
        {KeyScreen::sampleVolumes, "Sample volumes"},
        {KeyScreen::noiseTypes, "Periodic/white noise"},
        {KeyScreen::noiseChannels, "Noise channel channels"},
        {KeyScreen::noiseFrequencies, "Noise channel frequencies"},
        {KeyScreen::outputOptions, "Output options"},
    };
    for (const auto &s : screens) {
        std::vector<std::string> window;
        for (const KeyLine &line : screenKeys(s.screen))
            window.push_back(std::string(line.keys) + " | " + std::string(line.meaning));
        // The page lists the keys every screen shares once, and those of every option screen.
        std::vector<std::string> page = manual[s.title];
        EXPECT_FALSE(page.empty()) << s.title;
        // The main menu is not an option screen, so its window is compared without the keys of
        // "Every option screen". The std::string in the condition makes it compare the text and
        // not two pointers.
        for (const char *shared : {"Every screen", "Every option screen"}) {
            if (shared == std::string("Every option screen") &&
                s.screen == KeyScreen::controlCenter)
                continue;
            page.insert(page.end(), manual[shared].begin(), manual[shared].end());
        }
        // The page and the window may list their keys in different orders. Sorting removes that
        // difference only: a key missing, repeated or worded differently on one side still fails.
        std::sort(window.begin(), window.end());
        std::sort(page.begin(), page.end());
        EXPECT_EQ(page, window) << s.title;
    }
    // Six screens and the two shared subsections make 8. As the lookups have added any title that
    // was missing, this count finds subsections too many; a missing one shows in the comparisons
    // above.
    EXPECT_EQ(manual.size(), std::size(screens) + 2) << "no other subsection";
}

TEST_F(ListKeys, PageHomeAndEndMoveInTheLists) {
    const std::string name = song(testing::smallSong());
    openMenuEntry(sampleVolumes);
    scriptKeys(
        {pressPageDown, pressEnd, pressPageUp, pressPageUp, pressHome, pressPageUp, pressEscape});
    openMenuEntry(outputOptions);
    scriptKeys({pressEnd, pressEscape});
    quitFromMenu();
    EXPECT_EQ(runWarbler(session, name), 0);
    // The pictures before each key, counted back from the last one: after the keys in order.
    const struct {
        // 0 is the picture before the very last key. Seven keys follow the Escape that leaves the
        // sample list (Home, Down, Enter, End, Escape, End, Enter), so that Escape is 7 and the
        // End after the first PgDn is 12. A key added to the end of the script shifts all these
        // numbers.
        std::size_t fromEnd;
        std::string sample;
    } steps[] = {{12, "21:"}, {11, "31:"}, {10, "11:"}, {9, " 1:"}, {8, " 1:"}, {7, " 1:"}};
    // A page is 20 entries: 1 to 21, and from 31 back to 11. The next PgUp stops at 1 instead of
    // wrapping around, and a PgUp on entry 1 stays there.
    for (const auto &step : steps)
        EXPECT_EQ(highlightedSample(shownBeforeKey(step.fromEnd)), step.sample) << step.fromEnd;
    EXPECT_EQ(rowText(shownBeforeKey(12), 3, 3, 5), "11:") << "the highlight in the middle";
    // The session keeps the highlight of a list after its screen is closed. Indexes count from 0,
    // so 5 is the sixth and last output option, where End went.
    EXPECT_EQ(session.screens.sampleList.current, 0);
    EXPECT_EQ(session.screens.outputList.current, 5);
    expectRestored();
}

TEST_F(ListKeys, OneValueForTheWholeListAndTheSuggestionsBack) {
    const std::string name = song(testing::smallSong());
    openMenuEntry(sampleVolumes);
    // Enter, 9, Enter types a volume for sample 1 alone; the star then copies it to the whole
    // list. All these values now count as the user's, which is what makes the next key ask.
    scriptKeys({pressEnter, '9', pressEnter, '*'});
    // Both cases of G and of the answers are tried. The last g finds every volume as suggested
    // already, so it opens neither the question nor a window of changes, and the Escape goes to
    // the list itself.
    scriptKeys({'g', 'n', 'G', 'Y', 'x', 'g', pressEscape}); // x closes what G changed
    openMenuEntry(noiseChannels);
    scriptKeys({pressDown, '2', '*', pressEscape});
    openMenuEntry(outputOptions);
    scriptKeys({'*', 'g', pressEscape}); // no list of samples or patterns: nothing
    quitFromMenu();
    EXPECT_EQ(runWarbler(session, name), 0);

    // Row 22 is the lowest row of the list, sample 20 here. A picture with the new volume there
    // can only come after the star, since typing changed the first sample alone.
    const ScreenBuffer &all = firstShownWith(22, "[Vol:  9/15]");
    EXPECT_EQ(rowText(all, 3, 30, 41), "[Vol:  9/15]");
    const std::vector<std::size_t> asked = questions();
    ASSERT_EQ(asked.size(), 2u) << "asked before the volumes set went; not when nothing changes";
    const ScreenBuffer &question = picture(asked[0]);
    EXPECT_EQ(rowText(question, 12, 25, 50), "It changes values you set.");
    EXPECT_EQ(rowText(question, 13, 25, 54), "Fill in the suggestions? (Y/N)");
    // Columns 23 to 56 are 34 cells: two corners and a line of 32.
    EXPECT_EQ(rowText(question, 9, 23, 56), "\u250C" + lineOf(32) + "\u2510");
    EXPECT_EQ(rowText(picture(asked[0] + 1), 3, 30, 41), "[Vol:  9/15]") << "No kept them";
    // What G changed, over the list it filled; the list itself once that window is closed.
    const ScreenBuffer &changes = picture(asked[1] + 1);
    // All 31 samples have the same reason, so it is told once above the list and the lines of the
    // samples go without it.
    const std::vector<std::string> told = {
        "Suggestions",
        "",
        "The suggestions changed 31 samples, numbered as the list numbers them:",
        "All for one reason: the loudness measured from the sample.",
        "",
        "Sample 1 \"looping lead\": volume 9 -> 15",
        "Sample 2 \"one-shot drum\": volume 9 -> 8",
        "Sample 3: volume 9 -> 0",
    };
    for (std::size_t i = 0; i < told.size(); ++i)
        EXPECT_EQ(windowRowText(changes, static_cast<int>(i + 1)), told[i]) << "row " << i + 1;
    // The 34 rows are the sentence, the common reason, an empty row and one row for each of the 31
    // samples. Eighteen of them fit on screen rows 3 to 20.
    EXPECT_EQ(windowRowText(changes, 22), "Rows 1-18 of 34 (Up, Down, PgUp, PgDn, Home, End); any "
                                          "other key closes");
    EXPECT_EQ(rowText(changes, 0), rowText(before, 0));
    EXPECT_EQ(rowText(picture(asked[1] + 2), 3, 30, 41), "[Vol: 15/15]") << "measured again";

    EXPECT_EQ(session.document.options.sampleVolume, session.document.measuredVolumes);
    // The star fills the patterns that the module has, indexes 0 and 1 here. The rest of the table
    // keeps the default, 3.
    EXPECT_EQ(session.document.options.noiseChannelSource[0], 2);
    EXPECT_EQ(session.document.options.noiseChannelSource[1], 2);
    EXPECT_EQ(session.document.options.noiseChannelSource[2], 3) << "past the highest pattern";
    // These flags tell the values that the user set from the ones filled in, and so decide whether
    // G asks. Accepting the suggestions clears the flag of a volume typed before; the star sets it
    // for each pattern it fills, but not for index 2, which it leaves alone.
    const UserChoices &choices = session.document.userChoices;
    EXPECT_FALSE(choices.set[static_cast<std::size_t>(OptionTable::sampleVolume)][0]);
    EXPECT_TRUE(choices.set[static_cast<std::size_t>(OptionTable::noiseChannelSource)][0]);
    EXPECT_FALSE(choices.set[static_cast<std::size_t>(OptionTable::noiseChannelSource)][2]);
    OptionSet defaults;
    resetOptions(defaults);
    EXPECT_EQ(session.document.options.vdpCode, defaults.vdpCode);
    EXPECT_EQ(session.document.options.stereoMask, defaults.stereoMask);
    expectRestored();
}

TEST_F(ListKeys, SuggestionsFillTheNoiseListsAndAskBeforeUndoingTheUsers) {
    const std::string name = song(testing::drumsOnChannelOne());
    const std::string options = dir.file("start");
    // The options are saved before anything is changed, so loading the same file later brings back
    // the values of the start, though they then count as set by the user.
    openMenuEntry(saveOptions);
    scriptText(options);
    scriptKeys({pressEnter});
    openMenuEntry(noiseChannels);
    // The first g finds only defaults and fills them in without asking; Enter closes its window of
    // changes. The 3 typed for pattern 2 then makes G ask, y accepts, and x closes the second
    // window.
    scriptKeys({'g', pressEnter, pressDown, '3', 'G', 'y', 'x', pressEscape});
    openMenuEntry(noiseTypes);
    scriptKeys({'g', 'x', pressEscape});
    openMenuEntry(loadOptions);
    scriptText(options);
    scriptKeys({pressEnter});
    openMenuEntry(noiseChannels);
    scriptKeys({'g', 'n', pressEscape});
    quitFromMenu();
    EXPECT_EQ(runWarbler(session, name), 0);

    const std::vector<std::size_t> asked = questions();
    ASSERT_EQ(asked.size(), 2u) << "not for the defaults; for a value typed, and after loading";
    const ScreenBuffer &filled = firstShownWith(4, "[ Channel 1 ]");
    EXPECT_EQ(rowText(filled, 3, 10, 29), "   1: [ Channel 1 ] ");
    EXPECT_EQ(rowText(filled, 4, 10, 29), "   2: [ Channel 1 ] ");
    // The picture before the question still has the typed value. After Y the list is two pictures
    // on, behind the window of changes; after N, as checked further down, it is the very next one.
    EXPECT_EQ(rowText(picture(asked[0] - 1), 4, 10, 29), "   2: [ Channel 3 ] ") << "typed";
    EXPECT_EQ(rowText(picture(asked[0] + 2), 4, 10, 29), "   2: [ Channel 1 ] ") << "Y";
    // After each G that changed something, what it changed and why; after the No, nothing.
    const std::vector<std::size_t> told = picturesWith("Suggestions");
    ASSERT_EQ(told.size(), 3u);
    // `window` is an index into `told`, and the rows start at screen row 3. Two patterns with one
    // reason share a line for it; a single change carries its reason in parentheses, wrapped with
    // an indent of two. The last line counts what was kept: 1 of 2 patterns, 30 of 31 samples.
    const struct {
        std::size_t window;
        std::vector<std::string> rows;
    } windows[] = {
        {0,
         {"The suggestions changed 2 patterns, numbered as the list numbers them:",
          "All for one reason: channel 1 plays samples 1, 2: short, one-shot, noisy.", "",
          "Pattern 1: channel 3 -> channel 1", "Pattern 2: channel 3 -> channel 1"}},
        {1,
         {"The suggestions changed 1 pattern, numbered as the list numbers them:", "",
          "Pattern 2: channel 3 -> channel 1 (channel 1 plays samples 1, 2: short,",
          "  one-shot, noisy)", "", "The other pattern kept its value."}},
        {2,
         {"The suggestions changed 1 sample, numbered as the list numbers them:", "",
          "Sample 3 \"kick\": white noise -> periodic noise (short, one-shot, low: periodic",
          "  noise)", "", "The other 30 samples kept their values.", ""}},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.window);
        for (std::size_t i = 0; i < w.rows.size(); ++i)
            EXPECT_EQ(windowRowText(picture(told[w.window]), static_cast<int>(i + 3)), w.rows[i])
                << "row " << i + 3;
    }
    EXPECT_EQ(told[1], asked[0] + 1) << "after the question";
    const ScreenBuffer &types = lastShownWith(1, "Periodic/white noise");
    EXPECT_EQ(rowText(types, 3, 29, 44), "[ White noise  ]") << "the snare";
    EXPECT_EQ(rowText(types, 5, 29, 44), "[Periodic noise]") << "the kick";
    EXPECT_EQ(rowText(picture(asked[1] + 1), 4, 10, 29), "   2: [ Channel 3 ] ") << "N";
    OptionSet defaults;
    resetOptions(defaults);
    // resetOptions does not know the module, while the volumes in the saved file were measured
    // from its samples. They are copied in first so that the two whole sets can be compared.
    defaults.sampleVolume = session.document.measuredVolumes;
    EXPECT_EQ(session.document.options, defaults) << "as loaded, and N kept it";
    expectRestored();
}

TEST_F(ListKeys, SuggestionsAfterOptionsOutOfRangeAreInRange) {
    modbuild::Song drums = testing::drumsOnChannelOne();
    drums.songLength = 3;
    drums.order = {0, 1, 2};
    drums.at(2, 0, 0) = {}; // pattern 2 plays nothing: its noise channel is kept
    const std::string name = song(drums);
    OptionSet wild;
    resetOptions(wild);
    // None of these is a value that the lists offer. They are written straight to a file, because
    // the list screens give no way to enter them.
    wild.noiseChannelSource.fill(255);
    wild.noiseFrequencyMethod.fill(9);
    wild.noiseType.fill(5);
    ASSERT_EQ(saveOptionsFile(dir.file("wild.CFG"), wild), OptionsSaveResult::ok);
    openMenuEntry(loadOptions);
    // The name is typed without its extension, although the file was saved above as wild.CFG: the
    // program has to add it.
    scriptText(dir.file("wild"));
    scriptKeys({pressEnter});
    for (const std::size_t entry : {noiseChannels, noiseFrequencies, noiseTypes}) {
        openMenuEntry(entry);
        scriptKeys({'G', 'y', 'x', pressEscape}); // x closes what G changed
    }
    quitFromMenu();
    EXPECT_EQ(runWarbler(session, name), 0);
    EXPECT_EQ(questions().size(), 3u) << "each list changes values the file set";
    // The values no list names are told as numbers.
    const std::vector<std::size_t> told = picturesWith("Suggestions");
    ASSERT_EQ(told.size(), 3u);
    // Each text ends at the opening parenthesis, so the wording of the reasons is left open. The
    // first change is on row 5 because the reasons differ within each list: with a common reason
    // on row 4, row 5 would be empty.
    const std::string changes[] = {"Pattern 1: channel 255 -> channel 1 (",
                                   "Pattern 1: method 9 -> standard frequencies (",
                                   "Sample 1 \"snare\": noise type 5 -> white noise ("};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(windowRowText(picture(told[i]), 5).starts_with(changes[i]))
            << windowRowText(picture(told[i]), 5);
    const OptionSet &o = session.document.options;
    for (std::size_t p = 0; p < 3; ++p) {
        // Patterns 0 and 1 take the suggested channel 1. Pattern 2 has nothing to suggest one, yet
        // its 255 must not stay either: it ends as 3.
        EXPECT_EQ(o.noiseChannelSource[p], p < 2 ? 1 : 3) << "pattern " << p;
        EXPECT_EQ(o.noiseFrequencyMethod[p], 0) << "pattern " << p;
    }
    // Samples without a suggestion count here too: a 5 left in any entry would fail.
    for (std::size_t i = 0; i < sampleCount; ++i)
        EXPECT_LE(o.noiseType[i], 1) << "sample " << i;
    EXPECT_EQ(o.noiseType[3], 1) << "the lead: white, as 5 converts";
    expectRestored();
}

TEST_F(ListKeys, TheKeyWindowTellsWhatIsHeard) {
    const std::string name = song(testing::smallSong());
    // F1 is pressed in three states: playing, playing the original with tone 1 muted, and stopped.
    // Each x goes to the open window and closes it, so the next key reaches the main menu again.
    scriptKeys({' ', pressF1, 'x', '\t', 'q', pressF1, 'x', pressF5, pressF1, 'x'});
    quitFromMenu();
    EXPECT_EQ(runWarbler(session, name), 0);
    const std::vector<std::size_t> windows = picturesWith("Keys: Control center");
    ASSERT_EQ(windows.size(), 3u);
    // Stopping changes only the first line: the version chosen with Tab and the muted tone are
    // kept for the next start.
    const std::string status[3][2] = {
        {"Sound: playing the PSG version", "PSG channels heard: tone 1, tone 2, tone 3, noise"},
        {"Sound: playing the original module", "PSG channels heard: tone 2, tone 3, noise"},
        {"Sound: stopped; the play key plays the original module",
         "PSG channels heard: tone 2, tone 3, noise"},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(windowRowText(picture(windows[i]), 16), status[i][0]);
        EXPECT_EQ(windowRowText(picture(windows[i]), 17), status[i][1]);
    }
    expectRestored();
}

TEST_F(ListKeys, WithoutSoundOutputThePlayKeyTellsSoAndTheProgramGoesOn) {
    out.refuseWith = "Connection refused";
    const std::string name = song(testing::smallSong());
    openMenuEntry(noiseTypes);
    // The x closes the error box that F5 brings up. Enter then changes the highlighted sample,
    // which shows that the list still takes keys after the failure.
    scriptKeys({pressF5, 'x', pressEnter, pressF1, 'x', pressEscape});
    quitFromMenu();
    EXPECT_EQ(runWarbler(session, name), 0);
    const ScreenBuffer &box = firstShownWith(9, "Error message");
    EXPECT_EQ(rowText(box, 11, 2, 36), "no sound output: Connection refused");
    EXPECT_EQ(rowText(box, 13, 2, 14), "Press any key");
    EXPECT_EQ(rowText(box, 8, 0, 0), "\u250C");
    EXPECT_EQ(rowText(box, 15, 0, 0), "\u2514");
    // The window keeps telling the reason after the box is closed, and the row for the channels
    // heard stays empty.
    const ScreenBuffer &window = picture(pictureWith("Keys: Periodic/white noise"));
    EXPECT_EQ(windowRowText(window, 16), "Sound: no sound output: Connection refused");
    EXPECT_EQ(windowRowText(window, 17), "");
    // The default is 1, white noise, so a single toggle gives 0.
    EXPECT_EQ(session.document.options.noiseType[0], 0) << "Enter still toggles";
    EXPECT_EQ(out.writes, 0u);
    expectRestored();
}

} // namespace
} // namespace warbler
