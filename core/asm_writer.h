// Assembly file writer: the player program around the song data, and the ROM header.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/song_data.h"

namespace warbler {

// The program's one version constant, and the credit that follows it in the banner.
inline constexpr std::string_view versionText = "V1.8";
inline constexpr std::string_view creditText = " by the Warbler team";

struct CalendarDate {
    int year = 2000;
    int month = 1; // 1..12
    int day = 1;   // 1..31
};

// Today's local date.
CalendarDate currentDate();

// Writes the program sections, from the banner to the VDP register routine when it is
// wanted.
void writeProgramSections(const Module &module, const OptionSet &options);

// Writes the empty line and the "TRILLO_SONG:" label.
void writeSongLabel();

// Writes the ROM header lines, from the empty line before it to ".end".
void writeRomHeader(const Module &module, const CalendarDate &date);

} // namespace warbler
