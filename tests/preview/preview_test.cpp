/*
 * Lists of PSG bytes, one list a frame, go through makeVgm into a VGM stream; renderVgm plays such
 * a stream into 16-bit stereo samples, and makeWav puts a RIFF header before them.
 * samplesBeforeFrame gives the expected lengths, so its own test pins it to numbers worked out by
 * hand. The last test runs the built preview program on the demo song and needs WARBLER_BINARY_DIR
 * in the environment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sys/wait.h>

#include "core/vgm.h"
#include "tools/wav_render.h"
#include "util/bytes.h"

namespace warbler {
namespace {

TEST(Vgm, HeaderAndCommandStream) {
    const std::vector<PsgWrites> frames = {{0x9F, 0xBF}, {}, {0x8E, 0x0F, 0x90}};
    const std::vector<std::uint8_t> vgm = makeVgm(frames, 0xF0);
    ASSERT_GE(vgm.size(), 0x40u);
    EXPECT_EQ(std::string(vgm.begin(), vgm.begin() + 4), "Vgm ");
    // Offsets in the header count from their own field: size - 4 here, and $34 + $0C = $40 for the
    // start of the data below.
    EXPECT_EQ(readLe32(vgm.data(), 0x04), vgm.size() - 4);
    EXPECT_EQ(readLe32(vgm.data(), 0x08), 0x150u);
    EXPECT_EQ(readLe32(vgm.data(), 0x0C), 3579545u);
    EXPECT_EQ(readLe32(vgm.data(), 0x18), samplesBeforeFrame(3));
    EXPECT_EQ(readLe16(vgm.data(), 0x28), 0x0009);
    EXPECT_EQ(vgm[0x2A], 16);
    EXPECT_EQ(readLe32(vgm.data(), 0x34), 0x0Cu);
    const std::vector<std::uint8_t> data(vgm.begin() + 0x40, vgm.end());
    // Command $62 is a fixed wait of 735 samples; $61 takes a 16-bit count, low byte first, so $E0
    // $02 is 736. Three frames are 2207.8 samples, rounded down to 735 + 736 + 736.
    const std::vector<std::uint8_t> expected = {
        0x4F, 0xF0,                         // the stereo byte before anything sounds
        0x50, 0x9F, 0x50, 0xBF, 0x62,       // frame 0, then 735 samples
        0x61, 0xE0, 0x02,                   // frame 1: nothing, 736 samples
        0x50, 0x8E, 0x50, 0x0F, 0x50, 0x90, 0x61, 0xE0, 0x02, 0x66};
    EXPECT_EQ(data, expected);
}

TEST(Vgm, FramesKeepTheConsolesPace) {
    // 60 NTSC frames are 59736 * 60 cycles of the 3.58 MHz clock: 44156.8 samples.
    EXPECT_EQ(samplesBeforeFrame(60), 44156u);
    // As many frames as the clock has cycles a second: exactly 59736 s, no drift.
    EXPECT_EQ(samplesBeforeFrame(3579545), 59736u * 44100u);
}

TEST(Wav, RendersATone) {
    // Tone 0 at divider 254 (440 Hz) at full volume for one second.
    std::vector<PsgWrites> frames(60);
    // $8E gives the low four bits (14) and $0F the high six (15): 15 * 16 + 14 = 254. $90 is
    // attenuation 0, and the last three bytes silence the other channels.
    frames[0] = {0x8E, 0x0F, 0x90, 0xBF, 0xDF, 0xFF};
    const std::vector<std::uint8_t> vgm = makeVgm(frames, std::nullopt);
    std::string error;
    const std::vector<std::int16_t> pcm = renderVgm(vgm, samplesBeforeFrame(60), error);
    ASSERT_EQ(pcm.size(), 2u * samplesBeforeFrame(60)) << error;
    int crossings = 0;
    double energy = 0;
    // Left and right alternate, so a step of 2 stays on the left channel, and i - 2 is its sample
    // before.
    for (std::size_t i = 2; i < pcm.size(); i += 2) {
        energy += double(pcm[i]) * pcm[i];
        if ((pcm[i - 2] < 0) != (pcm[i] < 0)) ++crossings;
    }
    EXPECT_GT(std::sqrt(energy / (pcm.size() / 2)), 1000.0);
    // A period crosses zero twice, hence the half.
    EXPECT_NEAR(crossings / 2.0, 440.0, 15.0);

    const std::vector<std::uint8_t> wav = makeWav(pcm);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(readLe32(wav.data(), 4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(readLe32(wav.data(), 24), 44100u);
    EXPECT_EQ(readLe32(wav.data(), 40), pcm.size() * 2);
}

TEST(PreviewCli, PlaysTheDemoOnceThrough) {
    const char* dir = std::getenv("WARBLER_BINARY_DIR");
    ASSERT_NE(dir, nullptr);
    const std::string out = std::string(dir) + "/preview-test";
    const std::string command = "'" + std::string(dir) + "/tools/warbler-preview' -o '" + out + ".vgm' -w '" + out +
                                ".wav' '" + WARBLER_SOURCE_ROOT + "/examples/demo.mod' > '" + out + ".txt'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so WIFEXITED has to hold before
    // WEXITSTATUS means anything.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::FILE* text = std::fopen((out + ".txt").c_str(), "r");
    ASSERT_NE(text, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, text), nullptr);
    std::fclose(text);
    EXPECT_NE(std::string(line).find("one pass"), std::string::npos) << line;
}

} // namespace
} // namespace warbler
