// What a file that cannot be loaded as a module is, said after the message of the failed load
// by the command-line programs (the interactive program keeps its messages as they are).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/module.h"

namespace warbler {

// One line on why the load failed and what the file is: another module format ("an XM
// module; Warbler reads four-channel MOD"), a MOD of another channel count ("8 channels;
// Warbler reads four"), plain text, a tag it does not know, or how much too short it is
// ("too short: 500 bytes of the 1084 ..."). `bytes` holds the file as far as a module reaches,
// so all of a file too short. Empty when there is nothing to add (ok, cannot open).
std::string unreadableModuleLine(LoadResult result, std::span<const std::uint8_t> bytes);

} // namespace warbler
