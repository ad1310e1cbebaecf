// Note periods of a four-channel module as its players use them: the three octaves of the
// period table with finetune, a cell's period as a note of that table, and the divider a
// period gives on the PSG with a sample's tuning.
#pragma once

#include <cstddef>
#include <cstdint>

namespace warbler::extended {

inline constexpr std::size_t tableNotes = 36; // C-1 .. B-3
inline constexpr int lowestPeriod = 113;      // B-3: slides stop here
inline constexpr int highestPeriod = 856;     // C-1

// The period of table note `note` (0..35) at `finetune` (-8..7, 1/8 semitone each).
int notePeriod(std::size_t note, int finetune);

// The table note nearest to `period` at finetune 0.
std::size_t nearestNote(int period);

// The finetune of a sample header's byte: 0..7 up, 8..15 as -8..-1.
int finetuneOf(std::uint8_t headerByte);

// Divider units per period unit: the conversion's rule, 8,000,000 / 14,318,181.
inline constexpr double periodToDividerFactor = 8000000.0 / 14318181.0;

// The divider of `period` times `factor` and half a divider, in 1/256 units, 1..1023 in whole
// units: its whole part is the divider nearest the period's pitch.
std::uint32_t fixedDivider(double period, double factor);

} // namespace warbler::extended
