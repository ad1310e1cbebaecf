// warbler-build-rom --header: the Sega header of an image built elsewhere completed in place,
// by the rules of the images the ROM build makes; images it cannot complete stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rom/sega_header.h"
#include "rom_build.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

// An image of `bytes` bytes of changing values, with "TMR SEGA" at $7FF0 when `marked`.
std::vector<std::uint8_t> image(std::size_t bytes, bool marked = true) {
    // The values come from the index alone, so each call with the same size gives the same image.
    // i * 13 by itself repeats every 256 bytes; i / 509 shifts the later ones, so byte 0 is 0 but
    // byte 512 is 1.
    std::vector<std::uint8_t> made(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        made[i] = static_cast<std::uint8_t>(i * 13 + i / 509);
    const std::string mark = "TMR SEGA";
    // The mark fills $7FF0 to $7FF7, so a shorter image gets none even when `marked` is true: the
    // 0x4000 case below relies on this.
    if (marked && bytes >= 0x8000)
        std::copy(mark.begin(), mark.end(), made.begin() + 0x7FF0);
    return made;
}

TEST(BuildRomHeader, CompletesTheHeaderInPlaceWithTheRegionOfTheName) {
    struct Case {
        const char *name;
        std::size_t bytes;
        std::uint8_t last; // region << 4 | size code
    };
    // A 64 KB "game.GG" expects region 7 and size code 0xE, so 7 << 4 | 0xE = 0x7E. The suffix
    // counts in either letter case, ".bin" gets region 4 as ".sms" does, and a folder's ".gg" has
    // no say.
    const Case cases[] = {
        {"game.sms", 0x10000, 0x4E}, {"game.GG", 0x10000, 0x7E}, {"small.gg", 0x8000, 0x7C},
        {"big.sms", 0x20000, 0x4F},  {"game.bin", 0xC000, 0x4D}, {"dir.gg/game.sms", 0x8000, 0x4C},
    };
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("dir.gg"));
    for (const Case &c : cases) {
        const std::vector<std::uint8_t> before = image(c.bytes);
        writeFile(dir.file(c.name), before);
        const ProgramRun run =
            runProgram({buildRomProgram(), "--header", c.name}, dir.path.string());
        EXPECT_EQ(run.exitStatus, 0) << c.name << ": " << run.output;
        EXPECT_EQ(run.output, "") << c.name;
        // Starting from the old bytes and changing just three makes the comparison fail if the
        // program touches any other byte or the file's length.
        std::vector<std::uint8_t> expected = before;
        const std::uint16_t sum = romChecksum(before, c.bytes);
        // The checksum is stored low byte first.
        expected[0x7FFA] = static_cast<std::uint8_t>(sum);
        expected[0x7FFB] = static_cast<std::uint8_t>(sum >> 8);
        expected[0x7FFF] = c.last;
        EXPECT_TRUE(readFile(dir.file(c.name)) == expected) << c.name;
    }
}

TEST(BuildRomHeader, AnImageItCannotCompleteStaysAsItWas) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::uint8_t> image; // written as game.sms first
        int exitStatus;
        std::string message;
    };
    // Exit status 1 goes with an image that is unreadable or cannot be completed, 2 with options
    // that do not go together. 0x9000 bytes is 36 KB, between two nameable sizes, and carries the
    // mark, so its size alone stops it.
    const Case cases[] = {
        {{"--header", "game.sms"},
         image(0x10000, false),
         1,
         "\"game.sms\" has no \"TMR SEGA\" at $7FF0, so no header to complete"},
        {{"--header", "game.sms"},
         image(0x9000),
         1,
         "\"game.sms\" is 36864 bytes, a size its header cannot name (32, 48, 64, 128, 256 or "
         "512 KB)"},
        {{"--header", "game.sms"}, image(0x4000), 1, "has no \"TMR SEGA\" at $7FF0"},
        {{"--header", "none.sms"}, image(0x8000), 1, "cannot read the image \"none.sms\""},
        {{"--header", "game.sms", "-o", "other.sms"},
         image(0x8000),
         2,
         "--header completes IMAGE in place: no -o and no -c with it"},
        {{"--header", "game.sms", "-c", "x.cfg"}, image(0x8000), 2, "no -o and no -c with it"},
    };
    ScratchDir dir;
    for (const Case &c : cases) {
        // Written anew for each case, also when the arguments name none.sms, so the check for
        // unchanged bytes holds for every case.
        writeFile(dir.file("game.sms"), c.image);
        std::vector<std::string> arguments{buildRomProgram()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = runProgram(arguments, dir.path.string());
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
        EXPECT_TRUE(run.output.starts_with("warbler-build-rom: ")) << run.output;
        // A search, since some cases give only part of the message.
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_TRUE(readFile(dir.file("game.sms")) == c.image) << c.message;
        EXPECT_FALSE(std::filesystem::exists(dir.file("other.sms")));
    }
}

} // namespace
