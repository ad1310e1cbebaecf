/*
 * Runs a ROM image on the emulated console and lines up the PSG writes it makes with those of the
 * replay model. playImage drives the console frame by frame, playedFrames drops the silent frames
 * around the start, and firstDifference compares the rest by index. firstRowsAfterBoot judges by
 * T-states instead, handing the moment the start returned to firstRowsOnTime. The checks answer
 * with text, empty for success, so a test can print the cause.
 */
#include "played_frames.h"

#include <algorithm>
#include <cstdio>

namespace warbler::testing {

namespace {

std::string hex(const PsgWrites &writes) {
    std::string text;
    for (std::uint8_t b : writes) {
        char cell[4];
        std::snprintf(cell, sizeof cell, " %02X", b);
        text += cell;
    }
    return text.empty() ? " (none)" : text;
}

} // namespace

void playImage(emu::Console &console, const std::vector<std::uint8_t> &image,
               bool frameInterruptsOn, std::uint16_t callAddress, std::size_t frames,
               std::uint8_t (*pad)(std::size_t frame), emu::VideoSystem video) {
    console.video = video;
    emu::powerOn(console, image, frameInterruptsOn);
    emu::measureCall(console, callAddress);
    for (std::size_t f = 0; f < frames; ++f) {
        console.joypad = pad != nullptr ? pad(f) : emu::joypadIdle;
        emu::runFrame(console);
    }
}

PlayedFrames playedFrames(const emu::Console &console) {
    PlayedFrames played;
    const std::vector<PsgWrites> &all = console.psgFrames;
    std::size_t start = 0;
    // Stops at the last frame even if none wrote, so all[start] below exists for any non-empty
    // recording. Frames {}, {}, W, {}, T give bootFrames 2, startFrames 1 and the played frames W,
    // T.
    while (start + 1 < all.size() && all[start].empty())
        ++start;
    played.bootFrames = start;
    std::size_t next = start + 1;
    while (next < all.size() && all[next].empty()) {
        ++next;
        ++played.startFrames;
    }
    if (!all.empty())
        played.frames.push_back(all[start]);
    played.frames.insert(played.frames.end(), all.begin() + static_cast<std::ptrdiff_t>(next),
                         all.end());
    return played;
}

std::string firstDifference(const PlayedFrames &played, const std::vector<PsgWrites> &expected) {
    // Only a shortage counts: frames beyond the model's are ignored, so a caller can run the
    // console longer to make up for frames the start used.
    if (played.frames.size() < expected.size())
        return "the console played " + std::to_string(played.frames.size()) + " frames";
    for (std::size_t f = 0; f < expected.size(); ++f) {
        if (played.frames[f] != expected[f])
            return "frame " + std::to_string(f) + ": console" + hex(played.frames[f]) + ", model" +
                   hex(expected[f]);
    }
    return "";
}

std::string firstRowsOnTime(const emu::Console &console, std::uint64_t startReturned,
                            const std::vector<PsgWrites> &model, std::uint64_t slack) {
    std::vector<std::size_t> rows; // the model's frames that write, and the writes before them
    std::vector<std::size_t> writesBefore;
    std::size_t writes = 0;
    // Frame 0 is left out because its writes precede startReturned, which upper_bound skips too;
    // both counts therefore begin at the first tick's writes.
    for (std::size_t f = 1; f < model.size() && rows.size() < 2; ++f) {
        if (!model[f].empty()) {
            rows.push_back(f);
            writesBefore.push_back(writes);
        }
        writes += model[f].size();
    }
    const std::vector<std::uint64_t> &times = console.psgWriteTimes;
    const auto first = std::upper_bound(times.begin(), times.end(), startReturned);
    const auto firstIndex = static_cast<std::size_t>(first - times.begin());
    // Passing this test also guarantees that `first` points at a write, since firstIndex is no
    // larger than the index checked.
    if (rows.size() < 2 || firstIndex + writesBefore[1] >= times.size())
        return "fewer than two rows played";
    const std::uint64_t frame = emu::tStatesPerFrame(console.video);
    const auto text = [&](std::uint64_t t) {
        return std::to_string(t / frame) + " frames " + std::to_string(t % frame) + " T-states";
    };
    // Interrupts are taken to fall on multiples of `frame`. A start that returned during frame 3,
    // with the model's first row in frame 1, is due at 4 * frame.
    const std::uint64_t due = (startReturned / frame + rows[0]) * frame;
    const std::uint64_t came = *first;
    const std::uint64_t next = times[firstIndex + writesBefore[1]];
    // Counted from when the first row came, not from when it was due, so its delay is not charged
    // to the second row.
    const std::uint64_t nextDue = came + (rows[1] - rows[0]) * frame;
    const auto off = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; };
    // The first row may be late by `slack` but not early; the second may be off either way.
    if (came < due || came - due > slack || off(next, nextDue) > slack)
        return "the start returned at " + text(startReturned) + "; the first row came at " +
               text(came) + ", due at " + text(due) + "; the next at " + text(next) + ", due at " +
               text(nextDue);
    return "";
}

std::string firstRowsAfterBoot(const std::vector<std::uint8_t> &image, std::uint16_t resume,
                               emu::VideoSystem video, const std::vector<PsgWrites> &model,
                               std::uint64_t slack) {
    emu::Console console;
    console.video = video;
    emu::powerOn(console, image, false);
    emu::watchAddress(console, resume);
    for (std::size_t f = 0; f < firstRowFrames; ++f)
        emu::runFrame(console);
    if (console.watchedTimes.size() != 1)
        return "the program came back from the start " +
               std::to_string(console.watchedTimes.size()) + " times";
    return firstRowsOnTime(console, console.watchedTimes[0], model, slack);
}

std::string startCaseName(const StartCase &c) {
    return "call mode " + std::to_string(c.callMode) + ", frame rate " +
           std::to_string(c.frameRate) + ", " +
           (c.video == emu::VideoSystem::ntsc ? "NTSC" : "PAL");
}

std::string strayRamWrites(const emu::Console &console, std::size_t variableBytes) {
    std::string stray;
    for (std::size_t a = 0; a < console.ramWritten.size(); ++a) {
        // Offsets from $C000: 0x1F00 is $DF00, the bottom of the stack's area, and 0x1FFC is
        // $FFFC's mirror at $DFFC.
        const bool allowed = a < variableBytes || (a >= 0x1F00 && a < 0x1FF0) || a >= 0x1FFC;
        if (console.ramWritten[a] && !allowed)
            stray += " $" + std::to_string(0xC000 + a);
    }
    return stray;
}

TickPacing pacingOn(emu::VideoSystem video) {
    // Five ticks in six calls turn NTSC's 60 calls a second into 50.
    return video == emu::VideoSystem::ntsc ? TickPacing::fiveOfSix : TickPacing::everyCall;
}

TickPacing pacingFor(int frameRate, emu::VideoSystem video) {
    if (frameRate <= 0)
        return pacingOn(video);
    return frameRate == 60 ? TickPacing::fiveOfSix : TickPacing::everyCall;
}

std::uint16_t afterStartCall(const std::vector<std::uint8_t> &image) {
    // Matches the opcodes of `ld hl,nn`, `call nn` and `ei`, ignoring the operands; a match at
    // $0100 gives $0106.
    for (std::size_t i = 0; i + 6 < image.size() && i < 0x4000; ++i)
        if (image[i] == 0x21 && image[i + 3] == 0xCD && image[i + 6] == 0xFB)
            return static_cast<std::uint16_t>(i + 6);
    return 0;
}

std::uint8_t buttonScript(std::size_t frame) {
    const bool down = frame == 500 || (frame >= 900 && frame < 1100) || frame == 1500;
    // A pressed button reads as a cleared bit.
    return down ? emu::joypadIdle & ~emu::joypadButton1 : emu::joypadIdle;
}

std::vector<std::size_t> buttonToggles(std::size_t startFrames) {
    // The hold from 900 counts once. `startFrames` must not exceed 500, or the unsigned
    // subtraction wraps; 2 gives 498, 898 and 1498.
    return {500 - startFrames, 900 - startFrames, 1500 - startFrames};
}

} // namespace warbler::testing
