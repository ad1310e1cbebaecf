// The assembly source as GNU as for Z80 reads it, and what a program's source says about
// the ports it writes. Warbler's files are written for TASM-style assemblers; GNU as reads
// all of them but two kinds of line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace warbler {

// `text` with its TASM-only lines translated and every other byte kept, line ends too:
// '.text "..."' becomes '.ascii' with the bytes between the outer quotes (a backslash and a
// double quote among them as octal escapes, which GNU as reads back as those bytes), and
// '.include NAME' gets quotes around the name.
std::string gnuAsSource(std::string_view text);

// `text` up to its ROM header's ".org $7F80" line, with "LABEL:" in its place: assembled,
// the label is where the song data ends. Empty when there is no such line.
std::string sourceUpToHeader(std::string_view text, std::string_view label);

// The ports written by the `out (PORT), a` lines of `texts`, in order, with PORT a number
// ("$BF", "191") or a name that one of the texts sets with "NAME = number". Ports given
// otherwise (`out (c), a`) are not seen.
std::vector<std::uint8_t> portsWritten(std::span<const std::string_view> texts);

} // namespace warbler
