// The assembly text of the extended song format: the player program with TRILLOX.INC and
// the song's bytes, or the song alone for a game, as the specified conversion writes its
// own.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/asm_writer.h"
#include "core/module.h"
#include "core/song_only.h"
#include "extended/encoder.h"
#include "options/options.h"
#include "util/files.h"

namespace warbler::extended {

// Writes the song's bytes as ".db" lines, 16 to a line.
void writeSongBytes(TextSink &out, std::span<const std::uint8_t> bytes);

// Writes the whole assembly text: the program sections for TRILLOX, the "TRILLO_SONG:"
// label, the extended song of the module (its file's bytes `fileBytes`) and the ROM header.
// Returns the song.
EncodedSong runExtendedConversion(TextSink &out, const Module &module, const OptionSet &options,
                                  std::span<const std::uint8_t> fileBytes, const CalendarDate &date,
                                  const EncoderSettings &settings);

// Writes the song-only file of the extended song: a banner comment, in the sdas dialect the
// area line, the label and the song's bytes. The label and the area must satisfy
// isAssemblerName.
EncodedSong runExtendedSongOnly(TextSink &out, const Module &module, const OptionSet &options,
                                std::span<const std::uint8_t> fileBytes,
                                const SongOnlyFormat &format, const EncoderSettings &settings);

// The statistics line of an extended song: "TRILLOX song size: N bytes (Nk)".
std::string extendedSizeLine(const EncodedSong &song);

} // namespace warbler::extended
