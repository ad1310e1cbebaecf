#include "core/vgm.h"

#include "util/bytes.h"

namespace warbler {

namespace {

constexpr std::size_t headerBytes = 0x40;
constexpr std::uint8_t commandPsg = 0x50;
constexpr std::uint8_t commandStereo = 0x4F;
constexpr std::uint8_t commandWait = 0x61;
constexpr std::uint8_t commandWaitNtscFrame = 0x62; // 735 samples
constexpr std::uint8_t commandEnd = 0x66;

} // namespace

std::uint32_t samplesBeforeFrame(std::uint64_t frames) {
    return static_cast<std::uint32_t>(frames * cyclesPerFrame * vgmSampleRate / psgClock);
}

std::vector<std::uint8_t> makeVgm(const std::vector<PsgWrites>& frames, std::optional<std::uint8_t> stereo) {
    std::vector<std::uint8_t> out(headerBytes, 0);
    if (stereo) {
        out.push_back(commandStereo);
        out.push_back(*stereo);
    }
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
        for (std::uint8_t byte : frames[frame]) {
            out.push_back(commandPsg);
            out.push_back(byte);
        }
        const std::uint32_t wait = samplesBeforeFrame(frame + 1) - samplesBeforeFrame(frame);
        if (wait == 735) {
            out.push_back(commandWaitNtscFrame);
        } else {
            out.push_back(commandWait);
            out.push_back(static_cast<std::uint8_t>(wait));
            out.push_back(static_cast<std::uint8_t>(wait >> 8));
        }
    }
    out.push_back(commandEnd);

    std::uint8_t* h = out.data();
    h[0] = 'V', h[1] = 'g', h[2] = 'm', h[3] = ' ';
    writeLe32(h, 0x04, static_cast<std::uint32_t>(out.size() - 4)); // end-of-file offset
    writeLe32(h, 0x08, 0x150);                                       // version 1.50
    writeLe32(h, 0x0C, psgClock);                                    // SN76489 clock
    writeLe32(h, 0x18, samplesBeforeFrame(frames.size()));           // total samples
    writeLe32(h, 0x24, 60);                                          // frame rate
    writeLe16(h, 0x28, 0x0009);                                      // noise feedback of the Sega chip
    h[0x2A] = 16;                                                    // noise shift register width
    writeLe32(h, 0x34, headerBytes - 0x34);                          // data offset
    return out;
}

} // namespace warbler
