/*
 * Helpers that find addresses in a built C game, take commands out of the README and play the
 * image. mapAddress turns a symbol into an address, callOf turns that into the place of its call,
 * and playGame measures the call there. The lookups report failure as 0 or "", which callers must
 * check.
 */
#include "sdcc_build.h"

#include <charconv>
#include <filesystem>
#include <sstream>

#include "tests/engine/fixtures.h"

namespace warbler::testing {

std::uint16_t mapAddress(const std::string &map, const std::string &name) {
    std::istringstream in(map);
    std::string address;
    std::string symbol;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        // Lines whose second word is not exactly the name are passed over, headings included.
        if (words >> address >> symbol && symbol == name) {
            unsigned value = 0;
            std::from_chars(address.data(), address.data() + address.size(), value, 16);
            return static_cast<std::uint16_t>(value);
        }
    }
    return 0;
}

std::uint16_t callOf(const std::vector<std::uint8_t> &image, std::uint16_t target) {
    std::uint16_t found = 0;
    for (std::size_t i = 0; i + 2 < image.size() && i < 0x4000; ++i) {
        // 0xCD is the Z80's call, its target stored low byte first: 0x8123 appears as CD 23 81.
        if (image[i] == 0xCD && image[i + 1] == (target & 0xFF) && image[i + 2] == target >> 8) {
            if (found != 0)
                return 0;
            found = static_cast<std::uint16_t>(i);
        }
    }
    return found;
}

std::string fencedBlock(const std::string &markdown, const std::string &heading,
                        const std::string &kind) {
    // The newlines on both sides make the heading match a whole line, not part of a longer one.
    const std::size_t at = markdown.find("\n" + heading + "\n");
    const std::string fence = "\n```" + kind + "\n";
    const std::size_t open = at == std::string::npos ? at : markdown.find(fence, at);
    if (open == std::string::npos)
        return "";
    const std::size_t from = open + fence.size();
    const std::size_t close = markdown.find("\n```\n", from);
    // The + 1 keeps the newline that ends the block's last line.
    return close == std::string::npos ? "" : markdown.substr(from, close + 1 - from);
}

void linkRepository(const std::string &dir) {
    for (const char *folder : {"player", "examples", "tests"})
        std::filesystem::create_directory_symlink(sourceDir() + "/" + folder, dir + "/" + folder);
    // A relative link target would be resolved from `dir`, so the build folder's path is made
    // absolute.
    std::filesystem::create_directory_symlink(std::filesystem::absolute(binaryDir()),
                                              dir + "/build");
}

void playGame(emu::Console &console, const std::vector<std::uint8_t> &image,
              std::uint16_t callAddress, std::size_t frames, std::uint8_t (*pad)(std::size_t frame),
              emu::VideoSystem video) {
    console.video = video;
    emu::powerOn(console, image, false);
    emu::measureCall(console, callAddress);
    bool started = false;
    for (std::size_t f = 0; f < frames; ++f) {
        console.joypad = pad != nullptr ? pad(f) : emu::joypadIdle;
        emu::runFrame(console);
        // Checked after a whole frame, so RAM writes made in the same frame as the first PSG write
        // are forgotten too.
        if (!started && console.psgWriteCount > 0) {
            console.ramWritten.fill(false);
            started = true;
        }
    }
}

} // namespace warbler::testing
