// Where a bank's songs land: each song's patterns on a 512-byte boundary with its order list
// right before them, songs running on into the next banks; the image size and link options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/sound_bank.h"

using namespace warbler;

namespace {

BankContents songsOf(const std::vector<std::size_t> &patterns, std::uint8_t firstBank = 2) {
    BankContents contents;
    contents.name = "sound";
    contents.firstBank = firstBank;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        contents.songItems.push_back({"SONG_" + std::to_string(i), "x.mod"});
        contents.bank.songs.push_back({0, std::vector<std::uint8_t>(129 + 512 * patterns[i], 7)});
    }
    return contents;
}

TEST(SoundBank, SongsLieOnPatternBoundariesAndRunOnIntoTheNextBanks) {
    struct Case {
        std::vector<std::size_t> patterns;
        std::uint8_t firstBank;
        std::vector<SongPlacement> placed; // bank, address, offset, last bank
        std::size_t imageBytes;
        std::string links;
    };
    const Case cases[] = {
        {{4}, 2, {{2, 0x817F, 0x817F, 2}}, 0x10000, "-Wl-b_BANK2=0x8000"},
        // The second song's order list after the first's patterns, its own on the next
        // boundary: 383 bytes between them.
        {{4, 2},
         2,
         {{2, 0x817F, 0x817F, 2}, {2, 0x8B7F, 0x8B7F, 2}},
         0x10000,
         "-Wl-b_BANK2=0x8000"},
        // 38 patterns: 31 in bank 2 after the order list, the rest in bank 3.
        {{38}, 2, {{2, 0x817F, 0x817F, 3}}, 0x10000, "-Wl-b_BANK2=0x8000 -Wl-b_BANK3=0xC000"},
        // A song that ends on its bank's last byte: the next one's order list 383 bytes into
        // the next bank.
        {{31, 1},
         2,
         {{2, 0x817F, 0x817F, 2}, {3, 0x817F, 0xC17F, 3}},
         0x10000,
         "-Wl-b_BANK2=0x8000 -Wl-b_BANK3=0xC000"},
        {{40}, 6, {{6, 0x817F, 0x1817F, 7}}, 0x20000, "-Wl-b_BANK6=0x18000 -Wl-b_BANK7=0x1C000"},
        // Bank 1 holds the Sega header at $7FF0-$7FFF: a song that ends below it stays there,
        // one that would cover it starts in bank 2.
        {{30}, 1, {{1, 0x817F, 0x417F, 1}}, 0x10000, "-Wl-b_BANK1=0x4000"},
        {{31}, 1, {{2, 0x817F, 0x817F, 2}}, 0x10000, "-Wl-b_BANK2=0x8000"},
    };
    for (const Case &c : cases) {
        const BankContents contents = songsOf(c.patterns, c.firstBank);
        const std::vector<SongPlacement> placed = placeSongs(contents);
        ASSERT_EQ(placed.size(), c.placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].bank, c.placed[i].bank) << i;
            EXPECT_EQ(placed[i].address, c.placed[i].address) << i;
            EXPECT_EQ(placed[i].offset, c.placed[i].offset) << i;
            EXPECT_EQ(placed[i].lastBank, c.placed[i].lastBank) << i;
            EXPECT_EQ((placed[i].offset + 129) % 512, 0u) << "the patterns on a boundary";
        }
        EXPECT_EQ(imageBytesFor(placed), c.imageBytes);
        EXPECT_EQ(bankLinkOptions(placed), c.links);
    }
    EXPECT_TRUE(placeSongs(songsOf({127, 127, 127}, 254)).empty()) << "past bank 255";
}

// The source splits a song at its bank's end into the next bank's area.
TEST(SoundBank, TheSourceGivesEachBankItsAreaFromItsFirstByte) {
    BankContents contents = songsOf({38});
    contents.effectItems.push_back({"SFX_A", "fx.mod"});
    contents.bank.effects.push_back({0x04, 3, 0x12, 0x05, 0});
    const std::string source = bankSource(contents, placeSongs(contents), AsmDialect::sdas);
    const std::size_t bank2 = source.find("\n  .area _BANK2\n  .ds 383\n_sound_song0:\n");
    const std::size_t bank3 = source.find("\n  .area _BANK3\n  .db 7,");
    EXPECT_NE(bank2, std::string::npos) << source.substr(0, 1500);
    EXPECT_NE(bank3, std::string::npos);
    EXPECT_NE(source.find("_sound::\n  .db 1,1\n  .dw _sound_effects\n  .db 0,2\n  .dw 0x817F"),
              std::string::npos);
    EXPECT_NE(source.find("_sound_sfx0:\n  .db 4,3,18,5,0\n"), std::string::npos);
    // The TASM style: the table and the effects in one file, the songs at their places in
    // another, which goes after the Sega header (.org lines only go forward).
    const std::string tasm = bankSource(contents, placeSongs(contents), AsmDialect::tasm);
    const std::string tasmSongs = bankSongsSource(contents, placeSongs(contents));
    EXPECT_NE(tasm.find("sound:\n  .db 1,1\n  .dw sound_effects\n  .db 0,2\n  .dw $817F"),
              std::string::npos);
    EXPECT_EQ(tasm.find(".org"), std::string::npos);
    EXPECT_NE(tasmSongs.find("\n.org $817F\nsound_song0:\n"), std::string::npos);
    EXPECT_EQ(tasm.find(".area"), std::string::npos);
    EXPECT_EQ(tasmSongs.find(".area"), std::string::npos);
    EXPECT_EQ(bankInclude(contents), "; The ids of sound bank sound\nSONG_0 = 0\nSFX_A = 0\n");
}

TEST(SoundBank, IdsFromNames) {
    EXPECT_EQ(bankId("SONG_", "title theme"), "SONG_TITLE_THEME");
    EXPECT_EQ(bankId("SFX_", "jump-2"), "SFX_JUMP_2");
}

} // namespace
