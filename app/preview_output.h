// warbler-preview's pieces: its messages and exit statuses, the one pass of the song that
// every output plays, and the files it writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audio/playback.h"
#include "audio/wav_render.h"
#include "core/module.h"
#include "core/song_pass.h"

namespace warbler {

enum PreviewExitStatus {
    exitOk = 0,
    exitIoFailed = 1,
    exitUsage = 2,
    exitModule = 3,
    exitOptions = 4,
    exitNoSound = 5,
};

// One line on standard error after "warbler-preview: ", written by length (a message can
// quote a name with zero bytes in it).
void say(std::string_view line);

// Says one or two lines and returns `status`.
int fail(int status, std::string_view first, std::string_view second = {});

// Says the problem and where help is; returns the usage status.
int usageError(std::string_view problem);

// The version line on standard output.
void printVersion();

// The name as given with `extension` added when it has none; "" and "-" stay as they are.
std::string outputName(const std::string &given, std::string_view extension);

// The name in quotes, or "standard output" for "-".
std::string shownName(const std::string &name);

// The song once through from its start, as the ROM plays it on a console of `timing`: to its
// end, or to where it comes back to a row played before (the VGM loops there), or `seconds`
// long when that is not 0. The VGM has a tag with the song's name.
SongPass previewPass(const Module &module, const PlaybackSong &song, const ConsoleTiming &timing,
                     long seconds);

// How long the pass is and how it ends, as one line.
std::string lengthText(const SongPass &pass, const ConsoleTiming &timing);

// Writes the whole file; "-" is standard output. False when a write failed.
bool writeVgmFile(const std::string &name, const std::vector<std::uint8_t> &vgm);

// Renders and writes the WAV file as it goes; "-" is standard output.
WavResult writeWavFile(const std::string &name, const std::vector<std::uint8_t> &vgm,
                       std::uint64_t samples, std::string &error);

} // namespace warbler
