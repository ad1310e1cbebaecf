/*
 * Checks the reading and writing of settings texts: what is written must read back equal, and a
 * refused text must change nothing. The options come from a fixed pseudo-random generator, so a
 * failure repeats with the same bytes. They pass through settingsText and readSettingsText in
 * memory, or through the save and load functions in a ScratchDir. The reader works on an OptionSet
 * and a ConversionSettings that the caller has filled beforehand, so the tests give these known
 * contents first and then look at what was overwritten and what stayed. The last test needs no
 * text and follows the faithful preset on and off.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "options/options_file.h"
#include "options/settings_file.h"
#include "util/files.h"

namespace warbler {
namespace {

using testing::ScratchDir;

// Copies by iterator range, so the length comes from the string and not from a terminating zero.
void writeText(const std::string &name, const std::string &text) {
    testing::writeFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Baseline for the tests: the state before a read, and the value expected after a refused one.
OptionSet defaults() {
    OptionSet o;
    resetOptions(o);
    return o;
}

// Option sets whose every byte a .CFG file can carry must come back whole.
std::vector<OptionSet> optionSetsToCarry() {
    std::vector<OptionSet> sets;
    sets.push_back(defaults());
    for (unsigned seed : {1u, 77u, 1234u}) {
        OptionSet o;
        std::uint32_t state = seed;
        // Linear congruential generator: the state wraps at 32 bits and bits 16 to 23 are the
        // result. Seed 1 gives state 1103527590, whose upper half is 16838, so the first byte is
        // 198. The calls below must keep their order for a seed to give the same set again.
        auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return static_cast<std::uint8_t>(state >> 16);
        };
        for (auto *table : {&o.noiseType, &o.sampleVolume})
            for (auto &v : *table)
                v = next();
        // Seed 1 stays within 0 to 3 here, while the other seeds may give any byte. The writer
        // thus meets small values as well as arbitrary ones that have to survive as plain numbers.
        for (auto *table : {&o.noiseChannelSource, &o.noiseFrequencyMethod})
            for (auto &v : *table)
                v = seed == 1 ? static_cast<std::uint8_t>(next() % 4) : next();
        // The remainder by 3 also lets a 2 through, so a field that reads as true or false is
        // tried with a value that is neither.
        for (std::uint8_t *v : {&o.vdpCode, &o.playerCallMode, &o.changeEqualVolumes,
                                &o.disableNoiseLongTones, &o.gameGearStereo})
            *v = seed == 1 ? static_cast<std::uint8_t>(next() % 3) : next();
        for (auto &e : o.stereoMask)
            e = seed == 1 ? static_cast<std::uint8_t>(next() % 2) : next();
        sets.push_back(o);
    }
    return sets;
}

TEST(SettingsFile, EveryOptionByteAndEverySettingComeBackWhole) {
    ConversionSettings changed;
    changed.format = SongDataFormat::extended;
    applyFaithfulPreset(changed);
    // Indexes 0 and 30 are samples 1 and 31, the two ends of the table; the numbers in the text
    // start at 1.
    changed.correction[0] = {-12, 0};
    changed.correction[30] = {3, -45};
    SampleNames names;
    // The names are given to the writer only and are not compared afterwards. They are here to
    // upset the text: quotes and a backslash first, then a control byte and two bytes beyond
    // ASCII. The reader refuses such bytes outside comments, so the read below succeeds only if
    // the writer copes with them.
    names[0] = "bass \"deep\" \\ end";
    names[4] = std::string("\x01\xB0\xFF", 3);
    // Two settings times four option sets make eight round trips.
    for (const ConversionSettings &settings : {ConversionSettings{}, changed}) {
        for (const OptionSet &options : optionSetsToCarry()) {
            const std::string text = settingsText(options, settings, names);
            OptionSet readOptions = defaults();
            readOptions.noiseChannelSource.fill(9); // overwritten by [patterns.all]
            ConversionSettings readSettings;
            SettingsError error;
            ASSERT_TRUE(readSettingsText(text, readOptions, readSettings, error))
                << error.line << ": " << error.message << "\n"
                << text;
            EXPECT_EQ(readOptions, options) << text;
            EXPECT_EQ(readSettings, settings) << text;
        }
    }
}

TEST(SettingsFile, ACfgFileConvertsToSettingsAndBackByteForByte) {
    ScratchDir dir;
    // Index 2 is the set of seed 77, the first one with bytes from the whole range.
    const OptionSet options = optionSetsToCarry()[2];
    ASSERT_EQ(saveOptionsFile(dir.file("A.CFG"), options), OptionsSaveResult::ok);
    OptionSet loaded;
    ASSERT_EQ(loadOptionsFile(dir.file("A.CFG"), loaded), OptionsLoadResult::ok);
    ConversionSettings settings;
    // A .CFG file has no place for the tuning, so the value checked below can only have come
    // through the settings file.
    settings.tuning = TuningRule::sample;
    ASSERT_EQ(saveSettingsFile(dir.file("a.toml"), loaded, settings), SettingsSaveResult::ok);
    OptionSet back = defaults();
    SettingsError error;
    ConversionSettings backSettings;
    ASSERT_EQ(loadSettingsFile(dir.file("a.toml"), back, backSettings, error),
              SettingsLoadResult::ok);
    ASSERT_EQ(saveOptionsFile(dir.file("B.CFG"), back), OptionsSaveResult::ok);
    EXPECT_EQ(testing::readFile(dir.file("A.CFG")), testing::readFile(dir.file("B.CFG")));
    EXPECT_EQ(backSettings.tuning, TuningRule::sample);
    // Loading a .CFG touches no conversion setting: they are not in the OptionSet at all.
    ASSERT_EQ(loadOptionsFile(dir.file("A.CFG"), back), OptionsLoadResult::ok);
    EXPECT_EQ(backSettings.tuning, TuningRule::sample);
}

// Reads a partial text over prepared values. Fields the text names must take its values, and the
// others must keep what they held before the call.
TEST(SettingsFile, KeysGivenSetTheirFieldsAndTheRestStay) {
    const std::string text = "tuning = \"sample\"\n"
                             "[patterns.5]\n"
                             "noise_frequencies = \"channel 2\"\n"
                             "[patterns.all]\n" // after the single entry: still under it
                             "noise_frequencies = \"relative\"\n"
                             "[samples.2]\n"
                             "semitones = -12\n"
                             "cents = 30\n"
                             "[output]\n"
                             "stereo_mask = \"10000001\"\n"
                             "vdp_code = 7\n"
                             "change_equal_volumes = false\n";
    OptionSet options = defaults();
    // The text gives no sample volume, so a 9 still there afterwards shows that the table was left
    // alone.
    options.sampleVolume.fill(9);
    ConversionSettings settings;
    settings.volume = VolumeCurve::decibel;
    SettingsError error;
    ASSERT_TRUE(readSettingsText(text, options, settings, error)) << error.message;
    EXPECT_EQ(settings.tuning, TuningRule::sample);
    EXPECT_EQ(settings.volume, VolumeCurve::decibel);
    // [samples.2] lands in index 1, and its cents are -12 * 100 + 30 = -1170.
    EXPECT_EQ(settings.correction[1], (PitchCorrection{-12, 30}));
    EXPECT_EQ(correctionCents(settings.correction[1]), -1170);
    // Patterns count from 0, so [patterns.5] is index 5. Its "channel 2" is stored as 1 and holds
    // against the "relative" (2) of [patterns.all], though that table comes later in the text;
    // index 4 gets the 2.
    EXPECT_EQ(options.noiseFrequencyMethod[5], 1);
    EXPECT_EQ(options.noiseFrequencyMethod[4], 2);
    EXPECT_EQ(options.sampleVolume[3], 9);
    // Eight characters make one byte: the outer two ones are 128 + 1 = 129.
    EXPECT_EQ(stereoMaskValue(options), 129);
    EXPECT_EQ(options.vdpCode, 7);
    EXPECT_EQ(options.changeEqualVolumes, 0);
}

TEST(SettingsFile, FaultsAreRefusedWithTheirLineAndChangeNothing) {
    // The line counts from 1 and is where the fault is reported. The message need only be a part
    // of the one given.
    struct Case {
        std::string text;
        std::size_t line;
        std::string message;
    };
    const Case cases[] = {
        {"tunning = \"sample\"\n", 1, "unknown key \"tunning\""},
        {"tuning = \"exact\"\n", 1, "\"tuning\" must be \"period\" or \"sample\""},
        {"volume = 3\n", 1, "\"volume\" must be \"linear\" or \"decibel\""},
        {"\n[output]\nvdp = 2\n", 3, "unknown key \"vdp\" in [output]"},
        {"[output]\nplayer_call = \"irq\"\n", 2,
         "\"player_call\" must be \"main loop\", \"vblank\", or a number from 0 to 255"},
        {"[output]\ngame_gear_stereo = 256\n", 2,
         "\"game_gear_stereo\" must be true, false, or a number from 0 to 255"},
        {"[output]\nstereo_mask = \"1111\"\n", 2, "\"stereo_mask\" must be eight characters"},
        {"[samples.32]\nvolume = 1\n", 1, "no [samples.32]: samples are 1 to 31, or \"all\""},
        {"[samples.0]\n", 1, "no [samples.0]"},
        {"[samples.all]\nsemitones = 1\n", 2, "unknown key \"semitones\" in [samples.all]"},
        {"[samples.3]\nsemitones = 49\n", 2, "\"semitones\" must be a number from -48 to 48"},
        {"[samples.3]\ncents = -100\n", 2, "\"cents\" must be a number from -99 to 99"},
        {"[samples.3]\nname = 4\n", 2, "\"name\" must be a text in quotes"},
        {"[patterns.128]\n", 1, "no [patterns.128]: patterns are 0 to 127"},
        {"[patterns]\nall = 3\n", 2, "\"patterns.all\" must be a table"},
        {"output = 1\n", 1, "\"output\" must be a table ([output])"},
        {"[patterns.1]\nnoise_source = -1\n", 2, "\"noise_source\" must be a number"},
        {"tuning = \"sample\"\ntuning = \"period\"\n", 2, ""}, // toml++'s own message
        {"tuning = \n", 1, ""},
        {"[output]\n  [= 1\n", 2, "a table header must name its table"},
        {"[[ \x0e]]\n", 1, "a table header must name its table"},
        {"[", 1, "a table header must name its table"},
        {"# \xCF\x9E comments may hold any text\n\xCF\x9E\n", 2, "beyond ASCII only in comments"},
        {"[samples.1]\nname = \"\xC3\xA9\"\n", 2, "beyond ASCII only in comments"},
        {"tuning = \"\xFF\"\n", 1, ""}, // not UTF-8
    };
    for (const Case &c : cases) {
        OptionSet options = defaults();
        ConversionSettings settings;
        SettingsError error;
        EXPECT_FALSE(readSettingsText(c.text, options, settings, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        // An empty expected message is found at position 0 in any text, so for those rows this
        // check passes by itself and the next one still demands some message.
        EXPECT_NE(error.message.find(c.message), std::string::npos)
            << c.text << " gave: " << error.message;
        EXPECT_FALSE(error.message.empty()) << c.text;
        // Some rows begin with a good line: of the two "tuning" lines the first is valid, yet the
        // settings must still equal the defaults. A fault further down therefore undoes or holds
        // back what was read before it.
        EXPECT_EQ(options, defaults()) << c.text;
        EXPECT_EQ(settings, ConversionSettings{}) << c.text;
    }
}

TEST(SettingsFile, FileMessagesNameTheFileAndTheLine) {
    ScratchDir dir;
    OptionSet options = defaults();
    ConversionSettings settings;
    SettingsError error;
    EXPECT_EQ(loadSettingsFile(dir.file("none.toml"), options, settings, error),
              SettingsLoadResult::cannotOpen);
    EXPECT_EQ(settingsLoadMessage(SettingsLoadResult::cannotOpen, "none.toml", error).first,
              "Couldn't open settings file:");
    writeText(dir.file("bad.toml"), "format = \"standard\"\n\ntempo = \"fast\"\n");
    ASSERT_EQ(loadSettingsFile(dir.file("bad.toml"), options, settings, error),
              SettingsLoadResult::invalid);
    const MessageLines m = settingsLoadMessage(SettingsLoadResult::invalid, "bad.toml", error);
    EXPECT_EQ(m.first, "Settings file bad.toml, line 3:");
    EXPECT_EQ(m.second, "\"tempo\" must be \"speed\" or \"bpm\"");
    // One byte over the limit, and nothing but '#', which would be a valid comment. Only the
    // length can be the reason for the refusal.
    writeText(dir.file("big.toml"), std::string(settingsFileLimitBytes + 1, '#'));
    EXPECT_EQ(loadSettingsFile(dir.file("big.toml"), options, settings, error),
              SettingsLoadResult::invalid);
    // Three failed loads have used the same options by now, and none may have left a trace.
    EXPECT_EQ(options, defaults());
    EXPECT_EQ(saveSettingsFile(dir.file("no/such/dir.toml"), options, settings),
              SettingsSaveResult::cannotCreate);
}

TEST(ConversionSettings, DefaultsAreTheSpecifiedConversionAndThePresetTogglesWhole) {
    ConversionSettings s;
    EXPECT_TRUE(isSpecifiedConversion(s));
    s.format = SongDataFormat::extended;
    EXPECT_TRUE(isSpecifiedConversion(s)); // the format is a setting of its own
    // A correction of 5 cents is enough to leave the specified conversion, but it is not part of
    // the preset. It must outlive the preset being set and cleared, and the conversion counts as
    // specified again only once it is removed.
    s.correction[2] = {0, 5};
    EXPECT_FALSE(isSpecifiedConversion(s));
    EXPECT_FALSE(hasFaithfulPreset(s));
    applyFaithfulPreset(s);
    EXPECT_TRUE(hasFaithfulPreset(s));
    EXPECT_FALSE(isSpecifiedConversion(s));
    clearFaithfulPreset(s);
    EXPECT_FALSE(hasFaithfulPreset(s));
    EXPECT_EQ(s.format, SongDataFormat::extended);
    EXPECT_EQ(s.correction[2], (PitchCorrection{0, 5}));
    s.correction[2] = {};
    EXPECT_TRUE(isSpecifiedConversion(s));
}

} // namespace
} // namespace warbler
