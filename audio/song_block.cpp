#include "audio/song_block.h"

#include "core/module_data.h"
#include "core/song_data.h"
#include "util/files.h"

namespace warbler {

SongBlockResult makeSongBlock(const Module &module, const OptionSet &options, ReplaySong &block) {
    ByteFile moduleFile;
    if (!openRead(moduleFile, module.fileName))
        return SongBlockResult::cannotOpen;
    ConversionState state;
    block = standardSong(songDataBlock(moduleFile, module, options, state));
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
    if (result == SongBlockResult::ok && !readModuleBytes(module.fileName, song.moduleFile))
        song.moduleFile.clear();
    return result;
}

} // namespace warbler
