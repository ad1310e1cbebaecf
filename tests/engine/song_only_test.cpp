// The song-only file for a game's build: the full file's song data lines under their label,
// in each dialect, and the names a label or an area may have.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/song_only.h"
#include "fixtures.h"

namespace warbler {
namespace {

using testing::ScratchDir;

struct Converted {
    std::string text;
    ConversionState state;
};

// Converts smallSong() into memory: the full file, or the song-only one in `format`.
Converted convert(const SongOnlyFormat *format) {
    ScratchDir dir;
    const std::string name = dir.file("song.mod");
    testing::writeFile(name, modbuild::build(testing::smallSong()));
    Module module;
    OptionSet options;
    resetOptions(options);
    EXPECT_EQ(loadModule(name, module, options), LoadResult::ok);
    ByteFile moduleFile;
    EXPECT_TRUE(openRead(moduleFile, name));
    TextSink out;
    Converted c;
    c.state = format != nullptr ? runSongOnlyConversion(out, moduleFile, module, options, *format)
                                : runConversion(out, moduleFile, module, options, {2001, 7, 9}, {});
    EXPECT_TRUE(closeFile(moduleFile));
    c.text = out.memory;
    return c;
}

// The full file's lines after "TRILLO_SONG:", up to the empty line before the ROM header.
std::string songLinesOf(const std::string &text) {
    const std::size_t label = text.find("\r\nTRILLO_SONG:\r\n");
    const std::size_t header = text.find("\r\n\r\n;--- SDSC ROM Header ---");
    EXPECT_TRUE(label != std::string::npos && header != std::string::npos);
    const std::size_t first = label + 16;
    return text.substr(first, header + 2 - first);
}

TEST(SongOnly, TheFullFilesSongLinesUnderTheLabelAndNothingElse) {
    const Converted full = convert(nullptr);
    const std::string songLines = songLinesOf(full.text);
    ASSERT_TRUE(songLines.starts_with(".db 0,1,0,129,0,0,0,0\r\n")) << songLines.substr(0, 40);
    // 17 order lines and an empty one, then two patterns of a comment and 32 data lines.
    ASSERT_EQ(std::count(songLines.begin(), songLines.end(), '\n'), 18 + 2 * 33);
    ASSERT_EQ(songLines.rfind("\r\n.dw "), songLines.rfind("\r\n", songLines.size() - 3));

    const std::string separator = ";" + std::string(77, '=') + "\r\n";
    const std::string banner = separator +
                               "; TRILLO song data, made by Warbler V1.8 by the Warbler team\r\n"
                               "; 1153 bytes: the order list, then 512 bytes per pattern\r\n" +
                               separator + "\r\n";
    struct Row {
        SongOnlyFormat format;
        std::string head; // what follows the banner, up to the song lines
    } rows[] = {
        {{}, "TRILLO_SONG:\r\n"},
        {{AsmDialect::tasm, "music_1", "_CODE"}, "music_1:\r\n"},
        {{AsmDialect::sdas}, "  .area _CODE\r\n\r\nTRILLO_SONG::\r\n"},
        {{AsmDialect::sdas, "_song", "_BANK2"}, "  .area _BANK2\r\n\r\n_song::\r\n"},
    };
    for (const Row &row : rows) {
        const Converted only = convert(&row.format);
        EXPECT_EQ(only.text, banner + row.head + songLines) << row.head;
        EXPECT_EQ(only.state.effectCounts, full.state.effectCounts);
    }
}

TEST(SongOnly, NamesThatBothAssemblersTake) {
    const std::string longest(maxAsmNameLength, 'x');
    struct Row {
        std::string name;
        bool taken;
    } rows[] = {
        // Labels and areas as games name them; conditions and mnemonics are names too.
        {"TRILLO_SONG", true},
        {"_song", true},
        {"_BANK2", true},
        {"x1", true},
        {"nz", true},
        {"ld", true},
        {longest, true},
        // Registers: GNU as refuses "hl:", sdasz80 "ld hl, (a)".
        {"a", false},
        {"HL", false},
        {"ix", false},
        {"iyl", false},
        {"Af", false},
        // Anything that is no plain name, above all what would add a line or a comment.
        {"", false},
        {longest + "x", false},
        {"1st", false},
        {"two words", false},
        {"song\r\n  ld a, 1", false},
        {"song;", false},
        {"song:", false},
        {".area", false},
        {"so-ng", false},
        {"s\xC3\xA9", false},
        {std::string("so\0ng", 5), false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(isAssemblerName(row.name), row.taken) << row.name;

    AsmDialect dialect = AsmDialect::sdas;
    EXPECT_TRUE(parseAsmDialect("tasm", dialect));
    EXPECT_EQ(dialect, AsmDialect::tasm);
    EXPECT_TRUE(parseAsmDialect("sdas", dialect));
    EXPECT_EQ(dialect, AsmDialect::sdas);
    for (const char *text : {"", "SDAS", "gas", "sdas "})
        EXPECT_FALSE(parseAsmDialect(text, dialect)) << text;
    EXPECT_EQ(dialect, AsmDialect::sdas);
}

} // namespace
} // namespace warbler
