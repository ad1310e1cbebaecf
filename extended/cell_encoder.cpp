#include "extended/cell_encoder.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/pattern.h"
#include "core/planned_notes.h"
#include "extended/periods.h"

namespace warbler::extended {

namespace {

constexpr double amigaClock = 3546895.0;
constexpr int endlessTicks = 255;        // a note's one-shot time when it never ends
constexpr std::uint8_t silentBit = 0x80; // of the routine's volume

// The continuous effect a row asks of the routine.
struct Wanted {
    std::uint8_t effect = effectNone;
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::int8_t volumeSlide = 0;
};

// What happens at one tick of the row besides the continuous effects.
struct TickEvent {
    bool note = false;    // a note starts (a delayed one)
    bool restart = false; // the note starts again (retrigger)
    bool cut = false;     // the volume becomes 0
    bool ends = false;    // the note has played out: silence
};

struct PendingNote {
    double period = 0;
    int note = 0;
    int sample = 0; // 0: the cell names none
};

int dividerOf(double period, double factor) {
    return static_cast<int>(fixedDivider(period, factor) >> 8);
}

void put(Stream &s, std::initializer_list<std::uint8_t> bytes) {
    appendBytes(s, bytes);
}

void putWord(Stream &s, std::uint8_t op, std::uint16_t a, std::uint16_t b) {
    put(s, {op, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8),
            static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b >> 8)});
}

std::uint8_t noiseControl(const RowContext &context, const SampleFacts &sample, double period) {
    const std::uint16_t divider = periodToDivider(static_cast<std::uint16_t>(period));
    std::uint8_t control = 0;
    if (context.noiseMethod == 1) {
        control = 3;
    } else if (context.noiseMethod == 2) {
        const std::uint16_t last = *context.lastNoiseDivider;
        control = last < divider ? 2 : last == divider ? 1 : 0;
    } else {
        control = divider < 200 ? 0 : divider <= 600 ? 1 : 2;
    }
    *context.lastNoiseDivider = divider;
    return static_cast<std::uint8_t>(control | (sample.white ? 4 : 0));
}

// Ticks a note of `sample` at `period` sounds from tick `start` of the row: 255 for ever.
int noteLength(const RowContext &context, std::size_t psgChannel, int sample, double period,
               int start) {
    const SampleFacts &facts = (*context.samples)[static_cast<std::size_t>(sample)];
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
    const double seconds = facts.lengthBytes * period / amigaClock;
    const double ticks = std::ceil(seconds * context.tempo * 2.0 / 5.0);
    return static_cast<int>(std::clamp(ticks, 1.0, 254.0));
}

// The bytes of its sample a note at `period` plays in a tick at the row's tempo.
double bytesPerTick(const RowContext &context, double period) {
    return period > 0 ? amigaClock / period / (context.tempo * 2.0 / 5.0) : 0;
}

// The attenuation steps a one-shot note that lasts its sample has fallen by over the ticks it
// sounds in from tick `start` of the row, by its sample's loudness there: 2 dB a step with the
// decibel volume table, else as the linear one scales a note at full level.
int fadeSteps(const RowContext &context, std::size_t psgChannel, const ModChannel &mod, int start) {
    if (psgChannel == noiseChannel || !context.oneShotBySample || mod.sample == 0 ||
        mod.ticksLeft == 0 || mod.ticksLeft == endlessTicks)
        return 0;
    const SampleFacts &facts = (*context.samples)[static_cast<std::size_t>(mod.sample)];
    if (facts.envelope == nullptr || !facts.oneShot)
        return 0;
    const int ticks = std::min(std::max(1, context.speed - start), mod.ticksLeft);
    const double bytes = ticks * bytesPerTick(context, mod.period);
    const double f =
        envelopeLoudness(*facts.envelope, facts.lengthBytes, mod.played, mod.played + bytes);
    if (f <= 0)
        return 15;
    if (f >= 1)
        return 0;
    const double steps = context.decibelVolume ? -20.0 * std::log10(f) / 2.0 : 15.0 * (1.0 - f);
    return static_cast<int>(std::clamp(std::lround(steps), 0L, 15L));
}

// The module's note of a cell at the channel's finetune: a table period moves with the
// finetune, any other period plays as it is.
PendingNote cellNote(const PatternCell &cell, int finetune) {
    PendingNote note;
    note.note = static_cast<int>(nearestNote(cell.period));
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
    for (std::size_t p = 0; p < wavePositions; ++p)
        table[p] = static_cast<std::uint8_t>(
            waveTables[static_cast<std::size_t>(std::min(wave & 3, 2))][p] * depth >> 8);
    for (std::size_t at = 0; at + wavePositions <= tables.size(); at += wavePositions)
        if (std::equal(table.begin(), table.end(),
                       tables.begin() + static_cast<std::ptrdiff_t>(at)))
            return static_cast<std::uint16_t>(at);
    tables.insert(tables.end(), table.begin(), table.end());
    return static_cast<std::uint16_t>(tables.size() - wavePositions);
}

int waveMagnitude(int wave, int position) {
    return waveTables[static_cast<std::size_t>(std::min(wave & 3, 2))][position & 0x3F];
}

} // namespace

void encodeCell(const PatternCell &cellIn, bool repeat, std::size_t k, const RowContext &context,
                ModChannel &mod, ChannelState &routine, ChannelStream &out,
                std::vector<TickTarget> *targets) {
    const auto &samples = *context.samples;
    const bool tone = k != noiseChannel;
    PatternCell cell = repeat ? PatternCell{} : cellIn;
    const int x = cell.parameter >> 4, y = cell.parameter & 0x0F;
    const int heldX = cellIn.parameter >> 4, heldY = cellIn.parameter & 0x0F;
    const bool extended = cell.effect == 0x0E;
    const int speed = context.speed;
    int delay = extended && x == 0x0D ? y : 0;
    if (delay >= speed) { // a note delayed past its row never plays
        cell.period = 0;
        cell.sampleNumber = 0;
        delay = 0;
    }
    const bool portaCell = cell.effect == 0x03 || cell.effect == 0x05;
    if (extended && x == 0x05 && cell.period != 0)
        mod.finetune = y >= 8 ? y - 16 : y;
    else if (cell.sampleNumber >= 1 && cell.sampleNumber <= 31 && cell.period != 0)
        mod.finetune = samples[cell.sampleNumber].finetune;

    std::optional<PendingNote> note;
    if (cell.period != 0) {
        const PendingNote found = cellNote(cell, mod.finetune);
        if (portaCell)
            mod.portaTarget = static_cast<int>(found.period);
        else
            note = found;
    }
    std::map<int, TickEvent> events;
    auto startModNote = [&](const PendingNote &n) {
        mod.period = n.period;
        mod.note = n.note;
        if ((mod.vibWave & 4) == 0)
            mod.vibPos = 0;
        if ((mod.tremWave & 4) == 0)
            mod.tremPos = 0;
    };
    auto takeSample = [&]() {
        if (cell.sampleNumber >= 1 && cell.sampleNumber <= 31) {
            mod.sample = cell.sampleNumber;
            mod.volume = samples[cell.sampleNumber].volume;
        }
    };
    if (delay == 0) {
        takeSample();
        if (note)
            startModNote(*note);
    } else if (note || cell.sampleNumber != 0) {
        events[delay].note = true;
    }

    // First-tick effects and what the later ticks do.
    Wanted wanted;
    int slideTarget = 0, slideSpeed = 0; // period units
    // The divider per period unit of the sample that plays (tick 0's, for a delayed note too).
    const double factor = samples[static_cast<std::size_t>(mod.sample)].factor != 0
                              ? samples[static_cast<std::size_t>(mod.sample)].factor
                              : periodToDividerFactor;
    auto slideVolume = [&](int p) {
        wanted.volumeSlide = static_cast<std::int8_t>((p >> 4) != 0 ? p >> 4 : -(p & 0x0F));
    };
    auto wantPorta = [&](int targetPeriod, int periodSpeed) {
        if (!tone || mod.period == 0 || periodSpeed == 0 || targetPeriod == 0)
            return;
        slideTarget = targetPeriod;
        slideSpeed = periodSpeed;
        wanted.effect = effectPorta;
        wanted.second = static_cast<std::uint16_t>(dividerOf(targetPeriod, factor));
        wanted.first = static_cast<std::uint16_t>(std::lround(periodSpeed * factor * 256.0));
    };
    auto wantWave = [&](bool vibrato) {
        const int wave = vibrato ? mod.vibWave : mod.tremWave;
        const int speedNibble = vibrato ? mod.vibSpeed : mod.tremSpeed;
        int depth = vibrato ? static_cast<int>(std::lround(2.0 * mod.vibDepth * factor))
                            : 4 * mod.tremDepth;
        if (vibrato) {
            if (!tone || mod.period == 0)
                return;
            const int base = dividerOf(mod.period, factor);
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
                wanted.first = static_cast<std::uint16_t>(dividerOf(
                    notePeriod(static_cast<std::size_t>(std::min(mod.note + x, 35)), mod.finetune),
                    factor));
                wanted.second = static_cast<std::uint16_t>(dividerOf(
                    notePeriod(static_cast<std::size_t>(std::min(mod.note + y, 35)), mod.finetune),
                    factor));
            }
            break;
        case 0x01:
            wantPorta(lowestPeriod, cell.parameter);
            break;
        case 0x02:
            wantPorta(highestPeriod, cell.parameter);
            break;
        case 0x03:
        case 0x05:
            if (cell.effect == 0x03 && cell.parameter != 0)
                mod.portaSpeed = cell.parameter;
            wantPorta(mod.portaTarget, mod.portaSpeed);
            if (cell.effect == 0x05)
                slideVolume(cell.parameter);
            break;
        case 0x04:
        case 0x06:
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
        if (routine.effect == effectPorta) {
            slideTarget = held.effect == 0x01   ? lowestPeriod
                          : held.effect == 0x02 ? highestPeriod
                                                : mod.portaTarget;
            slideSpeed = held.effect <= 0x02 ? held.parameter : mod.portaSpeed;
        }
    }

    // The routine's side of the first tick.
    Stream &s = out.items;
    const std::size_t before = s.size();
    // A note of a sample that sounds for ever, or for its one-shot time.
    // The routine's attenuation: the sample's, and the fall of a one-shot's loudness.
    auto routineAttenuation = [&]() {
        const auto attenuation = static_cast<std::uint8_t>(
            std::min(15, samples[static_cast<std::size_t>(mod.sample)].attenuation + mod.fade));
        if (!out.instrumentKnown || routine.attenuation != attenuation) {
            put(s, {static_cast<std::uint8_t>(opAttenuationFirst + attenuation)});
            out.instrumentKnown = true;
            routine.attenuation = attenuation;
        }
    };
    auto instrumentFor = [&](int sample, double period, int start) {
        mod.ticksLeft = noteLength(context, k, sample, period, start);
        mod.played = 0;
        mod.fade = fadeSteps(context, k, mod, start);
        routineAttenuation();
    };
    auto sounding = [&]() { return mod.sample != 0 && mod.ticksLeft != 0; };
    auto routineNote = [&]() {
        if (tone) {
            const std::uint16_t word = noteWord(fixedDivider(mod.period, factor));
            s.push_back(StreamItem{0, ItemKind::note, word});
            startNote(routine, word);
            out.positionKnown = true;
        } else {
            const std::uint8_t control =
                noiseControl(context, samples[static_cast<std::size_t>(mod.sample)], mod.period);
            put(s, {control});
            startNote(routine, 0);
        }
    };
    // The routine's volume: the module's while the note sounds; silent once it has ended,
    // with no volume slide or tremolo then.
    // (With `noteFollows`, a note starts right after it, which ends a silence itself.)
    auto routineVolume = [&](bool noteFollows = false) {
        if (!sounding()) {
            if (routine.volumeSlide != 0 || routine.effect >= effectTremolo) {
                put(s, {opEffectsOff});
                routine.effect = effectNone;
                routine.volumeSlide = 0;
            }
            if (!out.volumeKnown || (routine.volume & silentBit) == 0) {
                out.silenceAt = s.size();
                put(s, {opSilence});
                out.volumeKnown = true;
                routine.volume |= silentBit;
            }
            return;
        }
        const int routineVolumeNow = noteFollows ? routine.volume & ~silentBit : routine.volume;
        if (!out.volumeKnown || routineVolumeNow != mod.volume) {
            put(s, {static_cast<std::uint8_t>(opVolumeFirst + mod.volume)});
            out.volumeKnown = true;
            routine.volume = static_cast<std::uint8_t>(mod.volume);
        }
    };
    // Attenuation and volume before the note, so that a segment's first note finds them in
    // the segment's start.
    if (delay == 0 && note) {
        instrumentFor(mod.sample, mod.period, 0);
        routineVolume(true);
        routineNote();
    } else if (sounding()) {
        const int fade = fadeSteps(context, k, mod, 0);
        if (fade != mod.fade) { // a one-shot's loudness falls row by row
            mod.fade = fade;
            routineAttenuation();
        }
    }
    routineVolume();
    if (tone && mod.period != 0) {
        const std::uint32_t ideal = fixedDivider(mod.period, factor);
        if (routine.divider != ideal >> 8) {
            put(s, {opSetDivider, static_cast<std::uint8_t>(ideal >> 8),
                    static_cast<std::uint8_t>(ideal >> 16), static_cast<std::uint8_t>(ideal)});
            routine.divider = static_cast<std::uint16_t>(ideal >> 8);
            routine.fraction = static_cast<std::uint8_t>(ideal);
        }
    }
    Wanted ask = wanted; // of the routine: no volume effects for a note that has ended
    if (!sounding()) {
        ask.volumeSlide = 0;
        if (ask.effect >= effectTremolo)
            ask.effect = effectNone;
    }
    const bool effectChanges =
        routine.effect != ask.effect || routine.first != ask.first || routine.second != ask.second;
    if ((ask.effect == effectNone && routine.effect != effectNone) ||
        (ask.effect == effectNone && ask.volumeSlide == 0 && routine.volumeSlide != 0)) {
        put(s, {opEffectsOff});
        routine.effect = effectNone;
        routine.volumeSlide = 0;
    }
    if (ask.effect != effectNone && effectChanges) {
        switch (ask.effect) {
        case effectPorta:
            putWord(s, opPorta, ask.second, ask.first);
            break;
        case effectArpeggio:
            putWord(s, opArpeggio, ask.first, ask.second);
            break;
        default:
            put(s, {ask.effect == effectVibrato ? opVibrato : opTremolo,
                    static_cast<std::uint8_t>(ask.first)});
            s.push_back(StreamItem{0, ItemKind::waveTable, ask.second});
        }
        routine.effect = ask.effect;
        routine.first = ask.first;
        routine.second = ask.second;
    }
    if (ask.effect >= effectVibrato) {
        const int position = ask.effect < effectTremolo ? mod.vibPos : mod.tremPos;
        if (!out.positionKnown || (routine.position & 0x3F) != position) {
            out.positionKnown = true;
            put(s, {opPosition, static_cast<std::uint8_t>(position)});
            routine.position = static_cast<std::uint8_t>(position);
        }
    }
    if (routine.volumeSlide != ask.volumeSlide) {
        put(s, {opVolumeSlide, static_cast<std::uint8_t>(ask.volumeSlide)});
        routine.volumeSlide = ask.volumeSlide;
    }

    // The ticks: the events as the routine reads them, the module's channel beside.
    int lastEventTick = 0;
    for (int t = 0; t < speed; ++t) {
        const auto event = events.find(t);
        if (t > 0 && event != events.end()) {
            put(s, {opWait, static_cast<std::uint8_t>(t - lastEventTick)});
            lastEventTick = t;
            if (event->second.note) {
                takeSample();
                if (note)
                    startModNote(*note);
                if (note) {
                    instrumentFor(mod.sample, mod.period, t);
                    routineVolume(true);
                    routineNote();
                }
                routineVolume();
            }
            if (event->second.restart && mod.sample != 0) {
                instrumentFor(mod.sample, mod.period, t);
                if (!tone)
                    routineNote();
                routineVolume();
            }
            if (event->second.cut)
                mod.volume = 0;
            if (event->second.cut || event->second.ends)
                routineVolume();
        }
        if (t > 0) {
            if (wanted.volumeSlide != 0)
                mod.volume = std::clamp(mod.volume + wanted.volumeSlide, 0, 64);
            if (wanted.effect == effectPorta && mod.period != 0) {
                if (slideTarget < mod.period)
                    mod.period = std::max<double>(slideTarget, mod.period - slideSpeed);
                else
                    mod.period = std::min<double>(slideTarget, mod.period + slideSpeed);
            }
        }
        if (targets != nullptr) {
            TickTarget target;
            double period = mod.period;
            int volume = mod.volume;
            const int phase = t % 3;
            if (wanted.effect == effectArpeggio && phase != 0)
                period = notePeriod(
                    static_cast<std::size_t>(std::min(mod.note + (phase == 1 ? heldX : heldY), 35)),
                    mod.finetune);
            if (t > 0 && wanted.effect >= effectVibrato && wanted.effect < effectTremolo) {
                const int offset = waveMagnitude(mod.vibWave, mod.vibPos) * mod.vibDepth / 128;
                period += (mod.vibPos & 0x20) != 0 ? -offset : offset;
            }
            if (t > 0 && wanted.effect >= effectTremolo) {
                const int offset = waveMagnitude(mod.tremWave, mod.tremPos) * mod.tremDepth / 64;
                volume = std::clamp(volume + ((mod.tremPos & 0x20) != 0 ? -offset : offset), 0, 64);
            }
            target.divider =
                tone && period != 0 ? static_cast<std::uint16_t>(dividerOf(period, factor)) : 0;
            target.attenuation =
                sounding() ? static_cast<std::uint8_t>(std::min<int>(
                                 15, (*context.volumeTable)[static_cast<std::size_t>(volume)] +
                                         samples[static_cast<std::size_t>(mod.sample)].attenuation +
                                         mod.fade))
                           : 15;
            targets->push_back(target);
        }
        if (sounding())
            mod.played += bytesPerTick(context, mod.period);
        if (t > 0 && wanted.effect >= effectVibrato) {
            if (wanted.effect < effectTremolo)
                mod.vibPos = (mod.vibPos + mod.vibSpeed) & 0x3F;
            else
                mod.tremPos = (mod.tremPos + mod.tremSpeed) & 0x3F;
        }
        if (mod.ticksLeft > 0 && mod.ticksLeft < endlessTicks && --mod.ticksLeft == 0 &&
            t + 1 < speed)
            events[t + 1].ends = true;
        channelTick(routine, t == 0, static_cast<std::uint8_t>(t % 3), *context.volumeTable,
                    *context.waveTables);
    }

    // A row without bytes adds to the rows the last row end skips; a silence just before the
    // row end is one byte with it.
    if (s.size() == before && out.rowEnd) {
        std::uint8_t &end = s[*out.rowEnd].byte;
        const bool silent = end <= opEndRowLast;
        if (end < (silent ? opEndRowLast : 0xFF)) {
            ++end;
            return;
        }
    }
    if (out.silenceAt && *out.silenceAt + 1 == s.size() && s.back().kind == ItemKind::byte &&
        s.back().byte == opSilence) {
        s.back().byte = opEndRowFirst;
        out.rowEnd = s.size() - 1;
    } else {
        out.rowEnd = s.size();
        put(s, {opRowEndFirst});
    }
    out.silenceAt.reset();
}

} // namespace warbler::extended
