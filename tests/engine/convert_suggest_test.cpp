// warbler-convert --suggest and --save-options: the conversion with the analysis' settings
// after the options file, and the options used written by the rules of every output.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"
#include "core/analysis.h"
#include "core/module_data.h"
#include "fixtures.h"
#include "options/options_file.h"
#include "tests/analysis/analysis_fixture.h"

namespace warbler {
namespace {

using testing::CliRun;
using testing::convert;
using testing::ScratchDir;
using testing::writeSong;

constexpr std::size_t noiseTypeAt = 255;
constexpr std::size_t volumeAt = 286;
constexpr std::size_t sourceAt = 317;
constexpr std::size_t methodAt = 445;
constexpr std::size_t vdpCodeAt = 573;

// Pattern 0: the drums on channel 1, a lead on channel 3. Pattern 1: the snare on channel 0
// at three pitches of one standard band, which relative frequencies tell apart; most hits on
// two of them, as a drum is played.
modbuild::Song drumsOffChannel3() {
    modbuild::Song song = testing::drumKitSong();
    song.songLength = 2;
    song.order = {0, 1};
    for (std::size_t row = 0; row < 64; row += 4) {
        const std::size_t hit = row / 4;
        const std::uint16_t snare = hit % 8 == 7 ? 160 : hit % 2 == 1 ? 180 : 214;
        song.at(0, row, 1) = {214, row % 8 == 0 ? std::uint8_t{1} : std::uint8_t{3}, 0, 0};
        song.at(0, row, 3) = {428, 4, 0, 0};
        song.at(1, row, 0) = {snare, 1, 0, 0};
        song.at(1, row, 3) = {428, 5, 0, 0};
    }
    return song;
}

// The options file the engine makes of `options` with the suggestions for the module applied:
// what --suggest --save-options has to write.
std::vector<std::uint8_t> suggestedOptionsFile(const ScratchDir &dir, const std::string &module,
                                               OptionSet options) {
    Module loaded;
    OptionSet measured;
    resetOptions(measured);
    loadModule(dir.file(module), loaded, measured);
    options.sampleVolume = measured.sampleVolume;
    std::vector<std::uint8_t> bytes;
    readWholeFile(dir.file(module), bytes);
    const ModuleData data = moduleData(loaded, bytes);
    applySuggestions(suggestSettings(loaded, data, options), options);
    EXPECT_EQ(saveOptionsFile(dir.file("expected.CFG"), options), OptionsSaveResult::ok);
    return testing::readFile(dir.file("expected.CFG"));
}

TEST(Suggest, ConvertsWithTheAnalysisSettingsAppliedAfterTheOptionsFile) {
    ScratchDir dir;
    writeSong(dir, "drums.mod", drumsOffChannel3());
    OptionSet defaults;
    resetOptions(defaults);

    const CliRun run = convert(dir, "--suggest --save-options sug -o sug.ASM drums");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> saved = testing::readFile(dir.file("sug.CFG"));
    ASSERT_EQ(saved.size(), 586u);
    EXPECT_EQ(saved, suggestedOptionsFile(dir, "drums.mod", defaults));
    EXPECT_EQ(saved[sourceAt + 0], 1) << "pattern 0's drums are on channel 1";
    EXPECT_EQ(saved[sourceAt + 1], 0);
    EXPECT_EQ(saved[methodAt + 1], 2) << "three snare pitches in one band";
    EXPECT_EQ(saved[noiseTypeAt + 2], 0) << "the kick: periodic noise";

    // The options saved are the options used.
    EXPECT_EQ(convert(dir, "-q -c sug.CFG -o again.ASM drums").status, 0);
    EXPECT_EQ(testing::readFile(dir.file("sug.ASM")), testing::readFile(dir.file("again.ASM")));
    EXPECT_EQ(convert(dir, "-q -o plain.ASM drums").status, 0);
    EXPECT_NE(testing::readFile(dir.file("sug.ASM")), testing::readFile(dir.file("plain.ASM")));

    // An options file first: its volumes, switches and the values the analysis has nothing
    // to say about stay.
    OptionSet mine = defaults;
    mine.sampleVolume.fill(9);
    mine.vdpCode = 1;
    mine.gameGearStereo = 1;
    mine.noiseType[3] = 0;            // a tone: kept
    mine.noiseFrequencyMethod[0] = 1; // one drum pitch in pattern 0: kept
    ASSERT_EQ(saveOptionsFile(dir.file("mine.CFG"), mine), OptionsSaveResult::ok);
    EXPECT_EQ(convert(dir, "-q -c mine --suggest --save-options both.CFG drums").status, 0);
    const std::vector<std::uint8_t> both = testing::readFile(dir.file("both.CFG"));
    ASSERT_EQ(both.size(), 586u);
    EXPECT_EQ(both[volumeAt], 9);
    EXPECT_EQ(both[vdpCodeAt], 1);
    EXPECT_EQ(both[noiseTypeAt + 3], 0);
    EXPECT_EQ(both[methodAt + 0], 1);
    EXPECT_EQ(both[sourceAt + 0], 1);
    OptionSet expected = mine;
    expected.sampleVolume.fill(9);
    std::vector<std::uint8_t> wanted = suggestedOptionsFile(dir, "drums.mod", expected);
    std::fill(wanted.begin() + volumeAt, wanted.begin() + volumeAt + 31, 9);
    EXPECT_EQ(both, wanted);

    // Without --suggest: the options as the program has them after loading the module.
    EXPECT_EQ(convert(dir, "-q --save-options plain drums").status, 0);
    Module module;
    OptionSet loaded;
    resetOptions(loaded);
    loadModule(dir.file("drums.mod"), module, loaded);
    ASSERT_EQ(saveOptionsFile(dir.file("loaded.CFG"), loaded), OptionsSaveResult::ok);
    EXPECT_EQ(testing::readFile(dir.file("plain.CFG")), testing::readFile(dir.file("loaded.CFG")));
}

// An options file may carry bytes no screen sets; the suggestions saved from it are within
// range and convert as the values the conversion reads those bytes as.
TEST(Suggest, SavesOnlyValuesInRangeFromAnOptionsFileOutOfRange) {
    ScratchDir dir;
    modbuild::Song song = drumsOffChannel3();
    song.songLength = 3;
    song.order = {0, 1, 2};
    song.at(2, 0, 0) = {}; // pattern 2: no notes at all, so nothing is decided there
    writeSong(dir, "drums.mod", song);
    OptionSet wild, meaning;
    resetOptions(wild);
    wild.noiseChannelSource.fill(255);
    wild.noiseFrequencyMethod.fill(7);
    wild.noiseType.fill(4);
    resetOptions(meaning);
    meaning.noiseChannelSource.fill(3);
    meaning.noiseFrequencyMethod.fill(0);
    meaning.noiseType.fill(1);
    ASSERT_EQ(saveOptionsFile(dir.file("wild.CFG"), wild), OptionsSaveResult::ok);
    ASSERT_EQ(saveOptionsFile(dir.file("meaning.CFG"), meaning), OptionsSaveResult::ok);

    for (const char *name : {"wild", "meaning"}) {
        const std::string args = std::string("-q -c ") + name + " --suggest --save-options " +
                                 name + "-out.CFG -o " + name + ".ASM drums";
        ASSERT_EQ(convert(dir, args).status, 0) << args;
    }
    // The patterns past the highest are no part of the song and keep what the file held.
    const std::vector<std::uint8_t> saved = testing::readFile(dir.file("wild-out.CFG"));
    const std::vector<std::uint8_t> meant = testing::readFile(dir.file("meaning-out.CFG"));
    ASSERT_EQ(saved.size(), 586u);
    ASSERT_EQ(meant.size(), 586u);
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(saved[sourceAt + p], meant[sourceAt + p]) << "pattern " << p;
        EXPECT_EQ(saved[methodAt + p], meant[methodAt + p]) << "pattern " << p;
        EXPECT_LE(saved[sourceAt + p], 3) << "pattern " << p;
        EXPECT_LE(saved[methodAt + p], 2) << "pattern " << p;
    }
    EXPECT_EQ(saved[sourceAt + 3], 255);
    for (std::size_t i = 0; i < 31; ++i) {
        EXPECT_EQ(saved[noiseTypeAt + i], meant[noiseTypeAt + i]) << "sample " << i;
        EXPECT_LE(saved[noiseTypeAt + i], 1) << "sample " << i;
    }
    EXPECT_EQ(testing::readFile(dir.file("wild.ASM")), testing::readFile(dir.file("meaning.ASM")));

    // Without --suggest the file's bytes convert as they always have.
    EXPECT_EQ(convert(dir, "-q -c wild -o wild.ASM drums").status, 0);
    EXPECT_EQ(convert(dir, "-q -c meaning -o meaning.ASM drums").status, 0);
    EXPECT_EQ(testing::readFile(dir.file("wild.ASM")), testing::readFile(dir.file("meaning.ASM")));
}

TEST(SaveOptions, FollowsTheFileRulesOfEveryOutput) {
    ScratchDir dir;
    writeSong(dir, "song.mod", testing::smallSong());
    std::filesystem::create_directory(dir.file("out"));
    std::filesystem::create_symlink("song.mod", dir.file("link.CFG"));
    std::filesystem::create_symlink("/dev/full", dir.file("full.CFG"));
    testing::writeFile(dir.file("old.CFG"), {'o', 'l', 'd'});
    const std::string module = testing::readText(dir.file("song.mod"));
    const std::string usage = "Try 'warbler-convert --help'.\n";
    struct Case {
        const char *args;
        int status;
        std::string err;
        const char *written; // the options file, when one is written
    } cases[] = {
        {"--save-options opts song", 0, "", "opts.CFG"},
        {"--save-options opts.dat song", 0, "", "opts.dat"},
        {"--save-options old song", 0, "", "old.CFG"}, // replaced
        {"--save-options out song", 0, "", "out/song.CFG"},
        {"--save-options=new/ song", 1,
         "warbler-convert: Couldn't open config file:\nwarbler-convert: new/song.CFG\n"
         "warbler-convert: No such file or directory\n",
         nullptr},
        {"--name tune.mod --save-options out/ - <song.mod", 0, "", "out/tune.CFG"},
        {"--save-options out/ - <song.mod", 2,
         "warbler-convert: --save-options names a folder: give the module from standard "
         "input a name with --name\n" +
             usage,
         nullptr},
        {"--save-options song.mod song", 2,
         "warbler-convert: The output file would be the module file itself:\n"
         "warbler-convert: \"song.mod\"\n",
         nullptr},
        {"--save-options link song", 2,
         "warbler-convert: The output file would be the module file itself:\n"
         "warbler-convert: \"link.CFG\"\n",
         nullptr},
        {"--save-options full song", 1,
         "warbler-convert: There was an error while creating the config file.\n"
         "warbler-convert: No space left on device\n",
         nullptr},
        {"--save-options= song", 2,
         "warbler-convert: empty name given for --save-options\n" + usage, nullptr},
        {"song --save-options", 2, "warbler-convert: --save-options needs a FILE\n" + usage,
         nullptr},
    };
    for (const Case &c : cases) {
        const CliRun run = convert(dir, std::string("-q -o /dev/null ") + c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
        if (c.written != nullptr) {
            EXPECT_EQ(testing::readFile(dir.file(c.written)).size(), 586u) << c.args;
        }
    }
    EXPECT_EQ(testing::readText(dir.file("song.mod")), module);
    EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
    EXPECT_EQ(testing::folderEntries(dir),
              (std::vector<std::string>{"full.CFG", "link.CFG", "old.CFG", "opts.CFG", "opts.dat",
                                        "out", "song.mod"}))
        << "no temporary file is left";

    // The assembly file is no place for the options, by any name or link, existing or not:
    // that is refused before anything is written.
    testing::writeFile(dir.file("kept.ASM"), {'o', 'l', 'd'});
    std::filesystem::create_symlink("kept.ASM", dir.file("kept.CFG"));
    const std::string sameFile = "warbler-convert: The options file would be the output file "
                                 "itself:\nwarbler-convert: ";
    const struct {
        const char *args;
        const char *named;
    } sameFiles[] = {
        {"-o kept.ASM --save-options kept.ASM song", "\"kept.ASM\""},
        {"-o kept.ASM --save-options kept.CFG song", "\"kept.CFG\""},
        {"-o ./kept.ASM --save-options kept.ASM song", "\"kept.ASM\""},
        {"-o new.txt --save-options ./new.txt song", "\"./new.txt\""},
        {"--save-options song.ASM song", "\"song.ASM\""},
        {"-o - --save-options piped.CFG song >piped.CFG", "\"piped.CFG\""},
    };
    for (const auto &c : sameFiles) {
        const CliRun run = convert(dir, std::string("-q ") + c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_EQ(run.err, sameFile + c.named + "\n") << c.args;
        EXPECT_EQ(testing::readText(dir.file("kept.ASM")), "old") << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("song.ASM")));
    EXPECT_EQ(testing::readText(dir.file("piped.CFG")), "");

    // A conversion that fails writes no options either: this module ends in its second
    // pattern, which only the conversion reads.
    std::vector<std::uint8_t> cut = modbuild::build(testing::smallSong());
    for (std::size_t i = 0; i < 31; ++i)
        cut[42 + 30 * i] = cut[43 + 30 * i] = 0;
    cut.resize(1084 + 1024 + 100);
    testing::writeFile(dir.file("cut.mod"), cut);
    EXPECT_EQ(convert(dir, "-q --save-options cut cut").status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("cut.CFG")));
}

// "-" is standard output, as for -o: the options file alone goes there, the statistics then
// to standard error, and the assembly file cannot go there too.
TEST(SaveOptions, IntoStandardOutputAsTheAssemblyFileGoesThere) {
    ScratchDir dir;
    writeSong(dir, "drums.mod", drumsOffChannel3());
    const std::vector<std::uint8_t> expected = suggestedOptionsFile(dir, "drums.mod", [] {
        OptionSet options;
        resetOptions(options);
        return options;
    }());
    CliRun run = convert(dir, "--suggest --save-options - drums");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::vector<std::uint8_t>(run.out.begin(), run.out.end()) == expected);
    EXPECT_TRUE(run.err.starts_with("Effect $5:")) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("drums.ASM")));

    run = convert(dir, "-q --suggest --save-options /dev/stdout -o piped.ASM drums | cat");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::vector<std::uint8_t>(run.out.begin(), run.out.end()) == expected);
    EXPECT_EQ(run.err, "");

    for (const char *args : {"--save-options - - <drums.mod", "-o - --save-options - drums"}) {
        run = convert(dir, args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(run.err, "warbler-convert: -o and --save-options cannot both be standard "
                           "output: give -o FILE\nTry 'warbler-convert --help'.\n")
            << args;
        EXPECT_EQ(run.out, "") << args;
    }
    EXPECT_EQ(testing::folderEntries(dir),
              (std::vector<std::string>{"drums.ASM", "drums.mod", "expected.CFG", "piped.ASM"}));
}

} // namespace
} // namespace warbler
