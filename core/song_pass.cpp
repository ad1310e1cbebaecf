#include "core/song_pass.h"

#include <utility>

namespace warbler {

namespace {

constexpr std::size_t rowToneBytes = 9;        // three tones: latch, data, attenuation
constexpr std::size_t rowWritesWithNoise = 11; // the noise control between tones and volume

// A row's writes begin with the latch of tone 0's divider; the routine's other writes (the
// silence) begin with an attenuation.
bool playsRow(const PsgWrites &writes) {
    return !writes.empty() && (writes[0] & 0xF0) == 0x80;
}

std::optional<std::uint8_t> noiseControlWrite(const PsgWrites &writes) {
    if (writes.size() == rowWritesWithNoise)
        return writes[rowToneBytes];
    return std::nullopt;
}

// Writes the row with its noise control first, all at the same instant, and returns the
// offset after that write: a loop back to the row enters there, so that the second time
// round the noise generator is restarted only if the routine would restart it.
std::uint32_t addRow(VgmWriter &writer, const PsgWrites &writes) {
    std::vector<std::uint8_t> rest = writes;
    if (const std::optional<std::uint8_t> control = noiseControlWrite(writes)) {
        rest.erase(rest.begin() + rowToneBytes);
        addPsgWrites(writer, std::span(&*control, 1));
    }
    const std::uint32_t entry = vgmCommandOffset(writer);
    addPsgWrites(writer, rest);
    return entry;
}

std::uint8_t orderEntry(const ReplayState &state, std::size_t position) {
    return position < state.song.size() ? state.song[position] : 0;
}

} // namespace

ReplayState withoutSong(ReplayState &state) {
    std::vector<std::uint8_t> song = std::move(state.song);
    ReplayState copy = state;
    state.song = std::move(song);
    return copy;
}

PsgWrites startSongAt(ReplayState &state, std::vector<std::uint8_t> song, std::uint8_t position,
                      std::uint8_t row, TickPacing pacing) {
    PsgWrites writes = startSong(state, std::move(song), pacing);
    const std::uint8_t entry = orderEntry(state, position);
    if ((position == 0 && row == 0) || position > lastOrderPosition || (entry & songEndBit) != 0)
        return writes;
    state.songPosition = position;
    state.row = static_cast<std::uint8_t>(row % rowsPerPattern);
    state.rowOffset = songOrderBytes + songPatternBytes * entry + songRowBytes * state.row;
    state.songEnded = false;
    return writes;
}

SongPass playPass(ReplayState &state, PsgRegisters &registers, const PassSettings &settings) {
    SongPass pass;
    VgmWriter writer;
    beginVgm(writer, settings.timing, settings.firstFrame);
    if (settings.stereo)
        addStereo(writer, *settings.stereo);
    addPsgWrites(writer, settings.lead);
    applyPsgWrites(registers, settings.lead);

    // Index into pass.rows of each (position, row) played, to find the way back to it.
    std::vector<std::int32_t> rowIndex((lastOrderPosition + 1) * rowsPerPattern, -1);
    PsgWrites writes;
    for (std::uint64_t frame = 0;; ++frame) {
        const bool limitReached = settings.frameLimit != 0 && frame >= settings.frameLimit;
        if (limitReached && !settings.cutAtRow) {
            pass.end = PassEnd::cut;
            break;
        }
        if (frame > 0 || settings.firstFrameTicks) {
            ReplayState before = withoutSong(state);
            const PsgRegisters registersBefore = registers;
            writes.clear();
            playTick(state, writes);
            if (playsRow(writes)) {
                const std::size_t key = before.songPosition * rowsPerPattern + before.row;
                if (rowIndex[key] >= 0) {
                    // The routine writes the noise control again here only if it changed since
                    // the last row; the file's loop entry leaves that write to this point.
                    if (const std::optional<std::uint8_t> control = noiseControlWrite(writes))
                        addPsgWrites(writer, std::span(&*control, 1));
                    const RowMark &back = pass.rows[static_cast<std::size_t>(rowIndex[key])];
                    setVgmLoop(writer, back.loopEntry, back.frame);
                    pass.loopFrame = back.frame;
                    pass.end = PassEnd::looped;
                    break;
                }
                if (limitReached) {
                    before.song = std::move(state.song);
                    state = std::move(before);
                    registers = registersBefore;
                    pass.end = PassEnd::cut;
                    break;
                }
                rowIndex[key] = static_cast<std::int32_t>(pass.rows.size());
                RowMark &mark = pass.rows.emplace_back();
                mark.frame = frame;
                mark.loopEntry = addRow(writer, writes);
                mark.position = before.songPosition;
                mark.pattern = orderEntry(state, before.songPosition);
                mark.row = before.row;
                mark.before = std::move(before);
                mark.registers = registersBefore;
            } else {
                addPsgWrites(writer, writes);
            }
            applyPsgWrites(registers, writes);
        }
        endVgmFrame(writer);
        if (state.songOver) {
            pass.end = PassEnd::ended;
            break;
        }
    }
    pass.frames = writer.frames;
    pass.vgm = finishVgm(writer, settings.tag);
    return pass;
}

} // namespace warbler
