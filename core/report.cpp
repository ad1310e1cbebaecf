/*
 * Turns a module into report text and works out how its converted song fits below the ROM header.
 * The figures are computed apart from their wording: findLostEffects fills a LossReport that
 * lossReportLines phrases, and songFit yields the addresses that songRoomLine and
 * songTooLargeWarning phrase. infoLines joins these with the sample table and the samples each
 * channel plays. Passing it a SongDescription, such as plannedSongDescription makes, replaces the
 * standard fit and effect table with those of a plan.
 */
#include "core/report.h"

#include <algorithm>

#include "core/channel_walk.h"
#include "core/conversion_plan.h"
#include "core/song_data.h"
#include "util/command_line.h"

namespace warbler {

namespace {

constexpr std::uint16_t lowestTonePeriod = 1832; // every longer period gives divider 1023

// With the default output options and our TRILLO.INC the generated program puts TRILLO_SONG
// here; the switches add or take away whole instructions before the label. A test assembles
// every player program to keep this in step with the routine.
constexpr std::uint32_t defaultSongAddress = 0x0212;
constexpr std::uint32_t vdpCodeBytes = 38;     // the call (3), the routine (19), its table (16)
constexpr std::uint32_t mainLoopCallBytes = 3; // the call moves into the interrupt handler,
                                               // which lies before the label's code anyway
constexpr std::uint32_t stereoCodeBytes = 4;   // ld a, n and out (n), a

// lossReportLines subtracts from this width without a sign, so it must be raised along with any
// longer effect name.
constexpr std::size_t effectNameWidth = 52; // the longest name of a report line

// What one cell loses: its effect, the volume slide of a double slide, and its note's pitch
// at most. Kept in place, as every cell of the song is looked at.
struct CellLosses {
    // add does not check the bound, so a further kind of loss per cell needs a larger array here.
    std::array<LostEffect, 3> effects{};
    std::size_t count = 0;
    auto begin() const { return effects.begin(); }
    auto end() const { return effects.begin() + static_cast<std::ptrdiff_t>(count); }
};

void add(LostEffect effect, CellLosses &out) {
    out.effects[out.count++] = effect;
}

// The lost effects of one cell (a cell can lose its note's pitch and its effect at once).
CellLosses lostEffectsOf(const PatternCell &cell, const EffectTable &effects) {
    CellLosses out;
    // LostEffect::count stands for an unused slot in the table entry, so it must be skipped: it is
    // no index into the report.
    for (LostEffect lost : entryOf(effects, effectOf(cell)).lost)
        if (lost != LostEffect::count)
            add(lost, out);
    // Period 1832 itself still has its own divider and is not counted; 1833 and up are.
    if (cell.period > lowestTonePeriod)
        add(LostEffect::lowNotes, out);
    return out;
}

// "$" and at least four hexadecimal digits: a song too large runs past $FFFF.
std::string hexAddress(std::uint32_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "$";
    int shift = 12;
    // Starts at four digits and widens only for what lies above them: 0x0212 gives "$0212",
    // 0x10A00 gives "$10A00". Stopping at 28 keeps the shift below the 32 bits of the value.
    while (shift < 28 && value >> (shift + 4) != 0)
        shift += 4;
    for (; shift >= 0; shift -= 4)
        text += digits[value >> shift & 0x0F];
    return text;
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string rightAligned(const std::string &text, std::size_t width) {
    // Text wider than its column is returned whole, here and in padded: a long number pushes the
    // line out of step but loses no digits.
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string placeText(const CellPlace &place) {
    return std::to_string(place.songPosition) + ":" + std::to_string(place.pattern) + ":" +
           std::to_string(place.row) + ":" + std::to_string(place.channel);
}

// The pattern numbers the song plays, in the order it first plays them, with their positions.
std::vector<std::pair<std::uint8_t, std::uint8_t>> patternsInSongOrder(const Module &module) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out; // position, pattern
    std::array<bool, patternSlots> seen{};
    // The stored length is capped at the size of the order table, so a larger value cannot read
    // past it.
    const std::size_t positions = std::min<std::size_t>(module.songLength, patternSlots);
    for (std::size_t pos = 0; pos < positions; ++pos) {
        const std::uint8_t pattern = module.orderTable[pos];
        // The range test comes first, so `seen` is not looked up for a pattern above the highest
        // one.
        if (pattern > module.highestPattern || seen[pattern])
            continue;
        seen[pattern] = true;
        out.emplace_back(static_cast<std::uint8_t>(pos), pattern);
    }
    return out;
}

// A stored name without the zero bytes that pad it.
template <std::size_t N> std::string nameText(const std::array<std::uint8_t, N> &name) {
    std::size_t bytes = N;
    // Only zeros at the end are dropped; one in the middle of the name stays and goes through
    // printableText.
    while (bytes > 0 && name[bytes - 1] == 0)
        --bytes;
    return "\"" +
           printableText({reinterpret_cast<const char *>(name.data()), bytes},
                         TextBytes::codePage437) +
           "\"";
}

} // namespace

std::string sampleNameText(const SampleInfo &sample) {
    return nameText(sample.name);
}

namespace {

std::string sampleLine(std::size_t i, const Module &module, const ModuleData &data,
                       const Suggestions &suggestions) {
    const SampleInfo &info = module.samples[i];
    const std::span<const std::int8_t> bytes = data.sampleData[i];
    const std::string name = nameText(info.name);
    std::string loop = "none";
    // A repeat length of 0 or 1 word means no loop in a MOD. Offset and length are stored in words
    // and shown in bytes: offset 10 and length 50 print as "20+100".
    if (data.repeatLengthWords[i] > 1)
        loop = std::to_string(2u * info.repeatOffset) + "+" +
               std::to_string(2u * data.repeatLengthWords[i]);
    std::string loudness = "-";
    if (!bytes.empty())
        loudness = std::to_string(measureLoudness(
            bytes.data(), std::min<std::size_t>(std::max<std::size_t>(bytes.size() - 1, 1),
                                                loudnessWindowBytes)));
    std::string kind(sampleKindName(suggestions.samples[i].kind));
    // The noise type is named only when the suggestion decided on one, so a kind without brackets
    // means it was left open.
    if (suggestions.noiseType[i].decided)
        kind += suggestions.noiseType[i].value != 0 ? " (white noise)" : " (periodic noise)";
    // Samples are indexed from 0 but numbered from 1. The column widths here must match the
    // heading line in infoLines, so change both together.
    return rightAligned(std::to_string(i + 1), 4) + " " + padded(name, 26) + " " +
           rightAligned(std::to_string(info.lengthBytes), 6) + " " + padded(loop, 13) + " " +
           rightAligned(std::to_string(info.defaultVolume), 3) + " " + rightAligned(loudness, 4) +
           "  " + kind;
}

} // namespace

LossReport findLostEffects(const Module &module, const ModuleData &data,
                           const EffectTable &effects) {
    LossReport report{};
    // Each pattern is searched once, however often the song repeats it, so the counts are of cells
    // in the patterns and not of notes heard. Going in song order makes the places kept the
    // earliest ones.
    for (const auto &[position, pattern] : patternsInSongOrder(module)) {
        const auto cells = patternCells(data, pattern);
        for (std::uint8_t row = 0; row < rowsPerPattern; ++row) {
            for (std::uint8_t channel = 0; channel < 4; ++channel) {
                for (LostEffect effect : lostEffectsOf(cellAt(cells, row, channel), effects)) {
                    LostEffectUse &use = report[static_cast<std::size_t>(effect)];
                    ++use.count;
                    // The count goes on after the list of places is full.
                    if (use.firstPlaces.size() < firstPlacesKept)
                        use.firstPlaces.push_back({position, pattern, row, channel});
                }
            }
        }
    }
    return report;
}

bool losesAnything(const LossReport &report) {
    return std::ranges::any_of(report, [](const LostEffectUse &use) { return use.count != 0; });
}

std::vector<std::string> lossReportLines(const LossReport &report, LossColumns columns) {
    std::size_t nameWidth = effectNameWidth;
    // Fitted columns shrink to the longest name that will be printed, so effects with a count of 0
    // must be left out here just as they are below.
    if (columns == LossColumns::fitted) {
        nameWidth = 0;
        for (std::size_t e = 0; e < lostEffectCount; ++e)
            if (report[e].count != 0)
                nameWidth = std::max(nameWidth, lostEffectName(static_cast<LostEffect>(e)).size());
    }
    std::vector<std::string> lines;
    for (std::size_t e = 0; e < lostEffectCount; ++e) {
        const LostEffectUse &use = report[e];
        if (use.count == 0)
            continue;
        std::string line = "  ";
        line += lostEffectName(static_cast<LostEffect>(e));
        // The 2 stands for the indent already in the line: a 10-letter name in a width of 52 makes
        // 12 characters and gets 42 spaces, so the counts line up.
        line.append(2 + nameWidth - line.size(), ' ');
        line += " " + rightAligned(std::to_string(use.count), 5) + "  first at";
        for (const CellPlace &place : use.firstPlaces)
            line += " " + placeText(place);
        lines.push_back(line);
    }
    // The heading is put in front only after this test, so an empty list can still be told from
    // one with losses.
    if (lines.empty())
        return {"The conversion carries every effect the song uses."};
    lines.insert(lines.begin(), "Not carried by the conversion (count, then the first places as "
                                "position:pattern:row:channel):");
    return lines;
}

SongFit songFit(const Module &module, const OptionSet &options) {
    // Patterns are numbered from 0, so the highest number plus one is how many the block holds.
    return songFit(options, module.highestPattern + 1u);
}

SongFit songFit(const OptionSet &options, std::size_t patterns) {
    SongFit fit;
    // Starts from the address for the default options, and each switch that differs shifts it by
    // the code it adds or removes. With a vdpCode other than 2, 0x0212 (530) less 38 is 0x01EC;
    // stereo then adds 4 for 0x01F0.
    fit.songAddress = defaultSongAddress;
    if (options.vdpCode != 2)
        fit.songAddress -= vdpCodeBytes;
    if (options.playerCallMode != 0)
        fit.songAddress -= mainLoopCallBytes;
    if (options.gameGearStereo != 0)
        fit.songAddress += stereoCodeBytes;
    fit.dataBytes = static_cast<std::uint32_t>(songBlockBytes(patterns));
    fit.endAddress = fit.songAddress + fit.dataBytes;
    // Both sides are made signed before subtracting, so a song that is too long gives a negative
    // room instead of a huge positive one.
    fit.roomBytes =
        static_cast<std::int32_t>(romHeaderAddress) - static_cast<std::int32_t>(fit.endAddress);
    return fit;
}

std::string songRoomLine(const SongFit &fit) {
    std::string line = "Song data: " + std::to_string(fit.dataBytes) + " bytes from " +
                       hexAddress(fit.songAddress) + " to " + hexAddress(fit.endAddress) + "; ";
    // The end address is the first one after the data, so a room of 0 still fits.
    // songTooLargeWarning uses the same limit, and the two must agree.
    if (fit.roomBytes >= 0)
        return line + std::to_string(fit.roomBytes) + " bytes left below the ROM header at " +
               hexAddress(romHeaderAddress);
    // The room is negative here, so the minus sign turns it into the number of bytes over.
    return line + std::to_string(-fit.roomBytes) + " bytes too many for the room below the ROM " +
           "header at " + hexAddress(romHeaderAddress);
}

std::optional<std::string> songTooLargeWarning(const SongFit &fit) {
    if (fit.roomBytes >= 0)
        return std::nullopt;
    return "Warning: the song data (" + std::to_string(fit.dataBytes) + " bytes from " +
           hexAddress(fit.songAddress) + ") runs up to " + hexAddress(fit.endAddress) +
           ", past the ROM header at " + hexAddress(romHeaderAddress) + ": it is " +
           std::to_string(-fit.roomBytes) + " bytes too long for the 32 KB bank.";
}

SongDescription plannedSongDescription(const ConversionPlan &plan, const OptionSet &options,
                                       EffectTable &effects) {
    // The description returned holds a pointer to the caller's `effects`, so that table must
    // outlive it and stay unchanged while it is in use.
    effects = plannedEffectTable(plan.settings);
    return {songFit(options, plannedPatternCount(plan)), &effects};
}

std::vector<std::string> infoLines(const Module &module, const ModuleData &data,
                                   const OptionSet &options, const Suggestions &suggestions,
                                   const SongDescription *song) {
    std::vector<std::string> lines;
    lines.push_back("Song " + nameText(module.songName) + " (" +
                    printableText({module.tag.data(), module.tag.size()}, TextBytes::codePage437) +
                    "): " + std::to_string(module.songLength) + " positions, patterns 0 to " +
                    std::to_string(module.highestPattern));
    lines.push_back("Samples (volume 0-15 from the header, loudness 0-15 measured, loop as "
                    "offset+length in bytes):");
    lines.push_back("   # name                       length loop          vol loud  kind");
    for (std::size_t i = 0; i < sampleCount; ++i)
        if (module.samples[i].lengthBytes != 0)
            lines.push_back(sampleLine(i, module, data, suggestions));

    // One bit mask per channel, where bit i stands for sample i. A note without a sample must be
    // skipped before the shift, since its marker is no bit number.
    std::array<std::uint32_t, moduleChannels> used{};
    for (const WalkedRow &walked : walkSong(module, data))
        for (std::size_t c = 0; c < moduleChannels; ++c)
            if (walked.notes[c].sample != ChannelNote::none)
                used[c] |= 1u << walked.notes[c].sample;
    lines.push_back("Samples each channel plays:");
    for (std::size_t c = 0; c < 4; ++c) {
        std::string line = "  channel " + std::to_string(c) + ":";
        for (std::size_t i = 0; i < sampleCount; ++i)
            if ((used[c] >> i & 1u) != 0)
                line += " " + std::to_string(i + 1);
        lines.push_back(used[c] == 0 ? line + " none" : line);
    }

    lines.push_back(songRoomLine(song != nullptr ? song->fit : songFit(module, options)));
    // The standard table serves when there is no description or when it carries no table, so a
    // caller may give a fit alone.
    const EffectTable &effects =
        song != nullptr && song->effects != nullptr ? *song->effects : standardEffectTable();
    for (std::string &line : lossReportLines(findLostEffects(module, data, effects)))
        lines.push_back(std::move(line));
    return lines;
}

} // namespace warbler
