// The status line while the sound plays: what is heard (the PSG version or the original), the
// song position, pattern and row, the time since the play key, and which channels are heard.
// It stands on the bottom row only while sound comes out and goes when it stops, so every
// screen is as it always is when nothing plays.
#pragma once

#include <string>

#include "app/listening.h"
#include "audio/playback.h"

namespace warbler {

// The status line's colour: white on blue.
inline constexpr std::uint8_t statusLineColor = 0x1F;

// The status line's text for `heard` from `source` under `mix`, at most 80 characters: the
// source, then "position", "pattern" and "row" with their numbers as the module counts them
// (from 0), the time in minutes, seconds and tenths, and "heard" with 1 2 3 N for the
// channels heard and "-" for those muted, or "solo" and the one channel soloed.
std::string statusLineText(const HeardPlace &heard, SoundSource source, const ChannelMix &mix);

// Puts the status line up to date: shown with what is heard while sound comes out, hidden
// otherwise. True while sound comes out (the line then wants to follow it).
bool updateStatusLine(const Listening &listening);

// Keeps the status line up to date while the program waits for a key, from now on until
// stopStatusLine. `listening` must outlive that.
void startStatusLine(Listening &listening);

// No more turns for the status line, and the line goes.
void stopStatusLine();

} // namespace warbler
