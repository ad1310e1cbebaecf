// Options-file bytes, loaded from memory over options the user had set, then a conversion of
// a fixed small module with what was loaded. Checked: a refused header leaves the options as
// they were; an accepted one gives every field the file's byte where the file reaches it and
// its default after the cut, in the order of the file's layout, and reports a short file;
// the conversion keeps the properties of assembly_text.h, gives exactly the text of the
// options brought into range (source above 3 as 3, method above 2 as 0, volume above 15 as
// 15, any other non-zero byte as its one meaning), and no pattern ever holds a level above
// 15, a divider above 1023 or a noise value above 7.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/module.h"
#include "core/pattern.h"
#include "options/options.h"
#include "options/options_file.h"
#include "tests/fuzz/assembly_text.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/mod_builder.h"
#include "util/files.h"

using namespace warbler;
using warbler::fuzz::require;

namespace {

constexpr std::size_t fieldsAt = 255; // the header block's length
constexpr std::size_t newFormEnd = 586;
constexpr std::size_t oldFormEnd = 577; // without the Game Gear stereo fields

// Three patterns on all four channels: looping and one-shot samples, notes repeated at one
// volume, every counted effect, speed changes and a break, periods across the noise bands.
std::vector<std::uint8_t> songFile() {
    modbuild::Song song;
    song.name = "options fuzz song";
    song.samples[0] = {"lead", 64, 8, 8, std::vector<std::int8_t>(64, 40)};
    song.samples[1] = {"drum", 48, 0, 1, modbuild::noiseBurst(128, 90, 3)};
    song.samples[2] = {"pad", 32, 4, 12, std::vector<std::int8_t>(32, -70)};
    song.songLength = 4;
    song.restartPosition = 1;
    song.order = {0, 1, 2, 1};
    const std::uint16_t periods[] = {856, 428, 356, 358, 1070, 1072, 214, 113};
    for (std::size_t p = 0; p < 3; ++p) {
        for (std::size_t row = 0; row < 64; row += 4) {
            const std::size_t channel = (row / 4 + p) % 4;
            const std::uint16_t period = periods[(row / 4 + 3 * p) % std::size(periods)];
            song.at(p, row, channel) = {period, static_cast<std::uint8_t>(1 + row / 4 % 3), 0, 0};
            song.at(p, row + 1, channel) = song.at(p, row, channel); // an equal note
            song.at(p, row + 2, (channel + 1) % 4) = {period, 2, 0x0C, 40};
        }
        song.at(p, 3, 0) = {0, 0, 0x0A, 0x20};
        song.at(p, 7, 1) = {0, 0, 0x05, 0x03};
        song.at(p, 11, 2) = {0, 0, 0x06, 0x10};
        song.at(p, 15, 3) = {0, 0, 0x0E, 0xA3};
        song.at(p, 19, 0) = {0, 0, 0x0E, 0xB2};
        song.at(p, 23, 1) = {0, 0, 0x0F, static_cast<std::uint8_t>(3 + p)};
    }
    song.at(1, 40, 2) = {0, 0, 0x0D, 0};
    return modbuild::build(song);
}

struct FixedSong {
    std::vector<std::uint8_t> file = songFile();
    Module module;
    OptionSet measured; // the options after the load
};

const FixedSong &fixedSong() {
    static const FixedSong song = [] {
        FixedSong loaded;
        resetOptions(loaded.measured);
        ByteFile file;
        openMemory(file, loaded.file);
        require(readModule(file, "options.mod", loaded.module, loaded.measured) == LoadResult::ok,
                "the fixed song loads");
        return loaded;
    }();
    return song;
}

// Options the user had set, none of them at its default, so that a load that touches any of
// them shows.
OptionSet optionsSet() {
    OptionSet options = fixedSong().measured;
    options.noiseType.fill(0);
    options.sampleVolume.fill(7);
    options.noiseChannelSource.fill(1);
    options.noiseFrequencyMethod.fill(2);
    options.vdpCode = 1;
    options.playerCallMode = 1;
    options.changeEqualVolumes = 0;
    options.disableNoiseLongTones = 1;
    options.gameGearStereo = 1;
    options.stereoMask = {0, 1, 0, 1, 0, 1, 0, 1};
    return options;
}

// The fields in the order of the file's layout, from offset 255 on.
std::vector<std::uint8_t> fileFields(const OptionSet &options) {
    std::vector<std::uint8_t> bytes;
    const auto add = [&bytes](const auto &field) {
        bytes.insert(bytes.end(), std::begin(field), std::end(field));
    };
    add(options.noiseType);
    add(options.sampleVolume);
    add(options.noiseChannelSource);
    add(options.noiseFrequencyMethod);
    for (const std::uint8_t value :
         {options.vdpCode, options.playerCallMode, options.changeEqualVolumes,
          options.disableNoiseLongTones, options.gameGearStereo})
        bytes.push_back(value);
    add(options.stereoMask);
    return bytes;
}

std::uint8_t oneOrZero(std::uint8_t value) {
    return value != 0 ? 1 : 0;
}

// The options as the conversion is to read them.
OptionSet inRange(const OptionSet &options) {
    OptionSet near = options;
    for (std::uint8_t &type : near.noiseType)
        type = oneOrZero(type);
    for (std::uint8_t &volume : near.sampleVolume)
        volume = std::min<std::uint8_t>(volume, 15);
    for (std::uint8_t &source : near.noiseChannelSource)
        source = std::min<std::uint8_t>(source, 3);
    for (std::uint8_t &method : near.noiseFrequencyMethod)
        method = method > 2 ? 0 : method;
    near.vdpCode = near.vdpCode == 2 ? 2 : 1;
    for (std::uint8_t *value : {&near.playerCallMode, &near.changeEqualVolumes,
                                &near.disableNoiseLongTones, &near.gameGearStereo})
        *value = oneOrZero(*value);
    for (std::uint8_t &element : near.stereoMask)
        element = oneOrZero(element);
    return near;
}

void requireValuesInRange(const FixedSong &song, const OptionSet &options) {
    ConversionState state;
    ConvertedPattern pattern;
    for (std::size_t p = 0; p <= song.module.highestPattern; ++p) {
        convertPatternBytes(song.file.data() + patternOffset(p), p, song.module, options, state,
                            pattern);
        for (std::size_t row = 0; row < rowsPerPattern; ++row) {
            for (std::size_t k = 0; k < psgChannels; ++k)
                require(pattern.level[row][k] <= 15 &&
                            pattern.channelValue[row][k] <= (k == noiseChannel ? 7 : 1023),
                        "no level above 15, divider above 1023 or noise value above 7");
            const std::uint8_t speed = pattern.rowSpeed[row] & ~patternBreakBit;
            require(speed >= 1 && speed <= 31, "every row has a speed of 1 to 31");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const FixedSong &song = fixedSong();
    const OptionSet before = optionsSet();
    OptionSet options = before;
    ByteFile file;
    openMemory(file, std::vector<std::uint8_t>(data, data + size));
    const OptionsLoadResult result = readOptionsFile(file, options);
    const MessageLines message = optionsLoadMessage(result, "x.CFG");

    std::string candidate(data, data + std::min<std::size_t>(size, optionsHeaderNew.size()));
    candidate.resize(optionsHeaderNew.size(), ' ');
    const bool newForm = candidate == optionsHeaderNew;
    if (!newForm && candidate != optionsHeaderOld) {
        require(result == OptionsLoadResult::badHeader && options == before,
                "a refused header leaves the options as they were");
        require(message.first.starts_with("Config file is corrupt or made by a newer version"),
                "a refused header gives its message");
        return 0;
    }
    OptionSet defaults;
    resetOptions(defaults);
    std::vector<std::uint8_t> expected = fileFields(defaults);
    const std::size_t end = newForm ? newFormEnd : oldFormEnd;
    for (std::size_t at = fieldsAt; at < std::min(size, end); ++at)
        expected[at - fieldsAt] = data[at];
    require(fileFields(options) == expected,
            "every field read holds the file's byte, every field after the cut its default");
    require(result == (size >= end ? OptionsLoadResult::ok : OptionsLoadResult::readFailed),
            "a file that ends before its last field is reported");
    require(result == OptionsLoadResult::ok ||
                message.first == "There was an error while creating the config file.",
            "a short file gives its message");

    const CalendarDate date{2024, 7, 9};
    const std::string text = fuzz::requireConversion(song.file, song.module, options, date).text;
    require(text == fuzz::convertInMemory(song.file, song.module, inRange(options), date).text,
            "a value out of range converts as the value it is brought to");
    requireValuesInRange(song, options);
    return 0;
}
