// warbler-effect-check: each effect the extended format carries, checked against the module
// player. For each effect a small module that uses it on one channel (the others silent) is
// rendered by libopenmpt and, converted into the extended format with decibel volumes and
// one-shot notes as long as their samples (the settings that follow the module), by the
// TRILLOX model on a 50 Hz console (libgme); both are followed tick by tick: the pitch relative
// to the note's first tick (cents), the level relative to the loudest tick (dB) and the ticks
// at which notes start. Prints one line per effect: the ticks compared, the worst pitch and
// level differences, the share of ticks within 10 cents and within one PSG step (2 dB), and
// whether every note starts within one tick.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "audio/wav_render.h"
#include "core/module.h"
#include "extended/encoder.h"
#include "replay/replay.h"
#include "tools/mod_builder.h"
#include "tools/pitch_check.h"
#include "util/files.h"

using namespace warbler;
using modbuild::Song;

namespace {

constexpr std::size_t moduleTick = pitch::renderRate / 50; // 882 samples at 125 BPM
constexpr double psgTickSeconds = 71364.0 / 3546893.0;     // a PAL frame
constexpr double silentDb = -70.0;

struct EffectCase {
    const char *name;
    std::function<void(Song &)> write;
};

void square(Song &song) {
    modbuild::Sample &s = song.samples[0];
    s = {"square", 64, 0, 16, {}};
    for (int i = 0; i < 32; ++i)
        s.data.push_back(static_cast<std::int8_t>(i < 16 ? 100 : -100));
}

const EffectCase cases[] = {
    {"0xy arpeggio",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x0, 0x47};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x0, 0x47};
     }},
    {"1xx portamento up",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x1, 0x04};
     }},
    {"2xx portamento down",
     [](Song &s) {
         s.at(0, 0, 0) = {254, 1};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x2, 0x06};
     }},
    {"E1x/E2x fine portamento",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0xE, static_cast<std::uint8_t>(r < 4 ? 0x14 : 0x26)};
     }},
    {"3xx tone portamento",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         s.at(0, 2, 0) = {214, 0, 0x3, 0x08};
         for (int r = 3; r < 10; ++r)
             s.at(0, r, 0) = {0, 0, 0x3, 0};
     }},
    {"5xy portamento + volume slide",
     [](Song &s) {
         s.at(0, 0, 0) = {320, 1};
         s.at(0, 1, 0) = {428, 0, 0x3, 0x04};
         for (int r = 2; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x5, 0x02};
     }},
    {"4xy vibrato (sine)",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x4, 0x48};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x4, 0};
     }},
    {"4xy vibrato, E41 ramp",
     [](Song &s) {
         s.at(0, 0, 0) = {0, 0, 0xE, 0x41};
         s.at(0, 1, 0) = {428, 1, 0x4, 0x48};
         for (int r = 2; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x4, 0};
     }},
    {"4xy vibrato, E42 square",
     [](Song &s) {
         s.at(0, 0, 0) = {0, 0, 0xE, 0x42};
         s.at(0, 1, 0) = {428, 1, 0x4, 0x48};
         for (int r = 2; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x4, 0};
     }},
    {"6xy vibrato + volume slide",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x4, 0x36};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x6, 0x02};
     }},
    {"7xy tremolo",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x7, 0x48};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x7, 0};
     }},
    {"Axy volume slide",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         for (int r = 1; r < 5; ++r)
             s.at(0, r, 0) = {0, 0, 0xA, 0x04};
         for (int r = 5; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0xA, 0x20};
     }},
    {"EAx/EBx fine volume",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0xE, static_cast<std::uint8_t>(r < 5 ? 0xB8 : 0xA4)};
     }},
    {"Cxx set volume",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0xC, 0x40};
         s.at(0, 2, 0) = {0, 0, 0xC, 0x10};
         s.at(0, 4, 0) = {0, 0, 0xC, 0x28};
         s.at(0, 6, 0) = {0, 0, 0xC, 0x04};
     }},
    {"E9x retrigger",
     [](Song &s) {
         s.samples[0].repeatOffsetWords = 0;
         s.samples[0].repeatLengthWords = 1;
         for (int i = 32; i < 640; ++i)
             s.samples[0].data.push_back(s.samples[0].data[static_cast<std::size_t>(i % 32)]);
         s.at(0, 0, 0) = {428, 1, 0xE, 0x92};
         s.at(0, 2, 0) = {428, 1, 0xE, 0x93};
     }},
    {"ECx note cut",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0xE, 0xC3};
         s.at(0, 2, 0) = {320, 1, 0xE, 0xC1};
         s.at(0, 4, 0) = {428, 1};
     }},
    {"EDx note delay",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         s.at(0, 2, 0) = {214, 1, 0xE, 0xD3};
         s.at(0, 4, 0) = {320, 1, 0xE, 0xD5};
     }},
    {"E6x pattern loop",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         s.at(0, 1, 0) = {0, 0, 0xE, 0x60};
         s.at(0, 2, 0) = {214, 1};
         s.at(0, 3, 0) = {320, 1, 0xE, 0x62};
         s.at(0, 5, 0) = {254, 1};
     }},
    {"EEx pattern delay",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0xE, 0xE2};
         s.at(0, 1, 0) = {214, 1};
         s.at(0, 2, 0) = {320, 1};
     }},
    {"Dxx break to a row",
     [](Song &s) {
         s.songLength = 2;
         s.order = {0, 1};
         s.at(0, 0, 0) = {428, 1};
         s.at(0, 2, 0) = {0, 0, 0xD, 0x05};
         s.at(1, 5, 0) = {214, 1};
         s.at(1, 7, 0) = {320, 1};
     }},
    {"Bxx position jump",
     [](Song &s) {
         s.songLength = 3;
         s.order = {0, 1, 2};
         s.at(0, 0, 0) = {428, 1};
         s.at(0, 2, 0) = {0, 0, 0xB, 0x02};
         s.at(2, 0, 0) = {214, 1};
         s.at(2, 3, 0) = {320, 1};
     }},
    {"Fxx speed",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0xF, 0x03};
         s.at(0, 2, 0) = {214, 1};
         s.at(0, 4, 0) = {320, 1, 0xF, 0x09};
         s.at(0, 6, 0) = {254, 1};
     }},
    {"Fxx BPM",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0xF, 0x60};
         s.at(0, 2, 0) = {214, 1};
         s.at(0, 4, 0) = {320, 1};
     }},
    {"E5x finetune",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0xE, 0x57};
         s.at(0, 2, 0) = {428, 1, 0xE, 0x5C};
         s.at(0, 4, 0) = {428, 1};
     }},
    {"a note carried across patterns",
     [](Song &s) {
         s.songLength = 2;
         s.order = {0, 1};
         s.at(0, 2, 0) = {428, 1, 0x4, 0x46};
         s.at(0, 4, 1) = {0, 0, 0xD, 0};
         s.at(1, 0, 0) = {0, 0, 0x4, 0};
         s.at(1, 1, 0) = {0, 0, 0x1, 0x03};
         s.at(1, 4, 0) = {0, 0, 0xD, 0};
     }},
};

struct Track {
    std::vector<double> hz; // a tick
    std::vector<double> db;
};

// Pitch and level of each tick: tick k from k * tickSeconds.
Track track(const std::vector<float> &mono, double tickSeconds, std::size_t ticks) {
    Track t;
    for (std::size_t k = 0; k < ticks; ++k) {
        const auto from = static_cast<std::size_t>(k * tickSeconds * pitch::renderRate);
        if (from + moduleTick > mono.size())
            break;
        double sum = 0;
        for (std::size_t i = from; i < from + moduleTick; ++i)
            sum += mono[i] * mono[i];
        const double rms = std::sqrt(sum / moduleTick);
        t.db.push_back(rms > 0 ? std::max(silentDb, 20 * std::log10(rms)) : silentDb);
        double confidence = 0;
        t.hz.push_back(
            t.db.back() > silentDb + 6 ? pitch::trackPitch(mono, from, moduleTick, confidence) : 0);
    }
    return t;
}

std::vector<std::size_t> onsets(const Track &t) {
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < t.db.size(); ++k) {
        const double before = k == 0 ? silentDb : t.db[k - 1];
        const bool pitchJump = k > 0 && t.hz[k] > 0 && t.hz[k - 1] > 0 &&
                               std::abs(pitch::cents(t.hz[k], t.hz[k - 1])) > 150;
        if ((t.db[k] > silentDb + 10 && t.db[k] - before > 10) || pitchJump)
            at.push_back(k);
    }
    return at;
}

} // namespace

int main() {
    std::printf("%-32s %5s %8s %8s %7s %7s %s\n", "effect", "ticks", "cents", "dB", "<=10c",
                "<=2dB", "onsets");
    int failures = 0;
    for (const EffectCase &c : cases) {
        Song song;
        song.name = "effect check";
        square(song);
        song.songLength = 1;
        song.restartPosition = 127;
        song.at(0, 63, 3) = {};
        c.write(song);
        song.restartPosition = song.songLength; // played once, then silent
        const std::vector<std::uint8_t> file = modbuild::build(song);
        if (const char *dump = std::getenv("EFFECT_CHECK_DUMP"); dump != nullptr) {
            ByteFile out;
            if (createWrite(out, std::string(dump) + "/" + std::to_string(&c - cases) + ".mod")) {
                writeBytes(out, file.data(), file.size());
                closeFile(out);
            }
        }
        Module module;
        OptionSet options;
        resetOptions(options);
        ByteFile in;
        openMemory(in, file);
        readModule(in, "effect.mod", module, options);
        options.sampleVolume.fill(15);
        extended::EncoderSettings settings;
        settings.decibelVolume = true;   // the module's levels, 2 dB a step
        settings.oneShotBySample = true; // a sample loops when it has a loop
        const extended::EncodedSong encoded = extended::encodeSong(module, options, file, settings);
        constexpr std::size_t ticks = 6 * 14;
        std::vector<float> original, psg;
        std::string error;
        if (!pitch::renderModule(file, ticks / 50.0 + 0.5, original, error)) {
            std::printf("%-32s %s\n", c.name, error.c_str());
            ++failures;
            continue;
        }
        const std::vector<PsgWrites> frames =
            replayFrames(extendedSong(encoded.bytes), ticks + 30, {}, TickPacing::everyCall);
        const std::vector<std::int16_t> pcm = renderVgm(
            makeVgm(frames, std::nullopt, palTiming),
            static_cast<std::uint64_t>((ticks + 30) * psgTickSeconds * pitch::renderRate), error);
        psg.resize(pcm.size() / 2);
        for (std::size_t i = 0; i < psg.size(); ++i)
            psg[i] = (pcm[2 * i] + pcm[2 * i + 1]) / 65536.0f;
        // The PSG version's frame 0 is the start: its ticks begin a frame later.
        std::vector<float> psgTicks(
            psg.begin() +
                std::min<std::size_t>(psg.size(),
                                      static_cast<std::size_t>(psgTickSeconds * pitch::renderRate)),
            psg.end());
        const Track m = track(original, 1.0 / 50, ticks);
        const Track p = track(psgTicks, psgTickSeconds, ticks);
        const std::size_t n = std::min(m.hz.size(), p.hz.size());
        const double mLoud =
            *std::max_element(m.db.begin(), m.db.begin() + static_cast<std::ptrdiff_t>(n));
        const double pLoud =
            *std::max_element(p.db.begin(), p.db.begin() + static_cast<std::ptrdiff_t>(n));
        double worstCents = 0, worstDb = 0;
        std::size_t pitched = 0, pitchOk = 0, levels = 0, levelOk = 0;
        double mRef = 0, pRef = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const bool onset = k == 0 || (m.db[k] - (k ? m.db[k - 1] : silentDb) > 10);
            if (onset || mRef == 0 || pRef == 0) {
                mRef = m.hz[k];
                pRef = p.hz[k];
            }
            if (m.hz[k] > 0 && p.hz[k] > 0 && mRef > 0 && pRef > 0) {
                const double d =
                    std::abs(pitch::cents(m.hz[k], mRef) - pitch::cents(p.hz[k], pRef));
                worstCents = std::max(worstCents, d);
                ++pitched;
                pitchOk += d <= 10 ? 1 : 0;
            }
            const double mRel = std::max(silentDb, m.db[k] - mLoud),
                         pRel = std::max(silentDb, p.db[k] - pLoud);
            if (mRel > -30 || pRel > -30) {
                const double d = std::abs(mRel - pRel);
                worstDb = std::max(worstDb, d);
                ++levels;
                levelOk += d <= 2 ? 1 : 0;
            }
        }
        if (const char *show = std::getenv("EFFECT_CHECK_SHOW");
            show && std::string(c.name).find(show) != std::string::npos)
            for (std::size_t k = 0; k < n; ++k)
                std::printf("  %3zu  %8.2f Hz %6.1f dB   %8.2f Hz %6.1f dB\n", k, m.hz[k],
                            m.db[k] - mLoud, p.hz[k], p.db[k] - pLoud);
        const std::vector<std::size_t> mOn = onsets(m), pOn = onsets(p);
        bool timing = mOn.size() == pOn.size();
        for (std::size_t i = 0; timing && i < mOn.size(); ++i)
            timing = (mOn[i] > pOn[i] ? mOn[i] - pOn[i] : pOn[i] - mOn[i]) <= 1;
        std::printf("%-32s %5zu %8.1f %8.1f %6.0f%% %6.0f%% %s (%zu/%zu)\n", c.name, n, worstCents,
                    worstDb, pitched ? 100.0 * pitchOk / pitched : 100.0,
                    levels ? 100.0 * levelOk / levels : 100.0, timing ? "ok" : "differ", mOn.size(),
                    pOn.size());
    }
    return failures == 0 ? 0 : 1;
}
