/*
 * Turns a module and a set of player options into a ROM image by running the converter and then
 * the ROM builder in one directory. The input files are written first, the converter makes
 * song.ASM from them, and the builder makes song.sms from that. A BuiltRom collects the results on
 * the way, and the first step that fails fills its failure text and ends the run. The header date
 * reaches the programs through the environment, so it stays set in the test process afterwards.
 * The song bytes are also read back from the assembly text, independently of the image.
 */
#include "rom_build.h"

#include <charconv>
#include <sstream>

#include "options/options_file.h"
#include "tests/engine/fixtures.h"

namespace warbler::testing {

namespace {

// The date the tests' ROM headers carry: 9 July 2001, 12:00 UTC.
constexpr const char *headerEpoch = "994680000";

// Takes decimal numbers separated by bare commas. from_chars skips no blanks, so a number must
// follow its comma directly. As words, "1,258" gives the bytes 1, 0, 2, 1, because 258 is 0x0102
// and the low byte goes first.
void appendNumbers(std::string_view list, bool words, std::vector<std::uint8_t> &bytes) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        unsigned value = 0;
        std::from_chars(item.data(), item.data() + item.size(), value);
        bytes.push_back(static_cast<std::uint8_t>(value));
        if (words)
            bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        // Without a comma the item was the last one, and npos + 1 would wrap round to 0 and never
        // shorten the list.
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
}

} // namespace

std::vector<std::uint8_t> songDataFromAsm(const std::string &asmText, std::string_view labelLine) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(asmText);
    std::string line;
    bool inSong = false;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a CRLF line in place, and with it the label
        // comparison below would fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!inSong) {
            // The whole line must equal the label. The label line itself adds no bytes, and a text
            // without it gives an empty result.
            inSong = line == labelLine;
            continue;
        }
        const std::string_view text = line;
        // Looked at only after the label, so an earlier ".org" does not end the search.
        if (text.starts_with(".org"))
            break;
        if (text.starts_with(".db "))
            appendNumbers(text.substr(4), false, bytes);
        if (text.starts_with(".dw "))
            appendNumbers(text.substr(4), true, bytes);
    }
    return bytes;
}

namespace {

std::string withFrameRate(const std::string &file, const std::string &constant, int frameRate) {
    std::string routine = readText(sourceDir() + "/player/" + file);
    const std::string line = constant + " = 0\n";
    // The line's own newline is part of the search, so only a value of exactly 0 matches. When it
    // is not found, the text comes back unchanged.
    const std::size_t at = routine.find(line);
    if (at != std::string::npos)
        routine.replace(at, line.size(), constant + " = " + std::to_string(frameRate) + "\n");
    return routine;
}

} // namespace

std::string trilloWithFrameRate(int frameRate) {
    return withFrameRate("TRILLO.INC", "TRILLO_FRAME_RATE", frameRate);
}

std::string trilloxWithFrameRate(int frameRate) {
    return withFrameRate("TRILLOX.INC", "TRILLOX_FRAME_RATE", frameRate);
}

std::string buildRomProgram() {
    // Made absolute because the programs run with the song's directory in play, where a relative
    // build path would not lead to them.
    return std::filesystem::absolute(binaryDir() + "/app/warbler-build-rom").string();
}
std::string converterProgram() {
    return std::filesystem::absolute(binaryDir() + "/app/warbler-convert").string();
}

std::string writeSongAndOptions(const std::string &dir, const modbuild::Song &song,
                                const PlayerOptions &player) {
    writeFile(dir + "/song.mod", modbuild::build(song));
    OptionSet options;
    // The defaults come first, as the settings below change only some of the fields.
    resetOptions(options);
    options.sampleVolume.fill(15);
    options.noiseType[2] = 0; // sample 3: periodic noise
    options.vdpCode = player.vdpCode;
    options.playerCallMode = player.playerCallMode;
    options.gameGearStereo = player.gameGearStereo;
    options.stereoMask = player.stereoMask;
    if (saveOptionsFile(dir + "/player.cfg", options) != OptionsSaveResult::ok)
        return "cannot write the options file";
    if (!player.settings.empty())
        writeFile(dir + "/settings.toml", {player.settings.begin(), player.settings.end()});
    ::setenv("SOURCE_DATE_EPOCH", headerEpoch, 1);
    return "";
}

namespace {

BuiltRom buildWrittenRom(const std::string &dir, const PlayerOptions &player, BuiltRom built) {
    std::vector<std::string> convert{converterProgram(), "-q",      "-c", "player.cfg", "-o",
                                     "song.ASM",         "song.mod"};
    // Inserted right after the program name, ahead of the other arguments. With both extras, the
    // settings pair ends up before the format pair.
    if (player.extended)
        convert.insert(convert.begin() + 1, {"--format", "extended"});
    if (!player.settings.empty())
        convert.insert(convert.begin() + 1, {"--settings", "settings.toml"});
    const ProgramRun converted = runProgram(convert, dir);
    if (converted.exitStatus != 0) {
        built.failure = "warbler-convert failed: " + converted.output;
        return built;
    }
    built.asmText = readText(dir + "/song.ASM");
    // A rate of 0 also writes a copy; only a negative one leaves it out. The copy has to lie
    // beside song.ASM before the builder runs.
    if (player.trilloFrameRate >= 0) {
        const std::string routine = player.extended ? trilloxWithFrameRate(player.trilloFrameRate)
                                                    : trilloWithFrameRate(player.trilloFrameRate);
        writeFile(dir + (player.extended ? "/TRILLOX.INC" : "/TRILLO.INC"),
                  {routine.begin(), routine.end()});
    }
    built.songData = songDataFromAsm(built.asmText);
    const ProgramRun assembled = runProgram({buildRomProgram(), "song.ASM", "-o", "song.sms"}, dir);
    // Kept before the exit status is checked, so the builder's messages are there after a failure
    // too.
    built.buildOutput = assembled.output;
    if (assembled.exitStatus != 0) {
        built.failure = "build-rom failed: " + assembled.output;
        return built;
    }
    built.image = readFile(dir + "/song.sms");
    return built;
}

} // namespace

BuiltRom buildRom(const std::string &dir, const modbuild::Song &song, const PlayerOptions &player) {
    BuiltRom built;
    built.failure = writeSongAndOptions(dir, song, player);
    if (!built.failure.empty())
        return built;
    return buildWrittenRom(dir, player, std::move(built));
}

BuiltRom buildRomOfModule(const std::string &dir, const std::vector<std::uint8_t> &module,
                          const PlayerOptions &player) {
    BuiltRom built;
    built.failure = writeSongAndOptions(dir, modbuild::Song{}, player);
    if (!built.failure.empty())
        return built;
    // Replaces the song.mod made from the empty song above, which was written only as part of
    // setting up the options and the date.
    writeFile(dir + "/song.mod", module);
    return buildWrittenRom(dir, player, std::move(built));
}

} // namespace warbler::testing
