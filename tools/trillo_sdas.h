// The replay routines for SDCC games: TRILLO_GAME.INC (or TRILLO.INC) and TRILLOX.INC,
// written for TASM-style assemblers and GNU as, turned into the syntax of sdasz80
// (player/trillo.s, player/trillox.s), with their variables in a RAM area of their own and
// the C entry points of player/trillo.h and player/trillox.h. One source each, so that a
// routine and its SDCC file never drift.
#pragma once

#include <string>
#include <string_view>

namespace warbler {

// The routine's file name and that of the sdasz80 file made of it, for the new file's opening
// comment; its name without the extension is the module's, and with ".h" the C header's.
struct SdasNames {
    std::string_view source = "TRILLO_GAME.INC";
    std::string_view output = "trillo.s";
};

// The area the routine's variables go into, and the one its code goes into.
inline constexpr std::string_view trilloRamArea = "_TRILLO_RAM";
inline constexpr std::string_view trilloCodeArea = "_CODE";

struct SdasTranslation {
    std::string text;  // the whole trillo.s, LF line ends
    std::string error; // empty on success; else "LINE: what the line holds that cannot be
                       // translated", and `text` is incomplete
};

// Translates the routine (`source`): "$" hexadecimal becomes "0x", immediate operands get
// "#", indexed operands "(IX+d)" become "d(ix)", "$" alone in an instruction "."; the entry
// points (the three every routine has, and the game calls) become global labels with their C
// names beside them. The RAM: those of TRILLO's seven variables that the routine uses (the
// including program defines them), and each name NAME that it uses with a constant
// NAME_BYTES = size (a constant expression), whether it places NAME with a constant line or
// leaves it to the including program, become labels of their sizes in the RAM area. A name
// the routine uses must be its own, a variable, or a register. Directives other than ".db"
// and ".dw", strings and a "$" alone outside an instruction are refused, so that nothing is
// translated on a guess.
SdasTranslation translateTrilloToSdas(std::string_view source, const SdasNames &names = {});

} // namespace warbler
