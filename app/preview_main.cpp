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

#include "app/command_line.h"
#include "app/module_input.h"
#include "app/preview_output.h"
#include "app/shared_options.h"
#include "audio/playback.h"
#include "audio/song_block.h"
#include "util/command_line.h"
#include "util/files.h"
#include "util/process.h"
#include "util/text.h"

using namespace warbler;

namespace {

constexpr std::string_view usageStart =
    "Usage: warbler-preview [--play] [-w FILE] [-o FILE] [-c FILE] [-s SECONDS]\n"
    "                       [--pal|--ntsc] [-q] MODULE\n"
    "Plays MODULE as the converted ROM plays it: out of the speakers, or into a WAV\n"
    "or VGM file.\n"
    "\n"
    "  MODULE               completed with \".MOD\" like every module name\n";

// The statuses listed here restate the constants the code returns, such as exitModuleFailed (3)
// and exitOptionsFailed (4), so text and constants must change together.
constexpr std::string_view usageEnd =
    "\n"
    "An existing file is replaced only by a complete one.\n"
    "Exit status: 0 done; 1 a read or write failed; 2 usage error; 3 the module could\n"
    "not be loaded; 4 the options file could not be used; 5 --play found no sound\n"
    "output or lost it (the files asked for are written all the same).\n";

// The command line as parseArguments leaves it. An optional without a value means the option was
// not given, which preview tells apart from a given one, for example to let --format override the
// settings file.
struct Arguments {
    std::string module;
    std::optional<std::string> options;
    std::optional<std::string> settings; // --settings
    bool faithful = false;               // --faithful
    std::optional<std::string> format;   // --format
    std::optional<std::string> wav;
    std::optional<std::string> vgm;
    // The text of -s as typed; parseArguments checks it and puts the number in `seconds`.
    std::optional<std::string> secondsGiven;
    bool play = false;
    bool quiet = false;
    bool pal = false;
    long seconds = 0; // 0 = no cap
};

void say(std::string_view line) {
    sayError(previewProgram, line);
}

// The qualification is needed: this function hides the library's of the same name, so a plain call
// would find only this one-parameter version.
int usageError(std::string_view problem) {
    return warbler::usageError(previewProgram, problem);
}

// Parses the command line; returns -1 to go on, otherwise the exit status.
int parseArguments(int argc, char **argv, Arguments &args) {
    // The rules point into `args`, so parseCommandLine fills it directly. --ntsc and --pal share
    // the one field args.pal, the first storing false and the second true.
    const OptionRule rules[] = {
        {.longName = "play", .help = "play it on the sound device", .flag = &args.play},
        {.shortName = 'w',
         .longName = "wav",
         .valueName = "FILE",
         .help = "write a 44.1 kHz 16-bit stereo WAV file (\".wav\" added\n"
                 "when FILE has no extension and no file of that exact name\n"
                 "exists; a \".vgm\" name is -o's)",
         .value = &args.wav},
        {.shortName = 'o',
         .longName = "vgm",
         .valueName = "FILE",
         .help = "write a VGM file (\".vgm\" added likewise; a \".wav\" name\n"
                 "is -w's); it loops where the song starts again\n"
                 "\"-\" as FILE is standard output, for one of the two files",
         .value = &args.vgm},
        optionsFileRule(args.options),
        settingsFileRule(args.settings),
        faithfulRule(args.faithful),
        formatRule(args.format),
        {.shortName = 's',
         .longName = "seconds",
         .valueName = "N",
         .help = "at most N seconds (1 to 3600); default: the whole song\n"
                 "once through, to its end or to where it starts again",
         .value = &args.secondsGiven,
         .valueNeeded = "a number of seconds",
         .valueMayBeEmpty = true},
        {.longName = "ntsc",
         .help = "a 60 Hz console, the default: 60 frames a second, the\n"
                 "sixth of every six only counting, as the ROM plays there",
         .flag = &args.pal,
         .flagValue = false},
        {.longName = "pal",
         .help = "a 50 Hz console: 50 frames a second, every frame a tick",
         .flag = &args.pal},
        quietRule(args.quiet, "print nothing on success"),
        helpRule,
        versionRule,
    };
    const std::string version = versionLine();
    if (const int status =
            parseCommandLine({previewProgram, "MODULE", usageStart, usageEnd, 23, version, rules},
                             argc, argv, args.module);
        status >= 0)
        return status;
    if (args.secondsGiven) {
        const std::string &text = *args.secondsGiven;
        char *end = nullptr;
        args.seconds = std::strtol(text.c_str(), &end, 10);
        // strtol stops at the first character that is no digit, so "12x" leaves *end at 'x' and is
        // refused. An overflowing number comes back as the largest long and fails the upper bound.
        // 0 is refused too, which keeps it free to mean no cap.
        if (text.empty() || *end != '\0' || args.seconds < 1 || args.seconds > 3600)
            return usageError("SECONDS must be 1 to 3600");
    }
    if (!args.play && !args.wav && !args.vgm)
        return usageError("nothing to do: give --play, -w FILE or -o FILE");
    // Each file takes its format from its option; a name that says the other one is a slip.
    if (args.vgm && namesFormat(*args.vgm) == OutputFormat::wav)
        return usageError("-o writes a VGM file, and " + quoted(*args.vgm) +
                          " names a WAV file: give it with -w");
    if (args.wav && namesFormat(*args.wav) == OutputFormat::vgm)
        return usageError("-w writes a WAV file, and " + quoted(*args.wav) +
                          " names a VGM file: give it with -o");
    return -1;
}

// The usage check of the two files: never one file, by any name or link, nor both the one
// standard output. Returns -1 to go on, otherwise the exit status.
int checkOutputsApart(const std::string &wavName, const std::string &vgmName) {
    // An empty name stands for a file that was not asked for, so a clash needs both.
    if (wavName.empty() || vgmName.empty())
        return -1;
    // Two names for standard output are caught here with a message of their own, before the
    // comparison of files on disk.
    if (writesStandardOutput(wavName) && writesStandardOutput(vgmName))
        return usageError("only one of the files can be standard output");
    if (wouldBeSameFile(wavName, vgmName))
        return reportFailure(
            previewProgram,
            {exitUsage, {"The WAV file would be the VGM file itself:", quoted(wavName)}});
    return -1;
}

// Plays the song on the sound device for as long as the files last, with a progress line
// on a terminal; false, having said why, when there is no sound output or the sound stopped
// before the end.
bool playSong(const Arguments &args, PlaybackSong song, double seconds) {
    // Declared before `playback`, so it is destroyed after it, and the output made from it
    // outlasts its user.
    PulseOutput pulse;
    Playback playback;
    openPlayback(playback, pulseOutput(pulse));
    startPlayback(playback, std::move(song), 0, 0);
    // The output's own limit ends a connection that takes longer.
    if (const PlaybackStatus status = awaitPlaybackStart(playback, std::chrono::seconds(30));
        status.output != OutputState::open) {
        say(status.problem);
        return false;
    }
    // The progress line rewrites itself, which only makes sense on a terminal; with standard error
    // redirected it is left out.
    const bool progress = !args.quiet && isatty(STDERR_FILENO) == 1;
    std::string shown;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const HeardPlace heard = heardPlace(playback);
        if (progress) {
            // The carriage return puts each line over the last one. The trailing blanks wipe what
            // a longer line left behind, as when pattern 10 is followed by pattern 9.
            const std::string line = "\rwarbler-preview: position " +
                                     std::to_string(heard.place.position) + ", pattern " +
                                     std::to_string(heard.place.pattern) + ", " +
                                     minutesText(heard.seconds) + "  ";
            // The loop looks about 20 times a second, so an unchanged line is not written again.
            if (line != shown)
                std::fwrite(line.data(), 1, line.size(), stderr);
            shown = line;
        }
        // Ends when playback has stopped by itself, through a failure as well, or when the length
        // worked out for the files has been heard.
        if (!heard.playing || heard.seconds >= seconds)
            break;
    }
    // Read after the loop, since the loop does not say why playback ended. A problem means the
    // sound was lost after a good start, and makes the result false.
    const PlaybackStatus status = playbackStatus(playback);
    if (status.problem.empty()) {
        // What the output still holds of the end is heard out.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stopPlayback(playback);
    }
    // Ends the progress line before any message, which would otherwise continue on it.
    if (progress)
        std::fputs("\n", stderr);
    if (!status.problem.empty())
        say(status.problem);
    return status.problem.empty();
}

// Runs the whole program and returns its exit status. Usage checks that need no module come first,
// then loading, then the check of outputs against inputs, and only then writing. The files come
// before the sound, so a missing sound device does not cost the user a file.
int preview(int argc, char **argv) {
    Arguments args;
    // The status may be 0 and still end the run, which is why going on is marked by -1 and the
    // test is >= 0.
    if (const int status = parseArguments(argc, argv, args); status >= 0)
        return status;
    bool extendedFormat = false;
    if (const int status = songFormatOf(previewProgram, args.format, extendedFormat); status >= 0)
        return status;
    // Reading the song, measuring the pass, its length text and the sample count must share this
    // one timing, or files and sound would differ in length.
    const ConsoleTiming timing = args.pal ? palTiming : ntscTiming;
    // Left empty when the file was not asked for; the later steps test the name instead of the
    // option.
    const std::string wavName = args.wav ? outputName(*args.wav, ".wav") : std::string();
    const std::string vgmName = args.vgm ? outputName(*args.vgm, ".vgm") : std::string();
    if (const int status = checkOutputsApart(wavName, vgmName); status >= 0)
        return status;

    ModuleInput input;
    // The `false` means a named file: this program does not take the module from standard input.
    if (const Failure failed =
            loadModuleInput(completeInputFileName(args.module, ".MOD"), false, args.options, input);
        failed.status != 0)
        return reportFailure(previewProgram, failed);
    // Must follow loadModuleInput, which resets the options that the settings file is laid over.
    if (const Failure failed = applySettings(args.settings, args.faithful, input);
        failed.status != 0)
        return reportFailure(previewProgram, failed);
    // The guard matters: without --format, extendedFormat is still false, and storing it would
    // undo the settings file's choice.
    if (args.format) // over the settings file's
        input.settings.format =
            extendedFormat ? SongDataFormat::extended : SongDataFormat::standard;
    const Module &module = input.module;
    // Placed after loading, because the check uses the names the loading steps recorded, and
    // before the first write, so that no input is overwritten.
    for (const std::string &name : {wavName, vgmName}) {
        const FileIdentity output =
            writesStandardOutput(name) ? descriptorIdentity(STDOUT_FILENO) : nameIdentity(name);
        if (const Failure failed = checkNotAnInput(input, output, name); failed.status != 0)
            return reportFailure(previewProgram, failed);
    }

    PlaybackSong song;
    // The settings go in here, so both files and the sound come from the same converted song.
    switch (readPlaybackSong(module, input.options, timing, song, input.settings)) {
    case SongBlockResult::ok:
        break;
    case SongBlockResult::cannotOpen:
        return reportFailure(previewProgram,
                             {exitIoFailed, {"Couldn't open input file:", module.fileName}});
    case SongBlockResult::readFailed:
        return reportFailure(
            previewProgram,
            {exitIoFailed, {"There was an error while reading the module's patterns.", ""}});
    }

    // Both files are made from pass.vgm, and pass.frames gives the length for the WAV file and for
    // playing. The cap from -s is applied here once for all of them; 0 leaves the pass uncapped.
    const SongPass pass = previewPass(module, song, timing, args.seconds);
    const std::uint64_t samples = samplesBeforeFrame(pass.frames, timing);
    if (!args.quiet)
        say(lengthText(pass, timing));
    if (!vgmName.empty()) {
        // Written first and kept if the WAV file or the sound fails afterwards.
        if (const Failure failed = writeVgmFile(vgmName, pass.vgm); failed.status != 0)
            return reportFailure(previewProgram, failed);
        if (!args.quiet)
            say("wrote " + shownName(vgmName));
    }
    if (!wavName.empty()) {
        // Checked before writing starts, so an overlong song leaves no WAV file begun. It counts
        // as a usage error because a shorter -s cures it.
        if (samples > wavSampleLimit)
            return reportFailure(
                previewProgram,
                {exitUsage,
                 {"The WAV file would be longer than a WAV file can be;", "give -s SECONDS."}});
        if (const Failure failed = writeWavFile(wavName, pass.vgm, samples); failed.status != 0)
            return reportFailure(previewProgram, failed);
        if (!args.quiet)
            say("wrote " + shownName(wavName));
    }
    // The song is moved away, so this must stay its last use. Samples over the sample rate give
    // seconds, and the cast keeps the fraction: 66150 samples at 44100 a second are 1.5 seconds,
    // not 1.
    if (args.play && !playSong(args, std::move(song), static_cast<double>(samples) / vgmSampleRate))
        return exitNoSound;
    return exitOk;
}

} // namespace

int main(int argc, char **argv) {
    // On POSIX systems a write past the file size limit raises a signal that ends the process by
    // default. Ignoring it makes the write fail instead, so it can be reported; this must happen
    // before preview writes anything.
    ignoreFileSizeSignal();
    // preview runs first, as an argument, so standard output is finished only after a file may
    // have been written to it, and the run's status is passed along.
    return finishStandardOutput(previewProgram, preview(argc, argv));
}
