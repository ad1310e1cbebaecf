#include "tools/likeness.h"

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.h>

#include "audio/song_block.h"
#include "audio/wav_render.h"
#include "core/conversion_plan.h"
#include "core/song_data.h"
#include "core/vgm.h"
#include "replay/replay.h"

namespace warbler::audio {

namespace {

constexpr int smoothingFrames = 2;            // onsets within about 50 ms count as together
constexpr int largestLag = 8;                 // frames either way
constexpr int lagSteps = 4;                   // a quarter of a frame apart
constexpr float soundingBelowLoudest = 1e-4f; // -40 dB: quieter chroma frames are not judged
constexpr std::size_t firstRowStep = 64;      // samples: 3 ms, well inside a tick

std::vector<float> smoothed(const std::vector<float> &v) {
    std::vector<float> out(v.size(), 0.0f);
    for (std::size_t i = 0; i < v.size(); ++i) {
        float sum = 0, weights = 0;
        for (int d = -smoothingFrames; d <= smoothingFrames; ++d) {
            const long j = static_cast<long>(i) + d;
            if (j < 0 || j >= static_cast<long>(v.size()))
                continue;
            const float w = static_cast<float>(smoothingFrames + 1 - std::abs(d));
            sum += w * v[static_cast<std::size_t>(j)];
            weights += w;
        }
        out[i] = sum / weights;
    }
    return out;
}

double pearson(const std::vector<double> &a, const std::vector<double> &b) {
    const double n = static_cast<double>(a.size());
    if (a.size() < 2)
        return 0;
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        ma += a[i], mb += b[i];
    ma /= n, mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

// How alike two frames' pitch classes are, -1..1: the correlation over the twelve classes.
// Each frame is taken against its own mean, so a sound without pitch (noise spreads its
// energy over all twelve) matches nothing, where the plain cosine of the energies would give
// hiss some 0.6 against any music, more than a single right note gets.
double pitchClassMatch(const Chroma &a, const Chroma &b) {
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        ma += a[i], mb += b[i];
    ma /= static_cast<double>(a.size()), mb /= static_cast<double>(b.size());
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

float onsetAt(const std::vector<float> &onset, double position) {
    if (position < 0 || position >= static_cast<double>(onset.size() - 1))
        return 0;
    const auto i = static_cast<std::size_t>(position);
    const auto t = static_cast<float>(position - static_cast<double>(i));
    return onset[i] * (1 - t) + onset[i + 1] * t;
}

struct Aligned {
    std::vector<double> original, psg; // onset envelopes on the original's frames
    std::vector<double> chromaMatch;   // per original frame: similarity, or -1 when silent
};

// The pitch classes moved up by `by` semitones.
Chroma transposed(const Chroma &c, std::size_t by) {
    Chroma out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[(i + by) % out.size()] = c[i];
    return out;
}

// The two renderings on the original's frames, the PSG version `lag` frames later and the
// original's chroma transposed by `transpose` semitones.
Aligned align(const Features &original, const Features &psg, double stretch, double lag,
              std::size_t transpose) {
    Aligned a;
    const float loudest =
        original.chromaEnergy.empty()
            ? 0.0f
            : *std::max_element(original.chromaEnergy.begin(), original.chromaEnergy.end());
    for (std::size_t f = 0; f < original.onset.size(); ++f) {
        const double position = static_cast<double>(f) * stretch + lag;
        a.original.push_back(original.onset[f]);
        a.psg.push_back(onsetAt(psg.onset, position));
        double match = -1;
        if (original.chromaEnergy[f] > loudest * soundingBelowLoudest) {
            const long nearest = std::lround(position);
            match = nearest >= 0 && nearest < static_cast<long>(psg.chroma.size())
                        ? pitchClassMatch(transposed(original.chroma[f], transpose),
                                          psg.chroma[static_cast<std::size_t>(nearest)])
                        : 0;
        }
        a.chromaMatch.push_back(match);
    }
    return a;
}

double meanSounding(const std::vector<double> &match, std::size_t from, std::size_t to) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i)
        if (match[i] >= 0)
            sum += match[i], ++n;
    return n > 0 ? sum / static_cast<double>(n) : 0;
}

} // namespace

bool renderOriginal(std::span<const std::uint8_t> fileBytes, double seconds,
                    std::vector<float> &mono, int &tempo, std::string &error) {
    int code = 0;
    const char *message = nullptr;
    openmpt_module *mod = openmpt_module_create_from_memory2(
        fileBytes.data(), fileBytes.size(), openmpt_log_func_silent, nullptr, nullptr, nullptr,
        &code, &message, nullptr);
    if (mod == nullptr) {
        error = message != nullptr ? message : "libopenmpt cannot read the module";
        openmpt_free_string(message);
        return false;
    }
    openmpt_free_string(message);
    openmpt_module_set_repeat_count(mod, 0);
    const auto wanted = static_cast<std::size_t>(seconds * featureRate);
    mono.assign(wanted, 0.0f);
    std::size_t done = 0;
    // The tempo the song plays at: the one in force in the first row, which a tempo effect
    // there sets a tick into the row. The first row is read in small steps to catch it.
    tempo = openmpt_module_get_current_tempo(mod);
    const int firstOrder = openmpt_module_get_current_order(mod);
    const int firstRow = openmpt_module_get_current_row(mod);
    bool inFirstRow = true;
    while (done < wanted) {
        const std::size_t step = inFirstRow ? firstRowStep : 4096;
        const std::size_t got = openmpt_module_read_float_mono(
            mod, featureRate, std::min(step, wanted - done), mono.data() + done);
        if (got == 0)
            break;
        inFirstRow = inFirstRow && openmpt_module_get_current_order(mod) == firstOrder &&
                     openmpt_module_get_current_row(mod) == firstRow;
        if (inFirstRow)
            tempo = openmpt_module_get_current_tempo(mod);
        done += got;
    }
    mono.resize(done);
    openmpt_module_destroy(mod);
    return true;
}

bool renderPsg(const std::string &moduleFile, Module &module, const OptionSet &options,
               double seconds, std::vector<float> &mono, std::string &error,
               const ConversionSettings &settings) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(moduleFile, bytes)) {
        error = "cannot open " + moduleFile;
        return false;
    }
    ReplaySong song;
    if (makeSongBlock(module, bytes, options, song, settings) != SongBlockResult::ok) {
        error = moduleFile + ": the patterns end early";
        return false;
    }
    const auto frames =
        static_cast<std::size_t>(seconds * ntscTiming.psgClock / ntscTiming.cyclesPerFrame) + 1;
    const std::vector<PsgWrites> writes = replayFrames(song, frames, {}, TickPacing::fiveOfSix);
    const std::vector<std::int16_t> pcm =
        renderVgm(makeVgm(writes, std::nullopt), samplesBeforeFrame(frames), error);
    if (pcm.empty())
        return false;
    mono = monoAtFeatureRate(pcm);
    return true;
}

Features features(const std::vector<float> &mono) {
    const Spectrogram s = spectrogram(mono);
    Features f;
    f.onset = smoothed(onsetEnvelope(s));
    f.chroma = chromagram(s);
    for (const Chroma &c : f.chroma) {
        float sum = 0;
        for (float v : c)
            sum += v;
        f.chromaEnergy.push_back(sum);
    }
    return f;
}

Likeness compare(const Features &original, const Features &psg, double psgFramesPerOriginalFrame) {
    Likeness best;
    best.onset = -2;
    for (int step = -largestLag * lagSteps; step <= largestLag * lagSteps; ++step) {
        const double lag = static_cast<double>(step) / lagSteps;
        const Aligned a = align(original, psg, psgFramesPerOriginalFrame, lag, 0);
        const double onset = pearson(a.original, a.psg);
        if (onset > best.onset)
            best.onset = onset, best.lagFrames = lag;
    }
    if (best.onset < -1)
        best.onset = 0;
    // The conversion's pitches follow from the periods alone, so a module whose samples are
    // tuned otherwise comes out in another key; the harmony is compared in the key that
    // matches best.
    Aligned a;
    best.chroma = -1;
    for (std::size_t semitones = 0; semitones < 12; ++semitones) {
        Aligned candidate =
            align(original, psg, psgFramesPerOriginalFrame, best.lagFrames, semitones);
        const double chroma = meanSounding(candidate.chromaMatch, 0, candidate.chromaMatch.size());
        if (chroma > best.chroma) {
            best.chroma = chroma;
            best.transposeSemitones = static_cast<int>(semitones);
            a = std::move(candidate);
        }
    }
    // No key search: a conversion that moves an instrument off the song's key loses here.
    const Aligned inKey = align(original, psg, psgFramesPerOriginalFrame, best.lagFrames, 0);
    best.chromaInKey = meanSounding(inKey.chromaMatch, 0, inKey.chromaMatch.size());
    const std::size_t n = a.original.size();
    double sum = 0;
    for (std::size_t k = 0; k < scoreSegments; ++k) {
        const std::size_t from = n * k / scoreSegments, to = n * (k + 1) / scoreSegments;
        const std::vector<double> so(a.original.begin() + static_cast<long>(from),
                                     a.original.begin() + static_cast<long>(to));
        const std::vector<double> sp(a.psg.begin() + static_cast<long>(from),
                                     a.psg.begin() + static_cast<long>(to));
        best.segmentScores[k] = 50.0 * (pearson(so, sp) + meanSounding(a.chromaMatch, from, to));
        sum += best.segmentScores[k];
    }
    best.score = sum / scoreSegments;
    best.scoreInKey = 50.0 * (best.onset + best.chromaInKey);
    return best;
}

} // namespace warbler::audio
