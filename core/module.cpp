#include "core/module.h"

#include <algorithm>

#include "core/extended.h"
#include "util/bytes.h"
#include "util/command_line.h"
#include "util/files.h"

namespace warbler {

namespace {

constexpr std::uint32_t songLengthOffset = 950;
constexpr std::uint32_t orderTableOffset = 952;
constexpr std::uint32_t tagOffset = 1080;
constexpr std::uint32_t sampleHeaderOffset = 20;
constexpr std::uint32_t sampleHeaderBytes = 30;
// Within a sample header: the name first, the length in words at 22, the volume at 25 and
// the repeat offset in words right after it.
constexpr std::uint32_t sampleLengthField = 22;
constexpr std::uint32_t sampleVolumeField = 25;
constexpr std::size_t moduleOrderEntries = songOrderBytes - 1; // the block adds a spare one
constexpr std::uint8_t highestPatternNumber = 127; // larger order entries are read as it

bool isKnownTag(const std::array<char, 4> &tag) {
    constexpr std::array<std::string_view, 4> known = {"M.K.", "FLT4", "M!K!", "4CHN"};
    const std::string_view text(tag.data(), tag.size());
    for (std::string_view candidate : known)
        if (text == candidate)
            return true;
    return false;
}

std::uint16_t readBeWord(ByteFile &file) {
    std::array<std::uint8_t, 2> bytes{};
    readBytes(file, bytes.data(), bytes.size());
    return readBe16(bytes.data(), 0);
}

void readSampleHeaders(ByteFile &file, Module &module) {
    for (std::uint32_t i = 0; i < sampleCount; ++i) {
        SampleInfo &sample = module.samples[i];
        const std::uint32_t header = sampleHeaderOffset + sampleHeaderBytes * i;
        seekFile(file, header);
        readBytes(file, sample.name.data(), sample.name.size());
        seekFile(file, header + sampleVolumeField);
        std::uint8_t volume = 0;
        readBytes(file, &volume, 1);
        sample.defaultVolume = static_cast<std::uint8_t>(scaleVolume(volume) / 16);
        sample.repeatOffset = readBeWord(file);
        seekFile(file, header + sampleLengthField);
        sample.lengthBytes = 2u * readBeWord(file);
        if (file.failed)
            break;
    }
}

void measureSamples(ByteFile &file, const Module &module, OptionSet &options) {
    seekFile(file, patternOffset(module.highestPattern + 1u));
    std::array<std::int8_t, loudnessWindowBytes> window{};
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const std::uint32_t length = module.samples[i].lengthBytes;
        if (length == 0) {
            options.sampleVolume[i] = 0;
            continue;
        }
        const std::size_t count = std::min<std::size_t>(length - 1, loudnessWindowBytes);
        const std::uint32_t position = filePosition(file);
        readBytes(file, window.data(), count);
        seekFile(file, position + length);
        options.sampleVolume[i] = measureLoudness(window.data(), count);
    }
}

} // namespace

std::uint8_t scaleVolume(std::uint8_t volume) {
    // Dividing by 64 and multiplying a whole number below 2^16 by 255 are both exact.
    return static_cast<std::uint8_t>(std::min(255, 255 * volume / 64));
}

std::uint8_t measureLoudness(const std::int8_t *values, std::size_t count) {
    // Rounded in the extended format at every step, as the loudness has always been measured:
    // the truncated sum of a sample whose exact loudness is a whole number depends on it.
    const Extended perByte =
        extendedDiv(extendedDiv(extendedOf(5), extendedOf(12)), extendedOf(count));
    // Each product |x| * q is rounded on its own, so the 129 possible ones can be made first.
    std::array<Extended, 129> term{};
    for (std::size_t m = 0; m < term.size(); ++m)
        term[m] = extendedMul(extendedOf(m), perByte);
    const Extended sum = extendedSumOfMagnitudes(term, values, count);
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(extendedTrunc(sum), 15));
}

LoadResult loadModule(std::string_view fileName, Module &module, OptionSet &options) {
    module.fileName = std::string(fileName);
    ByteFile file;
    if (!openRead(file, fileName))
        return LoadResult::cannotOpen;
    return readModule(file, fileName, module, options);
}

LoadResult loadModuleKeepingBytes(std::string_view fileName, Module &module, OptionSet &options,
                                  std::vector<std::uint8_t> &bytes) {
    module.fileName = std::string(fileName);
    if (!readModuleBytes(fileName, bytes)) {
        // Whether it would not open, or a read failed, as loadModule tells them apart.
        ByteFile file;
        if (!openRead(file, fileName))
            return LoadResult::cannotOpen;
        closeFile(file);
        return LoadResult::corrupt;
    }
    ByteFile memory;
    openMemory(memory, bytes);
    const LoadResult result = readModule(memory, fileName, module, options);
    if (result != LoadResult::ok)
        bytes.clear();
    return result;
}

LoadResult readModule(ByteFile &file, std::string_view fileName, Module &module,
                      OptionSet &options) {
    module.fileName = std::string(fileName);
    readBytes(file, module.songName.data(), module.songName.size());
    module.tag.fill(' ');
    seekFile(file, tagOffset);
    readBytes(file, module.tag.data(), module.tag.size());
    seekFile(file, songLengthOffset);
    readBytes(file, &module.songLength, 1);
    readBytes(file, &module.restartPosition, 1);
    // Damaged files only: a song can hold 128 positions, and 127 already means "from the
    // first position".
    if (module.songLength > moduleOrderEntries)
        module.songLength = moduleOrderEntries;
    if (module.restartPosition > restartFromStart)
        module.restartPosition = restartFromStart;
    if (module.restartPosition > module.songLength + 1)
        module.restartPosition = restartFromStart;

    if (!file.failed) {
        seekFile(file, orderTableOffset);
        readBytes(file, module.orderTable.data(), moduleOrderEntries);
        module.orderTable[moduleOrderEntries] = 0;
        module.highestPattern = 0;
        for (std::size_t i = 0; i < moduleOrderEntries; ++i) {
            std::uint8_t &entry = module.orderTable[i];
            if (entry > highestPatternNumber)
                entry = highestPatternNumber;
            if (entry > module.highestPattern)
                module.highestPattern = entry;
        }
    }
    if (!file.failed)
        readSampleHeaders(file, module);
    if (!file.failed)
        measureSamples(file, module, options);
    // Only the reads decide: the file was not written, so its close cannot lose anything.
    const bool complete = !file.failed;
    closeFile(file);

    if (!complete)
        return LoadResult::corrupt;
    if (!isKnownTag(module.tag))
        return LoadResult::unknownTag;
    return LoadResult::ok;
}

namespace {

// The message with the tag as `tag` shows it.
MessageLines failureMessage(LoadResult result, const Module &module, std::string_view tag) {
    switch (result) {
    case LoadResult::ok:
        return {};
    case LoadResult::cannotOpen:
        return {"Couldn't open inputfile:", "\"" + module.fileName + "\""};
    case LoadResult::corrupt:
        return {"Inputfile is corrupt.", ""};
    case LoadResult::unknownTag:
        return {"Unknown or not supported MOD Tag.", "(\"" + std::string(tag) + "\")"};
    }
    return {};
}

} // namespace

MessageLines loadFailureMessage(LoadResult result, const Module &module) {
    return failureMessage(result, module, {module.tag.data(), module.tag.size()});
}

MessageLines commandLineLoadFailureMessage(LoadResult result, const Module &module) {
    return failureMessage(
        result, module,
        printableText({module.tag.data(), module.tag.size()}, TextBytes::codePage437));
}

bool readModuleBytes(std::string_view fileName, std::vector<std::uint8_t> &bytes, int *error) {
    return readWholeFile(fileName, bytes, moduleReachBytes, error);
}

std::string songNameText(const Module &module) {
    std::string text;
    for (std::uint8_t byte : module.songName)
        text += byte == 0 ? ' ' : static_cast<char>(byte);
    return text;
}

} // namespace warbler
