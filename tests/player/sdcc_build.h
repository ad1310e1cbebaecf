// What the tests of C games share: reading the linker's map and the image, the README's code
// blocks, and a folder that looks like the repository's top one for the README's commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console.h"

namespace warbler::testing {

// The address the linker's map gives `name`, or 0.
std::uint16_t mapAddress(const std::string &map, const std::string &name);

// The one `call target` in the image's first 16 KB, or 0 (none, or more than one).
std::uint16_t callOf(const std::vector<std::uint8_t> &image, std::uint16_t target);

// The text of the first fenced block of `kind` ("c", "sh") after the line `heading` in
// `markdown`, its line ends kept; "" when there is none.
std::string fencedBlock(const std::string &markdown, const std::string &heading,
                        const std::string &kind);

// Links player/, examples/ and tests/ of the source tree and build/ (the build folder) into
// `dir`, so that the README's commands run there as they are.
void linkRepository(const std::string &dir);

// Plays a C game's `image` as playImage does (frame interrupts as the game enables them), but
// forgets the RAM writes of the start code (which clears all of RAM) once the start's first
// PSG writes show that trillo_init has run.
void playGame(emu::Console &console, const std::vector<std::uint8_t> &image,
              std::uint16_t callAddress, std::size_t frames,
              std::uint8_t (*pad)(std::size_t frame) = nullptr,
              emu::VideoSystem video = emu::VideoSystem::ntsc);

} // namespace warbler::testing
