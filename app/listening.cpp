#include "app/listening.h"

#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "app/session.h"
#include "audio/song_block.h"
#include "ui/message_box.h"

namespace warbler {

namespace {

// The error box shows its first line as it is; the failure is cut to fit.
constexpr std::size_t errorLineWidth = 76;

// How long the play key waits for the sound output's answer.
constexpr std::chrono::milliseconds keyPatience{500};

// Indexed by channel number, in the same order as the bits of the audible mask and the letters of
// the key strings.
constexpr std::array<std::string_view, psgVoices> channelNames = {"tone 1", "tone 2", "tone 3",
                                                                  "noise"};

// Only the letters a to z change, so Tab and other codes pass through as they are.
std::uint8_t upperCase(std::uint8_t code) {
    return code >= 'a' && code <= 'z' ? static_cast<std::uint8_t>(code - 'a' + 'A') : code;
}

// The PSG channel of a mute key (Q W E R) or a solo key (A S D F).
std::optional<std::size_t> channelOfKey(std::string_view keys, std::uint8_t code) {
    // The index in `keys` is the channel number: E in "QWER" is at 2, which is tone 3. The strings
    // hold capitals, so the code must have been through upperCase first.
    const std::size_t at = keys.find(static_cast<char>(code));
    return at == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(at);
}

// Where the play key of a screen starts for its highlighted entry `current`.
SongSpot spotFor(const Module &module, const PlaybackSong &song, PlayFrom from,
                 std::size_t current) {
    switch (from) {
    case PlayFrom::songStart:
        break;
    case PlayFrom::pattern:
        return patternSpot(module, current);
    case PlayFrom::sample:
        return sampleSpot(module, song.moduleFile, current);
    }
    return {};
}

// Starts the playback engine the first time it is needed; it connects the output at the
// first start.
void haveEngine(Listening &listening) {
    if (listening.playback.engine)
        return;
    openPlayback(listening.playback, listening.output);
    setPlaybackChannels(listening.playback, listening.mix);
    setPlaybackSource(listening.playback, listening.source);
}

// Starts the song as the options make it now, where `from` says for entry `current`.
void play(const Document &document, Listening &listening, PlayFrom from, std::size_t current) {
    PlaybackSong song;
    // Patterns the bytes lack play as zeros, as a conversion would make them.
    makePlaybackSong(document.module, document.moduleBytes, document.options, ntscTiming, song,
                     document.settings);
    const SongSpot spot = spotFor(document.module, song, from, current);
    listening.stereo = song.stereo;
    startPlayback(listening.playback, std::move(song), spot.position, spot.row);
}

void togglePlayback(const Document &document, Listening &listening, PlayFrom from,
                    std::size_t current) {
    haveEngine(listening);
    if (isPlaying(listening.playback)) {
        stopPlayback(listening.playback);
        return;
    }
    play(document, listening, from, current);
    // A server that answers at once is connected (or has refused) by now; one that does not
    // answer keeps the screen no longer than this, and what it comes to is kept for F1.
    const PlaybackStatus status = awaitPlaybackStart(listening.playback, keyPatience);
    if (status.output == OutputState::closed && !status.problem.empty())
        showError(status.problem.substr(0, errorLineWidth), "");
}

} // namespace

bool listeningKey(const Document &document, Listening &listening, KeyPress key, PlayFrom from,
                  std::size_t current) {
    if (key == KeyPress{' ', false} || key == KeyPress{keyF5, true}) {
        togglePlayback(document, listening, from, current);
        return true;
    }
    if (key.extended)
        return false;
    const std::uint8_t code = upperCase(key.code);
    if (const auto channel = channelOfKey("QWER", code)) {
        listening.mix.muted[*channel] = !listening.mix.muted[*channel];
    } else if (const auto solo = channelOfKey("ASDF", code)) {
        if (listening.mix.solo == *solo)
            listening.mix.solo.reset();
        else
            listening.mix.solo = static_cast<std::uint8_t>(*solo);
    } else if (code == '\t') {
        listening.source =
            listening.source == SoundSource::psg ? SoundSource::original : SoundSource::psg;
        setPlaybackSource(listening.playback, listening.source);
        return true;
    } else {
        return false;
    }
    setPlaybackChannels(listening.playback, listening.mix);
    return true;
}

void optionsChanged(const Document &document, Listening &listening) {
    if (!isPlaying(listening.playback))
        return;
    if (stereoByte(document.options) != listening.stereo) {
        const SongPlace place = heardPlace(listening.playback).place;
        PlaybackSong song;
        makePlaybackSong(document.module, document.moduleBytes, document.options, ntscTiming, song,
                         document.settings);
        listening.stereo = song.stereo;
        startPlayback(listening.playback, std::move(song), place.position, place.row);
        return;
    }
    ReplaySong block;
    makeSongBlock(document.module, document.moduleBytes, document.options, block,
                  document.settings);
    replacePlaybackSong(listening.playback, std::move(block), noiseSourcesOf(document.options));
}

void stopListening(Listening &listening) {
    closePlayback(listening.playback);
}

std::array<std::string, 2> listeningStatus(const Listening &listening) {
    const PlaybackStatus status = playbackStatus(listening.playback);
    if (status.output == OutputState::connecting)
        return {"Sound: connecting to the sound server", ""};
    if (status.output == OutputState::closed && !status.problem.empty())
        return {"Sound: " + status.problem, ""};
    std::string state =
        isPlaying(listening.playback) ? "Sound: playing " : "Sound: stopped; the play key plays ";
    state += listening.source == SoundSource::original ? "the original module" : "the PSG version";
    std::string channels;
    const std::uint8_t audible = audibleChannels(listening.mix);
    for (std::size_t k = 0; k < psgVoices; ++k)
        if (audible & 1u << k)
            channels += (channels.empty() ? "" : ", ") + std::string(channelNames[k]);
    return {state, "PSG channels heard: " + (channels.empty() ? std::string("none") : channels)};
}

} // namespace warbler
