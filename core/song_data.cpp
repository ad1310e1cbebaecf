/*
 * Turns a module's order table and patterns into the song block, either as assembler text or as
 * bytes. Both outputs share one path: the order list comes first, then convertEachPattern converts
 * the patterns in number order and hands each to a callback, which packs its rows through packRow.
 * Sharing these steps keeps the text and the bytes equal. An optional conversion plan replaces the
 * order list, the pattern count and the source of each pattern's rows. The conversion state is
 * reset at the start of a run and then passed from pattern to pattern.
 */
#include "core/song_data.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "core/conversion_plan.h"
#include "util/text.h"

namespace warbler {

namespace {

constexpr std::size_t orderLineEntries = 8;
constexpr std::size_t spareOrderEntry = songOrderBytes - 1;

// Divider 254 (0x0FE) at level 12 gives 0x0FE3: high byte 0x0F, low divider bits 0xE, attenuation
// 3. The level must be 0 to 15, since a larger one makes the unsigned subtraction wrap and
// overwrites the other fields.
std::uint16_t toneWord(std::uint16_t divider, std::uint8_t level) {
    const unsigned attenuation = 15u - level;
    return static_cast<std::uint16_t>((divider >> highDividerShift) << 8 |
                                      (divider & lowDividerBits) << lowValueShift | attenuation);
}

// The row speed takes the high byte where a tone word has its upper divider bits: speed 6, control
// 5 and level 10 give 0x0655.
std::uint16_t noiseWord(std::uint16_t control, std::uint8_t level, std::uint8_t rowSpeed) {
    const unsigned attenuation = 15u - level;
    return static_cast<std::uint16_t>(rowSpeed << 8 |
                                      (control & noiseControlBits) << lowValueShift | attenuation);
}

// The patterns of the song data in number order, each converted into one ConvertedPattern:
// `before(p)` runs ahead of pattern p, `use(converted)` after it. Without a plan they are the
// module's 0 to the highest; a plan adds its copies, each made of its source pattern's rows in
// the order it plays them.
template <typename Before, typename Use>
void convertEachPattern(ByteFile &moduleFile, const Module &module, const OptionSet &options,
                        const ConversionPlan *plan, ConversionState &state, Before before,
                        Use use) {
    // Starting afresh keeps a second run with the same state from adding to the first one's
    // counts.
    state = ConversionState{};
    // One buffer serves all patterns, so `use` must finish with it before the next conversion.
    ConvertedPattern pattern;
    const std::size_t count =
        plan != nullptr ? plannedPatternCount(*plan) : module.highestPattern + 1u;
    for (std::size_t p = 0; p < count; ++p) {
        before(p, count - 1);
        if (plan == nullptr) {
            convertPattern(moduleFile, p, module, options, state, pattern);
        } else {
            const PlannedPattern &planned = plan->patterns[p];
            // Both arrays start as zeros on each pass, so a row that is not copied below reaches
            // the conversion as zero bytes.
            std::array<std::uint8_t, patternBytes> source{}, bytes{};
            seekFile(moduleFile, patternOffset(planned.source));
            readBytes(moduleFile, source.data(), source.size());
            constexpr std::size_t rowBytes = patternBytes / rowsPerPattern;
            // A played row with a nonzero speed comes from the source row the plan names. Any
            // other row keeps its own bytes in the module's pattern, where p equals its source,
            // but stays zero in a copy.
            for (std::size_t r = 0; r < rowsPerPattern; ++r)
                if (planned.played && planned.speed[r] != 0)
                    std::copy_n(source.begin() + static_cast<long>(planned.sourceRow[r] * rowBytes),
                                rowBytes, bytes.begin() + static_cast<long>(r * rowBytes));
                else if (p == planned.source)
                    std::copy_n(source.begin() + static_cast<long>(r * rowBytes), rowBytes,
                                bytes.begin() + static_cast<long>(r * rowBytes));
            convertPlannedPattern(bytes.data(), p, module, options, plan, state, pattern);
        }
        use(pattern);
    }
}

void writeOrderList(TextSink &out, const Module &module, const ConversionPlan *plan) {
    const std::array<std::uint8_t, songOrderBytes> order =
        plan != nullptr ? plan->order : songOrderList(module);
    // 129 / 8 rounds down to 16 lines, which cover entries 0 to 127; the spare entry 128 needs its
    // own line after the loop.
    for (std::size_t line = 0; line < order.size() / orderLineEntries; ++line) {
        std::string text = ".db ";
        for (std::size_t i = 0; i < orderLineEntries; ++i) {
            if (i > 0)
                text += ',';
            text += intToText(order[line * orderLineEntries + i]);
        }
        writeAsmLine(out, text);
    }
    writeAsmLine(out, ".db " + intToText(order[spareOrderEntry]));
    writeAsmLine(out, "");
}

// 32 lines of eight words; built in place, since a module can hold 4096 of them.
void writePatternLines(TextSink &out, const ConvertedPattern &pattern) {
    // The longest line fits: 4 characters of directive, eight words of up to 5 digits and 7 commas
    // make 51 of the 64.
    std::array<char, 64> text{'.', 'd', 'w', ' '};
    for (std::size_t row = 0; row < rowsPerPattern; row += 2) {
        char *end = text.data() + 4;
        for (std::size_t half = 0; half < 2; ++half) {
            for (std::uint16_t word : packRow(pattern, row + half)) {
                // The end still standing just past the directive marks the first word, which takes
                // no comma.
                if (end != text.data() + 4)
                    *end++ = ',';
                end = std::to_chars(end, text.data() + text.size(), word).ptr;
            }
        }
        // to_chars writes no terminating zero, so the length has to come from the end pointer.
        writeAsmLine(out,
                     std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
    }
}

} // namespace

// A restart position of 5 gives 0x85.
std::uint8_t songEndMarker(const Module &module) {
    const std::uint8_t position =
        module.restartPosition == restartFromStart ? 0 : module.restartPosition;
    return static_cast<std::uint8_t>(songEndBit | position);
}

std::array<std::uint8_t, songOrderBytes> songOrderList(const Module &module) {
    std::array<std::uint8_t, songOrderBytes> order = module.orderTable;
    // The song length indexes the copy directly, so it must be at most 128. Entries after the
    // marker keep the module's values.
    order[module.songLength] = songEndMarker(module);
    return order;
}

// The pattern count must be chosen as in convertEachPattern, or the size would not match the data
// written. A highest pattern of 3 means 4 patterns: 129 + 4 * 512 = 2177 bytes.
std::uint32_t songDataBytes(const Module &module, const ConversionPlan *plan) {
    return static_cast<std::uint32_t>(
        songBlockBytes(plan != nullptr ? plannedPatternCount(*plan) : module.highestPattern + 1u));
}

std::array<std::uint16_t, psgChannels> packRow(const ConvertedPattern &pattern, std::size_t row) {
    const auto &value = pattern.channelValue[row];
    const auto &level = pattern.level[row];
    return {toneWord(value[0], level[0]), toneWord(value[1], level[1]),
            toneWord(value[2], level[2]), noiseWord(value[3], level[3], pattern.rowSpeed[row])};
}

void writeSongData(TextSink &out, ByteFile &moduleFile, const Module &module,
                   const OptionSet &options, ConversionState &state,
                   const PatternProgress &progress, const ConversionPlan *plan) {
    writeOrderList(out, module, plan);
    convertEachPattern(
        moduleFile, module, options, plan, state,
        [&](std::size_t p, std::size_t last) {
            writeAsmLine(out, "; Pattern " + intToText(static_cast<std::int16_t>(p)) + ":");
            // The callback is optional; its context is passed back untouched.
            if (progress.patternStarted != nullptr)
                progress.patternStarted(progress.context, p, last);
        },
        [&](const ConvertedPattern &pattern) { writePatternLines(out, pattern); });
}

std::vector<std::uint8_t> songDataBlock(ByteFile &moduleFile, const Module &module,
                                        const OptionSet &options, ConversionState &state,
                                        const ConversionPlan *plan) {
    const std::array<std::uint8_t, songOrderBytes> order =
        plan != nullptr ? plan->order : songOrderList(module);
    std::vector<std::uint8_t> block(order.begin(), order.end());
    block.reserve(songDataBytes(module, plan));
    convertEachPattern(
        moduleFile, module, options, plan, state, [](std::size_t, std::size_t) {},
        [&](const ConvertedPattern &pattern) {
            for (std::size_t row = 0; row < rowsPerPattern; ++row) {
                for (std::uint16_t word : packRow(pattern, row)) {
                    // Low byte first, as the replay routine reads words: 0x0FE3 is stored as E3,
                    // 0F.
                    block.push_back(static_cast<std::uint8_t>(word));
                    block.push_back(static_cast<std::uint8_t>(word >> 8));
                }
            }
        });
    return block;
}

} // namespace warbler
