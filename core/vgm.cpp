/*
 * Builds a VGM file in one growing byte vector: a blank header first, then commands, the end
 * command and an optional tag, with the header filled in last. Passing time only adds to a count
 * of pending samples, which is written as waits just before the next command. A writer therefore
 * goes through beginVgm, then writes and endVgmFrame for each frame, and finishVgm at the end,
 * which moves the bytes out. A loop point has to be taken between those calls, at the moment the
 * song reaches it.
 */
#include "core/vgm.h"

#include <algorithm>

#include "util/bytes.h"

namespace warbler {

namespace {

constexpr std::size_t headerBytes = 0x40;
constexpr std::uint8_t commandPsg = 0x50;
constexpr std::uint8_t commandStereo = 0x4F;
constexpr std::uint8_t commandWait = 0x61;          // 16-bit count follows
constexpr std::uint8_t commandWaitNtscFrame = 0x62; // 735 samples
constexpr std::uint8_t commandWaitPalFrame = 0x63;  // 882 samples
constexpr std::uint8_t commandWaitShort = 0x70;     // plus n: n + 1 samples
constexpr std::uint8_t commandEnd = 0x66;
constexpr std::uint32_t gd3Version = 0x100;
constexpr std::size_t gd3Fields = 11; // names in English and Japanese, date, converter, notes

// Splits the pending time into waits of at most 65535 samples: 70000 becomes one of 65535 and one
// of 4465. Leaves nothing pending.
void writeWaits(VgmWriter &writer) {
    std::vector<std::uint8_t> &out = writer.bytes;
    while (writer.pendingSamples > 0) {
        const auto wait =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(writer.pendingSamples, 0xFFFF));
        if (wait == 735) {
            out.push_back(commandWaitNtscFrame);
        } else if (wait == 882) {
            out.push_back(commandWaitPalFrame);
        } else if (wait <= 16) {
            // The loop condition keeps wait at 1 or more, so the codes run from 0x70 to 0x7F.
            out.push_back(static_cast<std::uint8_t>(commandWaitShort + wait - 1));
        } else {
            out.push_back(commandWait);
            out.push_back(static_cast<std::uint8_t>(wait));
            out.push_back(static_cast<std::uint8_t>(wait >> 8));
        }
        writer.pendingSamples -= wait;
    }
}

// UTF-16, low byte first, closed by a zero unit. An empty text is just those two zero bytes.
void appendText(std::vector<std::uint8_t> &out, const std::u16string &text) {
    for (char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

// Fields are known by their position alone, so unused ones are still written as empty texts. The
// texts are gathered first because their length stands before them.
void appendGd3(std::vector<std::uint8_t> &out, const Gd3Tag &tag) {
    std::vector<std::uint8_t> texts;
    const std::u16string none;
    const std::u16string *fields[gd3Fields] = {&tag.trackName,  &none,          &none, &none,
                                               &tag.systemName, &none,          &none, &none,
                                               &none,           &tag.converter, &none};
    for (const std::u16string *field : fields)
        appendText(texts, *field);
    const std::size_t at = out.size();
    out.resize(at + 12);
    out[at] = 'G', out[at + 1] = 'd', out[at + 2] = '3', out[at + 3] = ' ';
    writeLe32(out.data(), at + 4, gd3Version);
    writeLe32(out.data(), at + 8, static_cast<std::uint32_t>(texts.size()));
    out.insert(out.end(), texts.begin(), texts.end());
}

} // namespace

// Multiplies before dividing, in 64 bits, so only the final result is rounded. NTSC frames 1 and 2
// end at samples 735 and 1471, making the second 736 long.
std::uint64_t samplesBeforeFrame(std::uint64_t frames, const ConsoleTiming &timing) {
    return frames * timing.cyclesPerFrame * vgmSampleRate / timing.psgClock;
}

void beginVgm(VgmWriter &writer, const ConsoleTiming &timing, std::uint64_t firstFrame) {
    writer = VgmWriter{};
    writer.timing = timing;
    writer.firstFrame = firstFrame;
    writer.bytes.assign(headerBytes, 0);
}

void addPsgWrites(VgmWriter &writer, std::span<const std::uint8_t> writes) {
    // Returning before the waits are written lets silent frames merge: 735 + 736 samples become a
    // single wait of 1471.
    if (writes.empty())
        return;
    writeWaits(writer);
    for (std::uint8_t byte : writes) {
        writer.bytes.push_back(commandPsg);
        writer.bytes.push_back(byte);
    }
}

void addStereo(VgmWriter &writer, std::uint8_t stereo) {
    writeWaits(writer);
    writer.bytes.push_back(commandStereo);
    writer.bytes.push_back(stereo);
}

void endVgmFrame(VgmWriter &writer) {
    const std::uint64_t frame = writer.firstFrame + writer.frames;
    // The difference of two running totals, so rounding never adds up over a long song.
    writer.pendingSamples +=
        samplesBeforeFrame(frame + 1, writer.timing) - samplesBeforeFrame(frame, writer.timing);
    ++writer.frames;
}

// Writing the waits first keeps the time before the loop point out of the loop, where it would be
// repeated on every pass.
std::uint32_t vgmCommandOffset(VgmWriter &writer) {
    writeWaits(writer);
    return static_cast<std::uint32_t>(writer.bytes.size());
}

// The frame counts from the file's start, as finishVgm adds firstFrame to it.
void setVgmLoop(VgmWriter &writer, std::uint32_t offset, std::uint64_t frame) {
    writer.loopOffset = offset;
    writer.loopFrame = frame;
}

std::vector<std::uint8_t> finishVgm(VgmWriter &writer, const Gd3Tag *tag) {
    writeWaits(writer);
    std::vector<std::uint8_t> &out = writer.bytes;
    out.push_back(commandEnd);
    const auto gd3At = static_cast<std::uint32_t>(out.size());
    if (tag != nullptr)
        appendGd3(out, *tag);

    const ConsoleTiming &timing = writer.timing;
    const std::uint64_t start = samplesBeforeFrame(writer.firstFrame, timing);
    const std::uint64_t total =
        samplesBeforeFrame(writer.firstFrame + writer.frames, timing) - start;
    // Taken only after the last append, since growth may move the vector's storage.
    std::uint8_t *h = out.data();
    h[0] = 'V', h[1] = 'g', h[2] = 'm', h[3] = ' ';
    // Header offsets count from their own field, hence the subtractions: data at 0x40 is stored at
    // 0x34 as 0x0C.
    writeLe32(h, 0x04, static_cast<std::uint32_t>(out.size() - 0x04)); // end-of-file offset
    writeLe32(h, 0x08, 0x150);                                         // version 1.50
    writeLe32(h, 0x0C, timing.psgClock);                               // SN76489 clock
    if (tag != nullptr)
        writeLe32(h, 0x14, gd3At - 0x14);                  // GD3 offset
    writeLe32(h, 0x18, static_cast<std::uint32_t>(total)); // total samples
    // Without a loop both fields keep the zeros from beginVgm, which mean no loop.
    if (writer.loopOffset) {
        writeLe32(h, 0x1C, *writer.loopOffset - 0x1C); // loop offset
        // From the loop's frame to the end, in the console's frames as the file counts them.
        const std::uint64_t beforeLoop =
            samplesBeforeFrame(writer.firstFrame + writer.loopFrame, timing) - start;
        writeLe32(h, 0x20, static_cast<std::uint32_t>(total - beforeLoop));
    }
    writeLe32(h, 0x24, timing.framesPerSecond); // frame rate
    writeLe16(h, 0x28, 0x0009);                 // noise feedback of the Sega chip
    h[0x2A] = 16;                               // noise shift register width
    writeLe32(h, 0x34, headerBytes - 0x34);     // data offset
    // A plain return would copy, as out is a reference. The writer needs beginVgm before it is
    // used again.
    return std::move(out);
}

std::vector<std::uint8_t> makeVgm(const std::vector<PsgWrites> &frames,
                                  std::optional<std::uint8_t> stereo, const ConsoleTiming &timing) {
    VgmWriter writer;
    beginVgm(writer, timing);
    if (stereo)
        addStereo(writer, *stereo);
    for (const PsgWrites &writes : frames) {
        addPsgWrites(writer, writes);
        endVgmFrame(writer);
    }
    return finishVgm(writer);
}

} // namespace warbler
