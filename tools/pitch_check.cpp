/*
 * Measures how far the PSG version of a module is out of tune by playing single samples through
 * both players and tracking the pitch in the resulting sound. For a pitched sample that the song
 * uses, checkModule builds a small solo module of its extreme notes, renders it once with
 * libopenmpt and twice through the conversion, without and with the song's tuning, and records the
 * tracked pitches beside the predicted one. The PSG renders pass through a scratch file on disk,
 * which is overwritten each time and read back between the two. Times are turned into sample
 * positions at renderRate, and a pitch of 0 means that none was found.
 */
#include "tools/pitch_check.h"

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.h>

#include "audio/wav_render.h"
#include "core/sample_pitch.h"
#include "core/song_data.h"
#include "core/vgm.h"
#include "replay/replay.h"
#include "tools/mod_builder.h"
#include "util/files.h"

namespace warbler::pitch {

namespace {

constexpr double lowestPitch = 20.0, highestPitch = 16000.0; // Hz tracked
// About 93 ms at 44100 Hz.
constexpr std::size_t trackWindow = 4096;
constexpr std::size_t pitchWindows = 9; // over a note
constexpr double minimumConfidence = 0.6;
constexpr std::size_t speed = 6;
// At 125 BPM a tick lasts 0.02 s, so a row of 6 ticks takes 0.12 s.
constexpr double rowSeconds = speed * 0.02;

// The part of a note to track: after its attack, before a short sample may have ended.
struct Window {
    std::size_t from, count;
};

// The pitch a listener takes a note for: the median of the pitches tracked in windows spread
// over its part `w`. A sample whose timbre changes along it (a bass whose second harmonic
// swells for a moment) makes a single window take the octave for the note.
double notePitch(std::span<const float> mono, const Window &w) {
    // The first window starts at w.from and the last ends where the part ends. When the part is no
    // longer than one window, all nine coincide and the median adds nothing.
    const std::size_t each = std::min<std::size_t>(w.count, trackWindow);
    std::vector<double> found;
    for (std::size_t k = 0; k < pitchWindows; ++k) {
        double confidence = 0;
        const double hz =
            trackPitch(mono, w.from + (w.count - each) * k / (pitchWindows - 1), each, confidence);
        // Windows without a clear pitch get no vote, so they cannot pull the median to 0.
        if (hz > 0)
            found.push_back(hz);
    }
    if (found.empty())
        return 0;
    // Only the middle element needs to be in place. With an even number of values this takes the
    // upper of the two middle ones.
    std::nth_element(found.begin(), found.begin() + static_cast<long>(found.size() / 2),
                     found.end());
    return found[found.size() / 2];
}

// Skips the first 15% of the sounding length and covers the next 60%. Note 1 of 16 rows sounding
// throughout starts at 1.92 s, so its window runs from 2.208 s for 1.152 s. A sample that outlasts
// its rows is limited to them, because the next note replaces it.
Window noteWindow(std::size_t note, std::size_t rowsPerNote, double noteSeconds) {
    const double start = static_cast<double>(note * rowsPerNote) * rowSeconds;
    const double length = std::min(noteSeconds, rowsPerNote * rowSeconds);
    return {static_cast<std::size_t>((start + 0.15 * length) * renderRate),
            static_cast<std::size_t>(0.6 * length * renderRate)};
}

} // namespace

// An octave is 1200 cents; the test keeps a missing pitch out of the logarithm.
double cents(double a, double b) {
    return a > 0 && b > 0 ? 1200.0 * std::log2(a / b) : 0;
}

double trackPitch(std::span<const float> mono, std::size_t from, std::size_t count,
                  double &confidence) {
    confidence = 0;
    if (from >= mono.size())
        return 0;
    // However long the request, at most 4096 + 1470 = 5566 samples are analysed, counted from its
    // start.
    count = std::min({count, mono.size() - from, trackWindow + renderRate / 30});
    // The bounds are cycle lengths in samples, so the highest pitch gives the shortest. The
    // longest is also kept under half the window, so that two cycles fit: 4096 samples allow 2047,
    // or about 21.5 Hz, rather than the full 2205.
    const CycleEstimate e =
        findCycle(mono.subspan(from, count), renderRate / highestPitch,
                  std::min<double>(renderRate / lowestPitch, count / 2.0 - 1), false);
    confidence = e.confidence;
    // The caller still gets the confidence of a rejected estimate.
    return e.length > 0 && e.confidence >= minimumConfidence ? renderRate / e.length : 0;
}

std::vector<double> pitchContour(std::span<const float> mono, std::size_t hopSamples) {
    std::vector<double> contour;
    // Only full windows are tracked, so a sound shorter than 4096 samples gives an empty contour,
    // and one second at a hop of 882 gives 46 values. The hop is at least 1, or the loop would not
    // end.
    for (std::size_t at = 0; at + trackWindow <= mono.size();
         at += std::max<std::size_t>(1, hopSamples)) {
        double confidence = 0;
        contour.push_back(trackPitch(mono, at, trackWindow, confidence));
    }
    return contour;
}

// Copies the sample into slot 0 at full volume, keeping its loop and finetune, since both affect
// the pitch. The notes are laid end to end and run on into further patterns after 64 rows.
std::vector<std::uint8_t> soloModule(const Module &module, std::span<const std::uint8_t> fileBytes,
                                     std::size_t sample, std::span<const std::uint16_t> periods,
                                     std::size_t rowsPerNote) {
    const ModuleData data = moduleData(module, fileBytes);
    modbuild::Song song;
    song.name = "pitch check";
    modbuild::Sample &s = song.samples[0];
    const auto sampleData = data.sampleData[sample];
    s.data.assign(sampleData.begin(), sampleData.end());
    // Fits the data to the header's length, rounded down to even; bytes the file lacks become
    // silence.
    s.data.resize(module.samples[sample].lengthBytes & ~1u, 0);
    s.volume = 64;
    s.repeatOffsetWords = module.samples[sample].repeatOffset;
    s.repeatLengthWords = std::max<std::uint16_t>(data.repeatLengthWords[sample], 1);
    s.finetune = data.finetune[sample];
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const std::size_t row = i * rowsPerNote;
        // Only the first note sets the speed, which then holds. A parameter below 32 sets ticks
        // per row and leaves the tempo at its default of 125.
        song.at(row / 64, row % 64,
                0) = {periods[i], 1, i == 0 ? std::uint8_t{0xF} : std::uint8_t{0},
                      i == 0 ? static_cast<std::uint8_t>(speed) : std::uint8_t{0}};
    }
    song.songLength = static_cast<std::uint8_t>(song.patterns.size());
    for (std::size_t p = 0; p < song.patterns.size(); ++p)
        song.order[p] = static_cast<std::uint8_t>(p);
    return modbuild::build(song);
}

bool renderModule(std::span<const std::uint8_t> bytes, double seconds, std::vector<float> &mono,
                  std::string &error) {
    openmpt_module *mod =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (mod == nullptr) {
        error = "libopenmpt cannot read the module";
        return false;
    }
    // No interpolation: the sample's own waveform, as the analysis sees it.
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 8);
    mono.assign(static_cast<std::size_t>(seconds * renderRate), 0.0f);
    const std::size_t got =
        openmpt_module_read_float_mono(mod, renderRate, mono.size(), mono.data());
    // The song may end before the requested time, so the buffer is cut to what was rendered.
    mono.resize(got);
    openmpt_module_destroy(mod);
    return true;
}

// The bytes go through a file because loadModule takes a file name. The file is left in place
// afterwards, and checkModule relies on that.
bool renderPsgVersion(std::span<const std::uint8_t> bytes, const std::string &scratchFile,
                      const ConversionPlan *plan, double seconds, std::vector<float> &mono,
                      std::string &error) {
    ByteFile out;
    if (!createWrite(out, scratchFile)) {
        error = "cannot write " + scratchFile;
        return false;
    }
    writeBytes(out, bytes.data(), bytes.size());
    closeFile(out);
    Module module;
    OptionSet options;
    resetOptions(options);
    ByteFile in;
    if (loadModule(scratchFile, module, options) != LoadResult::ok || !openRead(in, scratchFile)) {
        error = "cannot read " + scratchFile;
        return false;
    }
    ConversionState state;
    const std::vector<std::uint8_t> song = songDataBlock(in, module, options, state, plan);
    closeFile(in);
    // A 60 Hz console, whose PSG runs at the clock the dividers are reckoned for.
    const auto frames = static_cast<std::size_t>(seconds * 60) + 1;
    // Five ticks in six frames make 50 ticks a second at 60 Hz, so the notes fall at the same
    // times as in the libopenmpt render.
    const std::vector<PsgWrites> writes =
        replayFrames(standardSong(song), frames, {}, TickPacing::fiveOfSix);
    const std::vector<std::int16_t> pcm =
        renderVgm(makeVgm(writes, std::nullopt), samplesBeforeFrame(frames), error);
    if (pcm.empty())
        return false;
    // Averages interleaved stereo and scales it to -1..1: two samples of 16384 give 0.5.
    mono.resize(pcm.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = (pcm[2 * i] + pcm[2 * i + 1]) / 65536.0f;
    return true;
}

bool checkModule(const std::string &moduleFile, const std::string &scratchFile,
                 std::vector<SampleCheck> &checks, int &octaveShift, std::string &error) {
    Module module;
    OptionSet options;
    resetOptions(options);
    std::vector<std::uint8_t> bytes;
    if (loadModule(moduleFile, module, options) != LoadResult::ok ||
        !readWholeFile(moduleFile, bytes)) {
        error = "cannot load " + moduleFile;
        return false;
    }
    const ModuleData data = moduleData(module, bytes);
    ConversionSettings bySample;
    bySample.tuning = TuningRule::sample;
    // Tuned over the whole song, because the octave shift is shared by all its samples.
    const Tuning tuning = computeTuning(module, data, options, bySample);
    octaveShift = tuning.octaveShift;
    constexpr std::size_t rowsPerNote = 16;
    for (std::size_t s = 0; s < sampleCount; ++s) {
        const SampleTuning &t = tuning.samples[s];
        if (!t.pitched || t.notes == 0)
            continue;
        // The highest period is the lowest note, so that one plays first. A sample used at a
        // single pitch is left with one entry.
        std::vector<std::uint16_t> periods = {t.highestPeriod, t.lowestPeriod};
        periods.erase(std::unique(periods.begin(), periods.end()), periods.end());
        const std::vector<std::uint8_t> solo = soloModule(module, bytes, s, periods, rowsPerNote);
        const double seconds = static_cast<double>(periods.size() * rowsPerNote) * rowSeconds;
        std::vector<float> original, before, after;
        Module soloModuleRecord;
        OptionSet soloOptions;
        resetOptions(soloOptions);
        // On failure, checks keeps the samples finished so far.
        if (!renderModule(solo, seconds, original, error) ||
            !renderPsgVersion(solo, scratchFile, nullptr, seconds, before, error))
            return false;
        // Reads the solo module that renderPsgVersion has just written, so this must come after
        // that call.
        loadModule(scratchFile, soloModuleRecord, soloOptions);
        ConversionPlan plan = planFromBytes(soloModuleRecord, solo, soloOptions, bySample);
        // The plan was reckoned from the solo module alone, so its tuning is replaced with the
        // song's. The sample's entry goes to index 0, its slot in the solo module.
        plan.tuning = Tuning{};
        plan.tuning.rule = TuningRule::sample;
        plan.tuning.octaveShift = tuning.octaveShift;
        plan.tuning.samples[0] = t; // the tuning of the whole song, not of the solo notes
        if (!renderPsgVersion(solo, scratchFile, &plan, seconds, after, error))
            return false;
        SampleCheck check{s, t, {}};
        for (std::size_t i = 0; i < periods.size(); ++i) {
            // A note of a one-shot sample sounds for its length in the module, one row here.
            const double length =
                module.samples[s].repeatOffset == 0 && data.repeatLengthWords[s] <= 1
                    ? module.samples[s].lengthBytes / (amigaClock / periods[i])
                    : rowsPerNote * rowSeconds;
            const Window w = noteWindow(i, rowsPerNote, length);
            // The PSG renders are tracked within the note's first row only: from 0.018 s after its
            // start for 0.072 s, or 3175 samples.
            const Window row = noteWindow(i, rowsPerNote, rowSeconds);
            double c = 0;
            NoteCheck n;
            n.period = periods[i];
            n.moduleHz = notePitch(original, w);
            n.analysisHz = modulePitchHz(t.cycle.lengthBytes, data.finetune[s], periods[i]);
            n.beforeHz = trackPitch(before, row.from, row.count, c);
            // The shift moves the whole song by octaves and is no tuning error, so it is divided
            // out: with a shift of 1, 440 Hz counts as 220.
            n.afterHz = trackPitch(after, row.from, row.count, c) / std::exp2(tuning.octaveShift);
            // Halving a divider raises the note an octave: one at 2.5 times the limit is halved
            // twice. These octaves are not taken out of afterHz, so comparisons with moduleHz must
            // allow for them.
            for (double d = t.dividerPerPeriod * periods[i]; d > highestDivider + 0.5; d /= 2)
                ++n.foldedOctaves;
            check.notes.push_back(n);
        }
        checks.push_back(check);
    }
    return true;
}

} // namespace warbler::pitch
