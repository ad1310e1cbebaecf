/*
 * Puts the encoder's output into assembly text, either inside a complete program or as a block for
 * another program to include. Both paths encode the module in one call, write the bytes through
 * the same ".db" writer and return the song, so a caller can report on it without encoding again.
 */
#include "extended/conversion.h"

#include "util/text.h"

namespace warbler::extended {

void writeSongBytes(TextSink &out, std::span<const std::uint8_t> bytes) {
    constexpr std::size_t perLine = 16;
    for (std::size_t at = 0; at < bytes.size(); at += perLine) {
        std::string line = ".db ";
        // The bound keeps a short last line inside the span: 35 bytes give lines of 16, 16 and 3,
        // and none at all give no line.
        for (std::size_t i = at; i < std::min(at + perLine, bytes.size()); ++i)
            line += (i == at ? "" : ",") + wordToText(bytes[i]);
        writeAsmLine(out, line);
    }
}

EncodedSong runExtendedConversion(TextSink &out, const Module &module, const OptionSet &options,
                                  std::span<const std::uint8_t> fileBytes, const CalendarDate &date,
                                  const EncoderSettings &settings) {
    writeProgramSections(out, module, options, ReplayRoutine::trillox);
    // Offsets in the song count from its first byte, so nothing may be written between this label
    // and the bytes.
    writeSongLabel(out);
    EncodedSong song = encodeSong(module, options, fileBytes, settings);
    writeSongBytes(out, song.bytes);
    writeRomHeader(out, module, date);
    return song;
}

EncodedSong runExtendedSongOnly(TextSink &out, const Module &module, const OptionSet &options,
                                std::span<const std::uint8_t> fileBytes,
                                const SongOnlyFormat &format, const EncoderSettings &settings) {
    // Encoded before anything is written, because the opening banner states the size.
    EncodedSong song = encodeSong(module, options, fileBytes, settings);
    writeSongOnlyStart(out, "TRILLOX song data (the extended format)",
                       longToText(static_cast<std::int32_t>(song.bytes.size())) +
                           " bytes, for player/TRILLOX.INC",
                       format);
    writeSongBytes(out, song.bytes);
    return song;
}

std::string extendedSizeLine(const EncodedSong &song) {
    const auto bytes = static_cast<std::int32_t>(song.bytes.size());
    // The division drops the remainder: 2047 bytes read as 1k.
    return "TRILLOX song size: " + longToText(bytes) + " bytes (" +
           intToText(static_cast<std::int16_t>(bytes / 1024)) + "k)";
}

} // namespace warbler::extended
