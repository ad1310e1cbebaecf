// The game driver's model: the rules a test of the driver cannot see from its writes alone.
#include <gtest/gtest.h>

#include <vector>

#include "replay/game_model.h"
#include "song_block.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

SoundBank oneSong() {
    std::vector<std::uint8_t> song = songBlock({0, 0x80}, 1);
    for (std::size_t r = 0; r < 64; ++r)
        setRow(song, 0, r, {toneWord(300, 2), toneWord(200, 0), 15, noiseWord(4, 5, 3)});
    return {{{0, song}}, {}};
}

// A fade over n calls silences the song with the n-th call, whatever the volume, and the
// attenuation climbs evenly on the way.
TEST(GameReplay, AFadeStopsTheSongWithItsLastCall) {
    struct Case {
        std::uint8_t volume;
        std::uint8_t frames;
    };
    for (const Case c : {Case{15, 90}, Case{15, 1}, Case{8, 200}, Case{3, 255}, Case{15, 255},
                         Case{1, 7}, Case{15, 14}}) {
        const std::vector<GameCall> calls = {{1, GameCallKind::volume, c.volume, 0},
                                             {1, GameCallKind::playSong, 0, 0},
                                             {10, GameCallKind::fadeOut, c.frames, 0}};
        GameStates states;
        gameFrames(oneSong(), 10u + c.frames + 5, calls, TickPacing::fiveOfSix, &states);
        for (std::size_t f = 1; f < states.song.size(); ++f)
            ASSERT_EQ(states.song[f], f < 10u + c.frames ? SongState::playing : SongState::none)
                << "volume " << int{c.volume} << ", " << int{c.frames} << " frames: frame " << f;
    }
}

TEST(GameReplay, TheVolumeAddsToEveryAttenuationUpToSilence) {
    PsgWrites writes;
    GameReplay game;
    startBank(game, oneSong(), TickPacing::everyCall);
    setVolume(game, 12);
    playSong(game, 0, false, writes);
    writes.clear();
    gameTick(game, writes);
    // Tone 0 at attenuation 2 + 3, tone 1 at 0 + 3, tone 2 silent, the noise at 5 + 3.
    EXPECT_EQ(writes,
              (PsgWrites{0x8C, 0x12, 0x95, 0xA8, 0x0C, 0xB3, 0xC0, 0x00, 0xDF, 0xE4, 0xF8}));
    setVolume(game, 1);
    writes.clear();
    gameTick(game, writes);
    EXPECT_EQ(writes, (PsgWrites{0x9F, 0xBE, 0xDF, 0xFF})) << "the levels again, at most 15";
}

} // namespace
