// One run of a replay into a VGM file: from a place in the song until the song ends, comes
// back after a loop to a row it has already played (the file then loops there), or reaches a
// frame limit; with the place and the replay state of every row it played. It reads the
// model's events only, so it records every song format alike.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/psg_registers.h"
#include "core/vgm.h"
#include "replay/replay.h"

namespace warbler {

enum class PassEnd : std::uint8_t {
    ended,  // the song fell silent for good; its last frame is in the file
    looped, // the next row was one played before: the file loops back to it
    cut,    // the frame limit came first
};

struct RowMark {
    std::uint64_t frame = 0;     // the frame whose tick played the row
    std::uint32_t loopEntry = 0; // where in the file a loop back to this row goes on
    std::uint8_t position = 0;
    std::uint8_t pattern = 0;
    std::uint8_t row = 0;
    ReplayPlayer before;    // the replay state before that tick
    PsgRegisters registers; // the chip before that tick
};

struct PassSettings {
    ConsoleTiming timing = ntscTiming;
    std::optional<std::uint8_t> stereo; // the Game Gear stereo byte, written first
    PsgWrites lead;                     // written at the start of frame 0
    bool firstFrameTicks = false;       // frame 0 plays a tick after the lead, or only the lead
    std::uint64_t frameLimit = 0;       // 0 = no limit
    bool cutAtRow = false;              // cut before the first row at or past the limit
    std::uint64_t firstFrame = 0;       // the console's number of frame 0 (for the frame lengths)
    const Gd3Tag *tag = nullptr;
};

struct SongPass {
    std::vector<std::uint8_t> vgm;
    std::vector<RowMark> rows;              // in the order played
    std::uint64_t frames = 0;               // frames in the file before it loops or ends
    std::optional<std::uint64_t> loopFrame; // the frame the loop goes back to
    PassEnd end = PassEnd::ended;
};

// Plays `song` on from where `player` (a song not ended) stands, `registers` following the
// chip. At a cut both are left as they stand before the first frame that is not in the file,
// so that playing on from them continues the song; otherwise as the last frame left them.
SongPass playPass(ReplayPlayer &player, const ReplaySong &song, PsgRegisters &registers,
                  const PassSettings &settings);

} // namespace warbler
