// The preview's song pass on any song data block: the replay from a place in the song into a
// VGM file, as warbler-preview makes its file. Input: byte 0 (bit 0: a 50 Hz console; bit 1:
// the Game Gear stereo byte 1 first; bit 2: frame 0 plays a tick; bit 3: a limit cuts at a
// row; bit 4: a GD3 tag; bit 5: no frame limit, as the preview without -s), the start
// position (2) and row (3), the frame limit in steps of 256 frames less one (4), the
// console's number of frame 0 over 7 (5), then the block. (A pass without a limit can take
// two million frames, which a limit keeps most runs from.) Checked: the pass ends within the frames
// a song can last (twice through every row of the order list at the slowest speed) or at its limit,
// and its file within the bytes those frames can take; the file read back on its own: its header's
// offsets, sizes and times agree with its commands (the end-of-file offset, the data offset, the
// tag's place and length, the total samples, the loop's offset at a command and its samples), the
// commands are the PSG's and the waits' only, and each row's loop entry is at a command; and the
// chip the file leaves is the chip the pass leaves, when it ends or is cut.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/song_layout.h"
#include "replay/song_pass.h"
#include "tests/fuzz/fuzz_support.h"
#include "util/bytes.h"

using namespace warbler;
using warbler::fuzz::require;

namespace {

constexpr std::size_t inputHeader = 6;
constexpr std::uint64_t slowestRowTicks = 256; // a row speed of 0
// Rows before a pass must have looped back or ended: the order list through once, to where
// the song goes on, and through once more; a tick is one call of six or every call.
constexpr std::uint64_t mostFrames =
    (2 * songOrderBytes * rowsPerPattern + 2) * slowestRowTicks * 6 / 5 + 8;
constexpr std::size_t headerBytes = 0x40;
constexpr std::size_t mostBytesPerFrame = 3 + 2 * 16; // a wait, and 16 PSG writes at most

struct ParsedVgm {
    std::vector<bool> commandAt; // where each command starts, the end command too
    std::uint64_t samples = 0;
    std::uint64_t samplesBeforeLoop = 0; // the time at `loopAt`
    std::uint32_t endAt = 0;             // the end command
    PsgRegisters chip;
};

// The command stream from the data offset to the end command, as a player reads it.
ParsedVgm parseCommands(const std::vector<std::uint8_t> &vgm, bool stereo, std::size_t loopAt) {
    ParsedVgm parsed;
    parsed.commandAt.assign(vgm.size(), false);
    std::size_t at = headerBytes;
    while (true) {
        require(at < vgm.size(), "the commands end with the end command");
        parsed.commandAt[at] = true;
        if (at == loopAt)
            parsed.samplesBeforeLoop = parsed.samples;
        const std::uint8_t command = vgm[at];
        if (command == 0x66) {
            parsed.endAt = static_cast<std::uint32_t>(at);
            return parsed;
        }
        if (command == 0x50 || command == 0x4F) {
            require(at + 1 < vgm.size(), "a write command has its byte");
            require(command == 0x50 || (stereo && at == headerBytes),
                    "the stereo byte only as the first command, and only when asked for");
            if (command == 0x50)
                applyPsgWrite(parsed.chip, vgm[at + 1]);
            at += 2;
        } else if (command == 0x61) {
            require(at + 2 < vgm.size(), "a wait has its count");
            parsed.samples += readLe16(vgm.data(), at + 1);
            at += 3;
        } else if (command == 0x62 || command == 0x63) {
            parsed.samples += command == 0x62 ? 735 : 882;
            ++at;
        } else {
            require(command >= 0x70 && command <= 0x7F, "only PSG writes and waits");
            parsed.samples += command - 0x70 + 1u;
            ++at;
        }
    }
}

bool isCommand(const ParsedVgm &parsed, std::size_t at) {
    return at < parsed.commandAt.size() && parsed.commandAt[at];
}

void requireTag(const std::vector<std::uint8_t> &vgm, std::size_t at) {
    require(at + 12 <= vgm.size() && vgm[at] == 'G' && vgm[at + 1] == 'd' && vgm[at + 2] == '3' &&
                vgm[at + 3] == ' ' && readLe32(vgm.data(), at + 4) == 0x100,
            "the tag starts where the header says");
    const std::uint32_t length = readLe32(vgm.data(), at + 8);
    require(at + 12 + length == vgm.size(), "the tag's length runs to the end of the file");
    std::size_t strings = 0;
    for (std::size_t i = at + 12; i + 1 < vgm.size(); i += 2)
        strings += vgm[i] == 0 && vgm[i + 1] == 0;
    require(length % 2 == 0 && strings == 11, "the tag holds its 11 texts");
}

bool sameChip(const PsgRegisters &a, const PsgRegisters &b) {
    return a.toneDivider == b.toneDivider && a.attenuation == b.attenuation &&
           a.noiseControl == b.noiseControl && a.latched == b.latched;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < inputHeader)
        return 0;
    const std::uint8_t flags = data[0];
    const ReplaySong song = standardSong({data + inputHeader, data + size});
    PassSettings settings;
    settings.timing = (flags & 1) != 0 ? palTiming : ntscTiming;
    if ((flags & 2) != 0)
        settings.stereo = data[1];
    settings.firstFrameTicks = (flags & 4) != 0;
    settings.cutAtRow = (flags & 8) != 0;
    settings.frameLimit = (flags & 32) != 0 ? 0 : (std::uint64_t{data[4]} + 1) * 256;
    settings.firstFrame = std::uint64_t{data[5]} * 7;
    Gd3Tag tag{u"fuzz", u"Sega Master System", u"Warbler"};
    settings.tag = (flags & 16) != 0 ? &tag : nullptr;
    ReplayPlayer player;
    settings.lead = startReplay(player, song, settings.timing.pacing, data[2], data[3]);
    PsgRegisters registers;
    const SongPass pass = playPass(player, song, registers, settings);

    // Bounded.
    const std::uint64_t limit = settings.frameLimit;
    require(limit == 0 ? pass.end != PassEnd::cut && pass.frames <= mostFrames
                       : pass.frames <= limit + (settings.cutAtRow ? slowestRowTicks * 2 : 0),
            "the pass ends within the frames a song can last, or at its limit");
    const std::vector<std::uint8_t> &vgm = pass.vgm;
    require(vgm.size() <= headerBytes + 2 + 2 * settings.lead.size() +
                              mostBytesPerFrame * (pass.frames + 1) + 1 + 512,
            "the file within the bytes its frames can take");
    require(pass.rows.size() <= pass.frames + 1, "at most a row a frame");

    // The header against the file.
    require(vgm.size() >= headerBytes && vgm[0] == 'V' && vgm[1] == 'g' && vgm[2] == 'm' &&
                vgm[3] == ' ',
            "a VGM file");
    require(readLe32(vgm.data(), 0x04) + 0x04 == vgm.size(), "the end-of-file offset");
    require(readLe32(vgm.data(), 0x08) == 0x150 && readLe32(vgm.data(), 0x34) + 0x34 == headerBytes,
            "version 1.50, its commands after the header");
    require(readLe32(vgm.data(), 0x0C) == settings.timing.psgClock &&
                readLe32(vgm.data(), 0x24) == settings.timing.framesPerSecond,
            "the console's clock and rate");
    const std::uint32_t loop = readLe32(vgm.data(), 0x1C);
    const std::uint32_t loopSamples = readLe32(vgm.data(), 0x20);
    const std::size_t loopAt = std::size_t{loop} + 0x1C;
    const ParsedVgm parsed = parseCommands(vgm, settings.stereo.has_value(), loopAt);
    const std::uint32_t gd3 = readLe32(vgm.data(), 0x14);
    require(settings.tag == nullptr ? gd3 == 0 && parsed.endAt + 1 == vgm.size()
                                    : gd3 + 0x14 == parsed.endAt + 1,
            "the tag, when there is one, right after the end command");
    if (settings.tag != nullptr)
        requireTag(vgm, parsed.endAt + 1);
    const auto samplesTo = [&](std::uint64_t frame) {
        return samplesBeforeFrame(settings.firstFrame + frame, settings.timing) -
               samplesBeforeFrame(settings.firstFrame, settings.timing);
    };
    require(readLe32(vgm.data(), 0x18) == parsed.samples &&
                parsed.samples == samplesTo(pass.frames),
            "the total samples are the waits' and the frames'");

    if (pass.end == PassEnd::looped) {
        require(pass.loopFrame.has_value() && *pass.loopFrame < pass.frames,
                "a loop goes back to a frame played");
        require(loop != 0 && isCommand(parsed, loopAt) && loopAt < parsed.endAt,
                "the loop offset is at a command before the end");
        require(parsed.samplesBeforeLoop == samplesTo(*pass.loopFrame) &&
                    loopSamples == parsed.samples - parsed.samplesBeforeLoop,
                "the loop starts at its frame's time and lasts to the end");
    } else {
        require(loop == 0 && loopSamples == 0 && !pass.loopFrame, "no loop without one");
        require(sameChip(parsed.chip, registers), "the file leaves the chip the pass leaves");
    }
    std::uint64_t lastFrame = 0;
    for (const RowMark &mark : pass.rows) {
        require(mark.frame >= lastFrame && mark.frame < pass.frames + 1, "rows in time order");
        require(isCommand(parsed, mark.loopEntry), "a row's loop entry is a command");
        lastFrame = mark.frame;
    }
    return 0;
}
