// warbler-build-rom --header: the Sega header of an image built elsewhere (a C game linked by
// SDCC, say) completed in place by the rules the ROM build uses for its own images.
#pragma once

#include <string>
#include <string_view>

#include "rom/sega_header.h"

namespace warbler {

// The region an image named `name` gets: the Game Gear's for a ".gg" name (in any case),
// otherwise the export Master System's.
RomRegion regionOfImage(std::string_view name);

// Completes the header of the image file `name` (checksum, region, size code) and writes it
// back through a temporary file. Returns the exit status: 0 done; 1 the file cannot be read
// or written, has no "TMR SEGA" at $7FF0, or has a size the header cannot name (then the
// file is left as it was), each reported as `program`'s message.
int completeHeaderInPlace(std::string_view program, const std::string &name);

} // namespace warbler
