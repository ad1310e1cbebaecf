/*
 * Lays songs out in ROM banks and writes the assembly and C text that describes the result.
 * placeSongs comes first: its placements feed the sources, the link options and the image size, so
 * all of them agree on where a song lies. Songs, effects and their items are matched by index, and
 * that index is also the number the ids get. The two assembler dialects differ in labels, in
 * number format and in how songs reach their place: sdas uses one area per bank, tasm an .org per
 * song in a source of its own.
 */
#include "bank/sound_bank.h"

#include <cctype>
#include <cstdio>
#include <tuple>
#include <utility>

#include "core/song_layout.h"
#include "rom/sega_header.h"
#include "util/version.h"

namespace warbler {

namespace {

constexpr std::size_t patternAlignment = songPatternBytes;
constexpr std::size_t slot2Address = 0x8000;
constexpr std::size_t numbersPerLine = 16;
constexpr std::size_t segaHeaderStart = 0x7FF0, segaHeaderEnd = 0x8000;

std::string hex(std::size_t value, AsmDialect dialect) {
    // At least four digits, more when needed: an image offset of 65536 comes out as $10000.
    char text[16];
    std::snprintf(text, sizeof text, dialect == AsmDialect::sdas ? "0x%04zX" : "$%04zX", value);
    return text;
}

std::string label(const BankContents &contents, std::string_view what, AsmDialect dialect) {
    // SDCC puts an underscore before C names in assembly, so the sdas labels need it for the
    // header's extern declaration to link.
    return (dialect == AsmDialect::sdas ? "_" : "") + contents.name + std::string(what);
}

// `bytes` as ".db" lines.
void dataLines(std::string &out, const std::uint8_t *bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; i += numbersPerLine) {
        out += "  .db ";
        for (std::size_t k = i; k < std::min(count, i + numbersPerLine); ++k)
            out += (k == i ? "" : ",") + std::to_string(bytes[k]);
        out += "\n";
    }
}

std::string banner(const BankContents &contents, const std::vector<SongPlacement> &placements,
                   std::string_view comment, std::string_view linkOptions) {
    const std::string rule = std::string(comment) + std::string(77, '=');
    std::string out = rule + "\n";
    const auto line = [&](const std::string &text) {
        out += std::string(comment) + (text.empty() ? "" : " ") + text + "\n";
    };
    line("Sound bank " + contents.name + ", made by warbler-bank (Warbler " +
         std::string(versionText) + std::string(creditText) + ")");
    // Reads a placement for every song item, so the placements must be the full result for these
    // contents.
    for (std::size_t s = 0; s < contents.songItems.size(); ++s) {
        const SongPlacement &p = placements[s];
        line("song " + std::to_string(s) + " " + contents.songItems[s].id + ": " +
             contents.songItems[s].from + ", " +
             std::to_string(contents.bank.songs[s].data.size()) + " bytes in bank " +
             std::to_string(p.bank) + " from " + hex(p.address, AsmDialect::tasm) +
             (p.lastBank != p.bank ? " to bank " + std::to_string(p.lastBank) : ""));
    }
    for (std::size_t e = 0; e < contents.effectItems.size(); ++e)
        line("effect " + std::to_string(e) + " " + contents.effectItems[e].id + ": " +
             contents.effectItems[e].from + ", " + std::to_string(contents.bank.effects[e].size()) +
             " bytes");
    if (!linkOptions.empty())
        line(std::string(linkOptions));
    out += rule + "\n";
    return out;
}

} // namespace

// An empty result also comes back when there are no songs, so a caller has to look at the song
// count to tell that from songs that do not fit.
std::vector<SongPlacement> placeSongs(const BankContents &contents) {
    std::vector<SongPlacement> placements;
    std::size_t cursor = contents.firstBank * romBankBytes;
    for (const BankSong &song : contents.bank.songs) {
        // The order list's size is added before rounding up, so the list never reaches back into
        // the song before. From $8000, a list of up to 512 bytes puts the patterns at $8200 and
        // the list right below them.
        const auto startFrom = [&song](std::size_t from) {
            // The patterns start on a 512-byte boundary, the order list right before them.
            const std::size_t patterns = (from + songOrderBytes + patternAlignment - 1) /
                                         patternAlignment * patternAlignment;
            return std::pair{patterns - songOrderBytes,
                             patterns - songOrderBytes + song.data.size()};
        };
        auto [start, end] = startFrom(cursor);
        // Both ranges exclude their end, so a song ending exactly at $7FF0 stays where it is. One
        // that would touch the header moves behind it as a whole. This can only happen with a
        // first bank below 2.
        if (start < segaHeaderEnd && end > segaHeaderStart)
            std::tie(start, end) = startFrom(segaHeaderEnd);
        // One song too many drops the whole layout rather than returning part of it. The limit
        // also keeps the bank number within its byte.
        if (end > mostBanks * romBankBytes)
            return {};
        // An offset of $C180 becomes bank 3 and address $8180. The last bank is taken from the
        // last byte, not from the end, so a song that exactly fills a bank does not claim the
        // next.
        placements.push_back({static_cast<std::uint8_t>(start / romBankBytes),
                              static_cast<std::uint16_t>(slot2Address + start % romBankBytes),
                              start, (end - 1) / romBankBytes});
        cursor = end;
    }
    return placements;
}

std::size_t songsEnd(const std::vector<SongPlacement> &placements, const BankContents &contents) {
    std::size_t end = 0;
    for (std::size_t s = 0; s < placements.size(); ++s)
        end = std::max(end, placements[s].offset + contents.bank.songs[s].data.size());
    return end;
}

std::size_t imageBytesFor(const std::vector<SongPlacement> &placements) {
    // Four banks are the 64 KB minimum; lastBank counts from 0, hence the 1 added to it below.
    std::size_t banks = 4;
    for (const SongPlacement &p : placements)
        banks = std::max(banks, p.lastBank + 1);
    std::size_t bytes = 0x10000;
    // Doubling also passes over sizes that have no code in the Sega header. With 9 banks ($24000
    // bytes), $10000 and $20000 are too small and $40000 is the first size tried that holds them.
    while (bytes < banks * romBankBytes || !romSizeCode(bytes))
        bytes *= 2;
    return bytes;
}

std::string bankLinkOptions(const std::vector<SongPlacement> &placements) {
    std::string options;
    // The first bank not named yet. Songs can share a bank: with one in banks 2 to 3 and the next
    // in 3 to 4, the second starts at 4, so bank 3 is named once. This relies on the placements
    // being in ascending order.
    std::size_t next = 0;
    for (const SongPlacement &p : placements) {
        for (std::size_t bank = std::max<std::size_t>(next, p.bank); bank <= p.lastBank; ++bank) {
            char text[48];
            std::snprintf(text, sizeof text, "-Wl-b_BANK%zu=0x%zX", bank, bank * romBankBytes);
            options += (options.empty() ? "" : " ") + std::string(text);
        }
        next = std::max(next, p.lastBank + 1);
    }
    return options;
}

namespace {

// The songs' lines, bank by bank: each bank's part from its first byte on (sdas), or each
// song after an .org at its place in the image (tasm).
std::string songLines(const BankContents &contents, const std::vector<SongPlacement> &placements,
                      AsmDialect dialect) {
    const bool sdas = dialect == AsmDialect::sdas;
    std::string out;
    std::size_t openBank = 0;
    std::size_t at = 0; // offset in the image that the lines have reached
    for (std::size_t s = 0; s < placements.size(); ++s) {
        const std::vector<std::uint8_t> &data = contents.bank.songs[s].data;
        std::size_t done = 0;
        // Each pass writes the part of the song that lies in one bank, so a song that runs on is
        // cut at the bank's end.
        while (done < data.size()) {
            const std::size_t offset = placements[s].offset + done;
            const std::size_t bank = offset / romBankBytes;
            // A new area starts empty at its bank's first byte, so the reached offset is set there
            // and the gap to a song is measured from it.
            if (sdas && bank != openBank) {
                out += "\n  .area _BANK" + std::to_string(bank) + "\n";
                openBank = bank;
                at = bank * romBankBytes;
            }
            // Gap and label belong only to a song's first part; later parts begin on a bank's
            // first byte. The gap has to come before the label, or the label would name the
            // padding. A song at $A180 after one ending at $A000 gets 384 bytes of space.
            if (done == 0) {
                if (sdas && offset > at)
                    out += "  .ds " + std::to_string(offset - at) + "\n";
                if (!sdas)
                    out += "\n.org " + hex(offset, dialect) + "\n";
                out += label(contents, "_song" + std::to_string(s) + ":", dialect) + "\n";
            }
            // At offset $B800 in bank 2, at most $C000 - $B800 = $800 bytes fit; the rest follows
            // in the next pass.
            const std::size_t count =
                std::min(data.size() - done, (bank + 1) * romBankBytes - offset);
            dataLines(out, data.data() + done, count);
            done += count;
            at = offset + count;
        }
    }
    return out;
}

} // namespace

std::string bankSource(const BankContents &contents, const std::vector<SongPlacement> &placements,
                       AsmDialect dialect) {
    // The table is the song and effect counts, a pointer to the effect list, four bytes per song
    // (format, bank, address), then the effect pointers and the effects' bytes. The driver's
    // reading of the table depends on this order.
    const bool sdas = dialect == AsmDialect::sdas;
    const std::string links = bankLinkOptions(placements);
    std::string out =
        banner(contents, placements, ";",
               sdas && !links.empty() ? "Link each _BANKn area at n x $4000: " + links
                                      : (sdas || placements.empty()
                                             ? ""
                                             : "The songs are in " + contents.name +
                                                   "_songs.asm, included after the Sega header"));
    if (sdas)
        out += "\n  .module " + contents.name + "\n  .area " + contents.fixedArea + "\n";
    // The double colon makes the label global in sdas, so that C code can refer to it.
    out += "\n" + label(contents, sdas ? "::" : ":", dialect) + "\n";
    out += "  .db " + std::to_string(contents.bank.songs.size()) + "," +
           std::to_string(contents.bank.effects.size()) + "\n";
    // The list's place depends on the number of songs, so the table points to it.
    out += "  .dw " + label(contents, "_effects", dialect) + "\n";
    // The address is written as a number, not as the song's label: an sdas label in bank 3 is
    // linked from $C000 on, while the table needs the address in slot 2, from $8000 on.
    for (std::size_t s = 0; s < placements.size(); ++s)
        out += "  .db " + std::to_string(contents.bank.songs[s].format) + "," +
               std::to_string(placements[s].bank) + "\n  .dw " +
               hex(placements[s].address, dialect) + " ; " + contents.songItems[s].id + "\n";
    out += label(contents, "_effects:", dialect) + "\n";
    for (std::size_t e = 0; e < contents.bank.effects.size(); ++e)
        out += "  .dw " + label(contents, "_sfx" + std::to_string(e), dialect) + " ; " +
               contents.effectItems[e].id + "\n";
    for (std::size_t e = 0; e < contents.bank.effects.size(); ++e) {
        out += label(contents, "_sfx" + std::to_string(e) + ":", dialect) + "\n";
        dataLines(out, contents.bank.effects[e].data(), contents.bank.effects[e].size());
    }
    // Has to come last, as it switches to the bank areas and anything written after it would land
    // there instead of in the fixed area.
    if (sdas)
        out += songLines(contents, placements, dialect);
    return out;
}

std::string bankSongsSource(const BankContents &contents,
                            const std::vector<SongPlacement> &placements) {
    // Always tasm, since the sdas songs are already part of bankSource's text.
    return banner(contents, placements, ";",
                  "The songs of the table in " + contents.name +
                      ".asm; include this after everything below them") +
           songLines(contents, placements, AsmDialect::tasm);
}

std::string bankHeader(const BankContents &contents, const std::vector<SongPlacement> &placements) {
    std::string out = banner(contents, placements, "//", "");
    std::string guard;
    // The cast matters: toupper is undefined for negative values, which a plain char can hold.
    for (char c : contents.name)
        guard += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    guard += "_SOUND_BANK_H";
    const std::string links = bankLinkOptions(placements);
    out += "// Start it with trillo_start_bank(" + contents.name + ");";
    out += links.empty() ? "\n" : " link with " + links + "\n";
    out += "// and make an image of at least " + std::to_string(imageBytesFor(placements)) +
           " bytes (makebin -s).\n";
    out += "#ifndef " + guard + "\n#define " + guard + "\n\n";
    out += "extern const unsigned char " + contents.name + "[];\n\n";
    // The ids are positions in the item lists, the same order as the table's entries, so
    // reordering the items changes the numbers that game code is built with.
    for (std::size_t s = 0; s < contents.songItems.size(); ++s)
        out += "#define " + contents.songItems[s].id + " " + std::to_string(s) + "\n";
    for (std::size_t e = 0; e < contents.effectItems.size(); ++e)
        out += "#define " + contents.effectItems[e].id + " " + std::to_string(e) + "\n";
    out += "\n#endif\n";
    return out;
}

// Must number the items just as bankHeader does, so that C and assembly code mean the same song or
// effect by an id.
std::string bankInclude(const BankContents &contents) {
    std::string out = "; The ids of sound bank " + contents.name + "\n";
    for (std::size_t s = 0; s < contents.songItems.size(); ++s)
        out += contents.songItems[s].id + " = " + std::to_string(s) + "\n";
    for (std::size_t e = 0; e < contents.effectItems.size(); ++e)
        out += contents.effectItems[e].id + " = " + std::to_string(e) + "\n";
    return out;
}

// "SONG_" and "my tune.2" give "SONG_MY_TUNE_2". Different names can give the same id: "a b" and
// "a-b" both end in "A_B". The prefix is taken as it is.
std::string bankId(std::string_view prefix, std::string_view name) {
    std::string id(prefix);
    for (char c : name)
        id += std::isalnum(static_cast<unsigned char>(c)) != 0
                  ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                  : '_';
    return id;
}

} // namespace warbler
