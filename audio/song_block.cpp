#include "audio/song_block.h"

#include "core/conversion_plan.h"
#include "core/module_data.h"
#include "core/song_data.h"
#include "util/files.h"

namespace warbler {

SongBlockResult makeSongBlock(const Module &module, const OptionSet &options, ReplaySong &block,
                              const ConversionSettings &settings) {
    ByteFile moduleFile;
    if (!openRead(moduleFile, module.fileName))
        return SongBlockResult::cannotOpen;
    std::optional<ConversionPlan> plan;
    if (!isSpecifiedConversion(settings)) {
        std::vector<std::uint8_t> bytes;
        if (!readModuleBytes(module.fileName, bytes))
            return SongBlockResult::readFailed;
        plan = planFromBytes(module, bytes, options, settings);
    }
    ConversionState state;
    block =
        standardSong(songDataBlock(moduleFile, module, options, state, plan ? &*plan : nullptr));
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
                                 const ConsoleTiming &timing, PlaybackSong &song,
                                 const ConversionSettings &settings) {
    song = PlaybackSong{};
    song.stereo = stereoByte(options);
    song.timing = timing;
    const SongBlockResult result = makeSongBlock(module, options, song.block, settings);
    if (result == SongBlockResult::ok && !readModuleBytes(module.fileName, song.moduleFile))
        song.moduleFile.clear();
    return result;
}

} // namespace warbler
