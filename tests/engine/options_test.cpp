/*
 * Checks the option record and its config file: defaults, out-of-range bytes, the byte layout,
 * both header versions, files cut short, refused files and failed saves. unusualOptions() supplies
 * a record to save, optionsBytes() turns its saved file into variants with another header or
 * length, and expectSame() compares what comes back. A load checks the header, then resets the
 * record, then reads the fields, so what the record holds after a failure depends on how far the
 * load got. The tests of failed saves set the global ioFaultPlan and clear it again before the
 * next save.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "options/options_file.h"
#include "util/files.h"

namespace warbler {
namespace {

using testing::ScratchDir;

// Every field set to a value no default has, out-of-range bytes included.
OptionSet unusualOptions() {
    // Starts without resetOptions, so a field added to OptionSet needs a value here, and a
    // comparison in expectSame, to be covered by the round trip.
    OptionSet o;
    // Values that change with the index let the comparisons notice an array read from a shifted
    // offset. The largest here is 30 * 7 = 210, which still fits a byte.
    for (std::size_t i = 0; i < o.noiseType.size(); ++i)
        o.noiseType[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < o.sampleVolume.size(); ++i)
        o.sampleVolume[i] = static_cast<std::uint8_t>(200 + i);
    for (std::size_t i = 0; i < o.noiseChannelSource.size(); ++i)
        o.noiseChannelSource[i] = static_cast<std::uint8_t>(i % 5);
    for (std::size_t i = 0; i < o.noiseFrequencyMethod.size(); ++i)
        o.noiseFrequencyMethod[i] = static_cast<std::uint8_t>(255 - i);
    o.vdpCode = 0;
    o.playerCallMode = 9;
    o.changeEqualVolumes = 0;
    o.disableNoiseLongTones = 1;
    o.gameGearStereo = 1;
    o.stereoMask = {1, 0, 0, 0, 0, 0, 0, 1};
    return o;
}

// Compares field by field with EXPECT, so one run names every field that differs instead of
// stopping at the first.
void expectSame(const OptionSet &a, const OptionSet &b) {
    EXPECT_EQ(a.noiseType, b.noiseType);
    EXPECT_EQ(a.sampleVolume, b.sampleVolume);
    EXPECT_EQ(a.noiseChannelSource, b.noiseChannelSource);
    EXPECT_EQ(a.noiseFrequencyMethod, b.noiseFrequencyMethod);
    EXPECT_EQ(a.vdpCode, b.vdpCode);
    EXPECT_EQ(a.playerCallMode, b.playerCallMode);
    EXPECT_EQ(a.changeEqualVolumes, b.changeEqualVolumes);
    EXPECT_EQ(a.disableNoiseLongTones, b.disableNoiseLongTones);
    EXPECT_EQ(a.gameGearStereo, b.gameGearStereo);
    EXPECT_EQ(a.stereoMask, b.stereoMask);
}

OptionSet defaults() {
    OptionSet o;
    resetOptions(o);
    return o;
}

TEST(OptionSet, DefaultsAndStereoByte) {
    OptionSet o = defaults();
    for (std::uint8_t v : o.sampleVolume)
        EXPECT_EQ(v, 255);
    EXPECT_EQ(o.noiseType[30], 1);
    EXPECT_EQ(o.noiseChannelSource[127], 3);
    EXPECT_EQ(o.vdpCode, 2);
    EXPECT_EQ(o.changeEqualVolumes, 1);
    EXPECT_EQ(stereoMaskValue(o), 255);
    // Element i of the mask supplies bit i of the byte: element 7 alone gives 128, element 0 alone
    // gives 1.
    o.stereoMask = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(stereoMaskValue(o), 128);
    o.stereoMask = {5, 0, 0, 0, 0, 0, 0, 0}; // any non-zero element counts
    EXPECT_EQ(stereoMaskValue(o), 1);
    o.stereoMask.fill(0);
    EXPECT_EQ(stereoMaskValue(o), 0);
}

// Out-of-range bytes are corrected only when they are used: source 200 is capped to 3 and volume
// 16 to 15, while method 3 falls back to 0. Loading and saving carry the raw bytes.
TEST(OptionSet, ConversionReadsOutOfRangeBytesAsTheNearestMeaning) {
    OptionSet o = defaults();
    o.noiseChannelSource[0] = 200;
    o.noiseFrequencyMethod[0] = 3;
    o.sampleVolume[0] = 255;
    o.sampleVolume[1] = 16;
    EXPECT_EQ(effectiveNoiseChannelSource(o, 0), 3);
    EXPECT_EQ(effectiveNoiseFrequencyMethod(o, 0), 0);
    EXPECT_EQ(effectiveSampleVolume(o, 0), 15);
    EXPECT_EQ(effectiveSampleVolume(o, 1), 15);
    EXPECT_EQ(o.sampleVolume[0], 255) << "the record keeps what was loaded";
}

TEST(OptionsFile, SaveWritesTheNewerFormAndLoadGivesEveryByteBack) {
    ScratchDir dir;
    const OptionSet saved = unusualOptions();
    ASSERT_EQ(saveOptionsFile(dir.file("MYOPTS.CFG"), saved), OptionsSaveResult::ok);
    const std::vector<std::uint8_t> bytes = testing::readFile(dir.file("MYOPTS.CFG"));
    // The parts add up to the size: a header block of 255 bytes, 31 noise types, 31 volumes, 128
    // channel sources, 128 frequency methods, 5 single bytes and 8 mask elements make 586.
    ASSERT_EQ(bytes.size(), 586u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 20), "[Warbler V1.6   CFG]");
    EXPECT_TRUE(std::all_of(bytes.begin() + 20, bytes.begin() + 255,
                            [](std::uint8_t b) { return b == 0; }));
    // Each offset is the one before plus the length of the field there: 255 + 31 = 286, 286 + 31 =
    // 317, 317 + 128 = 445 and 445 + 128 = 573. Inserting or resizing a field shifts all that
    // follow and breaks existing files.
    EXPECT_EQ(bytes[255], saved.noiseType[0]);
    EXPECT_EQ(bytes[286], saved.sampleVolume[0]);
    EXPECT_EQ(bytes[317 + 4], saved.noiseChannelSource[4]);
    EXPECT_EQ(bytes[445], saved.noiseFrequencyMethod[0]);
    EXPECT_EQ(bytes[573], 0); // vdpCode
    EXPECT_EQ(bytes[574], 9); // playerCallMode
    EXPECT_EQ(bytes[577], 1); // gameGearStereo
    EXPECT_EQ(bytes[578], 1); // stereoMask element 0 first
    EXPECT_EQ(bytes[585], 1); // element 7 last

    // Loading over the defaults rather than over the saved values makes a field that was not read
    // show up as a difference.
    OptionSet loaded = defaults();
    EXPECT_EQ(loadOptionsFile(dir.file("MYOPTS.CFG"), loaded), OptionsLoadResult::ok);
    expectSame(loaded, saved);
}

// A file with `header` and `length` bytes of which the fields hold the unusual values.
std::vector<std::uint8_t> optionsBytes(std::string_view header, std::size_t length) {
    // Saves a real file first, so the field bytes come from the writer itself and only the header
    // and the length are changed. The header is laid over the first bytes without padding, hence
    // the 20 characters in each one passed.
    ScratchDir dir;
    saveOptionsFile(dir.file("x.CFG"), unusualOptions());
    std::vector<std::uint8_t> bytes = testing::readFile(dir.file("x.CFG"));
    std::copy(header.begin(), header.end(), bytes.begin());
    bytes.resize(length);
    return bytes;
}

TEST(OptionsFile, OlderFormLeavesTheStereoFieldsAtTheirDefaults) {
    ScratchDir dir;
    testing::writeFile(dir.file("old.CFG"), optionsBytes("[Warbler V1.5   CFG]", 577));
    // Starts from stereo values that differ from the defaults, so the defaults checked below must
    // come from the load. The older form ends at 577 bytes, just before gameGearStereo.
    OptionSet loaded = unusualOptions();
    loaded.gameGearStereo = 1;
    loaded.stereoMask.fill(0);
    EXPECT_EQ(loadOptionsFile(dir.file("old.CFG"), loaded), OptionsLoadResult::ok);
    EXPECT_EQ(loaded.gameGearStereo, 0);
    EXPECT_EQ(stereoMaskValue(loaded), 255);
    EXPECT_EQ(loaded.playerCallMode, 9);
    // An older-form header on a longer file still reads only the older fields.
    testing::writeFile(dir.file("old586.CFG"), optionsBytes("[Warbler V1.5   CFG]", 586));
    EXPECT_EQ(loadOptionsFile(dir.file("old586.CFG"), loaded), OptionsLoadResult::ok);
    // Byte 577 of this file holds 1, so a 0 here shows that the header, not the file size, decides
    // which fields are read.
    EXPECT_EQ(loaded.gameGearStereo, 0);
}

TEST(OptionsFile, ShortFilesResetThenReadAsFarAsTheyGo) {
    ScratchDir dir;
    // The newer header on 577 bytes: everything but the stereo fields, and the message.
    testing::writeFile(dir.file("cut.CFG"), optionsBytes("[Warbler V1.6   CFG]", 577));
    OptionSet loaded = unusualOptions();
    // A failed read does not mean an untouched record: the reset has happened, and the fields
    // before the cut stay loaded. Only a refused header or a failed open leaves the record alone.
    EXPECT_EQ(loadOptionsFile(dir.file("cut.CFG"), loaded), OptionsLoadResult::readFailed);
    EXPECT_EQ(loaded.playerCallMode, 9);
    EXPECT_EQ(loaded.gameGearStereo, 0);
    EXPECT_EQ(stereoMaskValue(loaded), 255);

    // 100 bytes with a right header: reset to the defaults, nothing more read.
    testing::writeFile(dir.file("tiny.CFG"), optionsBytes("[Warbler V1.6   CFG]", 100));
    loaded = unusualOptions();
    // The file ends inside the 255-byte header block, before the first field, so the reset is all
    // that reaches the record.
    EXPECT_EQ(loadOptionsFile(dir.file("tiny.CFG"), loaded), OptionsLoadResult::readFailed);
    expectSame(loaded, defaults());

    // Ending inside the sample volumes: the bytes that are there, defaults after them.
    testing::writeFile(dir.file("mid.CFG"), optionsBytes("[Warbler V1.6   CFG]", 290));
    loaded = defaults();
    EXPECT_EQ(loadOptionsFile(dir.file("mid.CFG"), loaded), OptionsLoadResult::readFailed);
    EXPECT_EQ(loaded.noiseType, unusualOptions().noiseType);
    // The volumes start at 286, so 290 bytes hold elements 0 to 3. A field that is cut short keeps
    // the bytes that were there, and element 4 still has its default 255.
    EXPECT_EQ(loaded.sampleVolume[3], unusualOptions().sampleVolume[3]);
    EXPECT_EQ(loaded.sampleVolume[4], 255);
}

TEST(OptionsFile, RefusedHeadersLeaveTheOptionsAsTheyWere) {
    ScratchDir dir;
    // The comparison is exact: another version, another case or a moved space is enough to refuse
    // a file of the right size.
    const char *refused[] = {"[Warbler V1.7   CFG]", "[warbler v1.6   cfg]",
                             "[Warbler V1.6  CFG] "};
    for (const char *header : refused) {
        testing::writeFile(dir.file("bad.CFG"), optionsBytes(header, 586));
        OptionSet loaded = unusualOptions();
        EXPECT_EQ(loadOptionsFile(dir.file("bad.CFG"), loaded), OptionsLoadResult::badHeader)
            << header;
        // The header must be judged before the reset, or a refused file would cost the user the
        // current options.
        expectSame(loaded, unusualOptions());
    }
    testing::writeFile(dir.file("short.CFG"), optionsBytes("[Warbler V1.6   CFG]", 19));
    OptionSet loaded = unusualOptions();
    // With 19 bytes even the 20-byte header text is incomplete, so this is a bad header, unlike
    // the 100-byte file above, which is a failed read.
    EXPECT_EQ(loadOptionsFile(dir.file("short.CFG"), loaded), OptionsLoadResult::badHeader);
    EXPECT_EQ(loadOptionsFile(dir.file("absent.CFG"), loaded), OptionsLoadResult::cannotOpen);
    // The same record went through both failing loads, so this one comparison covers the short
    // file and the absent one.
    expectSame(loaded, unusualOptions());
}

TEST(OptionsFile, FailedWritesAreReportedAndMessagesAreExact) {
    // /dev/full can be opened but refuses the data for lack of space, which separates a failed
    // write from the failed creation below.
    EXPECT_EQ(saveOptionsFile("/dev/full", defaults()), OptionsSaveResult::writeFailed);
    EXPECT_EQ(saveOptionsFile("/nonexistent-dir/x.CFG", defaults()),
              OptionsSaveResult::cannotCreate);
    // A failed save leaves what had the name as it was, and no file of its own.
    ScratchDir dir;
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    testing::writeFile(dir.file("f.CFG"), old);
    ioFaultPlan = {5, 0}; // the fourth field write
    EXPECT_EQ(saveOptionsFile(dir.file("f.CFG"), defaults()), OptionsSaveResult::writeFailed);
    // The count is one header block, ten fields and one close; opening is not counted. That makes
    // operation 5 the fourth field and 12 the close. A new field or a split write changes these
    // numbers. The count has to be read before the plan is cleared.
    EXPECT_EQ(ioFaultPlan.performed, 12u) << "later writes and the close still run";
    ioFaultPlan = {};
    // The old bytes survive because the new ones go to a temporary file that takes the name only
    // at a successful close.
    EXPECT_EQ(testing::readFile(dir.file("f.CFG")), old);
    ioFaultPlan = {12, 0}; // the close, after the header block and the ten fields
    // Here every write succeeds and only the close fails, so a save that ignored the result of the
    // close would wrongly report ok.
    EXPECT_EQ(saveOptionsFile(dir.file("c.CFG"), defaults()), OptionsSaveResult::writeFailed);
    ioFaultPlan = {};
    // Neither c.CFG nor a temporary file from the two failed saves may remain.
    EXPECT_EQ(testing::folderEntries(dir), std::vector<std::string>{"f.CFG"});
    EXPECT_EQ(saveOptionsFile(dir.file("f.CFG"), defaults()), OptionsSaveResult::ok);
    EXPECT_EQ(testing::readFile(dir.file("f.CFG")).size(), 586u);
    EXPECT_EQ(testing::folderEntries(dir), std::vector<std::string>{"f.CFG"});

    const MessageLines open = optionsLoadMessage(OptionsLoadResult::cannotOpen, "A.CFG");
    EXPECT_EQ(open.first, "Couldn't open config file:");
    EXPECT_EQ(open.second, "A.CFG");
    const MessageLines header = optionsLoadMessage(OptionsLoadResult::badHeader, "A.CFG");
    EXPECT_EQ(header.first,
              "Config file is corrupt or made by a newer version of Warbler. Get the latest");
    // The first line is exactly 76 characters long, and the second is held to the same width.
    EXPECT_LE(header.second.size(), 76u);
    EXPECT_EQ(optionsLoadMessage(OptionsLoadResult::readFailed, "A.CFG").first,
              "There was an error while creating the config file.");
    EXPECT_EQ(optionsSaveMessage(OptionsSaveResult::writeFailed, "A.CFG").first,
              "There was an error while creating the config file.");
    EXPECT_EQ(optionsSaveMessage(OptionsSaveResult::cannotCreate, "A.CFG").first,
              "Couldn't open config file:");
}

} // namespace
} // namespace warbler
