// The date a command-line program puts into the ROM header.
#pragma once

#include "core/asm_writer.h"

namespace warbler {

// Today's local date, or the UTC date of SOURCE_DATE_EPOCH (seconds since 1970) when it is
// set, so that builds can be byte-identical; false when that is no such number.
bool headerDate(CalendarDate &date);

} // namespace warbler
