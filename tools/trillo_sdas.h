// The replay routine for SDCC games: TRILLO_GAME.INC (or TRILLO.INC), written for TASM-style
// assemblers and GNU as, turned into the syntax of sdasz80 (player/trillo.s), with its
// variables in a RAM area of their own and the C entry points of player/trillo.h. One
// source, so the two routines never drift.
#pragma once

#include <string>
#include <string_view>

namespace warbler {

// The area the routine's seven variables go into, and the one its code goes into.
inline constexpr std::string_view trilloRamArea = "_TRILLO_RAM";
inline constexpr std::string_view trilloCodeArea = "_CODE";

struct SdasTranslation {
    std::string text;  // the whole trillo.s, LF line ends
    std::string error; // empty on success; else "LINE: what the line holds that cannot be
                       // translated", and `text` is incomplete
};

// Translates the routine (`source`): "$" hexadecimal becomes "0x", immediate operands get
// "#", the entry points (the three every routine has, and the game calls) become global
// labels with their C names beside them; a "TRILLO_GAME_RAM = ..." line with a decimal
// "TRILLO_GAME_RAM_BYTES = N" becomes a label of N bytes in the RAM area; and a name
// the routine uses must be its own, one of its seven variables, or a register. Directives
// other than ".db" and ".dw", strings and a lone "$" are refused, so that nothing is
// translated on a guess.
SdasTranslation translateTrilloToSdas(std::string_view source);

} // namespace warbler
