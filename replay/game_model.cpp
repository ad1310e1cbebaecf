/*
 * Models, frame by frame, the bytes a sound driver sends to the PSG while a game plays songs and
 * effects, pauses, fades and changes volume. gameFrames starts the driver, then for each later
 * frame runs gameTick and after it the game's calls, all appending to that frame's writes. The
 * song and the effect share the four channels through effectChannels: a set bit means the effect
 * holds the channel, and the music's writes leave it alone until giveBack or the next row restores
 * it. Volume and fade meet in one added attenuation, and the levels flag asks a later tick to send
 * it.
 */
#include "replay/game_model.h"

#include <algorithm>
#include <utility>

#include "core/song_layout.h"

namespace warbler {

namespace {

// Latch bytes are built by adding: bit 7 marks a latch, channelStep moves the channel number in
// bits 5 and 6, and volumeLatch picks the volume register. The volume of channel 1 is 0x80 + 0x10
// + 0x20 = 0xB0; noiseLatch is 0x80 + 3 * 0x20.
constexpr std::uint8_t toneLatch = 0x80;
constexpr std::uint8_t volumeLatch = 0x10;
constexpr std::uint8_t noiseLatch = 0xE0;
constexpr std::uint8_t channelStep = 0x20;
constexpr std::uint8_t allChannels = 0x0F;
constexpr std::uint8_t silentWordLow = 0x0F; // what a channel holds before the first row

// Sound switched off by toggleGameSound is not looked at here; gameTick tests that by itself.
bool sounding(const GameReplay &game) {
    return game.running && !game.paused;
}

std::uint8_t level(const GameReplay &game, std::uint8_t low) {
    // The sum must stay within four bits, or it would spill into the latch bits it is combined
    // with: 4 + 5 gives 9, but 12 + 5 is held at 15.
    return static_cast<std::uint8_t>(std::min(15, (low & attenuationBits) + game.attenuation));
}

// Byte `at` of the row the song played last, or of the silent row before its first.
std::uint8_t lastRowByte(const GameReplay &game, std::size_t at) {
    // Each channel has two bytes in a row, the one with the attenuation first, so even positions
    // get the silent value and odd ones 0.
    if (!game.music.rowPlayed)
        return at % 2 == 0 ? silentWordLow : 0;
    const std::size_t offset = game.music.lastRowOffset + at;
    return offset < game.song.size() ? game.song[offset] : 0;
}

std::uint8_t effectByte(const GameReplay &game, std::size_t at) {
    // Reading past the data gives 0, which effectTick takes as the end mark, so an effect without
    // one still ends.
    return at < game.effect.size() ? game.effect[at] : 0;
}

// Attenuation 15 on the channels of `mask` (bit k: tone k, bit 3: noise), in channel order.
void silenceChannels(std::uint8_t mask, PsgWrites &writes) {
    // 0x9F is the volume latch of channel 0 with attenuation 15; the channels get 0x9F, 0xBF, 0xDF
    // and 0xFF.
    for (std::size_t k = 0; k < psgChannels; ++k)
        if ((mask >> k & 1) != 0)
            writes.push_back(static_cast<std::uint8_t>(0x9F + channelStep * k));
}

void silenceMusic(const GameReplay &game, PsgWrites &writes) {
    // An effect on tone 2 and noise has mask 0x0C, which leaves 0x03: only tones 0 and 1 are
    // silenced.
    silenceChannels(static_cast<std::uint8_t>(~game.effectChannels & allChannels), writes);
}

// The channels of `mask` back to the music: its last row at its volume, or silence.
void giveBack(GameReplay &game, std::uint8_t mask, PsgWrites &writes) {
    // With the song stopped or paused there is nothing to restore, yet the effect's last sound
    // must not ring on.
    if (!sounding(game)) {
        silenceChannels(mask, writes);
        return;
    }
    for (std::size_t k = 0; k < toneChannels; ++k) {
        if ((mask >> k & 1) == 0)
            continue;
        const std::uint8_t low = lastRowByte(game, 2 * k);
        const auto latch = static_cast<std::uint8_t>(toneLatch + channelStep * k);
        // The shift binds tighter than the |, so the low part of the tone value goes into the
        // latch byte; the high part follows as a data byte, and the volume comes last.
        writes.push_back(static_cast<std::uint8_t>(latch | low >> lowValueShift));
        writes.push_back(lastRowByte(game, 2 * k + 1));
        writes.push_back(static_cast<std::uint8_t>(latch | volumeLatch | level(game, low)));
    }
    if ((mask & effectNoiseBit) == 0)
        return;
    const std::uint8_t low = lastRowByte(game, 2 * noiseChannel);
    const auto control = static_cast<std::uint8_t>(low >> lowValueShift & noiseControlBits);
    // The remembered control is kept in step with what is written here, as the row player shares
    // this state.
    game.music.noiseControlWritten = true;
    game.music.lastNoiseControl = control;
    writes.push_back(static_cast<std::uint8_t>(noiseLatch | control));
    writes.push_back(static_cast<std::uint8_t>(noiseLatch | volumeLatch | level(game, low)));
}

// The attenuations of the last row again, on the channels no effect holds.
void rewriteLevels(GameReplay &game, PsgWrites &writes) {
    // Only volume latches are sent, so the pitches and the noise control stay as they are.
    game.levels = false;
    for (std::size_t k = 0; k < psgChannels; ++k) {
        if ((game.effectChannels >> k & 1) != 0)
            continue;
        const auto latch = static_cast<std::uint8_t>(toneLatch + volumeLatch + channelStep * k);
        writes.push_back(static_cast<std::uint8_t>(latch | level(game, lastRowByte(game, 2 * k))));
    }
}

void stopNow(GameReplay &game, PsgWrites &writes) {
    // With no song running nothing is written, and a song that played to its end keeps its ended
    // state.
    if (!game.running)
        return;
    game.running = game.paused = game.ended = game.levels = false;
    game.music.stopAtEnd = game.music.positionDue = false;
    silenceMusic(game, writes);
}

// Spreads as many steps as the volume over fadeFrames calls by carrying a remainder. At volume 15
// and 60 frames the count goes 15, 30, 45, 60, so every fourth call makes a step and the 60th ends
// the song; with 10 frames the first call makes one step and the second two. fadeFrames must not
// be 0, or the loop would never end; gameTick checks it.
void fadeStep(GameReplay &game, PsgWrites &writes) {
    const auto ended = [&] {
        game.fadeSteps = 0;
        game.fadeFrames = 0;
        stopNow(game, writes);
    };
    // At volume 0 the count would never grow and the fade would never finish.
    if (game.volume == 0)
        return ended();
    unsigned count = game.fadeCount + game.volume;
    unsigned steps = 0;
    while (count >= game.fadeFrames) {
        count -= game.fadeFrames;
        ++steps;
    }
    game.fadeCount = static_cast<std::uint8_t>(count);
    if (steps == 0)
        return;
    steps += game.fadeSteps;
    // fadeSteps holds the steps taken so far; once they use up the volume, the song is at
    // attenuation 15 and can stop.
    if (steps >= game.volume)
        return ended();
    game.fadeSteps = static_cast<std::uint8_t>(steps);
    // Volume 12 after 4 steps gives 4 + 15 - 12 = 7. The test above keeps the sum below 15.
    game.attenuation = static_cast<std::uint8_t>(steps + 15 - game.volume);
    game.levels = true;
}

// The effect's tick; true when its end gave the song's channels back.
bool effectTick(GameReplay &game, PsgWrites &writes) {
    // The counter is at least 1 here: playEffect sets 1, and a row with 0 ticks ends the effect
    // instead of loading it.
    if (--game.effectCounter != 0)
        return false;
    const std::uint8_t channels = game.effectChannels;
    const std::uint8_t ticks = effectByte(game, game.effectRow);
    if (ticks == 0) {
        // The channels must be released before the song's row is played, because gameTick passes
        // effectChannels on to it.
        game.effectChannels = 0;
        game.effectPriority = 0;
        // The song's row of this very tick writes the channels itself.
        if (sounding(game) && game.music.speedCounter == 1 && !game.music.songEnded) {
            // The effect may have changed the noise control, so the remembered one can no longer
            // be relied on.
            if ((channels & effectNoiseBit) != 0)
                game.music.noiseControlWritten = false;
            return false;
        }
        giveBack(game, channels, writes);
        return true;
    }
    // A row is its length in ticks, a byte count and that many PSG bytes. With 4 and 3 in front it
    // sends three bytes, lasts 4 ticks, and the next row starts 5 bytes further on.
    game.effectCounter = ticks;
    const std::uint8_t count = effectByte(game, game.effectRow + 1);
    for (std::size_t i = 0; i < count; ++i)
        writes.push_back(effectByte(game, game.effectRow + 2 + i));
    game.effectRow += 2u + count;
    return false;
}

// From position 0 with the volume as the game set it; the pacing goes on as it was.
void beginSong(GameReplay &game, std::vector<std::uint8_t> song, bool once) {
    game.song = std::move(song);
    // The stored copy is passed, as the parameter has just been moved from.
    restartTrillo(game.music, game.song, once);
    game.running = true;
    game.paused = game.ended = game.levels = false;
    game.fadeFrames = 0;
    game.fadeSteps = 0;
    // Any fade of the previous song is dropped, but the volume carries over: 10 gives attenuation
    // 5.
    game.attenuation = static_cast<std::uint8_t>(15 - game.volume);
}

PsgWrites startDriver(GameReplay &game, SoundBank bank, TickPacing pacing) {
    // The reset comes first and clears everything, volume and running effect included; bank and
    // pacing are then put in place.
    game = GameReplay{};
    game.bank = std::move(bank);
    game.music.pacing = pacing;
    PsgWrites writes;
    silenceChannels(allChannels, writes);
    return writes;
}

} // namespace

PsgWrites startBank(GameReplay &game, SoundBank bank, TickPacing pacing) {
    return startDriver(game, std::move(bank), pacing);
}

PsgWrites startGameSong(GameReplay &game, std::vector<std::uint8_t> song, TickPacing pacing) {
    // The bank is empty, so playSong and playEffect find nothing to start in this mode.
    PsgWrites writes = startDriver(game, {}, pacing);
    beginSong(game, std::move(song), false);
    return writes;
}

void gameTick(GameReplay &game, PsgWrites &writes) {
    // While the sound is off nothing advances, neither fade, effect, song nor the pacing count, so
    // all go on from the same point later.
    if (game.music.soundOff)
        return;
    // The fade comes before the pacing test, so its length is counted in calls, including those
    // that play no tick.
    if (game.fadeFrames != 0 && sounding(game))
        fadeStep(game, writes);
    if (!countTrilloCall(game.music)) {
        // A call that only counts finds a position that is due.
        if (sounding(game) && game.music.positionDue)
            nextTrilloPosition(game.music, game.song);
        return;
    }
    // A tick whose effect gave channels back, or that went on to the next position, leaves
    // the levels to the next one.
    bool busy = game.effectChannels != 0 && effectTick(game, writes);
    if (!sounding(game))
        return;
    if (game.music.positionDue) {
        nextTrilloPosition(game.music, game.song);
        busy = true;
    }
    if (--game.music.speedCounter != 0) {
        // On a busy tick the flag stays set, and the levels go out on a later one.
        if (game.levels && !busy)
            rewriteLevels(game, writes);
        return;
    }
    // The end is acted on only when the speed counter runs out, so the last row keeps its full
    // length.
    if (game.music.songEnded) {
        game.running = game.levels = false;
        game.music.stopAtEnd = false;
        game.ended = true;
        game.music.songOver = true;
        return silenceMusic(game, writes);
    }
    // The row is played with the current attenuation, so a pending rewrite of the levels is no
    // longer needed.
    game.levels = false;
    TickEvents events;
    playTrilloRow(game.music, game.song, events, {game.effectChannels, game.attenuation, true});
    writes.insert(writes.end(), events.writes.begin(), events.writes.end());
}

void playSong(GameReplay &game, std::uint8_t song, bool once, PsgWrites &writes) {
    // A refused number leaves the current song playing.
    if (song >= game.bank.songs.size() || game.bank.songs[song].format != 0)
        return;
    silenceMusic(game, writes);
    beginSong(game, game.bank.songs[song].data, once);
}

void stopSong(GameReplay &game, PsgWrites &writes) {
    stopNow(game, writes);
}

void pauseSong(GameReplay &game, PsgWrites &writes) {
    if (!sounding(game))
        return;
    game.paused = true;
    silenceMusic(game, writes);
}

void resumeSong(GameReplay &game, PsgWrites &writes) {
    if (!game.running || !game.paused)
        return;
    // This must come before giveBack, which would otherwise still see a paused song and silence
    // the channels.
    game.paused = false;
    giveBack(game, static_cast<std::uint8_t>(~game.effectChannels & allChannels), writes);
}

void fadeOut(GameReplay &game, std::uint8_t frames, PsgWrites &writes) {
    if (frames == 0)
        return stopNow(game, writes);
    // fadeSteps is left alone, so a second fade goes on from the level already reached. While the
    // song is paused the fade waits, and beginSong cancels it.
    game.fadeFrames = frames;
    game.fadeCount = 0;
}

void setVolume(GameReplay &game, std::uint8_t volume) {
    game.volume = std::min<std::uint8_t>(volume, 15);
    // The steps of a running fade still count: volume 8 after 3 steps gives 3 + 15 - 8 = 10.
    // Nothing is written here; the levels flag leaves that to a tick.
    game.attenuation = static_cast<std::uint8_t>(std::min(15, game.fadeSteps + 15 - game.volume));
    game.levels = true;
}

void playEffect(GameReplay &game, std::uint8_t effect, std::uint8_t priority, PsgWrites &writes) {
    priority &= 0x0F;
    // Equal priority replaces the playing effect. The test applies only while one holds channels,
    // so a leftover priority cannot block a new one.
    if (game.effectChannels != 0 && game.effectPriority > priority)
        return;
    if (effect >= game.bank.effects.size())
        return;
    const std::uint8_t before = game.effectChannels;
    game.effect = game.bank.effects[effect];
    // Byte 0 is the channel mask and the rows start at byte 1. With a counter of 1, the first row
    // is played on the next effect tick.
    game.effectChannels = game.effect.empty() ? 0 : game.effect[0] & allChannels;
    game.effectPriority = priority;
    game.effectRow = 1;
    game.effectCounter = 1;
    // Only channels the old effect held and the new one does not go back: 0x0C replaced by 0x08
    // frees 0x04, tone 2.
    if (const auto freed = static_cast<std::uint8_t>(before & ~game.effectChannels); freed != 0)
        giveBack(game, freed, writes);
}

void toggleGameSound(GameReplay &game, PsgWrites &writes) {
    game.music.soundOff = !game.music.soundOff;
    // Switching on writes nothing by itself; channels are heard again as later ticks or calls
    // write to them.
    if (game.music.soundOff)
        silenceChannels(allChannels, writes);
}

SongState songState(const GameReplay &game) {
    if (game.running)
        return game.paused ? SongState::paused : SongState::playing;
    return game.ended ? SongState::ended : SongState::none;
}

bool effectPlaying(const GameReplay &game) {
    return game.effectChannels != 0;
}

std::vector<PsgWrites> gameFrames(const SoundBank &bank, std::size_t frameCount,
                                  std::span<const GameCall> calls, TickPacing pacing,
                                  GameStates *states) {
    std::vector<PsgWrites> frames;
    if (frameCount == 0)
        return frames;
    GameReplay game;
    frames.push_back(startBank(game, bank, pacing));
    for (std::size_t frame = 0; frame < frameCount; ++frame) {
        // Frame 0 already holds the driver's start writes and gets no tick. The reference below is
        // taken after the vector has grown, since growth may move its elements.
        if (frame > 0)
            gameTick(game, frames.emplace_back());
        PsgWrites &writes = frames.back();
        // The whole list is searched for each frame, so calls need not be sorted; those of the
        // same frame run in list order.
        for (const GameCall &call : calls) {
            if (call.frame != frame)
                continue;
            switch (call.kind) {
            case GameCallKind::playSong:
                playSong(game, call.a, call.b != 0, writes);
                break;
            case GameCallKind::stop:
                stopSong(game, writes);
                break;
            case GameCallKind::pause:
                pauseSong(game, writes);
                break;
            case GameCallKind::resume:
                resumeSong(game, writes);
                break;
            case GameCallKind::fadeOut:
                fadeOut(game, call.a, writes);
                break;
            case GameCallKind::volume:
                setVolume(game, call.a);
                break;
            case GameCallKind::effect:
                playEffect(game, call.a, call.b, writes);
                break;
            case GameCallKind::toggle:
                toggleGameSound(game, writes);
                break;
            }
        }
        // Taken after the calls, so a state shows what they did in the same frame. Entries are
        // appended to whatever the caller's lists already hold.
        if (states != nullptr) {
            states->song.push_back(songState(game));
            states->effect.push_back(effectPlaying(game));
        }
    }
    return frames;
}

} // namespace warbler
