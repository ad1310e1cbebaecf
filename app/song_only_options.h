// warbler-convert's options for a game's build: --song-only with its label, dialect and area,
// as typed, and their check.
#pragma once

#include <string>
#include <string_view>

#include "core/song_only.h"

namespace warbler {

struct SongOnlyOptions {
    bool songOnly = false;
    std::string label;   // empty: not given
    std::string dialect; // empty: not given
    std::string area;    // empty: not given
};

// Checks the options and fills `format` from them. Returns -1 to go on, otherwise the exit
// status 2 after reporting the usage error: a label or area that isAssemblerName refuses, a
// dialect other than "tasm" and "sdas", --area without the sdas dialect, or any of them
// without --song-only.
int songOnlyFormat(std::string_view program, const SongOnlyOptions &options,
                   SongOnlyFormat &format);

} // namespace warbler
