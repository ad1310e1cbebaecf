// File names between the screen and the file system: the screen works in code page 437,
// the file system in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace warbler {

// A typed name (code page 437) as the file system's name: every character above 127 becomes
// its UTF-8 sequence, the others stay as they are.
std::string typedNameToFileName(std::string_view typed);

// A file name (UTF-8) as the screen shows it: every character that code page 437 has becomes
// that character; a byte that is not part of valid UTF-8, or a character the code page
// lacks, shows as "?".
std::string fileNameForScreen(std::string_view fileName);

} // namespace warbler
