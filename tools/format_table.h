// warbler-score --formats: the standard song format against the extended one, both with the
// faithful preset, per module: the likeness score, its contour part and the two together.
#pragma once

#include <string>
#include <vector>

namespace warbler::audio {

// Scores each module file of `modules` over its first `seconds` in both formats and prints
// the table and its summary; 1 when a module cannot be scored, else 0.
int printFormatTable(const std::vector<std::string> &modules, double seconds);

} // namespace warbler::audio
