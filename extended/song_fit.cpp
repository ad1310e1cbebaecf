/*
 * Measures the room in two steps: the module overload encodes the whole song just for its length,
 * then the size overload corrects the standard program's fit with it.
 */
#include "extended/song_fit.h"

#include "extended/encoder.h"

namespace warbler::extended {

SongFit extendedSongFit(const OptionSet &options, std::size_t songBytes) {
    Module none; // the program's length depends on the options alone
    SongFit fit = songFit(none, options);
    // Must come before the end and the room, which both build on this address.
    fit.songAddress += trilloxExtraBytes;
    fit.dataBytes = static_cast<std::uint32_t>(songBytes);
    fit.endAddress = fit.songAddress + fit.dataBytes;
    // Subtracted as signed numbers, so a song ending 100 bytes past the header gives -100, not a
    // huge unsigned value.
    fit.roomBytes =
        static_cast<std::int32_t>(romHeaderAddress) - static_cast<std::int32_t>(fit.endAddress);
    return fit;
}

SongFit extendedSongFit(const Module &module, std::span<const std::uint8_t> fileBytes,
                        const OptionSet &options, const ConversionSettings &settings) {
    const EncodedSong song = encodeSong(module, options, fileBytes,
                                        encoderSettingsFor(module, fileBytes, options, settings));
    return extendedSongFit(options, song.bytes.size());
}

} // namespace warbler::extended
