/*
 * Sets an option record to its defaults and derives from its raw bytes the values a conversion
 * uses, leaving the record itself unchanged when it does.
 */
#include "options/options.h"

namespace warbler {

void resetOptions(OptionSet &options) {
    options.noiseType.fill(1);
    options.sampleVolume.fill(255);
    options.noiseChannelSource.fill(3);
    options.noiseFrequencyMethod.fill(0);
    options.vdpCode = 2;
    options.playerCallMode = 0;
    options.changeEqualVolumes = 1;
    options.disableNoiseLongTones = 0;
    options.gameGearStereo = 0;
    options.stereoMask.fill(1);
}

std::uint8_t stereoMaskValue(const OptionSet &options) {
    // Elements 0 and 2 alone give 1 + 4 = 5, and the default mask gives 255, the largest sum, so
    // the cast loses nothing.
    unsigned weight = 1;
    unsigned sum = 0;
    for (std::uint8_t element : options.stereoMask) {
        if (element != 0)
            sum += weight;
        weight *= 2;
    }
    return static_cast<std::uint8_t>(sum);
}

std::uint8_t effectiveNoiseChannelSource(const OptionSet &options, std::size_t pattern) {
    const std::uint8_t source = options.noiseChannelSource[pattern];
    return source > 3 ? 3 : source;
}

std::uint8_t effectiveNoiseFrequencyMethod(const OptionSet &options, std::size_t pattern) {
    const std::uint8_t method = options.noiseFrequencyMethod[pattern];
    return method > 2 ? 0 : method;
}

// The default 255 also comes back as 15, so only the record itself tells whether a volume was set.
std::uint8_t effectiveSampleVolume(const OptionSet &options, std::size_t sample) {
    const std::uint8_t volume = options.sampleVolume[sample];
    return volume > 15 ? 15 : volume;
}

} // namespace warbler
