#include "rom_build.h"

#include <charconv>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "options/options_file.h"
#include "tests/engine/fixtures.h"

extern char **environ;

namespace warbler::testing {

namespace {

// The date the tests' ROM headers carry: 9 July 2001, 12:00 UTC.
constexpr const char *headerEpoch = "994680000";

void appendNumbers(std::string_view list, bool words, std::vector<std::uint8_t> &bytes) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        unsigned value = 0;
        std::from_chars(item.data(), item.data() + item.size(), value);
        bytes.push_back(static_cast<std::uint8_t>(value));
        if (words)
            bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
}

} // namespace

ProgramRun runProgram(const std::vector<std::string> &arguments, const std::string &workDir) {
    ProgramRun run;
    const std::string logName = workDir + "/program-output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logName.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        run.output = "cannot start " + arguments[0];
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    run.output = readText(logName);
    return run;
}

std::vector<std::uint8_t> songDataFromAsm(const std::string &asmText) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(asmText);
    std::string line;
    bool inSong = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!inSong) {
            inSong = line == "TRILLO_SONG:";
            continue;
        }
        const std::string_view text = line;
        if (text.starts_with(".org"))
            break;
        if (text.starts_with(".db "))
            appendNumbers(text.substr(4), false, bytes);
        if (text.starts_with(".dw "))
            appendNumbers(text.substr(4), true, bytes);
    }
    return bytes;
}

std::string trilloWithFrameRate(int frameRate) {
    std::string routine = readText(sourceDir() + "/player/TRILLO.INC");
    const std::string line = "TRILLO_FRAME_RATE = 0\n";
    const std::size_t at = routine.find(line);
    if (at != std::string::npos)
        routine.replace(at, line.size(), "TRILLO_FRAME_RATE = " + std::to_string(frameRate) + "\n");
    return routine;
}

std::string buildRomScript() {
    return sourceDir() + "/tools/build-rom";
}
std::string converterProgram() {
    return std::filesystem::absolute(binaryDir() + "/app/warbler-convert").string();
}

BuiltRom buildRom(const std::string &dir, const modbuild::Song &song, const PlayerOptions &player) {
    BuiltRom built;
    writeFile(dir + "/song.mod", modbuild::build(song));
    OptionSet options;
    resetOptions(options);
    options.sampleVolume.fill(15);
    options.noiseType[2] = 0; // sample 3: periodic noise
    options.vdpCode = player.vdpCode;
    options.playerCallMode = player.playerCallMode;
    options.gameGearStereo = player.gameGearStereo;
    options.stereoMask = player.stereoMask;
    if (saveOptionsFile(dir + "/player.cfg", options) != OptionsSaveResult::ok) {
        built.failure = "cannot write the options file";
        return built;
    }
    ::setenv("SOURCE_DATE_EPOCH", headerEpoch, 1);
    const ProgramRun converted = runProgram(
        {converterProgram(), "-q", "-c", "player.cfg", "-o", "song.ASM", "song.mod"}, dir);
    if (converted.exitStatus != 0) {
        built.failure = "warbler-convert failed: " + converted.output;
        return built;
    }
    built.asmText = readText(dir + "/song.ASM");
    if (player.trilloFrameRate >= 0) {
        const std::string routine = trilloWithFrameRate(player.trilloFrameRate);
        writeFile(dir + "/TRILLO.INC", {routine.begin(), routine.end()});
    }
    built.songData = songDataFromAsm(built.asmText);
    const ProgramRun assembled = runProgram({buildRomScript(), "song.ASM", "-o", "song.sms"}, dir);
    if (assembled.exitStatus != 0) {
        built.failure = "build-rom failed: " + assembled.output;
        return built;
    }
    built.image = readFile(dir + "/song.sms");
    return built;
}

} // namespace warbler::testing
