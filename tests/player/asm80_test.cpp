// The README's claim that the generated file is TASM-style: assembled with asm80 (from npm;
// tools/setup installs it into .tools/), the file and our TRILLO.INC give the image that
// warbler-build-rom writes, byte for byte, once the header is completed as it completes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rom/sega_header.h"
#include "rom_build.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;
namespace fs = std::filesystem;

namespace {

std::string asm80Program() {
    return sourceDir() + "/.tools/npm/node_modules/.bin/asm80";
}

// asm80 reads everything but '.text "X"', which it needs as the bytes of X after ".db".
std::string withTextAsBytes(const std::string &source) {
    std::string out;
    std::size_t at = 0;
    while (at < source.size()) {
        const std::size_t end = std::min(source.find('\n', at), source.size());
        std::string line = source.substr(at, end - at);
        at = end + 1;
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr)
            line.pop_back();
        if (line.starts_with(".text \"") && line.size() >= 8 && line.back() == '"') {
            std::string bytes;
            for (unsigned char c : line.substr(7, line.size() - 8))
                bytes += (bytes.empty() ? "" : ",") + std::to_string(c);
            line = ".db " + bytes;
        }
        out += line + (cr ? "\r" : "") + (end < source.size() ? "\n" : "");
    }
    return out;
}

TEST(Asm80, TheGeneratedFileAndTrilloIncGiveTheImageOfTheRomBuild) {
    ASSERT_TRUE(fs::exists(asm80Program())) << asm80Program() << " is missing: run tools/setup";
    PlayerOptions switched;
    switched.playerCallMode = 1;
    switched.vdpCode = 1;
    switched.gameGearStereo = 1;
    modbuild::Song song = smallSong();
    song.name = "Quote \" back \\ end"; // what '.text' carries reaches the image as it is
    for (const PlayerOptions &player : {PlayerOptions{}, switched}) {
        ScratchDir dir;
        const BuiltRom built = buildRom(dir.path.string(), song, player);
        ASSERT_EQ(built.failure, "");
        const std::string converted = withTextAsBytes(built.asmText);
        writeFile(dir.file("song.a80"), {converted.begin(), converted.end()});
        fs::copy_file(sourceDir() + "/player/TRILLO.INC", dir.file("TRILLO.INC"));
        const ProgramRun run = runProgram(
            {asm80Program(), "-m", "Z80", "-t", "bin", "-n", "-o", "asm80.bin", "song.a80"},
            dir.path.string());
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        std::vector<std::uint8_t> image = readFile(dir.file("asm80.bin"));
        ASSERT_EQ(image.size(), built.image.size());
        EXPECT_EQ(completeSegaHeader(image, RomRegion::exportMasterSystem),
                  HeaderResult::completed);
        EXPECT_TRUE(image == built.image) << "call mode " << int{player.playerCallMode};
    }
}

} // namespace
