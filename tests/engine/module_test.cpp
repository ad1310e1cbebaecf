/*
 * Checks how a module file becomes a Module and an OptionSet, from the measuring of single samples
 * up to whole files built in memory. Most tests change one thing in a one-pattern song, build its
 * bytes, and pass them to a helper that writes a scratch file and loads it. The expectations then
 * cover the result code, the parsed tables, the measured volumes and the message for a failure.
 * Failing reads are set up through the global ioFaultPlan, which has to be set before a load and
 * cleared after it.
 */
#include <gtest/gtest.h>

#include "core/module.h"
#include "fixtures.h"
#include "util/files.h"

namespace warbler {
namespace {

using testing::ScratchDir;

struct Loaded {
    LoadResult result;
    Module module;
    OptionSet options;
};

// The scratch folder goes when this returns, so the module's file name then leads nowhere; tests
// look only at the returned values. The options are reset first, so whatever differs from the
// defaults afterwards comes from the load.
Loaded load(const std::vector<std::uint8_t> &bytes) {
    ScratchDir dir;
    testing::writeFile(dir.file("t.mod"), bytes);
    Loaded out{};
    resetOptions(out.options);
    out.result = loadModule(dir.file("t.mod"), out.module, out.options);
    return out;
}

modbuild::Song onePattern() {
    modbuild::Song song;
    song.name = "x";
    // Writing even an empty cell makes pattern 0 exist, as squareWaveSong also relies on after
    // clearing its patterns.
    song.at(0, 0, 0) = {};
    return song;
}

// All values in a run are equal, so only the count can move the result: 12 gives 5 over one value
// but 4 over ten, and 36 drops from 15 to 14 at ten and is back at 15 for twelve. A change in the
// precision or order of the arithmetic shows up here first.
TEST(Loudness, ExtendedRoundingDecidesTheEdges) {
    std::vector<std::int8_t> v(12, 12);
    EXPECT_EQ(measureLoudness(v.data(), 1), 5);
    EXPECT_EQ(measureLoudness(v.data(), 10), 4);
    std::fill(v.begin(), v.end(), 36);
    EXPECT_EQ(measureLoudness(v.data(), 1), 15);
    EXPECT_EQ(measureLoudness(v.data(), 2), 15);
    EXPECT_EQ(measureLoudness(v.data(), 10), 14);
    EXPECT_EQ(measureLoudness(v.data(), 12), 15);
    // The lowest signed byte has no positive counterpart in eight bits; it still has to count as
    // loud.
    std::fill(v.begin(), v.end(), -128);
    EXPECT_EQ(measureLoudness(v.data(), 12), 15);
    std::fill(v.begin(), v.end(), 0);
    EXPECT_EQ(measureLoudness(v.data(), 12), 0);
}

TEST(ScaleVolume, TableOfValues) {
    // The values agree with in * 255 / 64 rounded down and held at 255: 32 gives 127.5 and so 127,
    // while 65 would give 258 and stays at 255.
    const std::pair<int, int> cases[] = {{64, 255}, {32, 127}, {1, 3},    {0, 0},
                                         {60, 239}, {65, 255}, {255, 255}};
    for (auto [in, out] : cases)
        EXPECT_EQ(scaleVolume(static_cast<std::uint8_t>(in)), out) << in;
}

TEST(LoadModule, ReadsTheTablesAndMeasuresTheSamples) {
    modbuild::Song song = onePattern();
    // The explicit length keeps the zero byte and what follows it; a plain literal would end at
    // "ab".
    song.name = std::string("ab\0cd", 5);
    song.samples[0] = {"first", 64, 3, 2,
                       std::vector<std::int8_t>(10000, 36)}; // measured over 2595 bytes
    song.samples[1] = {"empty", 60, 0, 1, {}};
    song.samples[2] = {"tiny", 4, 0, 1, {12, -128}}; // over its first byte only
    song.samples[3] = {"after empty", 65, 0, 1, {0, 0, 0, 0}};
    song.songLength = 3;
    song.restartPosition = 4;
    song.order = {0, 0, 0};
    song.order[100] = 200; // beyond the song length, over 127: pattern 127
    // The order entry of 127 counts although the song ends before it, so the file needs all 128
    // patterns for the sample data to lie where the loader looks.
    song.patterns.resize(128);
    const Loaded l = load(modbuild::build(song));
    ASSERT_EQ(l.result, LoadResult::ok);
    EXPECT_EQ(l.module.highestPattern, 127);
    EXPECT_EQ(l.module.orderTable[100], 127);
    EXPECT_EQ(l.module.orderTable[128], 0);
    EXPECT_EQ(l.module.restartPosition, 4);
    EXPECT_EQ(l.module.songName[2], 0);
    EXPECT_EQ(l.module.songName[3], 'c');
    EXPECT_EQ(std::string(l.module.tag.data(), 4), "M.K.");
    // The expected default volumes are the scaled ones divided by 16: 60 scales to 239 and gives
    // 14, and 65 is held at 255 and gives 15.
    EXPECT_EQ(l.module.samples[0].defaultVolume, 15);
    EXPECT_EQ(l.module.samples[0].repeatOffset, 3);
    EXPECT_EQ(l.module.samples[0].lengthBytes, 10000u);
    EXPECT_EQ(l.module.samples[1].defaultVolume, 14);
    EXPECT_EQ(l.module.samples[2].defaultVolume, 0);
    EXPECT_EQ(l.module.samples[3].defaultVolume, 15);
    EXPECT_EQ(l.options.sampleVolume[0], 14);
    EXPECT_EQ(l.options.sampleVolume[1], 0);
    // One byte of value 12 gives 5, as in the loudness test; the -128 after it would have made it
    // louder.
    EXPECT_EQ(l.options.sampleVolume[2], 5);
    EXPECT_EQ(l.options.sampleVolume[3], 0) << "an empty sample does not move the file position";
    EXPECT_EQ(l.options.sampleVolume[30], 0);
    EXPECT_EQ(l.module.samples[3].name[0], 'a');
}

TEST(LoadModule, RestartAndLengthCorrections) {
    struct Case {
        // A restart of up to length + 1 is kept and a larger one becomes 127: with length 3, 4
        // stays and 5 turns into 127. The length itself is held at 128.
        int length, restart, expectedLength, expectedRestart;
    } cases[] = {
        {3, 127, 3, 127},   {3, 5, 3, 127},     {3, 4, 3, 4},
        {0, 1, 0, 1},       {0, 2, 0, 127},     {128, 127, 128, 127},
        {200, 50, 128, 50}, {10, 128, 10, 127}, {255, 255, 128, 127},
    };
    for (const Case &c : cases) {
        modbuild::Song song = onePattern();
        song.songLength = static_cast<std::uint8_t>(c.length);
        song.restartPosition = static_cast<std::uint8_t>(c.restart);
        const Loaded l = load(modbuild::build(song));
        ASSERT_EQ(l.result, LoadResult::ok);
        EXPECT_EQ(l.module.songLength, c.expectedLength) << c.length << "/" << c.restart;
        EXPECT_EQ(l.module.restartPosition, c.expectedRestart) << c.length << "/" << c.restart;
    }
}

TEST(LoadModule, FailuresAndTheirMessages) {
    Module m;
    OptionSet o;
    resetOptions(o);
    EXPECT_EQ(loadModule("/nonexistent/x.MOD", m, o), LoadResult::cannotOpen);
    // The message takes the file name from the module, so the loader has to store it even when the
    // open fails.
    MessageLines msg = loadFailureMessage(LoadResult::cannotOpen, m);
    EXPECT_EQ(msg.first, "Couldn't open inputfile:");
    EXPECT_EQ(msg.second, "\"/nonexistent/x.MOD\"");

    std::vector<std::uint8_t> good = modbuild::build(onePattern());
    // Cut before offset 1084, whatever the bytes say.
    Loaded l = load(std::vector<std::uint8_t>(good.begin(), good.begin() + 1083));
    EXPECT_EQ(l.result, LoadResult::corrupt);
    msg = loadFailureMessage(l.result, l.module);
    EXPECT_EQ(msg.first, "Inputfile is corrupt.");
    EXPECT_EQ(msg.second, "");

    // Tags are compared exactly, case and blanks included, and the message quotes the four bytes
    // as read, even unprintable ones.
    const char *unknown[] = {"m.k.", "M.K ", "8CHN", "\x01\x02\x03\x04"};
    for (const char *tag : unknown) {
        modbuild::Song song = onePattern();
        song.tag = tag;
        l = load(modbuild::build(song));
        EXPECT_EQ(l.result, LoadResult::unknownTag) << tag;
        EXPECT_EQ(loadFailureMessage(l.result, l.module).second, std::string("(\"") + tag + "\")");
    }
    for (const char *tag : {"FLT4", "M!K!", "4CHN"}) {
        modbuild::Song song = onePattern();
        song.tag = tag;
        EXPECT_EQ(load(modbuild::build(song)).result, LoadResult::ok) << tag;
    }
    EXPECT_EQ(loadFailureMessage(LoadResult::unknownTag, l.module).first,
              "Unknown or not supported MOD Tag.");

    // Too short for its samples: corrupt even with an unknown tag.
    modbuild::Song song = onePattern();
    song.tag = "XXXX";
    // The last sample's data ends the file, so trimming the file shortens just this sample.
    song.samples[30] = {"last", 64, 0, 1, std::vector<std::int8_t>(100, 1)};
    std::vector<std::uint8_t> bytes = modbuild::build(song);
    bytes.resize(bytes.size() - 100 + 98); // 98 bytes: one short of min(length - 1, 2595)
    EXPECT_EQ(load(bytes).result, LoadResult::corrupt);
    bytes.push_back(1); // 99 bytes are enough: the last byte is never read
    EXPECT_EQ(load(bytes).result, LoadResult::unknownTag);
}

TEST(LoadModule, LongSamplesAreSkippedByTheirFullLength) {
    modbuild::Song song = onePattern();
    // At most 2595 bytes are measured, so the loader must skip the other 128475 to reach the next
    // sample. Stopping short would measure zeros and give 0 for "loud" instead of 15.
    song.samples[0] = {"big", 64, 0, 1, std::vector<std::int8_t>(131070, 0)};
    song.samples[1] = {"loud", 64, 0, 1, std::vector<std::int8_t>(10, 100)};
    const Loaded l = load(modbuild::build(song));
    ASSERT_EQ(l.result, LoadResult::ok);
    EXPECT_EQ(l.module.samples[0].lengthBytes, 131070u);
    EXPECT_EQ(l.options.sampleVolume[0], 0);
    EXPECT_EQ(l.options.sampleVolume[1], 15);
}

TEST(LoadModule, AFailedReadInTheTablesIsCorrupt) {
    const std::vector<std::uint8_t> bytes = modbuild::build(onePattern());
    for (std::uint64_t n : {1u, 4u, 7u, 20u}) {
        // The first number picks the operation that fails. Even the first yields corrupt, not
        // cannotOpen. The plan is cleared right after the load so that it cannot reach a later
        // test.
        ioFaultPlan = {n, 0};
        const Loaded l = load(bytes);
        ioFaultPlan = {};
        EXPECT_EQ(l.result, LoadResult::corrupt) << "operation " << n;
    }
}

// loadModuleKeepingBytes reads the file once and gives what loadModule gives, with the bytes
// as far as a module reaches.
TEST(LoadModule, KeepingTheBytesGivesWhatLoadModuleGives) {
    const std::vector<std::uint8_t> good = modbuild::build(onePattern());
    modbuild::Song unknown = onePattern();
    unknown.tag = "8CHN";
    std::vector<std::uint8_t> huge = good;
    huge.resize(moduleReachBytes + 1000, 0x55);
    const struct {
        const char *name;
        std::vector<std::uint8_t> bytes; // empty: no file at all
        LoadResult result;
        // Zero makes no operation fail.
        std::uint64_t failingOperation = 0;
    } cases[] = {
        {"a module", good, LoadResult::ok},
        {"no file", {}, LoadResult::cannotOpen},
        {"cut before its patterns", {good.begin(), good.begin() + 1083}, LoadResult::corrupt},
        {"an unknown tag", modbuild::build(unknown), LoadResult::unknownTag},
        {"more than a module reaches", huge, LoadResult::ok},
        {"a read that fails", good, LoadResult::corrupt, 1},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        const std::string name = dir.file("t.mod");
        if (!c.bytes.empty())
            testing::writeFile(name, c.bytes);
        Loaded once{};
        resetOptions(once.options);
        // Starts with stale bytes: a success has to replace them, not append, and a failure has to
        // empty them.
        std::vector<std::uint8_t> kept(3, 1);
        ioFaultPlan = {c.failingOperation, 0};
        once.result = loadModuleKeepingBytes(name, once.module, once.options, kept);
        // Set again so that the second load meets the same failure as the first.
        ioFaultPlan = {c.failingOperation, 0};
        // The helper would create a file even from no bytes, so the case without one has its
        // expected message written out below.
        const Loaded plain = c.bytes.empty() ? Loaded{} : load(c.bytes);
        ioFaultPlan = {};
        EXPECT_EQ(once.result, c.result) << c.name;
        const MessageLines said = loadFailureMessage(once.result, once.module);
        const MessageLines expected =
            c.bytes.empty() ? MessageLines{"Couldn't open inputfile:", "\"" + name + "\""}
                            : loadFailureMessage(plain.result, plain.module);
        EXPECT_EQ(said.first + "|" + said.second, expected.first + "|" + expected.second) << c.name;
        // What a corrupt file leaves in the module is never shown.
        if (!c.bytes.empty() && c.result != LoadResult::corrupt) {
            EXPECT_EQ(plain.result, c.result) << c.name;
            // The two loads used different scratch folders, so the file name is made equal before
            // whole modules are compared.
            Module renamed = plain.module;
            renamed.fileName = name;
            EXPECT_EQ(once.module, renamed) << c.name;
            EXPECT_EQ(once.options, plain.options) << c.name;
        }
        // The oversized file must lose its last 1000 bytes here; a shorter file is kept whole.
        const std::size_t keptBytes = std::min<std::size_t>(c.bytes.size(), moduleReachBytes);
        EXPECT_EQ(kept,
                  c.result == LoadResult::ok
                      ? std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.begin() + keptBytes)
                      : std::vector<std::uint8_t>{})
            << c.name;
    }
}

} // namespace
} // namespace warbler
