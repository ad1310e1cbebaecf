/*
 * Plays a song once through, puts the length of that pass into words, and writes VGM bytes to an
 * output as they are or rendered as WAV. previewPass starts the replay player and hands it to
 * playPass; lengthText then reads the frames, the end and the row marks of the pass. Both writers
 * open their output through openOutput and report success only after closeFile has succeeded too.
 */
#include "app/preview_output.h"

#include <cstdio>
#include <unistd.h>

#include "core/asm_writer.h"
#include "ui/cp437.h"
#include "util/files.h"

namespace warbler {

namespace {

// Opens a file to write as every output of a command line is opened: "-" and our own
// standard output by its name as that stream, an existing device or FIFO as a stream too,
// anything else through a temporary file.
bool openOutput(ByteFile &file, const std::string &name) {
    if (writesStandardOutput(name))
        return openByteStream(file, STDOUT_FILENO);
    return createWrite(file, name, FifoWriting::waitForReader);
}

// The cast to an unsigned byte matters where char is signed: a CP437 code above 127 would
// otherwise reach the conversion as a negative number.
std::u16string unicodeText(std::string_view cp437) {
    std::u16string text;
    for (char c : cp437)
        text.push_back(static_cast<char16_t>(cp437ToUnicode(static_cast<std::uint8_t>(c))));
    return text;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

} // namespace

std::string outputName(const std::string &given, std::string_view extension) {
    if (given == "-" || fileExists(given))
        return given;
    return completeFileName(given, extension);
}

OutputFormat namesFormat(std::string_view name) {
    // A dot counts only after the last slash: in "songs.v1/tune" the dot is at 5 and the slash at
    // 8, so the name has no extension.
    const std::size_t separator = name.find_last_of('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
        return OutputFormat::none;
    std::string extension(name.substr(dot));
    // Lowers only A to Z, whatever the locale, so "tune.VGZ" compares as ".vgz".
    for (char &c : extension)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (extension == ".wav")
        return OutputFormat::wav;
    return extension == ".vgm" || extension == ".vgz" ? OutputFormat::vgm : OutputFormat::none;
}

std::string shownName(const std::string &name) {
    return name == "-" ? std::string("standard output") : quoted(name);
}

bool writesStandardOutput(const std::string &name) {
    return name == "-" || namesDescriptor(name, STDOUT_FILENO);
}

SongPass previewPass(const Module &module, const PlaybackSong &song, const ConsoleTiming &timing,
                     long seconds) {
    std::string name = songNameText(module);
    // For an empty or all-blank name find_last_not_of gives npos; npos + 1 wraps to 0 and the
    // whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    Gd3Tag tag;
    tag.trackName = unicodeText(name);
    tag.systemName = unicodeText(song.stereo ? "Sega Game Gear" : "Sega Master System");
    tag.converter = u"Warbler";

    ReplayPlayer player;
    PassSettings settings;
    settings.timing = timing;
    settings.stereo = song.stereo;
    // The player must be started before playPass runs it, and the lead startReplay returns has to
    // be in the settings by then.
    settings.lead = startReplay(player, song.block, timing.pacing);
    // Multiplying before dividing loses less than one frame in all. With a clock of 3579545 and
    // 59736 cycles per frame, 10 seconds give 35795450 / 59736, so 599 frames; 0 seconds give 0,
    // which means no limit.
    settings.frameLimit =
        static_cast<std::uint64_t>(seconds) * timing.psgClock / timing.cyclesPerFrame;
    // The settings hold only the address, so the tag has to live until playPass returns.
    settings.tag = &tag;
    PsgRegisters registers;
    return playPass(player, song.block, registers, settings);
}

std::string lengthText(const SongPass &pass, const ConsoleTiming &timing) {
    const auto secondsOf = [&](std::uint64_t frames) {
        return static_cast<double>(samplesBeforeFrame(frames, timing)) / vgmSampleRate;
    };
    const std::string length = secondsText(secondsOf(pass.frames)) + " seconds";
    switch (pass.end) {
    case PassEnd::ended:
        return length + ", the song to its end";
    case PassEnd::looped: {
        std::string text = length + ", the song once through; it then starts again";
        // loopFrame must be set when the pass looped. The mark with that frame names the row where
        // the song starts again; without such a mark the text ends at "starts again".
        for (const RowMark &mark : pass.rows)
            if (mark.frame == *pass.loopFrame)
                text += " at position " + std::to_string(mark.position) + ", row " +
                        std::to_string(mark.row);
        return text;
    }
    case PassEnd::cut:
        break;
    }
    return length + ", cut short by -s";
}

Failure writeVgmFile(const std::string &name, const std::vector<std::uint8_t> &vgm) {
    const MessageLines message{"Couldn't write the VGM file:", quoted(name)};
    ByteFile file;
    if (!openOutput(file, name))
        return {exitIoFailed, message, file.openError};
    writeBytes(file, vgm.data(), vgm.size());
    // The result of writeBytes is not looked at above; a failed write is reported here, with the
    // error kept in the file.
    if (!closeFile(file))
        return {exitIoFailed, message, file.writeError};
    return {};
}

Failure writeWavFile(const std::string &name, const std::vector<std::uint8_t> &vgm,
                     std::uint64_t samples) {
    const MessageLines message{"Couldn't write the WAV file:", quoted(name)};
    ByteFile file;
    if (!openOutput(file, name))
        return {exitIoFailed, message, file.openError};
    std::string error;
    const WavResult result = writeWav(file, vgm, samples, error);
    // A sound cut short never takes the name.
    if (result != WavResult::ok)
        file.failed = true;
    // The file is closed even after a failed render, and only then is the failure reported. The
    // render error comes first, so its own text is shown and not the message about writing.
    const bool closed = closeFile(file);
    if (result == WavResult::renderFailed)
        return {exitIoFailed, {"Couldn't render the sound:", error}};
    if (!closed)
        return {exitIoFailed, message, file.writeError};
    return {};
}

} // namespace warbler
