/*
 * Turns one pattern cell into what a channel does over the row: moduleRow moves the channel's
 * ModChannel through the first tick and returns the note, the events at later ticks and the
 * continuous effect in dividers. The order inside it matters: the finetune is settled before the
 * note's period, and the sample and note are taken before the effects, which work from the period
 * and tuning then in force. Effect memories stay in ModChannel from row to row, while wave tables
 * gather in a vector shared through the context.
 */
#include "extended/module_row.h"

#include <algorithm>
#include <cmath>

#include "core/pattern.h"
#include "core/planned_notes.h"
#include "extended/periods.h"

namespace warbler::extended {

namespace {

// Divided by a period, this gives the sample bytes played in a second: 3546895 / 428 is about
// 8287.
constexpr double amigaClock = 3546895.0;

// The module's note of a cell at the channel's finetune: a table period moves with the
// finetune, any other period plays as it is.
PendingNote cellNote(const PatternCell &cell, int finetune) {
    PendingNote note;
    note.note = static_cast<int>(nearestNote(cell.period));
    // Only an exact table period is retuned: 428 (note 12) at finetune 1 becomes 425, while 430
    // has the same nearest note but stays 430.
    note.period = notePeriod(static_cast<std::size_t>(note.note), 0) == cell.period
                      ? notePeriod(static_cast<std::size_t>(note.note), finetune)
                      : cell.period;
    note.sample = cell.sampleNumber >= 1 && cell.sampleNumber <= 31 ? cell.sampleNumber : 0;
    return note;
}

// The offset table of `wave` (its E4x/E7x number) at `depth` (the magnitude's factor / 256)
// in `tables`, added when it is not there yet: its offset there.
std::uint16_t waveTableFor(std::vector<std::uint8_t> &tables, int wave, int depth) {
    std::vector<std::uint8_t> table(wavePositions);
    // Multiplying before the shift keeps the small depths: a peak of 255 at depth 9 gives 255 * 9
    // >> 8 = 8. Wave number 3 shares the table of number 2.
    for (std::size_t p = 0; p < wavePositions; ++p)
        table[p] = static_cast<std::uint8_t>(
            waveTables[static_cast<std::size_t>(std::min(wave & 3, 2))][p] * depth >> 8);
    // Tables lie end to end, so the search steps by whole tables. Equal results share one copy
    // even when their wave or depth differs.
    for (std::size_t at = 0; at + wavePositions <= tables.size(); at += wavePositions)
        if (std::equal(table.begin(), table.end(),
                       tables.begin() + static_cast<std::ptrdiff_t>(at)))
            return static_cast<std::uint16_t>(at);
    tables.insert(tables.end(), table.begin(), table.end());
    return static_cast<std::uint16_t>(tables.size() - wavePositions);
}

} // namespace

int dividerOf(double period, double factor) {
    // The half added in fixedDivider makes this shift round to nearest: 428 at the default factor
    // is 239.14, becomes 239.64, and gives 239.
    return static_cast<int>(fixedDivider(period, factor) >> 8);
}

std::uint8_t noiseControl(const RowContext &context, const SampleFacts &sample, double period) {
    const std::uint16_t divider = periodToDivider(static_cast<std::uint16_t>(period));
    std::uint8_t control = 0;
    if (context.noiseMethod == 1) {
        control = 3;
    } else if (context.noiseMethod == 2) {
        // This method compares with the note before it, so notes must be passed in playing order.
        // A greater divider is a lower pitch and takes the slower noise rate: 300 after 200 gives
        // 2, the same divider again gives 1.
        const std::uint16_t last = *context.lastNoiseDivider;
        control = last < divider ? 2 : last == divider ? 1 : 0;
    } else {
        control = divider < 200 ? 0 : divider <= 600 ? 1 : 2;
    }
    *context.lastNoiseDivider = divider;
    // Bit 2 selects white noise on the PSG; the low two bits hold the rate chosen above.
    return static_cast<std::uint8_t>(control | (sample.white ? 4 : 0));
}

int noteLength(const RowContext &context, std::size_t psgChannel, int sample, double period,
               int start) {
    const SampleFacts &facts = (*context.samples)[static_cast<std::size_t>(sample)];
    // At least one tick, even when the start lies at or past the row's end. Finite lengths stop at
    // 254 because 255 is endlessTicks.
    const int rowRest = std::max(1, context.speed - start);
    if (psgChannel == noiseChannel && context.noiseRowTones)
        return std::min(rowRest, 254);
    if (sample == 0 || !facts.oneShot)
        return endlessTicks;
    // A one-shot on the noise channel is a drum's: held for its sample it is hiss over the
    // song, so it keeps its row there, as the standard format's one_shot = "sample" does.
    if (!context.oneShotBySample || psgChannel == noiseChannel)
        return std::min(rowRest, 254);
    // A drum's on a tone channel keeps its row too: a full-level square held for a drum's
    // length sounds worse than the cut.
    if (facts.envelope != nullptr && !facts.envelope->lasts)
        return std::min(rowRest, 254);
    // Bytes times period over the clock is the sample's playing time: 8000 bytes at 428 last about
    // 0.965 s.
    const double seconds = facts.lengthBytes * period / amigaClock;
    // A tempo gives tempo * 2 / 5 ticks a second, 50 at 125, so those 0.965 s make 48.3 ticks.
    // Rounding up to 49 keeps the sample's tail.
    const double ticks = std::ceil(seconds * context.tempo * 2.0 / 5.0);
    return static_cast<int>(std::clamp(ticks, 1.0, 254.0));
}

double bytesPerTick(const RowContext &context, double period) {
    // At period 428 and tempo 125 this is 8287 / 50, about 166 bytes. A channel without a period
    // moves through no bytes, which also avoids dividing by zero.
    return period > 0 ? amigaClock / period / (context.tempo * 2.0 / 5.0) : 0;
}

int fadeSteps(const RowContext &context, std::size_t psgChannel, const ModChannel &mod, int start) {
    // Notes cut at their row or without end do not follow the sample's loudness, so they get no
    // extra attenuation; neither does a note that has already run out.
    if (psgChannel == noiseChannel || !context.oneShotBySample || mod.sample == 0 ||
        mod.ticksLeft == 0 || mod.ticksLeft == endlessTicks)
        return 0;
    const SampleFacts &facts = (*context.samples)[static_cast<std::size_t>(mod.sample)];
    if (facts.envelope == nullptr || !facts.oneShot)
        return 0;
    // The window ends with the row or with the note, whichever comes first, so that silence after
    // the note does not count in its loudness.
    const int ticks = std::min(std::max(1, context.speed - start), mod.ticksLeft);
    const double bytes = ticks * bytesPerTick(context, mod.period);
    const double f =
        envelopeLoudness(*facts.envelope, facts.lengthBytes, mod.played, mod.played + bytes);
    // A loudness of zero has no logarithm, so it goes straight to the full 15 steps.
    if (f <= 0)
        return 15;
    if (f >= 1)
        return 0;
    // Half loudness is 6.02 dB, 3 steps with the decibel table; the linear one gives 15 * 0.5 =
    // 7.5, rounded to 8.
    const double steps = context.decibelVolume ? -20.0 * std::log10(f) / 2.0 : 15.0 * (1.0 - f);
    return static_cast<int>(std::clamp(std::lround(steps), 0L, 15L));
}

int waveMagnitude(int wave, int position) {
    return waveTables[static_cast<std::size_t>(std::min(wave & 3, 2))][position & 0x3F];
}

void startModNote(ModChannel &mod, const PendingNote &note) {
    mod.period = note.period;
    mod.note = note.note;
    // Bit 2 of the wave number keeps the position across notes; otherwise each note begins its
    // wave at 0.
    if ((mod.vibWave & 4) == 0)
        mod.vibPos = 0;
    if ((mod.tremWave & 4) == 0)
        mod.tremPos = 0;
}

void takeSample(ModChannel &mod, const PatternCell &cell,
                const std::array<SampleFacts, 32> &samples) {
    // The range check also guards the index into the 32 samples. A number without a note still
    // resets the volume, while a cell without one leaves both sample and volume alone.
    if (cell.sampleNumber >= 1 && cell.sampleNumber <= 31) {
        mod.sample = cell.sampleNumber;
        mod.volume = samples[cell.sampleNumber].volume;
    }
}

ModuleRow moduleRow(const PatternCell &cellIn, bool repeat, std::size_t k,
                    const RowContext &context, ModChannel &mod, const ChannelState &routine) {
    const auto &samples = *context.samples;
    const bool tone = k != noiseChannel;
    ModuleRow row;
    // A reference into the row, so that the changes below reach the caller. The empty cell of a
    // repeat keeps notes, sample volumes and fine changes from being applied twice.
    PatternCell &cell = row.cell = repeat ? PatternCell{} : cellIn;
    const int x = cell.parameter >> 4, y = cell.parameter & 0x0F;
    const bool extended = cell.effect == 0x0E;
    const int speed = context.speed;
    int &delay = row.delay = extended && x == 0x0D ? y : 0;
    // At speed 6 the last tick is 5, so a delay of 6 or more drops both the note and its sample
    // number, and the volume stays as it was.
    if (delay >= speed) { // a note delayed past its row never plays
        cell.period = 0;
        cell.sampleNumber = 0;
        delay = 0;
    }
    const bool portaCell = cell.effect == 0x03 || cell.effect == 0x05;
    // This comes before cellNote, which needs the finetune. E5x wins over the sample's own value,
    // with y = 15 meaning -1 and y = 8 meaning -8.
    if (extended && x == 0x05 && cell.period != 0)
        mod.finetune = y >= 8 ? y - 16 : y;
    else if (cell.sampleNumber >= 1 && cell.sampleNumber <= 31 && cell.period != 0)
        mod.finetune = samples[cell.sampleNumber].finetune;

    std::optional<PendingNote> &note = row.note;
    if (cell.period != 0) {
        // A cell with effect 3 or 5 only sets the target and leaves row.note empty, so the
        // sounding note goes on and slides towards it.
        const PendingNote found = cellNote(cell, mod.finetune);
        if (portaCell)
            mod.portaTarget = static_cast<int>(found.period);
        else
            note = found;
    }
    std::map<int, TickEvent> &events = row.events;
    // A delayed note leaves the channel's sample, volume and period untouched here; only the event
    // marks the tick at which it is due.
    if (delay == 0) {
        takeSample(mod, cell, samples);
        if (note)
            startModNote(mod, *note);
    } else if (note || cell.sampleNumber != 0) {
        events[delay].note = true;
    }

    // First-tick effects and what the later ticks do.
    Wanted &wanted = row.wanted;
    int &slideTarget = row.slideTarget, &slideSpeed = row.slideSpeed;
    // Read after takeSample, so a new sample brings its own tuning at once. While a note is
    // delayed this is still the earlier sample's. A factor of 0 selects the default.
    const double factor = row.factor = samples[static_cast<std::size_t>(mod.sample)].factor != 0
                                           ? samples[static_cast<std::size_t>(mod.sample)].factor
                                           : periodToDividerFactor;
    auto slideVolume = [&](int p) {
        // The upper nibble wins when both are set: 0x42 slides by +4, 0x03 by -3.
        wanted.volumeSlide = static_cast<std::int8_t>((p >> 4) != 0 ? p >> 4 : -(p & 0x0F));
    };
    auto wantPorta = [&](int targetPeriod, int periodSpeed) {
        // The noise channel has no divider to slide, and without a period, speed or target there
        // is nothing to do; wanted then keeps its defaults.
        if (!tone || mod.period == 0 || periodSpeed == 0 || targetPeriod == 0)
            return;
        slideTarget = targetPeriod;
        slideSpeed = periodSpeed;
        wanted.effect = effectPorta;
        // The target is a whole divider but the speed is in 1/256 dividers, since a slow slide
        // moves less than one a tick: 3 period units become 3 * 0.5587 * 256 = 429.
        wanted.second = static_cast<std::uint16_t>(dividerOf(targetPeriod, factor));
        wanted.first = static_cast<std::uint16_t>(std::lround(periodSpeed * factor * 256.0));
    };
    auto wantWave = [&](bool vibrato) {
        const int wave = vibrato ? mod.vibWave : mod.tremWave;
        const int speedNibble = vibrato ? mod.vibSpeed : mod.tremSpeed;
        // Vibrato depth is in dividers and so follows the tuning; tremolo depth is in volume units
        // and needs no period, so it works on the noise channel too.
        int depth = vibrato ? static_cast<int>(std::lround(2.0 * mod.vibDepth * factor))
                            : 4 * mod.tremDepth;
        if (vibrato) {
            if (!tone || mod.period == 0)
                return;
            const int base = dividerOf(mod.period, factor);
            // Limits the swing so that base plus or minus depth stays within 1..1023. For base 239
            // the bounds are 784 and 238; for base 1 the depth becomes 0.
            depth = std::clamp(std::min(depth, std::min(1023 - base, base - 1)), 0, 255);
        }
        wanted.effect = vibrato ? effectVibrato : effectTremolo;
        wanted.first = static_cast<std::uint16_t>(speedNibble);
        wanted.second = waveTableFor(*context.waveTables, wave, depth);
    };
    if (!repeat) {
        switch (cell.effect) {
        case 0x00:
            if (cell.parameter != 0 && tone && mod.period != 0) {
                wanted.effect = effectArpeggio;
                // The steps count from the nearest table note and stop at the last one, 35.
                // Parameter 0x47 on note 12 gives notes 16 and 19, periods 339 and 285 at finetune
                // 0.
                wanted.first = static_cast<std::uint16_t>(dividerOf(
                    notePeriod(static_cast<std::size_t>(std::min(mod.note + x, 35)), mod.finetune),
                    factor));
                wanted.second = static_cast<std::uint16_t>(dividerOf(
                    notePeriod(static_cast<std::size_t>(std::min(mod.note + y, 35)), mod.finetune),
                    factor));
            }
            break;
        case 0x01:
            // Effects 1 and 2 have no memory: parameter 0 asks for no slide. Sliding the pitch up
            // means moving to the lowest period.
            wantPorta(lowestPeriod, cell.parameter);
            break;
        case 0x02:
            wantPorta(highestPeriod, cell.parameter);
            break;
        case 0x03:
        case 0x05:
            // Only effect 3 changes the speed, because the parameter of effect 5 is a volume
            // slide; both use the remembered target and speed.
            if (cell.effect == 0x03 && cell.parameter != 0)
                mod.portaSpeed = cell.parameter;
            wantPorta(mod.portaTarget, mod.portaSpeed);
            if (cell.effect == 0x05)
                slideVolume(cell.parameter);
            break;
        case 0x04:
        case 0x06:
            // Each nibble has its own memory, so 0x40 changes the speed and keeps the depth.
            // Effect 6 uses its parameter for the volume instead.
            if (cell.effect == 0x04 && x != 0)
                mod.vibSpeed = x;
            if (cell.effect == 0x04 && y != 0)
                mod.vibDepth = y;
            wantWave(true);
            if (cell.effect == 0x06)
                slideVolume(cell.parameter);
            break;
        case 0x07:
            if (x != 0)
                mod.tremSpeed = x;
            if (y != 0)
                mod.tremDepth = y;
            wantWave(false);
            break;
        case 0x0A:
            slideVolume(cell.parameter);
            break;
        case 0x0C:
            mod.volume = std::min<int>(cell.parameter, 64);
            break;
        // Fine slides and volume steps act once, on the first tick. E9x needs y above 0 for its
        // loop to advance: at speed 6, y = 2 restarts at ticks 2 and 4.
        case 0x0E:
            if (x == 0x01 && mod.period != 0)
                mod.period = std::max<double>(lowestPeriod, mod.period - y);
            else if (x == 0x02 && mod.period != 0)
                mod.period = std::min<double>(highestPeriod, mod.period + y);
            else if (x == 0x04)
                mod.vibWave = y;
            else if (x == 0x07)
                mod.tremWave = y;
            else if (x == 0x09 && y != 0)
                for (int t = y; t < speed; t += y)
                    events[t].restart = true;
            else if (x == 0x0A)
                mod.volume = std::min(64, mod.volume + y);
            else if (x == 0x0B)
                mod.volume = std::max(0, mod.volume - y);
            else if (x == 0x0C && y < speed) {
                // A cut at tick 0 belongs to the state before the row sounds, so it changes the
                // volume directly instead of adding an event.
                if (y == 0)
                    mod.volume = 0;
                else
                    events[y].cut = true;
            }
            break;
        default:
            break;
        }
    } else {
        // A repeated row goes on with the continuous effects of its cell.
        const PatternCell &held = cellIn;
        if (held.effect == 0x01 || held.effect == 0x02 || held.effect == 0x03 ||
            held.effect == 0x05)
            wanted = Wanted{routine.effect, routine.first, routine.second, routine.volumeSlide};
        else if (held.effect == 0x04 || held.effect == 0x06 || held.effect == 0x07 ||
                 held.effect == 0x0A || (held.effect == 0 && held.parameter != 0))
            wanted = Wanted{routine.effect, routine.first, routine.second, routine.volumeSlide};
        // The routine holds its slide in dividers, so the period values are rebuilt from the held
        // cell for effects 1 and 2, and from the channel's memory for 3 and 5.
        if (routine.effect == effectPorta) {
            slideTarget = held.effect == 0x01   ? lowestPeriod
                          : held.effect == 0x02 ? highestPeriod
                                                : mod.portaTarget;
            slideSpeed = held.effect <= 0x02 ? held.parameter : mod.portaSpeed;
        }
    }
    return row;
}

} // namespace warbler::extended
