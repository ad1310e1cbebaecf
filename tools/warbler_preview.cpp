// warbler-preview: plays a module the way the ROM would, frame by frame through the replay
// rules, and writes what the PSG hears as a VGM file and, if asked, as a WAV file.
//   warbler-preview [-c FILE] [-s SECONDS] [-o FILE.vgm] [-w FILE.wav] MODULE
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/song_data.h"
#include "core/vgm.h"
#include "options/options_file.h"
#include "tools/wav_render.h"
#include "util/process.h"

using namespace warbler;

namespace {

// The view covers a string literal, so its data ends in a zero byte and can be handed to fputs as
// it stands.
constexpr std::string_view usageText =
    "Usage: warbler-preview [-c FILE] [-s SECONDS] [-o FILE.vgm] [-w FILE.wav] MODULE\n"
    "Plays MODULE as the converted ROM plays it and writes the sound as VGM (and WAV).\n"
    "\n"
    "  -c FILE     an options file, as for warbler-convert\n"
    "  -s SECONDS  the longest preview (default 180); a song that starts again after its\n"
    "              end is previewed once through\n"
    "  -o FILE     the VGM file (default: MODULE with the extension \".vgm\")\n"
    "  -w FILE     also a 44.1 kHz stereo WAV file\n";

void say(std::string_view line) {
    // Written by length: a message can quote a tag or name with zero bytes in it.
    const std::string text = "warbler-preview: " + std::string(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Prints one or two lines and hands the status back, so a caller can leave main with a single
// return. Main uses 2 for bad arguments, 3 for a module that will not load, 4 for an options file
// and 1 for the later steps.
int fail(int status, std::string_view first, std::string_view second = {}) {
    say(first);
    if (!second.empty())
        say(second);
    return status;
}

// True only if every byte was taken and the close succeeded too. Buffered data may reach the disk
// only at the close, so a full disk can first show there.
bool writeWhole(const std::string &name, const std::vector<std::uint8_t> &bytes) {
    std::FILE *out = std::fopen(name.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The close stands on the left of the && so that it runs even after a short write.
    return std::fclose(out) == 0 && written;
}

std::string withExtension(const std::string &name, std::string_view extension) {
    // With no separator find_last_of gives npos, and adding 1 wraps it to 0, the start of the
    // whole string.
    const std::size_t nameStart = name.find_last_of("\\:/") + 1;
    const std::size_t dot = name.rfind('.');
    // A dot counts only inside the last path component. "tune.mod" becomes "tune.vgm", but in
    // "songs.old/tune" the dot at 5 lies before the name start at 10, so the result is
    // "songs.old/tune.vgm".
    return name.substr(0, dot == std::string::npos || dot < nameStart ? name.size() : dot) +
           std::string(extension);
}

Module module;
OptionSet options;

} // namespace

int main(int argc, char **argv) {
    warbler::ignoreFileSizeSignal();
    std::string moduleArg, optionsArg, vgmName, wavName;
    long seconds = 180;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool takesValue = arg == "-c" || arg == "-s" || arg == "-o" || arg == "-w";
        if (arg == "-h" || arg == "--help") {
            std::fwrite(usageText.data(), 1, usageText.size(), stdout);
            return 0;
        }
        // An option that comes last without its value fails this test, and since it begins with a
        // dash it ends at the usage text below.
        if (takesValue && i + 1 < argc) {
            const char *value = argv[++i];
            if (arg == "-c")
                optionsArg = value;
            if (arg == "-o")
                vgmName = value;
            if (arg == "-w")
                wavName = value;
            if (arg == "-s") {
                char *end = nullptr;
                seconds = std::strtol(value, &end, 10);
                // An empty value leaves end on the zero byte but gives 0, which the lower bound
                // rejects; "12x" stops at the x. A number too large for long comes back as its
                // limit and fails the upper bound.
                if (*end != '\0' || seconds < 1 || seconds > 3600)
                    return fail(2, "SECONDS must be 1 to 3600");
            }
        } else if (!arg.starts_with("-") && moduleArg.empty()) {
            moduleArg = arg;
        } else {
            // Reached by unknown options and by a second module name.
            std::fputs(usageText.data(), stderr);
            return 2;
        }
    }
    if (moduleArg.empty())
        return fail(2, "no MODULE given");

    // The order matters: the defaults come first, then the module is loaded with the same set at
    // hand, and the options file is read last so that its values stand.
    resetOptions(options);
    const LoadResult loaded = loadModule(completeInputFileName(moduleArg, ".MOD"), module, options);
    if (loaded != LoadResult::ok) {
        const MessageLines message = loadFailureMessage(loaded, module);
        return fail(3, message.first, message.second);
    }
    if (!optionsArg.empty()) {
        const std::string name = completeInputFileName(optionsArg, ".CFG");
        const OptionsLoadResult result = loadOptionsFile(name, options);
        if (result != OptionsLoadResult::ok) {
            const MessageLines message = optionsLoadMessage(result, name);
            return fail(4, message.first, message.second);
        }
    }

    ByteFile moduleFile;
    // Opens the name kept in the module, not the argument, which may have been typed without its
    // extension.
    if (!openRead(moduleFile, module.fileName))
        return fail(1, "Couldn't open input file:", module.fileName);
    // The flag is shared state outside this function, so it is cleared here; otherwise an earlier
    // error would be taken for one in reading the patterns.
    errorFlag = false;
    ConversionState state;
    std::vector<std::uint8_t> song = songDataBlock(moduleFile, module, options, state);
    // Closed before the flag is tested, so that the failing path does not leave the file open.
    closeFile(moduleFile);
    if (errorFlag)
        return fail(1, "There was an error while reading the module's patterns.");

    // Frame 0 is the start; each later frame is one tick, until the song has fallen silent
    // for good, has gone back to its restart position (one pass), or the time is up.
    ReplayState replay;
    // The list starts with one entry, so its size is the number of frames played so far, the start
    // included.
    std::vector<PsgWrites> frames{startSong(replay, std::move(song))};
    // Sixty frames make a second: the default of 180 seconds allows 10800 frames.
    const std::size_t frameLimit = static_cast<std::size_t>(seconds) * 60;
    bool looped = false;
    while (!replay.songOver && !looped && frames.size() < frameLimit) {
        const std::uint8_t position = replay.songPosition;
        // The tick fills the new entry in place, so a frame without writes still takes its
        // sixtieth of a second in the list.
        playTick(replay, frames.emplace_back());
        // A position lower than before the tick, say 2 after 5, means the song jumped back. Once
        // the song has ended, a drop no longer counts as a loop.
        looped = !replay.songEnded && replay.songPosition < position;
    }

    const std::optional<std::uint8_t> stereo =
        options.gameGearStereo != 0 ? std::optional<std::uint8_t>(stereoMaskValue(options))
                                    : std::nullopt;
    const std::vector<std::uint8_t> vgm = makeVgm(frames, stereo);
    // The default name is used only when no output was named: with -w alone just the WAV is
    // written. The VGM bytes are built in either case, because the WAV is rendered from them.
    if (vgmName.empty() && wavName.empty())
        vgmName = withExtension(module.fileName, ".vgm");
    if (!vgmName.empty() && !writeWhole(vgmName, vgm))
        return fail(1, "Couldn't write the VGM file:", vgmName);
    if (!wavName.empty()) {
        std::string error;
        const std::vector<std::int16_t> pcm =
            renderVgm(vgm, samplesBeforeFrame(frames.size()), error);
        if (pcm.empty())
            return fail(1, "Couldn't render the sound:", error);
        if (!writeWhole(wavName, makeWav(pcm)))
            return fail(1, "Couldn't write the WAV file:", wavName);
    }
    // A loop is tested first, then a song that fell silent; if neither holds, only the frame limit
    // can have ended the playing.
    std::printf("%.1f seconds%s\n", static_cast<double>(frames.size()) / 60.0,
                looped            ? ", one pass (the song then starts again)"
                : replay.songOver ? ""
                                  : ", cut at the time limit");
    return 0;
}
