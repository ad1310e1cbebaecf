// Song-only output for a game: the song data block alone, under a label and at no fixed
// address, so that the game's own build places it in any bank it maps. Written for a
// TASM-style assembler or for sdasz80, the assembler of the SDCC toolchain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/pattern.h"
#include "core/song_data.h"
#include "options/options.h"
#include "util/files.h"

namespace warbler {

enum class AsmDialect : std::uint8_t {
    tasm, // "NAME:" and the data lines, as the full assembly file has them
    sdas, // ".area AREA" first, and "NAME::", a label other modules link to
};

struct SongOnlyFormat {
    AsmDialect dialect = AsmDialect::tasm;
    std::string label = "TRILLO_SONG";
    std::string area = "_CODE"; // sdas only: the area the data goes into
};

inline constexpr std::size_t maxAsmNameLength = 32;

// True when both dialects take `name` as a label or an area name: 1 to 32 letters, digits
// and "_", not beginning with a digit, and not a register's name (GNU as and sdasz80 refuse
// "hl:" or "ld hl, (a)"). Anything else (a blank, a line end, a ";") is refused, so a name
// can never add a line or a comment to the file.
bool isAssemblerName(std::string_view name);

// The dialect named "tasm" or "sdas"; false for any other text, leaving `dialect` as it was.
bool parseAsmDialect(std::string_view text, AsmDialect &dialect);

// Writes the start of a song-only file: the banner comment naming `what` with the line
// `size`, in the sdas dialect the area line, and the label. The label and the area must
// satisfy isAssemblerName.
void writeSongOnlyStart(TextSink &out, std::string_view what, std::string_view size,
                        const SongOnlyFormat &format);

// Writes the song-only file to `out`: a banner comment, in the sdas dialect the area line,
// the label and the song data block, converting the patterns read from the open module
// file. Returns the state the last pattern left (the effect counts). The label and the
// area must satisfy isAssemblerName. A plan converts with the conversion settings.
struct ConversionPlan;
ConversionState runSongOnlyConversion(TextSink &out, ByteFile &moduleFile, const Module &module,
                                      const OptionSet &options, const SongOnlyFormat &format,
                                      const ConversionPlan *plan = nullptr);

} // namespace warbler
