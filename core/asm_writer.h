// Assembly file writer: the player program around the song data, and the ROM header.
#pragma once

#include <cstdint>

#include "core/module.h"
#include "options/options.h"
#include "util/files.h"

namespace warbler {

struct CalendarDate {
    int year = 2000;
    int month = 1; // 1..12
    int day = 1;   // 1..31
};

// Today's local date.
CalendarDate currentDate();

// The replay routine a program includes: TRILLO for the song data block, TRILLOX for the
// extended song format, which places its own RAM after the program's variables.
enum class ReplayRoutine : std::uint8_t { trillo, trillox };

// Writes the program sections, from the banner to the VDP register routine when it is
// wanted.
void writeProgramSections(TextSink &out, const Module &module, const OptionSet &options,
                          ReplayRoutine routine = ReplayRoutine::trillo);

// Writes the empty line and the "TRILLO_SONG:" label.
void writeSongLabel(TextSink &out);

// Writes the ROM header lines, from the empty line before it to ".end".
void writeRomHeader(TextSink &out, const Module &module, const CalendarDate &date);

} // namespace warbler
