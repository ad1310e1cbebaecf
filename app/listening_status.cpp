/*
 * Turns the state of the playback into one line of text and shows or hides it on the screen.
 * Starting registers a callback that runs during key waits; each turn asks the playback what is
 * heard, then builds and shows the line, or hides it when nothing plays. The callback holds a
 * plain pointer to the listening state, which ties its lifetime to the time between start and
 * stop.
 */
#include "app/listening_status.h"

#include <array>
#include <string_view>

#include "ui/status_line.h"
#include "util/text.h"

namespace warbler {

namespace {

constexpr std::array<std::string_view, psgVoices> channelMarks = {"1", "2", "3", "N"};
constexpr std::array<std::string_view, psgVoices> soloNames = {"tone 1", "tone 2", "tone 3",
                                                               "noise"};

// Fills up with spaces but does not cut, so a text longer than the width pushes the rest of the
// line to the right.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string channelsText(const ChannelMix &mix) {
    // A solo takes precedence over the mutes in the text; the bound keeps the index inside
    // soloNames.
    if (mix.solo && *mix.solo < psgVoices)
        return "solo " + std::string(soloNames[*mix.solo]);
    const std::uint8_t audible = audibleChannels(mix);
    std::string text = "heard";
    // Bit k stands for channel k. With tone 2 muted and no solo the text is "heard 1 - 3 N".
    for (std::size_t k = 0; k < psgVoices; ++k)
        text += " " + std::string((audible & 1u << k) != 0 ? channelMarks[k] : "-");
    return text;
}

// The context is the pointer given in startStatusLine, so the cast must match the type passed
// there.
bool tick(void *context) {
    return updateStatusLine(*static_cast<const Listening *>(context));
}

} // namespace

std::string statusLineText(const HeardPlace &heard, SoundSource source, const ChannelMix &mix) {
    const SongPlace &place = heard.place;
    std::string text = " ";
    // The widths fit "PSG version", "position 127", "pattern 127" and "row 63", so later fields
    // stay in place as the numbers grow.
    text += padded(source == SoundSource::original ? "Original" : "PSG version", 11);
    text += "  " + padded("position " + std::to_string(place.position), 12);
    text += "  " + padded("pattern " + std::to_string(place.pattern), 11);
    text += "  " + padded("row " + std::to_string(place.row), 6);
    text += "  " + padded(minutesText(heard.seconds), 8);
    text += "  " + channelsText(mix);
    return text.substr(0, screenColumns);
}

bool updateStatusLine(const Listening &listening) {
    // One reading serves both the test and the text, so the place and time shown belong to the
    // same moment.
    const HeardPlace heard = heardPlace(listening.playback);
    if (!heard.playing) {
        hideStatusLine();
        return false;
    }
    // The source chosen is heard within a buffer; a module that libopenmpt could not load
    // leaves the PSG version playing.
    const SoundSource source = listening.source == SoundSource::original && heard.originalAvailable
                                   ? SoundSource::original
                                   : SoundSource::psg;
    showStatusLine(statusLineText(heard, source, listening.mix), statusLineColor);
    return true;
}

void startStatusLine(Listening &listening) {
    setKeyWaitTicker({tick, &listening});
}

void stopStatusLine() {
    // The callback is removed before the line is hidden, so that no later turn can show it again.
    setKeyWaitTicker({});
    hideStatusLine();
}

} // namespace warbler
