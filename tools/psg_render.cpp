/*
 * Plays lists of PSG register writes through a small model of the chip and averages its output
 * into samples. renderWrites advances the chip in counter steps: before a step it applies the
 * frames now due through write() and refreshes the amplitudes, then step() runs the counters and
 * sums the chosen voices. One Chip lives through the whole render, so each frame builds on the
 * registers, counters and LFSR left by those before it.
 */
#include "tools/psg_render.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace warbler::psg {

namespace {

constexpr double clocksPerStep = 16.0; // the chip's counters run at a sixteenth of its clock
constexpr float voiceScale = 0.25f;
constexpr std::uint16_t lfsrStart = 0x8000;
constexpr std::uint8_t whiteNoiseBit = 0x04;

struct Chip {
    PsgRegisters registers;
    // Starting at 1 makes the first step reload each counter; a 0 would wrap round on the
    // decrement in step().
    std::array<std::uint32_t, 4> counter{1, 1, 1, 1};
    std::array<bool, 4> high{}; // each counter's output flip-flop
    std::uint16_t lfsr = lfsrStart;
};

void write(Chip &chip, std::uint8_t byte) {
    applyPsgWrite(chip.registers, byte);
    if (chip.registers.latched == noiseControlRegister)
        chip.lfsr = lfsrStart; // any write of the noise control restarts the generator
}

std::uint32_t noiseReload(const PsgRegisters &registers) {
    // Rates 0, 1 and 2 give 16, 32 and 64; rate 3 follows tone 2's divider, with a 0 raised to 1.
    const std::uint8_t rate = registers.noiseControl & 0x03;
    return rate == 3 ? std::max<std::uint32_t>(1, registers.toneDivider[2]) : 0x10u << rate;
}

// One step of the counters; the sum of the chosen voices' outputs.
float step(Chip &chip, std::uint8_t voices, const std::array<float, 4> &amplitude) {
    float sum = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        if (--chip.counter[k] == 0) {
            chip.counter[k] = k < 3 ? std::max<std::uint32_t>(1, chip.registers.toneDivider[k])
                                    : noiseReload(chip.registers);
            chip.high[k] = !chip.high[k];
            // Only a rising output shifts the LFSR, so it moves once in two reloads of its
            // counter.
            if (k == 3 && chip.high[k]) {
                const bool white = (chip.registers.noiseControl & whiteNoiseBit) != 0;
                const unsigned in = white ? (chip.lfsr ^ chip.lfsr >> 3) & 1u : chip.lfsr & 1u;
                chip.lfsr = static_cast<std::uint16_t>(chip.lfsr >> 1 | in << 15);
            }
        }
        // Tested after the counter has run, so a voice left out of the sum still advances.
        if ((voices >> k & 1) == 0)
            continue;
        const bool up = k < 3 ? chip.high[k] : (chip.lfsr & 1) != 0;
        sum += up ? amplitude[k] : -amplitude[k];
    }
    return sum;
}

} // namespace

double attenuationAmplitude(std::uint8_t attenuation) {
    return attenuation >= 15 ? 0.0 : std::pow(10.0, -attenuation * 2.0 / 20.0);
}

std::vector<float> renderWrites(const std::vector<PsgWrites> &frames, std::size_t samples,
                                const RenderTiming &timing, std::uint8_t voices) {
    std::vector<float> out(samples, 0.0f);
    Chip chip;
    const double stepsPerSecond = timing.clockHz / clocksPerStep;
    const double stepsPerSample = stepsPerSecond / timing.sampleRate;
    const double stepsPerFrame = stepsPerSecond / timing.framesPerSecond;
    std::size_t nextFrame = 0;
    std::uint64_t stepsDone = 0;
    std::array<float, 4> amplitude{};
    for (std::size_t i = 0; i < samples; ++i) {
        // Reckoned from sample 0 each time, so rounding does not build up: at the defaults a
        // sample is about 5.07 steps, hence 5 or at times 6.
        const auto end = static_cast<std::uint64_t>(static_cast<double>(i + 1) * stepsPerSample);
        float sum = 0;
        const std::uint64_t first = stepsDone;
        for (; stepsDone < end; ++stepsDone) {
            // A loop, as several frames can fall due by one step; at the defaults frame 1 waits
            // for step 4475.
            while (nextFrame < frames.size() &&
                   static_cast<double>(stepsDone) >=
                       static_cast<double>(nextFrame) * stepsPerFrame) {
                for (std::uint8_t byte : frames[nextFrame])
                    write(chip, byte);
                for (std::size_t k = 0; k < 4; ++k)
                    amplitude[k] = static_cast<float>(
                        voiceScale * attenuationAmplitude(chip.registers.attenuation[k]));
                ++nextFrame;
            }
            sum += step(chip, voices, amplitude);
        }
        // A sample rate above the step rate leaves some samples without a step; the test avoids
        // dividing by zero.
        out[i] = end > first ? sum / static_cast<float>(end - first) : 0.0f;
    }
    return out;
}

} // namespace warbler::psg
