#include "core/song_data.h"

#include <charconv>
#include <string_view>

#include "util/text.h"

namespace warbler {

namespace {

constexpr std::size_t orderLineEntries = 8;
constexpr std::size_t spareOrderEntry = 128;

std::uint16_t toneWord(std::uint16_t divider, std::uint8_t level) {
    const unsigned attenuation = 15u - level;
    return static_cast<std::uint16_t>((divider >> 4) << 8 | (divider & 0x0F) << 4 | attenuation);
}

std::uint16_t noiseWord(std::uint16_t control, std::uint8_t level, std::uint8_t rowSpeed) {
    const unsigned attenuation = 15u - level;
    return static_cast<std::uint16_t>(rowSpeed << 8 | (control & 0x0F) << 4 | attenuation);
}

void writeOrderList(const Module& module) {
    for (std::size_t line = 0; line < orderSlots / orderLineEntries; ++line) {
        std::string text = ".db ";
        for (std::size_t i = 0; i < orderLineEntries; ++i) {
            if (i > 0) text += ',';
            text += intToText(module.orderTable[line * orderLineEntries + i]);
        }
        writeAsmLine(text);
    }
    writeAsmLine(".db " + intToText(module.orderTable[spareOrderEntry]));
    writeAsmLine("");
}

// 32 lines of eight words; built in place, since a module can hold 4096 of them.
void writePatternLines(const ConvertedPattern& pattern) {
    std::array<char, 64> text{'.', 'd', 'w', ' '};
    for (std::size_t row = 0; row < rowsPerPattern; row += 2) {
        char* end = text.data() + 4;
        for (std::size_t half = 0; half < 2; ++half) {
            for (std::uint16_t word : packRow(pattern, row + half)) {
                if (end != text.data() + 4) *end++ = ',';
                end = std::to_chars(end, text.data() + text.size(), word).ptr;
            }
        }
        writeAsmLine(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
    }
}

} // namespace

std::uint8_t songEndMarker(const Module& module) {
    return static_cast<std::uint8_t>(module.restartPosition == 127 ? 128 : 128 + module.restartPosition);
}

std::uint32_t songDataBytes(const Module& module) {
    return static_cast<std::uint32_t>(orderSlots) + 512u * (module.highestPattern + 1u);
}

std::array<std::uint16_t, psgChannels> packRow(const ConvertedPattern& pattern, std::size_t row) {
    const auto& value = pattern.channelValue[row];
    const auto& level = pattern.level[row];
    return {toneWord(value[0], level[0]), toneWord(value[1], level[1]), toneWord(value[2], level[2]),
            noiseWord(value[3], level[3], pattern.rowSpeed[row])};
}

void writeSongData(ByteFile& moduleFile, Module& module, const OptionSet& options,
                   ConversionState& state, const PatternProgress& progress) {
    module.orderTable[module.songLength] = songEndMarker(module);
    writeOrderList(module);
    state = ConversionState{};
    ConvertedPattern pattern;
    for (std::size_t p = 0; p <= module.highestPattern; ++p) {
        writeAsmLine("; Pattern " + intToText(static_cast<std::int16_t>(p)) + ":");
        if (progress.patternStarted != nullptr) progress.patternStarted(progress.context, p, module.highestPattern);
        convertPattern(moduleFile, p, module, options, state, pattern);
        writePatternLines(pattern);
    }
}

std::vector<std::uint8_t> songDataBlock(ByteFile& moduleFile, Module& module, const OptionSet& options,
                                        ConversionState& state) {
    module.orderTable[module.songLength] = songEndMarker(module);
    std::vector<std::uint8_t> block(module.orderTable.begin(), module.orderTable.end());
    block.reserve(songDataBytes(module));
    state = ConversionState{};
    ConvertedPattern pattern;
    for (std::size_t p = 0; p <= module.highestPattern; ++p) {
        convertPattern(moduleFile, p, module, options, state, pattern);
        for (std::size_t row = 0; row < rowsPerPattern; ++row) {
            for (std::uint16_t word : packRow(pattern, row)) {
                block.push_back(static_cast<std::uint8_t>(word));
                block.push_back(static_cast<std::uint8_t>(word >> 8));
            }
        }
    }
    return block;
}

} // namespace warbler
