/*
 * Converts a small effect module, renders both the module and its PSG version, and compares them
 * tick by tick in pitch, level and timing. Both sounds become tracks of one pitch and one level
 * per tick, from which note starts and ends are found. These events are matched first, because
 * ticks that differ only through a one-tick shift must be marked before pitch and level are
 * judged. checkEffect gathers the counts and meetsTolerances turns them into a verdict.
 */
#include "tools/effect_check.h"

#include <algorithm>
#include <cmath>

#include "audio/song_block.h"
#include "core/module_data.h"
#include "core/tuning.h"
#include "replay/replay.h"
#include "tools/pitch_check.h"
#include "tools/psg_render.h"
#include "tools/song_measures.h"
#include "util/files.h"

namespace warbler::effects {

namespace {

constexpr std::size_t mostTicks = 6 * 14;
constexpr std::size_t tickSamples = pitch::renderRate / 50;
// The level is taken over a tick's last eighth: libopenmpt glides a tremolo's volume over the
// whole tick to the tick's value, where the PSG steps at once.
constexpr std::size_t levelSamples = tickSamples / 8;
constexpr double psgClockHz = 3579545; // the clock the dividers are reckoned for
constexpr double startRiseDb = 10;
// Catches a new note that follows another without a rise in level; a step of one semitone, 100
// cents, is not enough.
constexpr double noteJumpCents = 150;
constexpr double soundingDb = -40; // a start rises above it, an end falls from it
constexpr double stoppedDb = -50;  // an end falls below it

// The pitch and the end level of each tick of `mono`, tick k from sample `offset` + k * 882.
TickTrack track(const std::vector<float> &mono, std::size_t offset, std::size_t ticks) {
    TickTrack t;
    std::vector<double> rms;
    // Only whole ticks are tracked, so a short sound gives fewer than `ticks` entries; `hz` and
    // `db` still end up equally long.
    for (std::size_t k = 0; k < ticks && offset + (k + 1) * tickSamples <= mono.size(); ++k) {
        const std::size_t end = offset + (k + 1) * tickSamples;
        double sum = 0;
        for (std::size_t i = end - levelSamples; i < end; ++i)
            sum += static_cast<double>(mono[i]) * mono[i];
        rms.push_back(std::sqrt(sum / levelSamples));
        double confidence = 0;
        t.hz.push_back(rms.back() > 0
                           ? pitch::trackPitch(mono, end - tickSamples, tickSamples, confidence)
                           : 0);
    }
    // Levels are relative to the track's own loudest tick, so a difference in overall gain between
    // the two renderers does not count.
    const double loudest = rms.empty() ? 0 : *std::max_element(rms.begin(), rms.end());
    for (double r : rms)
        t.db.push_back(r > 0 && loudest > 0 ? std::max(silentDb, 20 * std::log10(r / loudest))
                                            : silentDb);
    return t;
}

void findEvents(const TickTrack &t, std::size_t ticks, std::vector<std::size_t> &starts,
                std::vector<std::size_t> &ends) {
    for (std::size_t k = 0; k < ticks; ++k) {
        // Silence is assumed before tick 0, so a sound already there counts as a start.
        const double before = k == 0 ? silentDb : t.db[k - 1];
        const bool jump = k > 0 && t.hz[k] > 0 && t.hz[k - 1] > 0 &&
                          std::abs(pitch::cents(t.hz[k], t.hz[k - 1])) > noteJumpCents;
        if ((t.db[k] > soundingDb && t.db[k] - before > startRiseDb) || jump)
            starts.push_back(k);
        // A fall from -35 to -55 dB within one tick is an end; one from -35 to -45 is not.
        if (k > 0 && before > soundingDb && t.db[k] < stoppedDb)
            ends.push_back(k);
    }
}

// Marks the ticks between two matched events a tick apart as the timing's; false unless the
// events pair up within one tick.
bool matchEvents(const std::vector<std::size_t> &a, const std::vector<std::size_t> &b,
                 std::vector<bool> &timingTicks) {
    // With unequal counts there is no telling which events belong together, so nothing is marked.
    if (a.size() != b.size())
        return false;
    bool within = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::size_t from = std::min(a[i], b[i]), to = std::max(a[i], b[i]);
        within = within && to - from <= 1;
        // The later tick is left out: starts at 5 and 6 mark only tick 5, where one side has the
        // new note and the other does not yet. Equal ticks mark nothing.
        for (std::size_t k = from; k < to && k < timingTicks.size(); ++k)
            timingTicks[k] = true;
    }
    return within;
}

// How far the nearest divider lies from `hz` on the PSG, in cents.
double dividerError(double hz) {
    const double divider = psgClockHz / (32 * hz);
    // The divider is a whole number from 1 to 1023. 440 Hz needs 254.23 and gets 254, under 2
    // cents off; 100 Hz would need 1119 and is held at 1023, about 155 cents off.
    const double nearest = std::clamp(std::round(divider), 1.0, 1023.0);
    return std::abs(pitch::cents(psgClockHz / (32 * nearest), hz));
}

} // namespace

// Returns false only when loading, converting or rendering fails; a poor likeness still returns
// true and shows in `result`.
bool checkEffect(const EffectModule &effect, SongDataFormat format, EffectResult &result,
                 std::string &error) {
    result = EffectResult{};
    Module module;
    OptionSet options;
    resetOptions(options);
    ByteFile in;
    openMemory(in, effect.file);
    if (readModule(in, "effect.mod", module, options) != LoadResult::ok) {
        error = effect.name + ": the module does not load";
        return false;
    }
    ConversionSettings settings;
    applyFaithfulPreset(settings);
    settings.format = format;
    const Tuning tuning = computeTuning(module, moduleData(module, effect.file), options, settings);
    ReplaySong song;
    if (makeSongBlock(module, effect.file, options, song, settings) != SongBlockResult::ok) {
        error = effect.name + ": the conversion fails";
        return false;
    }
    std::vector<float> original;
    if (!pitch::renderModule(effect.file, mostTicks / 50.0 + 0.5, original, error))
        return false;
    // Frame 0 is the start, frame n the n-th call: the PSG's tick k sounds from frame k + 1.
    const std::size_t frames = mostTicks + 2;
    const std::vector<float> psgSound =
        psg::renderWrites(replayFrames(song, frames, {}, TickPacing::everyCall),
                          frames * tickSamples, {psgClockHz, 50, pitch::renderRate});
    // The module's track stops at the song's end, so nothing rendered after it is judged.
    const auto songTicks =
        static_cast<std::size_t>(std::lround(audio::moduleSongSeconds(effect.file) * 50));
    result.module = track(original, 0, std::min(mostTicks, songTicks));
    result.psg = track(psgSound, tickSamples, mostTicks);
    const std::size_t n = result.ticks = std::min(result.module.hz.size(), result.psg.hz.size());
    const TickTrack &m = result.module, &p = result.psg;

    findEvents(m, n, result.moduleStarts, result.moduleEnds);
    findEvents(p, n, result.psgStarts, result.psgEnds);
    std::vector<bool> timingTicks(n, false);
    // Both calls add to timingTicks, so they run as separate statements: joined by &&, a failed
    // match of the starts would skip marking the ends.
    const bool startsMatch = matchEvents(result.moduleStarts, result.psgStarts, timingTicks);
    const bool endsMatch = matchEvents(result.moduleEnds, result.psgEnds, timingTicks);
    result.timingWithinTick = startsMatch && endsMatch;

    // The conversion may move the song by octaves: a shift of 1 doubles the PSG's pitch, which is
    // divided out again before comparing.
    const double shift = std::exp2(tuning.octaveShift);
    for (std::size_t k = 0; k < n; ++k) {
        if (timingTicks[k])
            continue;
        result.bothSounding += std::min(m.db[k], p.db[k]) > quietestJudgedDb;
        if (m.hz[k] > 0 && p.hz[k] > 0) {
            // A pitch no divider comes near enough to is counted apart, not held against the
            // conversion.
            if (dividerError(m.hz[k] * shift) > pitchToleranceCents) {
                ++result.beyondDivider;
            } else {
                const double d = std::abs(pitch::cents(p.hz[k] / shift, m.hz[k]));
                result.worstCents = std::max(result.worstCents, d);
                ++result.pitched;
                result.pitchWithin += d <= pitchToleranceCents;
            }
        }
        // One side above the threshold is enough, so a note that the other side lost counts as a
        // level error.
        if (std::max(m.db[k], p.db[k]) > quietestJudgedDb) {
            const double d = std::abs(m.db[k] - p.db[k]);
            result.worstDb = std::max(result.worstDb, d);
            ++result.levels;
            result.levelWithin += d <= levelToleranceDb;
        }
    }
    return true;
}

// Without any ticks the counts would all be 0 and agree, hence the first test. beyondDivider does
// not affect the verdict.
bool meetsTolerances(const EffectResult &result) {
    return result.ticks > 0 && result.pitchWithin == result.pitched &&
           result.levelWithin == result.levels && result.timingWithinTick;
}

} // namespace warbler::effects
