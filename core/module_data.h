// The module file's bytes beyond its header tables: the pattern cells and the sample data,
// located in memory, for the analysis and the reports (the conversion reads the file itself).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/module.h"
#include "core/pattern_cell.h"

namespace warbler {

// Views into one module file's bytes; they live as long as the bytes they were made from.
struct ModuleData {
    std::vector<std::uint8_t> patternBytes; // 1024 per pattern, 0..highestPattern; zeros
                                            // where the file ends early
    std::array<std::span<const std::int8_t>, sampleCount> sampleData{}; // as far as the file
                                                                        // holds each sample
    std::array<std::uint16_t, sampleCount> repeatLengthWords{};         // as stored
    std::array<std::int8_t, sampleCount> finetune{};      // -8..7 eighths of a semitone
    std::array<std::uint8_t, sampleCount> headerVolume{}; // as stored, 0..64 (above: 64)
};

// Locates the patterns and the samples of `module` (loaded from `fileBytes`) in `fileBytes`.
ModuleData moduleData(const Module &module, std::span<const std::uint8_t> fileBytes);

// The 1024 bytes of pattern `pattern` (0..highestPattern).
std::span<const std::uint8_t, patternBytes> patternCells(const ModuleData &data,
                                                         std::size_t pattern);

} // namespace warbler
