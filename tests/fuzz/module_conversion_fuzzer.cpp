// Module bytes, loaded from memory and converted whole into memory. Input: the output
// switches (byte 0), the stereo mask (1), the noise options for every pattern and sample
// (2), the date (3), the file name's length (4) and that many bytes of it, then the module
// file. Checked: the load succeeds exactly when the file holds every byte it reads, and a
// failure gives the program's own message; a loaded module has every field in the range the
// conversion needs, read from the bytes as the file format says; and the conversion keeps
// the properties of assembly_text.h and gives the same text and counts when run again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/module.h"
#include "options/options.h"
#include "tests/fuzz/assembly_text.h"
#include "tests/fuzz/fuzz_support.h"
#include "util/bytes.h"
#include "util/files.h"

using namespace warbler;
using warbler::fuzz::require;

namespace {

constexpr std::size_t headerBytes = 5;

// The module file format's offsets, as the format describes them.
constexpr std::size_t tagAt = 1080;
constexpr std::size_t tablesEnd = 1084; // the tag's end, and where pattern 0 begins
constexpr std::size_t orderAt = 952;
constexpr std::size_t sampleAt = 20;
constexpr std::size_t sampleStride = 30;
constexpr std::size_t measuredBytes = 2595;

void applyHeader(const std::uint8_t *header, OptionSet &options, CalendarDate &date) {
    const std::uint8_t switches = header[0];
    options.vdpCode = switches & 3;
    options.playerCallMode = switches >> 2 & 1;
    options.changeEqualVolumes = switches >> 3 & 1;
    options.disableNoiseLongTones = switches >> 4 & 1;
    options.gameGearStereo = switches >> 5 & 1;
    for (std::size_t k = 0; k < options.stereoMask.size(); ++k)
        options.stereoMask[k] = header[1] >> k & 1;
    options.noiseChannelSource.fill(header[2] & 3);
    options.noiseFrequencyMethod.fill(static_cast<std::uint8_t>((header[2] >> 2 & 3) % 3));
    options.noiseType.fill(header[2] >> 4 & 1);
    date = {1980 + header[3] % 120, 1 + header[3] % 12, 1 + header[3] % 31};
}

// The first byte past the last one that a load reads: the header tables, then the first
// bytes of each sample, which follow the highest pattern one after the other.
std::size_t bytesRead(const std::vector<std::uint8_t> &file) {
    std::size_t highest = 0;
    for (std::size_t i = 0; i < 128; ++i)
        highest = std::max<std::size_t>(highest, std::min<std::uint8_t>(file[orderAt + i], 127));
    std::size_t position = tablesEnd + 1024 * (highest + 1);
    std::size_t reach = tablesEnd;
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const std::size_t length = 2u * readBe16(file.data(), sampleAt + sampleStride * i + 22);
        if (length == 0)
            continue;
        reach = std::max(reach, position + std::min(length - 1, measuredBytes));
        position += length;
    }
    return reach;
}

bool isKnownTag(std::string_view tag) {
    return tag == "M.K." || tag == "FLT4" || tag == "M!K!" || tag == "4CHN";
}

void requireFailure(LoadResult result, const Module &module,
                    const std::vector<std::uint8_t> &file) {
    const MessageLines message = loadFailureMessage(result, module);
    if (result == LoadResult::corrupt) {
        require(message.first == "Inputfile is corrupt." && message.second.empty(),
                "a short file gives the corrupt message");
        return;
    }
    const std::string tag(file.begin() + tagAt, file.begin() + tablesEnd);
    require(result == LoadResult::unknownTag && !isKnownTag(tag),
            "a complete file fails only for its tag");
    require(message.first == "Unknown or not supported MOD Tag." &&
                message.second == "(\"" + tag + "\")",
            "an unknown tag is shown as the file holds it");
}

// Every field of a loaded module as the file format gives it, within what the conversion
// relies on.
void requireLoaded(const Module &module, const OptionSet &options,
                   const std::vector<std::uint8_t> &file, std::string_view fileName) {
    require(module.fileName == fileName, "the module keeps its file name");
    require(std::equal(module.songName.begin(), module.songName.end(), file.begin()),
            "the song name is the file's first 20 bytes");
    const std::uint8_t lengthByte = file[950], restartByte = file[951];
    require(module.songLength <= 128 && module.restartPosition <= 127,
            "the song length and the restart position are in range");
    if (lengthByte <= 128 && restartByte < 128)
        require(module.songLength == lengthByte &&
                    module.restartPosition == (restartByte > lengthByte + 1 ? 127 : restartByte),
                "an undamaged song length and restart position are read as they are");
    std::uint8_t highest = 0;
    for (std::size_t i = 0; i < 128; ++i) {
        const std::uint8_t entry = std::min<std::uint8_t>(file[orderAt + i], 127);
        require(module.orderTable[i] == entry, "an order entry above 127 counts as 127");
        highest = std::max(highest, entry);
    }
    require(module.orderTable[128] == 0 && module.highestPattern == highest,
            "the highest pattern is the largest order entry");
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const SampleInfo &sample = module.samples[i];
        const std::size_t at = sampleAt + sampleStride * i;
        require(std::equal(sample.name.begin(), sample.name.end(), file.begin() + at) &&
                    sample.lengthBytes == 2u * readBe16(file.data(), at + 22) &&
                    sample.repeatOffset == readBe16(file.data(), at + 26) &&
                    sample.defaultVolume == std::min(255, 255 * file[at + 25] / 64) / 16,
                "a sample header is read as the file holds it");
        require(options.sampleVolume[i] <= 15 &&
                    (sample.lengthBytes != 0 || options.sampleVolume[i] == 0),
                "a measured volume is 0..15, and 0 for an empty sample");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < headerBytes)
        return 0;
    OptionSet options;
    resetOptions(options);
    CalendarDate date;
    applyHeader(data, options, date);
    const std::size_t nameLength = std::min<std::size_t>(data[4], size - headerBytes);
    const std::string fileName(data + headerBytes, data + headerBytes + nameLength);
    const std::vector<std::uint8_t> file(data + headerBytes + nameLength, data + size);

    ByteFile input;
    openMemory(input, file);
    Module module;
    const OptionSet switches = options;
    const LoadResult result = readModule(input, fileName, module, options);
    require(result != LoadResult::cannotOpen, "a file in memory always opens");
    const bool complete = file.size() >= tablesEnd && file.size() >= bytesRead(file);
    if (result != LoadResult::ok) {
        require(complete == (result != LoadResult::corrupt),
                "a load fails as corrupt exactly when the file ends before a read");
        requireFailure(result, module, file);
        return 0;
    }
    require(complete && isKnownTag(std::string(module.tag.begin(), module.tag.end())),
            "a load succeeds only for a complete file with a known tag");
    OptionSet unmeasured = options;
    unmeasured.sampleVolume = switches.sampleVolume;
    require(unmeasured == switches, "a load changes no option but the sample volumes");
    requireLoaded(module, options, file, fileName);
    const fuzz::MemoryConversion first = fuzz::requireConversion(file, module, options, date);
    const fuzz::MemoryConversion second = fuzz::convertInMemory(file, module, options, date);
    require(second.text == first.text && second.state.effectCounts == first.state.effectCounts,
            "converting again gives the same text and counts");
    return 0;
}
