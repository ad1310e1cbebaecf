#include "audio/song_block.h"

#include "core/song_data.h"
#include "util/files.h"

namespace warbler {

namespace {

bool readWholeFile(const std::string &name, std::vector<std::uint8_t> &bytes) {
    constexpr std::size_t pieceBytes = 64 * 1024;
    bytes.clear();
    ByteFile file;
    if (!openRead(file, name))
        return false;
    for (;;) {
        const std::size_t at = bytes.size();
        bytes.resize(at + pieceBytes);
        const std::size_t got = readBytes(file, bytes.data() + at, pieceBytes);
        bytes.resize(at + got);
        if (got < pieceBytes)
            break;
    }
    // The last read came up short at the end of the file: that is no failure here.
    closeFile(file);
    return true;
}

} // namespace

SongBlockResult makeSongBlock(const Module &module, const OptionSet &options,
                              std::vector<std::uint8_t> &block) {
    ByteFile moduleFile;
    if (!openRead(moduleFile, module.fileName))
        return SongBlockResult::cannotOpen;
    ConversionState state;
    block = songDataBlock(moduleFile, module, options, state);
    const bool failed = moduleFile.failed;
    closeFile(moduleFile);
    return failed ? SongBlockResult::readFailed : SongBlockResult::ok;
}

std::optional<std::uint8_t> stereoByte(const OptionSet &options) {
    if (options.gameGearStereo == 0)
        return std::nullopt;
    return stereoMaskValue(options);
}

SongBlockResult makePlaybackSong(const Module &module, const OptionSet &options,
                                 const ConsoleTiming &timing, PlaybackSong &song) {
    song = PlaybackSong{};
    song.stereo = stereoByte(options);
    song.timing = timing;
    const SongBlockResult result = makeSongBlock(module, options, song.block);
    if (result == SongBlockResult::ok && !readWholeFile(module.fileName, song.moduleFile))
        song.moduleFile.clear();
    return result;
}

} // namespace warbler
