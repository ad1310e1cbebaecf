/*
 * Makes a song's samples on demand from VGM segments computed ahead. A start, a segment that runs
 * out and a replaced song all go through openSegment, which runs the replay rules over the whole
 * segment and loads the result into the player. renderPsgStream then pulls one console frame at a
 * time through renderFrame, which deals with loops, cuts and replacements between frames. All
 * state lives in the PsgStream without a lock, so calls on one stream must not overlap.
 */
#include "audio/psg_stream.h"

#include <algorithm>
#include <cstring>

namespace warbler {

namespace {

constexpr std::uint64_t segmentSeconds = 600;

SongPlace placeOf(const RowMark &mark) {
    return {mark.position, mark.pattern, mark.row};
}

// The row whose tick falls on `frame`, if one does.
const RowMark *rowAt(const SongPass &pass, std::uint64_t frame) {
    const auto at =
        std::lower_bound(pass.rows.begin(), pass.rows.end(), frame,
                         [](const RowMark &mark, std::uint64_t f) { return mark.frame < f; });
    // Relies on rows in ascending frame order. With rows at frames 0 and 6, frame 4 finds the row
    // at 6, fails the equality test and gives null.
    return at != pass.rows.end() && at->frame == frame ? &*at : nullptr;
}

bool openSegment(PsgStream &stream, ReplayPlayer player, PsgRegisters registers, PsgWrites lead,
                 bool firstFrameTicks) {
    PassSettings settings;
    settings.timing = stream.timing;
    settings.stereo = stream.stereo;
    settings.lead = std::move(lead);
    settings.firstFrameTicks = firstFrameTicks;
    settings.frameLimit = segmentFrameLimit(stream.timing);
    settings.cutAtRow = true;
    settings.firstFrame = stream.framesRendered;
    stream.firstFrame = stream.framesRendered;
    stream.segment = playPass(player, stream.song, registers, settings);
    // By now playPass has moved the player and registers on to the segment's end, which is where a
    // cut segment is continued.
    stream.next = std::move(player);
    stream.nextRegisters = registers;
    stream.frame = 0;
    if (!openVgmPlayer(stream.player, stream.segment.vgm, stream.error)) {
        stream.ended = true;
        return false;
    }
    // The mask is applied again for each segment, since the player has just been opened anew.
    setAudibleVoices(stream.player, stream.audible);
    return true;
}

// A segment that goes on from `player`: a fresh emulator gets every register first.
bool continueFrom(PsgStream &stream, ReplayPlayer player, const PsgRegisters &registers) {
    return openSegment(stream, std::move(player), registers, restoringWrites(registers), true);
}

// The pending song in place of the one playing, from the row that `row` starts.
bool continueWithPendingSong(PsgStream &stream, const RowMark &row) {
    ReplaySong song = std::move(*stream.pendingSong);
    stream.pendingSong.reset();
    // The segment was computed ahead, so `next` already stands at its end; the state kept with the
    // row leads back to just before its tick.
    ReplayPlayer player = row.before;
    PsgRegisters registers = row.registers;
    // Needs the old song beside the new one, so stream.song is overwritten only afterwards.
    applyPsgWrites(registers, replaceReplaySong(player, stream.song, song, stream.timing.pacing,
                                                row.position, row.row));
    stream.song = std::move(song);
    return continueFrom(stream, std::move(player), registers);
}

// Renders the next frame into frameValues; false at the end of the song.
bool renderFrame(PsgStream &stream) {
    // Final until startPsgStream resets the stream: a pending song is not taken up after the end.
    if (stream.ended)
        return false;
    if (stream.frame == stream.segment.frames) {
        switch (stream.segment.end) {
        case PassEnd::ended:
            stream.ended = true;
            return false;
        case PassEnd::looped:
            stream.frame = *stream.segment.loopFrame; // the file loops by itself
            break;
        case PassEnd::cut:
            if (!continueFrom(stream, std::move(stream.next), stream.nextRegisters))
                return false;
            break;
        }
    }
    const RowMark *row = rowAt(stream.segment, stream.frame);
    if (row != nullptr && stream.pendingSong) {
        // Copied because `row` points into stream.segment, which the call below replaces.
        const RowMark mark = *row;
        if (!continueWithPendingSong(stream, mark))
            return false;
        row = rowAt(stream.segment, stream.frame);
    }
    if (row != nullptr)
        stream.place = placeOf(*row);

    const std::uint64_t frame = stream.firstFrame + stream.frame;
    // The difference of two running totals keeps rounding from adding up over the frames.
    const std::uint64_t samples =
        samplesBeforeFrame(frame + 1, stream.timing) - samplesBeforeFrame(frame, stream.timing);
    stream.frameValues.resize(2 * samples);
    stream.frameValuesRead = 0;
    ++stream.frame;
    ++stream.framesRendered;
    if (!playVgm(stream.player, stream.frameValues.data(), samples, stream.error)) {
        stream.ended = true;
        return false;
    }
    return true;
}

} // namespace

std::uint64_t segmentFrameLimit(const ConsoleTiming &timing) {
    // At 60 frames per second this gives 36000 frames.
    return segmentSeconds * timing.framesPerSecond;
}

bool startPsgStream(PsgStream &stream, ReplaySong song, std::optional<std::uint8_t> stereo,
                    const ConsoleTiming &timing, std::uint8_t position, std::uint8_t row,
                    std::string &error) {
    // The channel mask outlives the reset; a pending song, an old error and the frame counts do
    // not.
    const std::uint8_t audible = stream.audible;
    stream = PsgStream{};
    stream.audible = audible;
    stream.timing = timing;
    stream.stereo = stereo;
    stream.song = std::move(song);
    ReplayPlayer player;
    PsgWrites start = startReplay(player, stream.song, timing.pacing, position, row);
    // Set before anything is rendered, so the place can be read ahead of the first sample.
    stream.place = nextPlace(player, stream.song);
    if (!openSegment(stream, std::move(player), PsgRegisters{}, std::move(start), false)) {
        error = stream.error;
        return false;
    }
    return true;
}

std::size_t renderPsgStream(PsgStream &stream, std::int16_t *out, std::size_t samples) {
    std::size_t done = 0;
    while (done < samples) {
        // What a call leaves of a frame waits for the next one. With 735-sample frames and 512
        // asked for, the first call leaves 223 samples; the second takes those and 289 of a new
        // frame.
        if (stream.frameValuesRead == stream.frameValues.size() && !renderFrame(stream))
            break;
        const std::size_t count =
            std::min((stream.frameValues.size() - stream.frameValuesRead) / 2, samples - done);
        std::memcpy(out + 2 * done, stream.frameValues.data() + stream.frameValuesRead,
                    count * 2 * sizeof(std::int16_t));
        stream.frameValuesRead += 2 * count;
        done += count;
    }
    return done;
}

void replacePsgSong(PsgStream &stream, ReplaySong song) {
    // A second replacement before the next row overwrites the first, which is then never heard.
    stream.pendingSong = std::move(song);
}

void setPsgAudible(PsgStream &stream, std::uint8_t audible) {
    stream.audible = audible;
    // With no player open the mask is only stored, and openSegment applies it.
    if (isVgmPlayerOpen(stream.player))
        setAudibleVoices(stream.player, audible);
}

} // namespace warbler
