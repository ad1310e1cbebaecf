#include "extended/cell_encoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "extended/module_row.h"
#include "extended/parts.h"
#include "extended/periods.h"

namespace warbler::extended {

namespace {

constexpr std::uint8_t silentLevel = 15;

void putWord(Stream &s, std::uint16_t value) {
    appendBytes(s, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
}

// The effect byte and parameters that make the routine run `ask`; with `keep` the effect
// the routine runs goes on and only its volume slide is set.
Stream effectRecord(const Wanted &ask, bool keep) {
    Stream record;
    std::uint8_t code = keep ? std::uint8_t{effectKeep} : ask.effect;
    if (ask.volumeSlide != 0)
        code |= effectSlide;
    appendBytes(record, {code});
    if (ask.volumeSlide != 0)
        appendBytes(record, {static_cast<std::uint8_t>(ask.volumeSlide)});
    if (keep)
        return record;
    switch (ask.effect) {
    case effectPorta:
        putWord(record, ask.second);
        putWord(record, ask.first);
        break;
    case effectArpeggio:
        putWord(record, ask.first);
        putWord(record, ask.second);
        break;
    case effectVibrato:
    case effectTremolo:
        appendBytes(record, {static_cast<std::uint8_t>(ask.first)});
        record.push_back(StreamItem{0, ItemKind::waveTable, ask.second});
        break;
    default:
        break;
    }
    return record;
}

} // namespace

RowParts encodeCell(const PatternCell &cellIn, bool repeat, std::size_t k,
                    const RowContext &context, ModChannel &mod, ChannelState &routine,
                    ChannelStream &out, std::vector<TickTarget> *targets) {
    const auto &samples = *context.samples;
    const auto &volumeTable = *context.volumeTable;
    const bool tone = k != noiseChannel;
    const int speed = context.speed;
    const int heldX = cellIn.parameter >> 4, heldY = cellIn.parameter & 0x0F;
    ModuleRow row = moduleRow(cellIn, repeat, k, context, mod, routine);
    const Wanted &wanted = row.wanted;
    const double factor = row.factor;

    // The routine's side: a part for the row's first tick and one for each tick within the
    // row at which something happens, each setting what the routine has to know then.
    std::vector<std::pair<int, Part>> parts;
    parts.emplace_back(0, Part{});
    const auto part = [&]() -> Part & { return parts.back().second; };
    const auto sounding = [&]() { return mod.sample != 0 && mod.ticksLeft != 0; };
    // The sample's attenuation, and the fall of a one-shot's loudness.
    const auto sampleAttenuation = [&]() {
        return static_cast<std::uint8_t>(
            std::min(15, samples[static_cast<std::size_t>(mod.sample)].attenuation + mod.fade));
    };
    // A note's one-shot time from tick `start`, and the loudness its sample starts with.
    const auto noteTime = [&](int start) {
        mod.ticksLeft = noteLength(context, k, mod.sample, mod.period, start);
        mod.played = 0;
        mod.fade = fadeSteps(context, k, mod, start);
    };
    // A note of the sample that plays: it sounds for ever, or for its one-shot time. The
    // note goes first in its part, before anything else the part sets.
    const auto routineNote = [&](int start) {
        noteTime(start);
        if (!tone) {
            const std::uint8_t control =
                noiseControl(context, samples[static_cast<std::size_t>(mod.sample)], mod.period);
            part().note = StreamItem{control, ItemKind::byte, 0};
            startNote(routine, 0);
            return;
        }
        const std::uint16_t word = noteWord(fixedDivider(mod.period, factor));
        if (context.tableNotes == nullptr || context.tableNotes->contains(word)) {
            part().note = StreamItem{0, ItemKind::note, word};
            startNote(routine, word);
        } else { // outside the note table: the divider, and the waves from their start
            part().divider = word & 0x3FF;
            part().fraction = static_cast<std::uint8_t>(word >> 10 << 2);
            part().position = 0;
            const std::uint8_t level = routine.level;
            startNote(routine, word);
            routine.level = level;
        }
        out.positionKnown = true;
    };
    // The level the module plays: its volume while the note sounds, silence once it has
    // ended (when a volume slide or a tremolo of the routine ends too).
    const auto routineLevel = [&]() {
        if (!sounding() && (routine.volumeSlide != 0 || routine.effect == effectTremolo)) {
            part().effect = effectRecord({}, false);
            routine.effect = effectNone;
            routine.volumeSlide = 0;
        }
        const std::uint8_t level =
            sounding() ? levelOf(volumeTable, mod.volume, sampleAttenuation()) : silentLevel;
        // (A segment's stream says the level of its first note itself.)
        const bool noteUnknown = part().note && !out.noteLevelKnown;
        if (!out.levelKnown || routine.level != level || noteUnknown) {
            part().level = level;
            routine.level = level;
            if (level != silentLevel) {
                routine.noteLevel = level;
                out.noteLevelKnown = true;
            }
            out.levelKnown = true;
        }
    };
    // The volume and the instrument's attenuation, which a volume slide or a tremolo of the
    // routine starts from.
    const auto volumeForEffects = [&]() {
        if (!sounding() || (routine.volumeSlide == 0 && routine.effect != effectTremolo))
            return;
        if (!out.volumeKnown || routine.volume != mod.volume) {
            part().volume = static_cast<std::uint8_t>(mod.volume);
            part().level = routine.level;
            routine.volume = static_cast<std::uint8_t>(mod.volume);
            out.volumeKnown = true;
        }
        if (!out.instrumentKnown || routine.attenuation != sampleAttenuation()) {
            part().attenuation = routine.attenuation = sampleAttenuation();
            part().level = routine.level; // the attenuation comes with a level
            out.instrumentKnown = true;
        }
    };

    if (row.delay == 0 && row.note)
        routineNote(0);
    else if (sounding())
        mod.fade = fadeSteps(context, k, mod, 0); // a one-shot's loudness falls row by row
    routineLevel();
    if (tone && mod.period != 0) {
        const std::uint32_t ideal = fixedDivider(mod.period, factor);
        if (routine.divider != ideal >> 8) {
            part().divider = static_cast<std::uint16_t>(ideal >> 8);
            part().fraction = static_cast<std::uint8_t>(ideal);
            routine.divider = static_cast<std::uint16_t>(ideal >> 8);
            routine.fraction = static_cast<std::uint8_t>(ideal);
        }
    }
    Wanted ask = wanted; // of the routine: no volume effects for a note that has ended
    if (!sounding()) {
        ask.volumeSlide = 0;
        if (ask.effect == effectTremolo)
            ask.effect = effectNone;
        // A row that stays silent leaves the routine's pitch effect running, unheard.
        if (std::none_of(row.events.begin(), row.events.end(),
                         [](const auto &e) { return e.second.note || e.second.restart; }))
            ask = {routine.effect, routine.first, routine.second, 0};
    }
    const bool effectChanges =
        ask.effect != routine.effect ||
        (ask.effect != effectNone && (routine.first != ask.first || routine.second != ask.second));
    if (effectChanges || ask.volumeSlide != routine.volumeSlide) {
        part().effect = effectRecord(ask, !effectChanges);
        routine.effect = ask.effect;
        routine.first = ask.first;
        routine.second = ask.second;
        routine.volumeSlide = ask.volumeSlide;
    }
    if (ask.effect == effectVibrato || ask.effect == effectTremolo) {
        const int position = ask.effect == effectVibrato ? mod.vibPos : mod.tremPos;
        if (!out.positionKnown || (routine.position & 0x3F) != position) {
            out.positionKnown = true;
            part().position = routine.position = static_cast<std::uint8_t>(position);
        }
    }
    volumeForEffects();
    RowParts result;
    result.effect = routine.effect;
    result.volumeSlide = routine.volumeSlide;

    // The ticks: the events as the routine reads them, the module's channel beside.
    std::map<int, TickEvent> &events = row.events;
    for (int t = 0; t < speed; ++t) {
        const auto event = events.find(t);
        if (t > 0 && event != events.end()) {
            parts.emplace_back(t, Part{});
            if (event->second.note) {
                takeSample(mod, row.cell, samples);
                if (row.note) {
                    startModNote(mod, *row.note);
                    routineNote(t);
                }
            }
            if (event->second.restart && mod.sample != 0) {
                noteTime(t);
                if (!tone)
                    routineNote(t);
            }
            if (event->second.cut)
                mod.volume = 0;
            routineLevel();
            volumeForEffects();
        }
        if (t > 0) {
            if (wanted.volumeSlide != 0)
                mod.volume = std::clamp(mod.volume + wanted.volumeSlide, 0, 64);
            if (wanted.effect == effectPorta && mod.period != 0) {
                if (row.slideTarget < mod.period)
                    mod.period = std::max<double>(row.slideTarget, mod.period - row.slideSpeed);
                else
                    mod.period = std::min<double>(row.slideTarget, mod.period + row.slideSpeed);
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
            if (t > 0 && wanted.effect == effectVibrato) {
                const int offset = waveMagnitude(mod.vibWave, mod.vibPos) * mod.vibDepth / 128;
                period += (mod.vibPos & 0x20) != 0 ? -offset : offset;
            }
            if (t > 0 && wanted.effect == effectTremolo) {
                const int offset = waveMagnitude(mod.tremWave, mod.tremPos) * mod.tremDepth / 64;
                volume = std::clamp(volume + ((mod.tremPos & 0x20) != 0 ? -offset : offset), 0, 64);
            }
            target.divider =
                tone && period != 0 ? static_cast<std::uint16_t>(dividerOf(period, factor)) : 0;
            target.attenuation =
                sounding() ? levelOf(volumeTable, volume, sampleAttenuation()) : silentLevel;
            targets->push_back(target);
        }
        if (sounding())
            mod.played += bytesPerTick(context, mod.period);
        if (t > 0 && wanted.effect == effectVibrato)
            mod.vibPos = (mod.vibPos + mod.vibSpeed) & 0x3F;
        if (t > 0 && wanted.effect == effectTremolo)
            mod.tremPos = (mod.tremPos + mod.tremSpeed) & 0x3F;
        if (mod.ticksLeft > 0 && mod.ticksLeft < endlessTicks && --mod.ticksLeft == 0 &&
            t + 1 < speed)
            events[t + 1].ends = true;
        channelTick(routine, t == 0, static_cast<std::uint8_t>(t % 3), volumeTable,
                    *context.waveTables);
    }

    std::erase_if(parts, [&](const auto &p) { return p.first > 0 && p.second.empty(); });
    result.parts = std::move(parts);
    return result;
}

void appendRow(ChannelStream &out, const RowParts &row) {
    const auto &parts = row.parts;
    Stream &s = out.items;
    if (parts.size() == 1 && parts[0].second.empty() && out.rowEnd && skipOneMore(s, *out.rowEnd))
        return;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const int next = i + 1 < parts.size() ? parts[i + 1].first : parts[i].first;
        const std::size_t head =
            appendPart(s, parts[i].second, static_cast<std::uint8_t>(next - parts[i].first));
        if (i == 0)
            out.rowEnd = head;
    }
}

} // namespace warbler::extended
