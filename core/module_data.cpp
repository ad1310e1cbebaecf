/*
 * Copies a module's pattern cells out of the file's bytes and sets views on its sample data.
 * Patterns are padded with zeros to full size, so patternCells can hand out fixed-size blocks,
 * while samples stay views into the caller's buffer. Reads are checked against the buffer's size,
 * so a short file leaves defaults.
 */
#include "core/module_data.h"

#include <algorithm>

#include "util/bytes.h"

namespace warbler {

namespace {

constexpr std::size_t sampleHeaderStart = 20;
constexpr std::size_t sampleHeaderBytes = 30;
constexpr std::size_t repeatLengthField = 28; // within a sample header, in words
constexpr std::size_t finetuneField = 24;     // the low nibble, signed
constexpr std::size_t volumeField = 25;

} // namespace

ModuleData moduleData(const Module &module, std::span<const std::uint8_t> fileBytes) {
    ModuleData data;
    const std::size_t patterns = module.highestPattern + 1u;
    data.patternBytes.assign(patterns * patternBytes, 0);
    if (fileBytes.size() > patternDataStart) {
        const std::size_t held =
            std::min<std::size_t>(fileBytes.size() - patternDataStart, data.patternBytes.size());
        std::copy_n(fileBytes.begin() + patternDataStart, held, data.patternBytes.begin());
    }
    // Sample data starts right after the last pattern: with highestPattern 3, 4096 bytes past
    // patternDataStart.
    std::size_t at = patternDataStart + patterns * patternBytes;
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const std::size_t header = sampleHeaderStart + sampleHeaderBytes * i + repeatLengthField;
        if (header + 2 <= fileBytes.size())
            data.repeatLengthWords[i] = readBe16(fileBytes.data(), header);
        const std::size_t fields = sampleHeaderStart + sampleHeaderBytes * i;
        // The volume is the later of the two bytes, so one check covers both.
        if (fields + volumeField < fileBytes.size()) {
            const int nibble = fileBytes[fields + finetuneField] & 0x0F;
            // Two's complement in four bits: 7 stays 7, 8 becomes -8, 15 becomes -1.
            data.finetune[i] = static_cast<std::int8_t>(nibble < 8 ? nibble : nibble - 16);
            data.headerVolume[i] = std::min<std::uint8_t>(fileBytes[fields + volumeField], 64);
        }
        const std::size_t length = module.samples[i].lengthBytes;
        if (at < fileBytes.size()) {
            const std::size_t held = std::min(length, fileBytes.size() - at);
            data.sampleData[i] = {reinterpret_cast<const std::int8_t *>(fileBytes.data() + at),
                                  held};
        }
        // Moves on by the full stated length, not by what was held, so once past the file's end
        // the remaining views stay empty.
        at += length;
    }
    return data;
}

std::span<const std::uint8_t, patternBytes> patternCells(const ModuleData &data,
                                                         std::size_t pattern) {
    // Points into the vector of `data`, so the span is valid only as long as that vector is.
    return std::span<const std::uint8_t, patternBytes>(
        data.patternBytes.data() + pattern * patternBytes, patternBytes);
}

} // namespace warbler
