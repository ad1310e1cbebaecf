#include "app/preview_output.h"

#include <cstdio>

#include "core/asm_writer.h"
#include "ui/cp437.h"
#include "util/files.h"
#include "util/version.h"

namespace warbler {

namespace {

// A file to write, or standard output for "-"; closed (never standard output) at the end.
struct OutputFile {
    std::FILE *stream = nullptr;
    bool isStandardOutput = false;
    explicit OutputFile(const std::string &name)
        : stream(name == "-" ? stdout : std::fopen(name.c_str(), "wb")),
          isStandardOutput(name == "-") {}
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    // True when everything written reached the file.
    bool close() {
        if (stream == nullptr)
            return false;
        const bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
        const bool closed = isStandardOutput || std::fclose(stream) == 0;
        stream = nullptr;
        return ok && closed;
    }
    ~OutputFile() {
        if (stream != nullptr && !isStandardOutput)
            std::fclose(stream);
    }
};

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

void say(std::string_view line) {
    const std::string text = "warbler-preview: " + std::string(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

int fail(int status, std::string_view first, std::string_view second) {
    say(first);
    if (!second.empty())
        say(second);
    return status;
}

int usageError(std::string_view problem) {
    say(problem);
    std::fputs("Try 'warbler-preview --help'.\n", stderr);
    return exitUsage;
}

void printVersion() {
    std::printf("Warbler %.*s%.*s\n", static_cast<int>(versionText.size()), versionText.data(),
                static_cast<int>(creditText.size()), creditText.data());
}

std::string outputName(const std::string &given, std::string_view extension) {
    if (given.empty() || given == "-")
        return given;
    return completeFileName(given, extension);
}

std::string shownName(const std::string &name) {
    return name == "-" ? std::string("standard output") : "\"" + name + "\"";
}

SongPass previewPass(const Module &module, const PlaybackSong &song, const ConsoleTiming &timing,
                     long seconds) {
    std::string name = songNameText(module);
    name.erase(name.find_last_not_of(' ') + 1);
    Gd3Tag tag;
    tag.trackName = unicodeText(name);
    tag.systemName = unicodeText(song.stereo ? "Sega Game Gear" : "Sega Master System");
    tag.converter = u"Warbler";

    ReplayState state;
    PassSettings settings;
    settings.timing = timing;
    settings.stereo = song.stereo;
    settings.lead = startSongAt(state, song.block, 0, 0, timing.pacing);
    settings.frameLimit =
        static_cast<std::uint64_t>(seconds) * timing.psgClock / timing.cyclesPerFrame;
    settings.tag = &tag;
    PsgRegisters registers;
    return playPass(state, registers, settings);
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

bool writeVgmFile(const std::string &name, const std::vector<std::uint8_t> &vgm) {
    OutputFile file(name);
    if (file.stream == nullptr)
        return false;
    const bool written = std::fwrite(vgm.data(), 1, vgm.size(), file.stream) == vgm.size();
    return file.close() && written;
}

WavResult writeWavFile(const std::string &name, const std::vector<std::uint8_t> &vgm,
                       std::uint64_t samples, std::string &error) {
    OutputFile file(name);
    if (file.stream == nullptr)
        return WavResult::writeFailed;
    const WavResult result = writeWav(file.stream, vgm, samples, error);
    if (!file.close() && result == WavResult::ok)
        return WavResult::writeFailed;
    return result;
}

} // namespace warbler
