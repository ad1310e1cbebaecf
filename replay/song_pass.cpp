#include "replay/song_pass.h"

#include <utility>

#include "core/song_layout.h"

namespace warbler {

namespace {

constexpr std::uint8_t latchBit = 0x80;

// A tick's writes parted into those of the noise control (its latch byte and any data bytes
// after it) and the rest, each in order, on a chip that latched `latched` before them. A
// noise control write that ends the tick stays with the rest, so that the chip is left with
// the register latched that the routine leaves latched.
void partNoiseControl(const PsgWrites &writes, std::uint8_t latched, PsgWrites &noise,
                      PsgWrites &rest) {
    noise.clear();
    rest.clear();
    std::size_t lastLatch = writes.size();
    for (std::size_t i = writes.size(); i-- > 0;)
        if ((writes[i] & latchBit) != 0) {
            lastLatch = i;
            break;
        }
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const std::uint8_t byte = writes[i];
        if ((byte & latchBit) != 0)
            latched = static_cast<std::uint8_t>(byte >> 4 & 0x07);
        const bool inLastWrite = i >= lastLatch;
        (latched == noiseControlRegister && !inLastWrite ? noise : rest).push_back(byte);
    }
}

// Writes a row with its noise control first, all at the same instant, and returns the
// offset after that write: a loop back to the row enters there, so that the second time
// round the noise generator is restarted only if the routine would restart it.
std::uint32_t addRow(VgmWriter &writer, const PsgWrites &writes, std::uint8_t latched,
                     PsgWrites &noise, PsgWrites &rest) {
    partNoiseControl(writes, latched, noise, rest);
    addPsgWrites(writer, noise);
    const std::uint32_t entry = vgmCommandOffset(writer);
    addPsgWrites(writer, rest);
    return entry;
}

} // namespace

SongPass playPass(ReplayPlayer &player, const ReplaySong &song, PsgRegisters &registers,
                  const PassSettings &settings) {
    SongPass pass;
    VgmWriter writer;
    beginVgm(writer, settings.timing, settings.firstFrame);
    if (settings.stereo)
        addStereo(writer, *settings.stereo);
    addPsgWrites(writer, settings.lead);
    applyPsgWrites(registers, settings.lead);

    // Index into pass.rows of each place played, to find the way back to it.
    std::vector<std::int32_t> rowIndex((lastOrderPosition + 1) * rowsPerPattern, -1);
    TickEvents events;
    PsgWrites noise, rest;
    bool looped = false; // the song has looped since the pass began
    bool ended = false;
    for (std::uint64_t frame = 0; !ended; ++frame) {
        const bool limitReached = settings.frameLimit != 0 && frame >= settings.frameLimit;
        if (limitReached && !settings.cutAtRow) {
            pass.end = PassEnd::cut;
            break;
        }
        if (frame > 0 || settings.firstFrameTicks) {
            ReplayPlayer before = player;
            const PsgRegisters registersBefore = registers;
            tickReplay(player, song, events);
            if (events.row) {
                const SongPlace place = *events.row;
                const std::size_t key = std::size_t{place.position} * rowsPerPattern + place.row;
                const bool known = key < rowIndex.size();
                if (looped && known && rowIndex[key] >= 0) {
                    // The routine writes the noise control again here only if it changed since
                    // the last row; the file's loop entry leaves that write to this point.
                    partNoiseControl(events.writes, registersBefore.latched, noise, rest);
                    addPsgWrites(writer, noise);
                    const RowMark &back = pass.rows[static_cast<std::size_t>(rowIndex[key])];
                    setVgmLoop(writer, back.loopEntry, back.frame);
                    pass.loopFrame = back.frame;
                    pass.end = PassEnd::looped;
                    break;
                }
                if (limitReached) {
                    player = std::move(before);
                    registers = registersBefore;
                    pass.end = PassEnd::cut;
                    break;
                }
                if (known)
                    rowIndex[key] = static_cast<std::int32_t>(pass.rows.size());
                RowMark &mark = pass.rows.emplace_back();
                mark.frame = frame;
                mark.loopEntry =
                    addRow(writer, events.writes, registersBefore.latched, noise, rest);
                mark.position = place.position;
                mark.pattern = place.pattern;
                mark.row = place.row;
                mark.before = std::move(before);
                mark.registers = registersBefore;
            } else {
                addPsgWrites(writer, events.writes);
            }
            applyPsgWrites(registers, events.writes);
            looped = looped || events.looped.has_value();
            ended = events.ended;
        }
        endVgmFrame(writer);
        if (ended)
            pass.end = PassEnd::ended;
    }
    pass.frames = writer.frames;
    pass.vgm = finishVgm(writer, settings.tag);
    return pass;
}

} // namespace warbler
