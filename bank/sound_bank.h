// A sound bank for the game driver (player/TRILLO_GAME.INC): several songs and sound effects
// in one assembly source, with their ids in a C header and an assembly include. The songs go
// into 16 KB ROM banks from a first one on, each song's patterns on a 512-byte boundary with
// its order list right before them, a song running on into the banks after it as it needs;
// the table and the effects go into an area that stays mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/song_only.h"
#include "replay/game_model.h"

namespace warbler {

struct BankItem {
    std::string id;   // its name in the header, "SONG_TITLE", "SFX_JUMP"
    std::string from; // where it came from, for the banner: "title.mod", "fx.mod pattern 3"
};

struct BankContents {
    std::string name; // the table's C name; a label as isAssemblerName takes it
    std::vector<BankItem> songItems;
    std::vector<BankItem> effectItems;
    SoundBank bank; // the songs' data and the effects, in the items' order
    std::uint8_t firstBank = 2;
    std::string fixedArea = "_CODE"; // sdas: where the table and the effects go
};

// Where a song lies: its order list in ROM bank `bank` at `address` (in slot 2, $8000 on),
// `offset` bytes into the image; its last byte in bank `lastBank`.
struct SongPlacement {
    std::uint8_t bank = 0;
    std::uint16_t address = 0;
    std::size_t offset = 0;
    std::size_t lastBank = 0;
};

inline constexpr std::size_t romBankBytes = 0x4000;
inline constexpr std::size_t mostBanks = 256;

// The songs one after the other from the first bank on, each as early as its patterns can
// start on a 512-byte boundary of the image with the order list before them in the same
// bank, and none over the Sega header at $7FF0-$7FFF. Empty when they do not fit into
// `mostBanks` banks.
std::vector<SongPlacement> placeSongs(const BankContents &contents);

// The image size a game with this bank needs: the smallest the Sega header names that holds
// the banks up to the last song's, and at least 64 KB.
std::size_t imageBytesFor(const std::vector<SongPlacement> &placements);

// The assembly source. sdas: the table and the effects in the fixed area, then each bank's
// part of the songs, an area _BANKn to be linked at n x $4000. tasm: the table and the
// effects alone, to be included where the ROM stays mapped (the songs are in
// bankSongsSource).
std::string bankSource(const BankContents &contents, const std::vector<SongPlacement> &placements,
                       AsmDialect dialect);

// tasm: the songs, each after an .org at its place in the image, to be included after
// everything else below them (the Sega header too), as .org lines only go forward.
std::string bankSongsSource(const BankContents &contents,
                            const std::vector<SongPlacement> &placements);

// The image offset past the songs' last byte (0 without songs): beyond $10000 an assembler
// of 16-bit addresses cannot place them with .org.
std::size_t songsEnd(const std::vector<SongPlacement> &placements, const BankContents &contents);

// The C header: the table and the ids, with the link options the areas need.
std::string bankHeader(const BankContents &contents, const std::vector<SongPlacement> &placements);

// The ids as assembly constants, "SONG_TITLE = 0".
std::string bankInclude(const BankContents &contents);

// The link options for SDCC: "-Wl-b_BANK2=0x8000 -Wl-b_BANK3=0xC000".
std::string bankLinkOptions(const std::vector<SongPlacement> &placements);

// "SONG_" or "SFX_" and `name`'s letters and digits in upper case, other characters as "_";
// a name that begins with a digit gets a "_" first.
std::string bankId(std::string_view prefix, std::string_view name);

} // namespace warbler
