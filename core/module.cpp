#include "core/module.h"

#include <algorithm>

#include "core/extended.h"
#include "util/bytes.h"
#include "util/files.h"

namespace warbler {

namespace {

constexpr std::uint32_t songLengthOffset = 950;
constexpr std::uint32_t orderTableOffset = 952;
constexpr std::uint32_t tagOffset = 1080;
constexpr std::uint32_t sampleHeaderOffset = 20;
constexpr std::uint32_t sampleHeaderBytes = 30;
constexpr std::size_t moduleOrderEntries = 128;
constexpr std::uint8_t restartFromStart = 127;

bool isKnownTag(const std::array<char, 4> &tag) {
    constexpr std::array<std::string_view, 4> known = {"M.K.", "FLT4", "M!K!", "4CHN"};
    const std::string_view text(tag.data(), tag.size());
    for (std::string_view candidate : known)
        if (text == candidate)
            return true;
    return false;
}

void readFolded(ByteFile &file, void *destination, std::size_t count) {
    readBytes(file, destination, count);
    foldIoStatus();
}

void seekFolded(ByteFile &file, std::uint32_t position) {
    seekFile(file, position);
    foldIoStatus();
}

std::uint16_t readBeWord(ByteFile &file) {
    std::array<std::uint8_t, 2> bytes{};
    readFolded(file, bytes.data(), bytes.size());
    return readBe16(bytes.data(), 0);
}

void readSampleHeaders(ByteFile &file, Module &module) {
    for (std::uint32_t i = 0; i < sampleCount; ++i) {
        SampleInfo &sample = module.samples[i];
        const std::uint32_t header = sampleHeaderOffset + sampleHeaderBytes * i;
        seekFolded(file, header);
        readFolded(file, sample.name.data(), sample.name.size());
        seekFolded(file, header + 25);
        std::uint8_t volume = 0;
        readFolded(file, &volume, 1);
        sample.defaultVolume = static_cast<std::uint8_t>(scaleVolume(volume) / 16);
        sample.repeatOffset = readBeWord(file);
        seekFolded(file, header + 22);
        sample.lengthBytes = 2u * readBeWord(file);
        if (errorFlag)
            break;
    }
}

void measureSamples(ByteFile &file, const Module &module, OptionSet &options) {
    seekFolded(file, patternDataStart + patternBytes * (module.highestPattern + 1u));
    std::array<std::int8_t, loudnessWindowBytes> window{};
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const std::uint32_t length = module.samples[i].lengthBytes;
        if (length == 0) {
            options.sampleVolume[i] = 0;
            continue;
        }
        const std::size_t count = std::min<std::size_t>(length - 1, loudnessWindowBytes);
        const std::uint32_t position = filePosition(file);
        readFolded(file, window.data(), count);
        seekFolded(file, position + length);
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
    errorFlag = false;

    readFolded(file, module.songName.data(), module.songName.size());
    module.tag.fill(' ');
    seekFolded(file, tagOffset);
    readFolded(file, module.tag.data(), module.tag.size());
    seekFolded(file, songLengthOffset);
    readFolded(file, &module.songLength, 1);
    readFolded(file, &module.restartPosition, 1);
    // Damaged files only: a song can hold 128 positions, and 127 already means "from the
    // first position".
    if (module.songLength > moduleOrderEntries)
        module.songLength = moduleOrderEntries;
    if (module.restartPosition > restartFromStart)
        module.restartPosition = restartFromStart;
    if (module.restartPosition > module.songLength + 1)
        module.restartPosition = restartFromStart;

    if (!errorFlag) {
        seekFolded(file, orderTableOffset);
        readFolded(file, module.orderTable.data(), moduleOrderEntries);
        module.orderTable[moduleOrderEntries] = 0;
        module.highestPattern = 0;
        for (std::size_t i = 0; i < moduleOrderEntries; ++i) {
            std::uint8_t &entry = module.orderTable[i];
            if (entry > 127)
                entry = 127;
            if (entry > module.highestPattern)
                module.highestPattern = entry;
        }
    }
    if (!errorFlag)
        readSampleHeaders(file, module);
    if (!errorFlag)
        measureSamples(file, module, options);
    closeFile(file);

    if (errorFlag)
        return LoadResult::corrupt;
    if (!isKnownTag(module.tag))
        return LoadResult::unknownTag;
    return LoadResult::ok;
}

MessageLines loadFailureMessage(LoadResult result, const Module &module) {
    switch (result) {
    case LoadResult::ok:
        return {};
    case LoadResult::cannotOpen:
        return {"Couldn't open inputfile:", "\"" + module.fileName + "\""};
    case LoadResult::corrupt:
        return {"Inputfile is corrupt.", ""};
    case LoadResult::unknownTag:
        return {"Unknown or not supported MOD Tag.",
                "(\"" + std::string(module.tag.data(), module.tag.size()) + "\")"};
    }
    return {};
}

std::string songNameText(const Module &module) {
    std::string text;
    for (std::uint8_t byte : module.songName)
        text += byte == 0 ? ' ' : static_cast<char>(byte);
    return text;
}

} // namespace warbler
