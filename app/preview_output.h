// warbler-preview's pieces: its name and exit statuses, the one pass of the song that
// every output plays, and the files it writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audio/playback.h"
#include "audio/wav_render.h"
#include "core/module.h"
#include "replay/song_pass.h"
#include "util/command_line.h"

namespace warbler {

enum PreviewExitStatus {
    exitOk = 0,
    exitIoFailed = 1,
    exitUsage = 2,
    // 3 and 4: the module and the options file (app/module_input.h)
    exitNoSound = 5,
};

inline constexpr std::string_view previewProgram = "warbler-preview";

// The name as given with `extension` added when it has none and no file (other than a
// folder) has the name as given; "-" stays as it is.
std::string outputName(const std::string &given, std::string_view extension);

// The format a file name's extension names, in any case: ".wav", or ".vgm" and ".vgz".
enum class OutputFormat { none, wav, vgm };
OutputFormat namesFormat(std::string_view name);

// The name in quotes, or "standard output" for "-".
std::string shownName(const std::string &name);

// True when the output `name` is written into this program's standard output: "-", or a
// name of the stream it is (/dev/stdout, the file it was sent to).
bool writesStandardOutput(const std::string &name);

// The song once through from its start, as the ROM plays it on a console of `timing`: to its
// end, or to where it comes back to a row played before (the VGM loops there), or `seconds`
// long when that is not 0. The VGM has a tag with the song's name.
SongPass previewPass(const Module &module, const PlaybackSong &song, const ConsoleTiming &timing,
                     long seconds);

// How long the pass is and how it ends, as one line.
std::string lengthText(const SongPass &pass, const ConsoleTiming &timing);

// Writes the VGM file `name`: "-", or a name of this program's standard output, is that
// stream; any other file takes the name only when all of it was written. Returns the failure
// (status 0: none) with its message.
Failure writeVgmFile(const std::string &name, const std::vector<std::uint8_t> &vgm);

// The same for the WAV file of the first `samples` samples of `vgm`, rendered as it is
// written.
Failure writeWavFile(const std::string &name, const std::vector<std::uint8_t> &vgm,
                     std::uint64_t samples);

} // namespace warbler
