// The PSG's sound from the bytes written to it, as the chip's data sheet has it: square waves
// and the noise generator at the clock's rate, 2 dB an attenuation step. For measuring: libgme
// rounds its levels to whole 64ths (attenuation 12 plays at -26.6 dB, 14 at -36.1 dB instead
// of -24 and -28), so a level measured in its sound is off by up to 8 dB at low volumes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/psg_registers.h"

namespace warbler::psg {

// How the writes are timed: frame n's writes land at n / framesPerSecond seconds.
struct RenderTiming {
    double clockHz = 3579545;    // the PSG's clock, which the dividers are reckoned for
    double framesPerSecond = 50; // one frame of writes a tick at 125 BPM
    std::uint32_t sampleRate = 44100;
};

// The voices to render: bit k for tone k (0-2), bit 3 for the noise channel.
inline constexpr std::uint8_t allVoices = 0x0F;

// `samples` mono samples (-1..1, each voice at most 0.25) of the writes `frames` (frame n's
// writes at the start of frame n), the voices of `voices` alone; each sample is the mean of
// the chip's output over its time. Silent where nothing was written.
std::vector<float> renderWrites(const std::vector<PsgWrites> &frames, std::size_t samples,
                                const RenderTiming &timing = {}, std::uint8_t voices = allVoices);

// The amplitude of attenuation 0..15 (1 for 0, 2 dB less a step, 0 for 15, which is off).
double attenuationAmplitude(std::uint8_t attenuation);

} // namespace warbler::psg
