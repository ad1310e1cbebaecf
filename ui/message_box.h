// Message boxes: the one "Error message" box and the yes/no overwrite question.
#pragma once

#include <string_view>

#include "ui/screen.h"

namespace warbler {

// Shows one line (or two, when line2 is not empty) and waits for a fresh key.
void showError(std::string_view line1, std::string_view line2);

// Asks in `window` (framed) and waits for Y, N, Esc or Ctrl-C; true only for Y or y.
bool askYesNo(Window &window, std::string_view line1, std::string_view line2);

} // namespace warbler
