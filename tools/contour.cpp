#include "tools/contour.h"

#include <algorithm>
#include <cmath>

#include "audio/song_block.h"
#include "replay/replay.h"
#include "tools/pitch_check.h"
#include "tools/psg_render.h"
#include "util/files.h"

namespace warbler::audio {

namespace {

constexpr std::size_t tickSamples = pitch::renderRate / 50;
constexpr std::size_t cellBytes = 4;
constexpr std::size_t rowBytes = cellBytes * moduleChannels;
constexpr double stillCents = 8; // the tracker wavers by a few cents on a held note
// Below lowestOneTickHz two ticks hold two or three cycles: a held bass note whose cycles
// change a little moves the tracked pitch there by 15 to 25 cents from tick to tick.
constexpr double stillLowCents = 30;
constexpr double largestMoveCents = 200;
constexpr int largestLagTicks = 2;
constexpr double psgClockHz = 3579545; // the clock the dividers are reckoned for
constexpr double lowestOneTickHz = 120;
// A drum or a noisy sample has a pitch now and then, each tick another: only a pitch that
// repeats this well is followed.
constexpr double clearPitch = 0.85;
constexpr double startRise = 2.0; // in power: 3 dB
constexpr double silence = 1e-8;  // in power: -80 dB
constexpr double newNoteCents = 100;
// An eighth of the song in which fewer ticks move on either side takes the whole song's
// agreement: a move or two would make it 1 or 0 by chance.
constexpr std::size_t fewestSegmentMoves = 10;

bool steersTheSong(std::uint8_t effect, std::uint8_t parameter) {
    const std::uint8_t extendedEffect = parameter >> 4;
    return effect == 0xB || effect == 0xD || effect == 0xF ||
           (effect == 0xE && (extendedEffect == 0x6 || extendedEffect == 0xE));
}

// The pitch of each tick of `mono` from sample `offset` on, `ticks` of them, into `hz` and
// the ticks whose level rises by more than startRiseDb into `starts`.
void contourOf(const std::vector<float> &mono, std::size_t offset, std::size_t ticks,
               std::vector<double> &hz, std::vector<bool> &sounding, std::vector<bool> &starts) {
    hz.assign(ticks, 0.0);
    sounding.assign(ticks, false);
    starts.assign(ticks, false);
    double before = 0;
    for (std::size_t k = 0; k < ticks; ++k) {
        const std::size_t from = offset + k * tickSamples;
        if (from + tickSamples > mono.size())
            break;
        double sum = 0;
        for (std::size_t i = from; i < from + tickSamples; ++i)
            sum += static_cast<double>(mono[i]) * mono[i];
        const double level = sum / tickSamples;
        starts[k] = level > before * startRise;
        before = level;
        if (level < silence)
            continue;
        sounding[k] = true;
        double confidence = 0;
        hz[k] = pitch::trackPitch(mono, from, tickSamples, confidence);
        // A tick holds a cycle of 100 Hz twice at most, too few for a low note: two ticks
        // around it hold it (a bass moves slower than the tracker's window anyway).
        if (hz[k] < lowestOneTickHz) {
            const std::size_t around = std::min(from, tickSamples / 2);
            hz[k] = pitch::trackPitch(mono, from - around, 2 * tickSamples, confidence);
        }
        if (confidence < clearPitch)
            hz[k] = 0;
    }
}

double move(double to, double from) {
    const double cents = pitch::cents(to, from);
    const double still = std::min(to, from) < lowestOneTickHz ? stillLowCents : stillCents;
    return std::abs(cents) < still ? 0 : std::clamp(cents, -largestMoveCents, largestMoveCents);
}

// Whether the move into tick `k` comes within a note's attack: from its first tick or its
// second, where the sample's own sound still sets the pitch.
bool inAttack(const std::vector<bool> &starts, std::size_t k) {
    return starts[k - 1] || (k >= 2 && starts[k - 2]);
}

// The moves of both sides over the judged ticks, for their correlation.
struct Sums {
    double n = 0, a = 0, b = 0, aa = 0, bb = 0, ab = 0;
    std::size_t moving = 0, eitherMoving = 0;
    void add(double x, double y) {
        n += 1, a += x, b += y, aa += x * x, bb += y * y, ab += x * y;
        moving += x != 0;
        eitherMoving += x != 0 || y != 0;
    }
};

// The correlation of the moves, -1..1: 1 when neither side moves, 0 when one side alone
// does; `otherwise` for no ticks at all.
double agreementOf(const Sums &s, double otherwise) {
    if (s.n == 0)
        return otherwise;
    const double va = s.aa - s.a * s.a / s.n, vb = s.bb - s.b * s.b / s.n;
    constexpr double still = 1e-9;
    if (va < still || vb < still)
        return va < still && vb < still ? 1 : 0;
    return (s.ab - s.a * s.b / s.n) / std::sqrt(va * vb);
}

// A judged tick: the move of each side into it.
struct Judged {
    std::size_t tick = 0;
    double original = 0, psg = 0;
};

// A move the PSG version makes a tick before or after the module's, where neither side moves
// in the other tick, counts as on time: the timing is held to a tick. (A new note from a
// sample with an attack is tracked a tick late in the module; the PSG's square has none.)
void withinATick(std::vector<Judged> &judged) {
    constexpr double sameMoveCents = 50;
    for (std::size_t i = 0; i < judged.size(); ++i) {
        Judged &t = judged[i];
        if (t.original == 0 || t.psg != 0)
            continue;
        for (const std::size_t j : {i - 1, i + 1}) {
            if (j >= judged.size() ||
                (judged[j].tick + 1 != t.tick && judged[j].tick != t.tick + 1))
                continue;
            Judged &n = judged[j];
            if (n.original == 0 && n.psg != 0 && (n.psg > 0) == (t.original > 0) &&
                std::abs(n.psg - t.original) < sameMoveCents) {
                t.psg = n.psg;
                n.psg = 0;
                break;
            }
        }
    }
}

} // namespace

std::vector<std::uint8_t> soloChannelModule(std::span<const std::uint8_t> fileBytes,
                                            const Module &module, std::size_t channel) {
    std::vector<std::uint8_t> solo(fileBytes.begin(), fileBytes.end());
    for (std::size_t p = 0; p <= module.highestPattern; ++p)
        for (std::size_t row = 0; row < patternBytes / rowBytes; ++row)
            for (std::size_t c = 0; c < moduleChannels; ++c) {
                const std::size_t at = patternOffset(p) + row * rowBytes + c * cellBytes;
                if (c == channel || at + cellBytes > solo.size())
                    continue;
                const bool steers = steersTheSong(solo[at + 2] & 0x0F, solo[at + 3]);
                solo[at] = solo[at + 1] = 0; // the sample's high bits and the period
                solo[at + 2] = steers ? solo[at + 2] & 0x0F : 0;
                solo[at + 3] = steers ? solo[at + 3] : 0;
            }
    return solo;
}

bool originalContours(std::span<const std::uint8_t> fileBytes, const Module &module, double seconds,
                      ChannelContours &contours, std::string &error) {
    const auto ticks = static_cast<std::size_t>(seconds * 50);
    for (std::size_t c = 0; c < moduleChannels; ++c) {
        std::vector<float> mono;
        if (!pitch::renderModule(soloChannelModule(fileBytes, module, c), seconds, mono, error))
            return false;
        contourOf(mono, 0, ticks, contours.hz[c], contours.sounding[c], contours.starts[c]);
    }
    return true;
}

bool psgContours(std::span<const std::uint8_t> fileBytes, const Module &module,
                 const OptionSet &options, const ConversionSettings &settings, double seconds,
                 ChannelContours &contours, std::string &error) {
    const auto ticks = static_cast<std::size_t>(seconds * 50);
    for (std::size_t c = 0; c < moduleChannels; ++c) {
        ReplaySong song;
        if (makeSongBlock(module, soloChannelModule(fileBytes, module, c), options, song,
                          settings) != SongBlockResult::ok) {
            error = "the patterns end early";
            return false;
        }
        // Frame 0 is the start; the song's tick k sounds from frame k + 1.
        const std::size_t frames = ticks + 2;
        const std::vector<float> mono =
            psg::renderWrites(replayFrames(song, frames, {}, TickPacing::everyCall),
                              frames * tickSamples, {psgClockHz, 50, pitch::renderRate});
        contourOf(mono, tickSamples, ticks, contours.hz[c], contours.sounding[c],
                  contours.starts[c]);
    }
    return true;
}

ContourLikeness compareContours(const ChannelContours &original, const ChannelContours &psg,
                                double psgTicksPerOriginalTick) {
    ContourLikeness best;
    best.agreement = -2;
    for (int lag = -largestLagTicks; lag <= largestLagTicks; ++lag) {
        Sums whole;
        std::array<Sums, scoreSegments> parts{};
        for (std::size_t c = 0; c < moduleChannels; ++c) {
            const std::vector<double> &o = original.hz[c], &p = psg.hz[c];
            std::vector<Judged> judged;
            for (std::size_t k = 1; k < o.size(); ++k) {
                const long j1 = std::lround(static_cast<double>(k) * psgTicksPerOriginalTick) + lag;
                const long j0 =
                    std::lround(static_cast<double>(k - 1) * psgTicksPerOriginalTick) + lag;
                if (j0 < 0 || j1 >= static_cast<long>(p.size()) || j1 == j0)
                    continue;
                const auto i1 = static_cast<std::size_t>(j1), i0 = static_cast<std::size_t>(j0);
                const double p1 = p[i1], p0 = p[i0];
                const bool toneLost = !psg.sounding[c][i1] || !psg.sounding[c][i0];
                if (!toneLost && (p1 <= 0 || p0 <= 0))
                    continue; // noise: no pitch to judge
                if (o[k] <= 0 || o[k - 1] <= 0 || inAttack(original.starts[c], k))
                    continue;
                const double a = move(o[k], o[k - 1]), b = toneLost ? 0 : move(p1, p0);
                if (original.starts[c][k] && std::abs(pitch::cents(o[k], o[k - 1])) < newNoteCents)
                    continue;
                judged.push_back({k, a, b});
            }
            withinATick(judged);
            for (const Judged &t : judged) {
                whole.add(t.original, t.psg);
                parts[t.tick * scoreSegments / o.size()].add(t.original, t.psg);
            }
        }
        const double agreement = agreementOf(whole, 1.0);
        if (agreement > best.agreement) {
            best.agreement = agreement;
            best.lagTicks = lag;
            best.movingTicks = whole.moving;
            for (std::size_t s = 0; s < scoreSegments; ++s)
                best.segments[s] = parts[s].eitherMoving < fewestSegmentMoves
                                       ? agreement
                                       : agreementOf(parts[s], agreement);
        }
    }
    return best;
}

double segmentWithContour(const Likeness &likeness, const ContourLikeness &contour,
                          std::size_t segment) {
    return (2 * likeness.segmentScores[segment] + 100 * contour.segments[segment]) / 3;
}

double scoreWithContour(const Likeness &likeness, const ContourLikeness &contour) {
    double sum = 0;
    for (std::size_t s = 0; s < scoreSegments; ++s)
        sum += segmentWithContour(likeness, contour, s);
    return sum / scoreSegments;
}

bool faithfulContour(const std::vector<std::uint8_t> &fileBytes, SongDataFormat format,
                     double seconds, ContourLikeness &contour, std::string &error) {
    Module module;
    OptionSet options;
    resetOptions(options);
    ByteFile in;
    openMemory(in, fileBytes);
    if (readModule(in, "module.mod", module, options) != LoadResult::ok) {
        error = "the module cannot be read";
        return false;
    }
    ConversionSettings settings;
    applyFaithfulPreset(settings);
    settings.format = format;
    ChannelContours original, psg;
    if (!originalContours(fileBytes, module, seconds, original, error) ||
        !psgContours(fileBytes, module, options, settings, seconds, psg, error))
        return false;
    contour = compareContours(original, psg, 1.0);
    return true;
}

} // namespace warbler::audio
