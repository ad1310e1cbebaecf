/*
 * Measures a song's length in two ways, by running the replay code tick by tick without making
 * sound and by asking libopenmpt, and checks whether its samples' tunings fit together. The three
 * functions are independent and share no state.
 */
#include "tools/song_measures.h"

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.h>

#include "core/tuning.h"
#include "replay/replay.h"

namespace warbler::audio {

double psgSongSeconds(const std::vector<std::uint8_t> &block, double limit) {
    const ReplaySong song = standardSong(block);
    ReplayPlayer player;
    startReplay(player, song, TickPacing::everyCall);
    TickEvents events;
    std::size_t ticks = 0;
    bool looped = false;
    // The song lasts to the end of the row it loops after (the loop is told as that row
    // starts), or to the last tick before it falls silent.
    while (ticks < limit * 50) {
        tickReplay(player, song, events);
        // Tested before this tick's own loop event is noted, so the row that reports the loop is
        // still counted and the next row start ends the count.
        if (events.ended || (looped && events.row))
            break;
        looped = looped || events.looped.has_value();
        ++ticks;
    }
    return static_cast<double>(ticks) / 50.0;
}

double moduleSongSeconds(std::span<const std::uint8_t> bytes) {
    openmpt_module *mod =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (mod == nullptr)
        return 0;
    const double seconds = openmpt_module_get_duration_seconds(mod);
    openmpt_module_destroy(mod);
    return seconds;
}

bool instrumentsDisagree(const Module &module, const ModuleData &data, const OptionSet &options) {
    ConversionSettings bySample;
    bySample.tuning = TuningRule::sample;
    const Tuning t = computeTuning(module, data, options, bySample);
    std::vector<double> offsets;
    for (const SampleTuning &s : t.samples)
        if (s.pitched && s.notes > 0)
            offsets.push_back(1200.0 * std::log2(s.dividerPerPeriod / std::exp2(-t.octaveShift) /
                                                 periodRuleFactor));
    for (double a : offsets)
        for (double b : offsets) {
            // Distance round the octave: offsets 1190 and 10 differ by 1180, which is 20 cents the
            // short way.
            const double d = std::fmod(std::abs(a - b), 1200.0);
            if (std::min(d, 1200.0 - d) > 50)
                return true;
        }
    return false;
}

} // namespace warbler::audio
