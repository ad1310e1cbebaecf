#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis_fixture.h"
#include "core/pattern.h"
#include "core/tuning.h"

namespace warbler {
namespace {

using testing::loadSong;
using testing::noiseBurst;
using testing::sine;

// A waveform of `cycle` bytes (not necessarily whole) with a second harmonic of `second`
// times the fundamental's amplitude.
std::vector<std::int8_t> wave(std::size_t length, double cycle, double second, double decay = 0.0) {
    std::vector<std::int8_t> data(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / cycle;
        const double fade = std::exp(-decay * static_cast<double>(i) / static_cast<double>(length));
        data[i] = static_cast<std::int8_t>(
            std::lround(fade * 60.0 * (std::sin(t) + second * std::sin(2 * t + 0.3))));
    }
    return data;
}

std::vector<std::int8_t> square(std::size_t length, std::size_t cycle) {
    std::vector<std::int8_t> data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = i % cycle < cycle / 2 ? 100 : -100;
    return data;
}

// A one-shot of `length` bytes whose cycle falls from `attack` bytes to `settled` between a
// fifth and a third of the way along it, as a struck sound's does while it decays.
std::vector<std::int8_t> drifting(std::size_t length, double attack, double settled) {
    std::vector<std::int8_t> data(length);
    double phase = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double along = static_cast<double>(i) / static_cast<double>(length);
        const double mix = std::clamp((along - 0.2) / (1.0 / 3 - 0.2), 0.0, 1.0);
        phase += 2.0 * std::numbers::pi / (attack + (settled - attack) * mix);
        data[i] = static_cast<std::int8_t>(std::lround(
            80.0 * (1.0 - 0.6 * along) * (std::sin(phase) + 0.3 * std::sin(2 * phase))));
    }
    return data;
}

TEST(SampleCycle, FoundOverTheLoopOrTheBodyAndNotForDrums) {
    std::vector<std::int8_t> sweep(6000);
    for (std::size_t i = 0; i < sweep.size(); ++i) // a kick: its pitch falls fast
        sweep[i] = static_cast<std::int8_t>(
            std::lround(100 * std::sin(2 * std::numbers::pi * 0.08 * static_cast<double>(i) /
                                       (1 + static_cast<double>(i) / 600.0))));
    const struct {
        const char *what;
        std::vector<std::int8_t> data;
        std::uint32_t loopOffset, loopLength;
        double cycle; // 0: none
        CycleSource source;
    } cases[] = {
        {"chip square, one cycle looped", square(32, 32), 0, 32, 32, CycleSource::loop},
        {"three cycles in the loop", wave(600, 64.0 / 3, 0.2), 536, 64, 64.0 / 3,
         CycleSource::loop},
        {"strong second harmonic", wave(4000, 50.0, 1.4), 2000, 2000, 50, CycleSource::loop},
        {"one-shot decaying pluck", wave(8000, 37.5, 0.5, 3.0), 0, 0, 37.5, CycleSource::body},
        {"long bass", sine(20000, 250.0), 0, 0, 250, CycleSource::body},
        // Heard at the pitch of its middle, not of its attack.
        {"one-shot whose pitch settles", drifting(20000, 90.0, 87.0), 0, 0, 87, CycleSource::body},
        // Cycles of 7 and 8 bytes in turn: their mean is the pitch.
        {"short cycle, no whole number", wave(6000, 7.7, 0.6, 2.0), 0, 0, 7.7, CycleSource::body},
        {"twenty cycles in a loop", wave(454, 22.7, 0.3), 0, 454, 22.7, CycleSource::loop},
        {"noise", noiseBurst(5000), 0, 0, 0, CycleSource::none},
        {"looped noise", noiseBurst(3000, 0.0), 1000, 2000, 0, CycleSource::none},
        {"falling kick", sweep, 0, 0, 0, CycleSource::none},
        {"silence", std::vector<std::int8_t>(3000, 0), 0, 0, 0, CycleSource::none},
        {"too short", {1, 2, 3}, 0, 0, 0, CycleSource::none},
    };
    for (const auto &c : cases) {
        const SampleCycle found = measureSampleCycle(c.data, c.loopOffset, c.loopLength);
        EXPECT_EQ(found.source, c.source) << c.what;
        EXPECT_NEAR(found.lengthBytes, c.cycle, c.cycle * 0.001) << c.what;
        if (c.cycle > 0) {
            EXPECT_GE(found.confidencePercent, pitchedConfidencePercent) << c.what;
        }
    }
}

// A looped lead of `cycle` bytes with `finetune` playing `periods` on channel 0, and a noisy
// drum on channel 1.
modbuild::Song leadSong(std::size_t cycle, std::int8_t finetune,
                        const std::vector<std::uint16_t> &periods) {
    modbuild::Song song;
    song.name = "tuning";
    song.samples[0] = {
        "lead", 64, 0, static_cast<std::uint16_t>(cycle * 2), square(cycle * 4, cycle), finetune};
    song.samples[1] = {"snare", 64, 0, 1, noiseBurst(3000)};
    for (std::size_t i = 0; i < periods.size(); ++i) {
        song.at(0, i * 2, 0) = {periods[i], 1, 0, 0};
        song.at(0, i * 2, 1) = {428, 2, 0, 0};
    }
    return song;
}

TEST(Tuning, EveryNoteAtTheModulesPitchTheSongMovedByWholeOctaves) {
    const struct {
        std::size_t cycle;
        std::int8_t finetune;
        std::vector<std::uint16_t> periods;
        int shift;
        std::size_t folded;
    } cases[] = {
        {32, 0, {428, 214, 113}, 0, 0},    // a lead in range as it is
        {128, 3, {856, 428, 240}, 2, 0},   // a bass: up two octaves
        {64, -5, {1712, 428, 226}, 2, 0},  // one very low note sets the shift
        {16, 0, {856, 113, 57, 28}, 0, 0}, // notes that high keep the song down
        {256, 0, {1712, 28, 28}, 1, 1},    // more than the PSG holds: the low note folds,
                                           // the high ones stay below 1.5 kHz
    };
    for (const auto &c : cases) {
        const testing::LoadedModule m = loadSong(leadSong(c.cycle, c.finetune, c.periods));
        ConversionSettings settings;
        settings.tuning = TuningRule::sample;
        const Tuning t = computeTuning(m.module, m.data, m.options, settings);
        EXPECT_EQ(t.octaveShift, c.shift) << c.cycle;
        const SampleTuning &lead = t.samples[0];
        ASSERT_TRUE(lead.pitched);
        EXPECT_EQ(lead.cycle.lengthBytes, static_cast<double>(c.cycle));
        EXPECT_EQ(lead.notes, c.periods.size());
        EXPECT_EQ(lead.foldedNotes, c.folded);
        EXPECT_FALSE(t.samples[1].pitched); // the drum keeps the period rule
        EXPECT_EQ(tunedDivider(t, 1, 428), periodToDivider(428));
        for (std::uint16_t period : c.periods) {
            const std::uint16_t divider = tunedDivider(t, 0, period);
            const double exact = modulePitchHz(lead.cycle.lengthBytes, c.finetune, period);
            // Rounded, never cut: within half a divider step of the exact pitch.
            const double halfStep = psgPitchHz(divider) * 0.5 / divider;
            double expected = exact * std::exp2(t.octaveShift);
            while (psgClock / (32 * expected) > highestDivider + 0.5)
                expected *= 2; // folded
            EXPECT_NEAR(psgPitchHz(divider), expected, halfStep * 1.01)
                << c.cycle << " at " << period;
        }
    }
}

TEST(Tuning, TheShiftFoldsAFewLowNotesRatherThanPushTheTuneUpWhereItTurnsShrill) {
    // A bass at 32 Hz, two octaves below the PSG's range, and a lead of an 8-byte cycle at
    // 2 kHz: moving the song up two octaves would put the lead at 8 kHz.
    modbuild::Song song;
    song.name = "range";
    song.samples[0] = {"bass", 64, 0, 64, square(256, 128)};
    song.samples[1] = {"lead", 64, 0, 4, square(32, 8)};
    song.at(0, 0, 0) = {856, 1, 0, 0};
    song.at(0, 32, 0) = {856, 1, 0, 0};
    for (std::size_t row = 0; row < 64; row += 8)
        song.at(0, row, 1) = {214, 2, 0, 0};
    const testing::LoadedModule m = loadSong(song);
    ConversionSettings settings;
    settings.tuning = TuningRule::sample;
    const Tuning t = computeTuning(m.module, m.data, m.options, settings);
    EXPECT_EQ(t.octaveShift, 0);
    EXPECT_EQ(t.samples[0].foldedNotes, 2u);
    EXPECT_EQ(t.samples[1].foldedNotes, 0u);
    // Folded two octaves, the bass keeps its pitch class; the lead plays where it is.
    EXPECT_NEAR(psgPitchHz(tunedDivider(t, 0, 856)), 4 * modulePitchHz(128, 0, 856), 0.5);
    EXPECT_NEAR(psgPitchHz(tunedDivider(t, 1, 214)), modulePitchHz(8, 0, 214), 20);
    // With the lead played lower, the bass sets the shift again.
    for (std::size_t row = 0; row < 64; row += 8)
        song.at(0, row, 1) = {1712, 2, 0, 0};
    const testing::LoadedModule low = loadSong(song);
    EXPECT_EQ(computeTuning(low.module, low.data, low.options, settings).octaveShift, 2);
}

TEST(Tuning, ThePeriodRuleStaysExactAndCorrectionsMoveWhatTheTuningGives) {
    const testing::LoadedModule m = loadSong(leadSong(32, 0, {428, 214}));
    ConversionSettings settings;
    const Tuning plain = computeTuning(m.module, m.data, m.options, settings);
    for (std::uint16_t period = 1; period < 4096; ++period)
        ASSERT_EQ(tunedDivider(plain, 0, period), periodToDivider(period)) << period;
    EXPECT_EQ(tunedDivider(plain, 255, 428), periodToDivider(428)); // no sample

    settings.correction[0] = {1, -50}; // half a semitone up
    const Tuning corrected = computeTuning(m.module, m.data, m.options, settings);
    // 214 x 8,000,000 / 14,318,181 is 119.57, rounded down by the rule; half a semitone up, 116.1.
    EXPECT_EQ(tunedDivider(corrected, 0, 214), 116);
    settings.tuning = TuningRule::sample;
    const Tuning bySample = computeTuning(m.module, m.data, m.options, settings);
    settings.correction[0] = {};
    const Tuning uncorrected = computeTuning(m.module, m.data, m.options, settings);
    EXPECT_NEAR(dividerPerPeriod(bySample, 0) / dividerPerPeriod(uncorrected, 0),
                std::exp2(-50 / 1200.0), 1e-12);
    EXPECT_EQ(dividerPerPeriod(uncorrected, 1), periodRuleFactor);
}

} // namespace
} // namespace warbler
