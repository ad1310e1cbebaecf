// warbler-preview: the song as the converted ROM plays it, out of the speakers, as a WAV file
// or as a VGM file, without a console. Messages go to standard error with the program's
// name in front.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "app/preview_output.h"
#include "audio/playback.h"
#include "audio/song_block.h"
#include "options/options_file.h"
#include "util/files.h"
#include "util/process.h"

using namespace warbler;

namespace {

constexpr std::string_view usageText =
    "Usage: warbler-preview [--play] [-w FILE] [-o FILE] [-c FILE] [-s SECONDS] [--pal|--ntsc]\n"
    "                       [-q] MODULE\n"
    "Plays MODULE as the converted ROM plays it: out of the speakers, or into a WAV or VGM file.\n"
    "\n"
    "  MODULE               completed with \".MOD\" like every module name\n"
    "      --play           play it on the sound device\n"
    "  -w, --wav FILE       write a 44.1 kHz 16-bit stereo WAV file (\".wav\" added when FILE\n"
    "                       has no extension)\n"
    "  -o, --vgm FILE       write a VGM file (\".vgm\" added likewise); it loops where the song\n"
    "                       starts again\n"
    "                       \"-\" as FILE is standard output, for one of the two files\n"
    "  -c, --options FILE   an options file (\".CFG\" added when it has no extension), applied\n"
    "                       after the module's sample volumes have been measured\n"
    "  -s, --seconds N      at most N seconds (1 to 3600); default: the whole song once\n"
    "                       through, to its end or to where it starts again\n"
    "      --ntsc           a 60 Hz console, the default: 60 frames a second, the sixth of\n"
    "                       every six only counting, as the ROM plays there\n"
    "      --pal            a 50 Hz console: 50 frames a second, every frame a tick\n"
    "  -q, --quiet          print nothing on success\n"
    "  -h, --help           show this text\n"
    "      --version        show the version\n"
    "\n"
    "Exit status: 0 done; 1 a read or write failed; 2 usage error; 3 the module could not be\n"
    "loaded; 4 the options file could not be used; 5 --play found no sound output (the files\n"
    "asked for are written all the same).\n";

struct Arguments {
    std::string module;
    std::string options;
    std::string wav;
    std::string vgm;
    bool play = false;
    bool quiet = false;
    long seconds = 0; // 0 = no cap
    ConsoleTiming timing = ntscTiming;
};

// Parses the command line; returns -1 to go on, otherwise the exit status.
int parseArguments(int argc, char **argv, Arguments &args) {
    bool optionsEnded = false;
    bool haveModule = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            if (haveModule)
                return usageError("only one MODULE may be given");
            args.module = std::string(arg);
            haveModule = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> value;
        if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        const bool takesValue = name == "-w" || name == "--wav" || name == "-o" ||
                                name == "--vgm" || name == "-c" || name == "--options" ||
                                name == "-s" || name == "--seconds";
        if (takesValue && !value) {
            if (i + 1 >= argc)
                return usageError(std::string(name) + " needs a value");
            value = argv[++i];
        } else if (!takesValue && value) {
            return usageError("unknown option " + std::string(arg));
        }
        if (name == "--") {
            optionsEnded = true;
        } else if (name == "-h" || name == "--help") {
            std::fwrite(usageText.data(), 1, usageText.size(), stdout);
            return exitOk;
        } else if (name == "--version") {
            printVersion();
            return exitOk;
        } else if (name == "--play") {
            args.play = true;
        } else if (name == "-q" || name == "--quiet") {
            args.quiet = true;
        } else if (name == "--pal") {
            args.timing = palTiming;
        } else if (name == "--ntsc") {
            args.timing = ntscTiming;
        } else if (name == "-w" || name == "--wav") {
            args.wav = std::string(*value);
        } else if (name == "-o" || name == "--vgm") {
            args.vgm = std::string(*value);
        } else if (name == "-c" || name == "--options") {
            args.options = std::string(*value);
        } else if (name == "-s" || name == "--seconds") {
            const std::string text(*value);
            char *end = nullptr;
            args.seconds = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || args.seconds < 1 || args.seconds > 3600)
                return usageError("SECONDS must be 1 to 3600");
        } else {
            return usageError("unknown option " + std::string(arg));
        }
    }
    if (!haveModule)
        return usageError("no MODULE given");
    if (!args.play && args.wav.empty() && args.vgm.empty())
        return usageError("nothing to do: give --play, -w FILE or -o FILE");
    if (args.wav == "-" && args.vgm == "-")
        return usageError("only one of the files can be standard output");
    return -1;
}

std::string timeText(double seconds) {
    const auto tenths = static_cast<long>(seconds * 10);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

// Plays the song on the sound device for as long as the files last, with a progress line
// on a terminal; false when there is no sound output.
bool playSong(const Arguments &args, PlaybackSong song, double seconds) {
    PulseOutput pulse;
    Playback playback;
    std::string notice;
    if (!openPlayback(playback, pulseOutput(pulse), notice)) {
        say(notice);
        return false;
    }
    const bool progress = !args.quiet && isatty(STDERR_FILENO) == 1;
    startPlayback(playback, std::move(song), 0, 0);
    std::string shown;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const HeardPlace heard = heardPlace(playback);
        if (progress) {
            const std::string line = "\rwarbler-preview: position " +
                                     std::to_string(heard.place.position) + ", pattern " +
                                     std::to_string(heard.place.pattern) + ", " +
                                     timeText(heard.seconds) + "  ";
            if (line != shown)
                std::fwrite(line.data(), 1, line.size(), stderr);
            shown = line;
        }
        if (!heard.playing || heard.seconds >= seconds)
            break;
    }
    // What the output still holds of the end is heard out.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stopPlayback(playback);
    if (progress)
        std::fputs("\n", stderr);
    return true;
}

Module module;
OptionSet options;

} // namespace

int main(int argc, char **argv) {
    ignoreFileSizeSignal();
    Arguments args;
    if (const int status = parseArguments(argc, argv, args); status >= 0)
        return status;

    resetOptions(options);
    const LoadResult loaded =
        loadModule(completeInputFileName(args.module, ".MOD"), module, options);
    if (loaded != LoadResult::ok) {
        const MessageLines message = commandLineLoadFailureMessage(loaded, module);
        return fail(exitModule, message.first, message.second);
    }
    if (!args.options.empty()) {
        const std::string name = completeInputFileName(args.options, ".CFG");
        const OptionsLoadResult result = loadOptionsFile(name, options);
        if (result != OptionsLoadResult::ok) {
            const MessageLines message = optionsLoadMessage(result, name);
            return fail(exitOptions, message.first, message.second);
        }
    }
    const std::string wavName = outputName(args.wav, ".wav");
    const std::string vgmName = outputName(args.vgm, ".vgm");
    for (const std::string &name : {wavName, vgmName})
        if (!name.empty() && isSameFile(name, module.fileName))
            return fail(exitUsage,
                        "The output file would be the module file itself:", "\"" + name + "\"");

    PlaybackSong song;
    switch (makePlaybackSong(module, options, args.timing, song)) {
    case SongBlockResult::ok:
        break;
    case SongBlockResult::cannotOpen:
        return fail(exitIoFailed, "Couldn't open input file:", module.fileName);
    case SongBlockResult::readFailed:
        return fail(exitIoFailed, "There was an error while reading the module's patterns.");
    }

    const SongPass pass = previewPass(module, song, args.timing, args.seconds);
    const std::uint64_t samples = samplesBeforeFrame(pass.frames, args.timing);
    if (!args.quiet)
        say(lengthText(pass, args.timing));
    if (!vgmName.empty()) {
        if (!writeVgmFile(vgmName, pass.vgm))
            return fail(exitIoFailed, "Couldn't write the VGM file:", "\"" + vgmName + "\"");
        if (!args.quiet)
            say("wrote " + shownName(vgmName));
    }
    if (!wavName.empty()) {
        if (samples > wavSampleLimit)
            return fail(exitUsage, "The WAV file would be longer than a WAV file can be;",
                        "give -s SECONDS.");
        std::string error;
        switch (writeWavFile(wavName, pass.vgm, samples, error)) {
        case WavResult::ok:
            break;
        case WavResult::renderFailed:
            return fail(exitIoFailed, "Couldn't render the sound:", error);
        case WavResult::writeFailed:
            return fail(exitIoFailed, "Couldn't write the WAV file:", "\"" + wavName + "\"");
        }
        if (!args.quiet)
            say("wrote " + shownName(wavName));
    }
    if (args.play && !playSong(args, std::move(song), static_cast<double>(samples) / vgmSampleRate))
        return exitNoSound;
    return exitOk;
}
