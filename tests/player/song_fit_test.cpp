// The room the reports count below the ROM header holds for the program the assembler builds,
// in both song formats.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/report.h"
#include "extended/song_fit.h"
#include "rom_build.h"
#include "tests/engine/fixtures.h"

namespace warbler::testing {
namespace {

TEST(SongFit, TheSongLabelSitsWhereTheReportSaysForEveryPlayerProgram) {
    modbuild::Song song = smallSong();
    for (int bits = 0; bits < 16; ++bits) {
        PlayerOptions player;
        player.extended = (bits & 8) != 0;
        player.vdpCode = (bits & 1) != 0 ? 1 : 2;
        player.playerCallMode = (bits & 2) != 0 ? 1 : 0;
        player.gameGearStereo = (bits & 4) != 0 ? 1 : 0;
        ScratchDir dir;
        const BuiltRom rom = buildRom(dir.path.string(), song, player);
        ASSERT_EQ(rom.failure, "") << bits;
        const auto at = std::search(rom.image.begin(), rom.image.end(), rom.songData.begin(),
                                    rom.songData.end());
        ASSERT_NE(at, rom.image.end()) << bits;

        Module module;
        OptionSet options;
        resetOptions(options);
        ASSERT_EQ(loadModule(dir.file("song.mod"), module, options), LoadResult::ok);
        options.vdpCode = player.vdpCode;
        options.playerCallMode = player.playerCallMode;
        options.gameGearStereo = player.gameGearStereo;
        // The extended song's room counts its bytes as the encoder makes them.
        const SongFit fit = player.extended
                                ? extended::extendedSongFit(options, rom.songData.size())
                                : songFit(module, options);
        EXPECT_EQ(fit.songAddress, static_cast<std::uint32_t>(at - rom.image.begin())) << bits;
        EXPECT_EQ(fit.dataBytes, rom.songData.size()) << bits;
    }
}

} // namespace
} // namespace warbler::testing
