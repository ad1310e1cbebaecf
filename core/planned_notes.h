// How the conversion settings change a note of the pattern conversion: its divider, its start
// volume, how long a note of a sample without a loop lasts and how loud it is along the way,
// and a level in decibels. With no plan, or the specified settings, every answer is the
// specified conversion's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/conversion_plan.h"
#include "core/module.h"

namespace warbler {

// The divider of a note of `sample` (255 = none) at `period` on a tone channel (`tone`) or the
// noise channel, whose bands keep the period rule.
std::uint16_t plannedDivider(const ConversionPlan *plan, bool tone, std::uint8_t sample,
                             std::uint16_t period);

// True when a note of `sample` takes its levels in decibels: volume "decibel", where the PSG
// plays the sound the note is: a drum on the noise channel (`noise`), a drum or a sound with a
// pitch on a tone channel. A tone the noise channel plays as hiss, or a sound without a pitch
// (a sampled chord or phrase) that a tone channel plays as a square at a pitch it does not
// have, keeps the linear rule's quieter level: made as loud as the module plays it, the wrong
// sound covers the song (measured: such a chord on the noise channel at C08, 10 dB louder in
// decibels, cost a song 7 points of likeness; on the tone channels of another, 2).
bool levelInDecibels(const ConversionPlan *plan, std::uint8_t sample, bool noise);

// The volume 0..255 a note of `sample` starts with: from its header volume (0..64) in decibels
// (`decibels`, from levelInDecibels), else from its default volume (0..15) as specified.
std::int16_t plannedNoteVolume(const ConversionPlan *plan, const Module &module,
                               std::uint8_t sample, bool decibels);

// True when a note of `sample` (which does not loop) sounds on past its row: one_shot
// "sample", on a tone channel (not `noise`), and the sample no drum (a full-level square held
// for a drum's length sounds worse than the cut, and a drum's tail held as noise washes over the
// song: both measured).
bool lastsItsSample(const ConversionPlan *plan, std::uint8_t sample, bool noise);

// True when a note of `sample`, whose repeat offset of 0 makes it a one-shot sample by the
// specified rule, loops all the same (a loop from its first byte) and one_shot "sample" holds
// it like any looping sample: on a tone channel (not `noise`).
bool loopsFromItsStart(const ConversionPlan *plan, std::uint8_t sample, bool noise);

// The bytes a second a note at `period` plays its sample at (finetune of `sample` folded in).
double sampleBytesPerSecond(const ConversionPlan &plan, std::uint8_t sample, std::uint16_t period);

// The loudness of bytes `from`..`to` of the sample against its start, 0.. (1 = as loud);
// 0 past its end.
double envelopeFactor(const ConversionPlan &plan, std::uint8_t sample, double from, double to);

// The loudness of bytes `from`..`to` of a sample of `lengthBytes` bytes whose loudness is
// `envelope`, against its start, each block weighted by its bytes in the span and the span cut
// at the sample's end (for a note followed tick by tick, whose spans are short); 0 past its end.
double envelopeLoudness(const SampleEnvelope &envelope, std::uint32_t lengthBytes, double from,
                        double to);

// The level 0..15 of a note: the specified linear rule, or in decibels (`decibels`, from
// levelInDecibels: the sample volume 0..15 and the note volume 0..255 as amplitudes, 2 dB a
// step); `factor` scales the amplitude.
std::uint8_t plannedLevel(const ConversionPlan *plan, bool decibels, std::uint8_t sampleVolume,
                          int volume, double factor);

} // namespace warbler
