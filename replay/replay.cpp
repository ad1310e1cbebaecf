/*
 * Routes each replay call to the model of the song's format. startReplay picks the model by that
 * format and puts a fresh state of it in the player's variant. Ticks, toggles and place queries
 * then visit the variant, so the state held, not the song passed in, selects the overload.
 * replayFrames strings a start, ticks and toggles together into the writes of a whole run.
 */
#include "replay/replay.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace warbler {

namespace {

// The dispatch: for each format's state, its model's tick, toggle and place.
void tick(TrilloState &state, const ReplaySong &song, TickEvents &events) {
    tickTrillo(state, song.bytes, events);
}
void toggle(TrilloState &state, PsgWrites &writes) {
    toggleTrillo(state, writes);
}
SongPlace place(const TrilloState &state, const ReplaySong &song) {
    return trilloPlace(state, song.bytes);
}

SongPlace placeOf(const extended::RowPlace &place) {
    return {place.position, place.pattern, place.row};
}
void tick(extended::ReplayState &state, const ReplaySong &song, TickEvents &events) {
    // Callers reuse `events` from tick to tick, and the row and loop below are filled only when
    // reported, so those of the last tick must go first.
    events = TickEvents{};
    extended::TickReport report;
    extended::playTick(state, song.bytes, events.writes, &report);
    if (report.row)
        events.row = placeOf(*report.row);
    if (report.looped)
        events.looped = placeOf(*report.looped);
    events.ended = report.ended;
}
void toggle(extended::ReplayState &state, PsgWrites &writes) {
    extended::toggleSound(state, writes);
}
SongPlace place(const extended::ReplayState &state, const ReplaySong &song) {
    return placeOf(extended::nextPlace(state, song.bytes));
}

} // namespace

ReplaySong standardSong(std::vector<std::uint8_t> block) {
    return {SongFormat::standard, std::move(block)};
}

ReplaySong extendedSong(std::vector<std::uint8_t> bytes) {
    return {SongFormat::extended, std::move(bytes)};
}

// A player that was never started holds the first alternative and so answers `standard`.
SongFormat formatOf(const ReplayPlayer &player) {
    // The states stand in the variant in the order of the formats.
    return static_cast<SongFormat>(player.state.index());
}

PsgWrites startReplay(ReplayPlayer &player, const ReplaySong &song, TickPacing pacing,
                      std::uint8_t position, std::uint8_t row) {
    switch (song.format) {
    case SongFormat::standard:
        return startTrillo(player.state.emplace<TrilloState>(), song.bytes, pacing, position, row);
    case SongFormat::extended:
        return extended::startSongAt(player.state.emplace<extended::ReplayState>(), song.bytes,
                                     pacing, position, row);
    }
    return {};
}

PsgWrites replaceReplaySong(ReplayPlayer &player, const ReplaySong &playing, const ReplaySong &song,
                            TickPacing pacing, std::uint8_t position, std::uint8_t row) {
    // An extended state holds offsets into its own bytes, so one changed byte forces a new start;
    // a standard state goes on with another standard block.
    const bool goesOn = formatOf(player) == song.format &&
                        (song.format == SongFormat::standard || song.bytes == playing.bytes);
    if (goesOn)
        return {};
    return startReplay(player, song, pacing, position, row);
}

void tickReplay(ReplayPlayer &player, const ReplaySong &song, TickEvents &events) {
    // The visit goes by the state alone: a song of the other format would have its bytes read by
    // the wrong model.
    assert(formatOf(player) == song.format);
    std::visit([&](auto &state) { tick(state, song, events); }, player.state);
}

void toggleReplaySound(ReplayPlayer &player, PsgWrites &writes) {
    std::visit([&](auto &state) { toggle(state, writes); }, player.state);
}

SongPlace nextPlace(const ReplayPlayer &player, const ReplaySong &song) {
    return std::visit([&](const auto &state) { return place(state, song); }, player.state);
}

std::vector<PsgWrites> replayFrames(const ReplaySong &song, std::size_t frameCount,
                                    std::span<const std::size_t> toggleFrames, TickPacing pacing) {
    std::vector<PsgWrites> frames;
    if (frameCount == 0)
        return frames;
    frames.reserve(frameCount);
    ReplayPlayer player;
    frames.push_back(startReplay(player, song, pacing));
    TickEvents events;
    for (std::size_t frame = 1; frame < frameCount; ++frame) {
        tickReplay(player, song, events);
        // The move leaves `events.writes` unspecified, which is harmless because both tick
        // overloads clear it first. A toggle's writes land behind the tick's in the same frame.
        PsgWrites &writes = frames.emplace_back(std::move(events.writes));
        // A frame listed twice toggles once, and a 0 in the list has no effect, since the loop
        // begins at 1.
        if (std::find(toggleFrames.begin(), toggleFrames.end(), frame) != toggleFrames.end())
            toggleReplaySound(player, writes);
    }
    return frames;
}

} // namespace warbler
