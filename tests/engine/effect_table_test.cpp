// The effect table held to the conversion it describes: an effect it calls dropped converts
// exactly as the same cell without it, one it calls carried does not, and one it calls partly
// carried converts as the part it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/effect_table.h"
#include "core/song_data.h"
#include "fixtures.h"

namespace warbler {
namespace {

struct Converted {
    std::vector<std::uint8_t> block;
    EffectCounts counts{};
};

// Where two conversions part (the effect counts too when `counts`), or "" when they do not.
std::string difference(const Converted &a, const Converted &b, bool counts) {
    const auto at = std::mismatch(a.block.begin(), a.block.end(), b.block.begin(), b.block.end());
    if (at.first != a.block.end() || at.second != b.block.end())
        return "song data byte " + std::to_string(at.first - a.block.begin());
    if (counts && a.counts != b.counts)
        return "effect counts";
    return "";
}

using Conversion = Converted (*)(const std::vector<std::uint8_t> &moduleFile);

// The standard conversion with the default options, as warbler-convert runs it.
Converted standardConversion(const std::vector<std::uint8_t> &moduleFile) {
    Module module;
    OptionSet options;
    resetOptions(options);
    ByteFile file;
    openMemory(file, moduleFile);
    EXPECT_EQ(readModule(file, "effects.mod", module, options), LoadResult::ok);
    openMemory(file, moduleFile);
    ConversionState state;
    Converted out;
    out.block = songDataBlock(file, module, options, state);
    out.counts = state.effectCounts;
    return out;
}

modbuild::Note cellOf(std::uint16_t period, std::uint8_t effect, std::uint8_t parameter) {
    return {period, period != 0 ? std::uint8_t{1} : std::uint8_t{0}, effect, parameter};
}

// A song in which every effect can show: channel 0 plays a looping sample at half its volume
// (so that the volume can move both ways) from row 0; the cell under test stands in row 2,
// with or without a note of its own; row 40 starts another note.
std::vector<std::uint8_t> songWith(const modbuild::Note &cell) {
    modbuild::Song song;
    song.name = "effects";
    std::vector<std::int8_t> square;
    for (int i = 0; i < 256; ++i)
        square.push_back(static_cast<std::int8_t>(i % 32 < 16 ? 100 : -100));
    song.samples[0] = {"square", 32, 16, 64, square};
    song.songLength = 2;
    song.order = {0, 1};
    song.at(0, 0, 0) = {428, 1, 0, 0};
    song.at(0, 2, 0) = cell;
    song.at(0, 40, 0) = {214, 1, 0, 0};
    song.at(1, 0, 0) = {214, 1, 0, 0};
    return modbuild::build(song);
}

// A cell that stands for its effect, and for a partly carried one the cell of the part the
// conversion keeps.
struct Case {
    std::uint8_t effect;
    std::uint8_t parameter;
    std::uint8_t keptEffect = 0;
    std::uint8_t keptParameter = 0;
};

const Case cases[] = {
    {0x0, 0x37},
    {0x0, 0xF0},
    {0x1, 0x04},
    {0x2, 0x04},
    {0x3, 0x10},
    {0x4, 0x48},
    {0x5, 0x04, 0xA, 0x04},
    {0x5, 0x40, 0xA, 0x40},
    {0x5, 0x12},
    {0x6, 0x08, 0xA, 0x08},
    {0x6, 0x30, 0xA, 0x30},
    {0x6, 0x21},
    {0x7, 0x48},
    {0x8, 0x80},
    {0x9, 0x02},
    {0xA, 0x04},
    {0xA, 0x40},
    {0xA, 0x12},
    {0xB, 0x01},
    {0xB, 0x00},
    {0xC, 0x40},
    {0xC, 0x00},
    {0xD, 0x00},
    {0xD, 0x10, 0xD, 0x00},
    {0xE, 0x00},
    {0xE, 0x01},
    {0xE, 0x13},
    {0xE, 0x23},
    {0xE, 0x31},
    {0xE, 0x42},
    {0xE, 0x5F},
    {0xE, 0x60},
    {0xE, 0x62},
    {0xE, 0x71},
    {0xE, 0x8F},
    {0xE, 0x93},
    {0xE, 0xAF},
    {0xE, 0xBF},
    {0xE, 0xC1},
    {0xE, 0xD3},
    {0xE, 0xE2},
    {0xE, 0xF1},
    {0xF, 0x03},
    {0xF, 0x1F},
    {0xF, 0x20},
    {0xF, 0xFF},
    {0xF, 0x00},
};

// Every case against its table entry, in both of its cells: one without a note and one
// with a note of its own.
void expectTableHoldsTo(const EffectTable &table, const Conversion &convert) {
    for (const Case &c : cases) {
        const CellEffect effect = effectOf(c.effect, c.parameter);
        const EffectEntry &entry = entryOf(table, effect);
        bool differs = false;
        for (const std::uint16_t period : {std::uint16_t{0}, std::uint16_t{320}}) {
            char notation[8];
            std::snprintf(notation, sizeof notation, "%X%02X", c.effect, c.parameter);
            const std::string name = std::string(notation) + " (" + std::string(entry.name) +
                                     "), " + (period != 0 ? "with a note" : "alone");
            const Converted with = convert(songWith(cellOf(period, c.effect, c.parameter)));
            const Converted without = convert(songWith(cellOf(period, 0, 0)));
            differs = differs || difference(with, without, false) != "";
            switch (entry.carriage) {
            case Carriage::dropped:
            case Carriage::noSound:
                EXPECT_EQ(difference(with, without, true), "") << name;
                break;
            case Carriage::partlyCarried: {
                const Converted kept =
                    convert(songWith(cellOf(period, c.keptEffect, c.keptParameter)));
                EXPECT_EQ(difference(with, kept, false), "")
                    << name << " converts as the part it keeps";
                break;
            }
            case Carriage::carried:
                break;
            }
        }
        const bool carries =
            entry.carriage == Carriage::carried || entry.carriage == Carriage::partlyCarried;
        EXPECT_TRUE(differs || !carries)
            << entry.notation << " " << entry.name << ", parameter " << int{c.parameter}
            << ": called carried, but converts as without it";
    }
}

TEST(EffectTable, TheStandardTableHoldsToTheConversion) {
    expectTableHoldsTo(standardEffectTable(), standardConversion);
}

TEST(EffectTable, EveryEffectHasACaseAndTheLossReportListsWhatIsLost) {
    std::array<bool, cellEffectCount> tested{};
    for (const Case &c : cases)
        tested[static_cast<std::size_t>(effectOf(c.effect, c.parameter))] = true;
    const EffectTable &table = standardEffectTable();
    for (std::size_t e = 1; e < cellEffectCount; ++e) {
        const EffectEntry &entry = table[e];
        EXPECT_TRUE(tested[e]) << entry.notation << " " << entry.name << " has no case";
        const bool losesSomething = entry.lost[0] != LostEffect::count;
        const bool loses =
            entry.carriage == Carriage::dropped || entry.carriage == Carriage::partlyCarried;
        EXPECT_EQ(losesSomething, loses)
            << entry.notation << " " << entry.name << ": the loss report lines it counts under";
    }
    EXPECT_EQ(table[0].carriage, Carriage::carried) << "no effect, nothing lost";
}

} // namespace
} // namespace warbler
