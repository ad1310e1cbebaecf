/*
 * Turns a module's bytes into the song data that playback needs in memory. readPlaybackSong
 * fetches the bytes and passes them to makePlaybackSong, which fills in stereo, noise and timing
 * and lets makeSongBlock convert the patterns by an extended or a standard path. The outcome
 * travels back up as a SongBlockResult.
 */
#include "audio/song_block.h"

#include <algorithm>

#include "core/conversion_plan.h"
#include "core/module_data.h"
#include "core/song_data.h"
#include "extended/encoder.h"
#include "util/files.h"

namespace warbler {

SongBlockResult makeSongBlock(const Module &module, std::span<const std::uint8_t> moduleFile,
                              const OptionSet &options, ReplaySong &block,
                              const ConversionSettings &settings) {
    if (settings.format == SongDataFormat::extended) {
        // The extended song, which the routine TRILLOX plays: the module walked as it plays.
        block = extendedSong(extended::encodeSong(module, options, moduleFile,
                                                  extended::encoderSettingsFor(module, moduleFile,
                                                                               options, settings))
                                 .bytes);
        // The block is already assigned here, so a short file still leaves one behind. With
        // highestPattern 5 the bytes must reach patternOffset(6), where pattern 5 ends; exactly
        // that length is ok.
        return moduleFile.size() < patternOffset(module.highestPattern + 1u)
                   ? SongBlockResult::readFailed
                   : SongBlockResult::ok;
    }
    std::optional<ConversionPlan> plan;
    // When this is skipped, plan stays empty and the conversion below gets a null pointer.
    if (!isSpecifiedConversion(settings))
        plan = planFromBytes(module, moduleFile, options, settings);
    // The conversion reads the patterns only: a copy of them is all it needs.
    const std::size_t patternsEnd =
        std::min<std::size_t>(moduleFile.size(), patternOffset(module.highestPattern + 1u));
    // The min above keeps the end iterator inside the span when the file stops before its last
    // pattern ends.
    ByteFile file;
    openMemory(file, {moduleFile.begin(), moduleFile.begin() + patternsEnd});
    ConversionState state;
    block = standardSong(songDataBlock(file, module, options, state, plan ? &*plan : nullptr));
    const bool failed = file.failed;
    closeFile(file);
    return failed ? SongBlockResult::readFailed : SongBlockResult::ok;
}

std::optional<std::uint8_t> stereoByte(const OptionSet &options) {
    if (options.gameGearStereo == 0)
        return std::nullopt;
    return stereoMaskValue(options);
}

SongBlockResult makePlaybackSong(const Module &module, std::span<const std::uint8_t> moduleFile,
                                 const OptionSet &options, const ConsoleTiming &timing,
                                 PlaybackSong &song, const ConversionSettings &settings) {
    song = PlaybackSong{};
    song.stereo = stereoByte(options);
    song.noiseSources = noiseSourcesOf(options);
    song.timing = timing;
    const SongBlockResult result = makeSongBlock(module, moduleFile, options, song.block, settings);
    // After readFailed moduleFile stays empty from the reset above, though song.block holds what
    // was converted.
    if (result == SongBlockResult::ok)
        song.moduleFile.assign(moduleFile.begin(), moduleFile.end());
    return result;
}

SongBlockResult readPlaybackSong(const Module &module, const OptionSet &options,
                                 const ConsoleTiming &timing, PlaybackSong &song,
                                 const ConversionSettings &settings) {
    std::vector<std::uint8_t> bytes;
    if (!readModuleBytes(module.fileName, bytes)) {
        // This second open only tells the two failures apart: a file that opens now must have
        // failed in the reading. Either way song keeps what it held before.
        ByteFile file;
        if (!openRead(file, module.fileName))
            return SongBlockResult::cannotOpen;
        closeFile(file);
        return SongBlockResult::readFailed;
    }
    return makePlaybackSong(module, bytes, options, timing, song, settings);
}

} // namespace warbler
