// The measuring PSG (tools/psg_render.h) against the chip's data sheet: the pitch of a
// divider, 2 dB an attenuation step, the noise generator's periodic rate, and writes landing
// at their frame.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/pitch_check.h"
#include "tools/psg_render.h"

namespace warbler::psg {
namespace {

constexpr RenderTiming timing{3579545, 50, 44100};

double rms(const std::vector<float> &v, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(v[i]) * v[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Tone 0 at `divider` and attenuation `attenuation` from frame 0.
std::vector<PsgWrites> tone(std::uint16_t divider, std::uint8_t attenuation) {
    return {{static_cast<std::uint8_t>(0x80 | (divider & 0x0F)),
             static_cast<std::uint8_t>(divider >> 4 & 0x3F),
             static_cast<std::uint8_t>(0x90 | attenuation)}};
}

TEST(PsgRender, ADividerPlaysTheClockOver32TimesIt) {
    for (std::uint16_t divider : {1023, 428, 254, 120, 60}) {
        SCOPED_TRACE(divider);
        const std::vector<float> sound = renderWrites(tone(divider, 0), 8820, timing);
        double confidence = 0;
        const double hz = pitch::trackPitch(sound, 2000, 4096, confidence);
        // The tracker finds a cycle of 24 samples (divider 60) within some 4 cents.
        EXPECT_NEAR(pitch::cents(hz, timing.clockHz / (32.0 * divider)), 0.0, 5.0);
        EXPECT_NEAR(rms(sound, 0, sound.size()), 0.25, 0.01); // a square of each voice's 0.25
    }
}

TEST(PsgRender, EachAttenuationStepIsTwoDecibelsAndFifteenIsOff) {
    std::vector<PsgWrites> frames;
    for (std::uint8_t a = 0; a < 16; ++a) {
        frames.push_back({static_cast<std::uint8_t>(0x90 | a)});
        frames.resize(frames.size() + 4);
    }
    frames.front().insert(frames.front().begin(), {0x8C, 0x0D}); // divider 220
    const std::vector<float> sound = renderWrites(frames, 16 * 5 * 882, timing);
    const double loudest = rms(sound, 882, 5 * 882);
    for (std::size_t a = 1; a < 15; ++a)
        EXPECT_NEAR(20 * std::log10(rms(sound, a * 5 * 882 + 882, (a + 1) * 5 * 882) / loudest),
                    -2.0 * static_cast<double>(a), 0.05)
            << "attenuation " << a;
    EXPECT_EQ(rms(sound, 15 * 5 * 882 + 882, 16 * 5 * 882), 0.0);
}

TEST(PsgRender, PeriodicNoiseSoundsOncePerSixteenShiftsAndVoicesCanBeLeftOut) {
    // Rate 0 shifts at the clock over 512: periodic noise is a pulse 6991 / 16 = 437 Hz.
    const std::vector<PsgWrites> frames = {{0xE0, 0xF0, 0x80, 0x08, 0x90}};
    const std::vector<float> noise = renderWrites(frames, 8820, timing, 0x08);
    double confidence = 0;
    EXPECT_NEAR(
        pitch::cents(pitch::trackPitch(noise, 2000, 4096, confidence), timing.clockHz / 512 / 16),
        0.0, 5.0);
    const std::vector<float> both = renderWrites(frames, 8820, timing);
    const std::vector<float> toneAlone = renderWrites(frames, 8820, timing, 0x01);
    for (std::size_t i = 0; i < both.size(); ++i)
        ASSERT_FLOAT_EQ(both[i], noise[i] + toneAlone[i]) << i;
}

TEST(PsgRender, AFramesWritesLandAtItsStart) {
    std::vector<PsgWrites> frames(3);
    frames[2] = tone(254, 0).front();
    const std::vector<float> sound = renderWrites(frames, 3 * 882, timing);
    EXPECT_EQ(rms(sound, 0, 2 * 882), 0.0);
    EXPECT_NEAR(rms(sound, 2 * 882 + 1, 3 * 882), 0.25, 0.01);
}

} // namespace
} // namespace warbler::psg
