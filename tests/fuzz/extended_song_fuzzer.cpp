// Module bytes converted into the extended song, as the previews and listening convert them,
// and the song played through the replay seam; then another song put in its place, as
// listening does when a setting changes while the song plays. Input: the conversion settings
// of the first song (byte 0: bit 0 decibel volume, bit 1 one-shot notes by the sample, bit 2
// tuning by the sample, bit 3 tempo by BPM, bit 4 the structure as played, bit 5 a 60 Hz
// console, bit 6 the sound switched off and on again while it plays) and of the second
// (byte 1: the same bits 0-4, bit 7 the same song again), the noise options (2), the start
// position (3) and row (4), the ticks before the change in fours (5) and after it (6), then
// the module file. Checked: converting again gives the same bytes; each tick writes at most
// 16 bytes, starts rows only at places of the module's order list (the pattern there, a row
// of 64), writes nothing once the song has ended and nothing while the sound is off; the same
// bytes put in the song's place go on with no writes and play on as if nothing had happened,
// and other bytes start at the row as a new start there starts them, tick for tick.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/song_block.h"
#include "core/module.h"
#include "options/options.h"
#include "options/settings.h"
#include "replay/replay.h"
#include "tests/fuzz/fuzz_support.h"
#include "util/files.h"

using namespace warbler;
using warbler::fuzz::require;

namespace {

constexpr std::size_t inputHeader = 7;
constexpr std::size_t mostWritesPerTick = 16;

ConversionSettings settingsOf(std::uint8_t bits) {
    ConversionSettings settings;
    settings.format = SongDataFormat::extended;
    settings.volume = (bits & 1) != 0 ? VolumeCurve::decibel : VolumeCurve::linear;
    settings.oneShot = (bits & 2) != 0 ? OneShotLength::sample : OneShotLength::row;
    settings.tuning = (bits & 4) != 0 ? TuningRule::sample : TuningRule::period;
    settings.tempo = (bits & 8) != 0 ? TempoRule::bpm : TempoRule::speed;
    settings.structure = (bits & 16) != 0 ? StructureRule::jumps : StructureRule::patterns;
    return settings;
}

// The extended song of the module in `file`, converted twice to see that it comes out the
// same; nullopt when the file holds no whole module.
std::optional<ReplaySong> convert(const Module &module, const std::vector<std::uint8_t> &file,
                                  const OptionSet &options, std::uint8_t bits) {
    const ConversionSettings settings = settingsOf(bits);
    ReplaySong song, again;
    if (makeSongBlock(module, file, options, song, settings) != SongBlockResult::ok)
        return std::nullopt;
    require(song.format == SongFormat::extended, "the extended format gives an extended song");
    makeSongBlock(module, file, options, again, settings);
    require(again == song, "converting again gives the same bytes");
    return song;
}

// What every tick must meet, and whether the song has ended.
struct Watch {
    const Module &module;
    bool ended = false;
    bool soundOff = false;
};

void requirePlace(const Module &module, const SongPlace &place) {
    require(place.position < 128 && place.row < rowsPerPattern &&
                place.pattern == module.orderTable[place.position],
            "a row's place is a row of the pattern at its position in the order list");
}

void checkTick(Watch &watch, const TickEvents &events) {
    require(events.writes.size() <= mostWritesPerTick, "at most 16 writes a tick");
    if (watch.ended || watch.soundOff)
        require(events.writes.empty() && !events.row && !events.looped && !events.ended,
                "nothing once the song has ended or while the sound is off");
    if (events.row)
        requirePlace(watch.module, *events.row);
    if (events.looped)
        requirePlace(watch.module, *events.looped);
    watch.ended = watch.ended || events.ended;
}

bool sameTicks(ReplayPlayer &a, ReplayPlayer &b, const ReplaySong &song, std::size_t ticks,
               Watch &watch) {
    for (std::size_t t = 0; t < ticks; ++t) {
        TickEvents x, y;
        tickReplay(a, song, x);
        tickReplay(b, song, y);
        checkTick(watch, x);
        if (x.writes != y.writes || x.row != y.row || x.looped != y.looped || x.ended != y.ended)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < inputHeader)
        return 0;
    OptionSet options;
    resetOptions(options);
    options.noiseChannelSource.fill(data[2] & 3);
    options.noiseFrequencyMethod.fill(static_cast<std::uint8_t>((data[2] >> 2 & 3) % 3));
    options.noiseType.fill(data[2] >> 4 & 1);
    options.disableNoiseLongTones = data[2] >> 5 & 1;
    const std::vector<std::uint8_t> file(data + inputHeader, data + size);
    ByteFile input;
    openMemory(input, file);
    Module module;
    if (readModule(input, "fuzz.mod", module, options) != LoadResult::ok)
        return 0;
    const std::uint8_t firstBits = data[0], secondBits = data[1];
    const std::optional<ReplaySong> first = convert(module, file, options, firstBits);
    if (!first)
        return 0;
    const bool sameSong = (secondBits & 0x80) != 0;
    const std::optional<ReplaySong> second =
        sameSong ? first : convert(module, file, options, secondBits);
    if (!second)
        return 0;

    const TickPacing pacing = (firstBits & 32) != 0 ? TickPacing::fiveOfSix : TickPacing::everyCall;
    ReplayPlayer player;
    startReplay(player, *first, pacing, data[3], data[4]);
    Watch watch{module};
    const std::size_t before = std::size_t{data[5]} * 4, after = std::size_t{data[6]} * 4;
    for (std::size_t t = 0; t < before; ++t) {
        TickEvents events;
        tickReplay(player, *first, events);
        checkTick(watch, events);
        if ((firstBits & 64) != 0 && (t == before / 3 || t == 2 * before / 3)) {
            PsgWrites writes;
            toggleReplaySound(player, writes);
            watch.soundOff = !watch.soundOff;
            require(watch.soundOff || writes.empty(), "switching the sound on writes nothing");
        }
    }
    if (watch.soundOff) {
        PsgWrites writes;
        toggleReplaySound(player, writes);
        watch.soundOff = false;
    }

    const SongPlace next = nextPlace(player, *first);
    ReplayPlayer untouched = player;
    ReplayPlayer replaced = player;
    const PsgWrites replaceWrites =
        replaceReplaySong(replaced, *first, *second, pacing, next.position, next.row);
    if (second->bytes == first->bytes) {
        require(replaceWrites.empty(), "the same song goes on with no writes");
        require(sameTicks(replaced, untouched, *second, after, watch),
                "the same song put in its place plays on as it did");
        return 0;
    }
    ReplayPlayer fresh;
    const PsgWrites startWrites = startReplay(fresh, *second, pacing, next.position, next.row);
    require(replaceWrites == startWrites, "another song starts at the row as a start there");
    Watch secondWatch{module};
    require(sameTicks(replaced, fresh, *second, after, secondWatch),
            "another song put in its place plays as one started at the row");
    return 0;
}
