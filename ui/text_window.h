// The text window: lines too many or too long for one screen, in a window over rows 1 to 23,
// each line wrapped at blanks to the window's width and the whole scrolled with the list
// movement keys.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace warbler {

// The text columns and rows the window shows at once.
inline constexpr std::size_t textWindowColumns = 78;
inline constexpr std::size_t textWindowRows = 18;

// `lines` as rows of at most `width` characters: a longer line breaks at its last blank that
// fits (or, without one, after `width` characters), and its continuation rows start two
// blanks deeper than the line's own leading blanks. An empty line stays one empty row.
std::vector<std::string> wrapLines(std::span<const std::string> lines, std::size_t width);

// Shows the wrapped `lines` under `title` and waits: Up and Down scroll one row, PgUp and
// PgDn a window's worth, Home and End to the start and the end; any other key closes the
// window, and the screen is then as it was. Keys typed before it opened are discarded.
void showTextWindow(std::string_view title, std::span<const std::string> lines);

} // namespace warbler
