// warbler-build-rom on texts that hold no program, that never finish assembling or that make
// the assembler say odd things, and stopped by a signal: the old image stays, nothing is left
// running and nothing is left behind. And the bounds of runProgram under it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "rom/image_build.h"
#include "rom_build.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;
namespace fs = std::filesystem;
using std::chrono::steady_clock;

namespace {

// A text whose assembly never ends: it includes a FIFO that nothing writes, made in `dir`.
std::string endlessText(const ScratchDir &dir) {
    const std::string fifo = dir.file("never.inc");
    if (!fs::exists(fifo)) {
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    return ".include \"" + fifo + "\"\r\n";
}

void writeText(const std::string &name, std::string_view text) {
    writeFile(name, {text.begin(), text.end()});
}

// TMPDIR for the programs this test starts, as long as the record lives.
struct TemporaryFolder {
    ScratchDir dir;
    std::string before;
    bool had = false;
    TemporaryFolder() {
        const char *old = std::getenv("TMPDIR");
        had = old != nullptr;
        before = had ? old : "";
        ::setenv("TMPDIR", dir.path.c_str(), 1);
    }
    ~TemporaryFolder() {
        if (had)
            ::setenv("TMPDIR", before.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
};

// song.ASM converted from a small song and song.sms built from it, in `dir`.
std::vector<std::uint8_t> buildGoodImage(const ScratchDir &dir) {
    writeFile(dir.file("song.mod"), modbuild::build(songOfPatterns(0)));
    const std::string work = dir.path.string();
    EXPECT_EQ(runProgram({converterProgram(), "-q", "song.mod"}, work).exitStatus, 0);
    EXPECT_EQ(runProgram({buildRomProgram(), "song.ASM"}, work).exitStatus, 0);
    return readFile(dir.file("song.sms"));
}

// warbler-build-rom with `arguments` in `dir`, ended by the test after 30 seconds, so that a
// build without end fails the test instead of holding it.
ProgramRun buildRomIn(const ScratchDir &dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), buildRomProgram());
    RunLimits watchdog;
    watchdog.seconds = 30;
    return runProgram(arguments, dir.path.string(), watchdog);
}

// The text of a file under /proc; empty once the process it tells of has gone. Read with
// read(2): a stream throws when the process ends between the open and the read, which on a
// busy machine some process among all those listed always does.
std::string procText(const std::string &path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return got < 0 ? std::string() : text;
}

// The state letter of process `pid` ('Z' a zombie), or 0 when there is no such process.
char processState(pid_t pid) {
    const std::string text = procText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// The children of `parent` named `name` (as the kernel cuts names: 15 characters).
std::vector<pid_t> childrenNamed(pid_t parent, const std::string &name) {
    std::vector<pid_t> found;
    for (const auto &entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string text = procText(entry.path() / "stat");
        const std::size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && text.substr(open + 1, close - open - 1) == name.substr(0, 15))
            found.push_back(static_cast<pid_t>(std::stol(pid)));
    }
    return found;
}

// Waits until `holds` is true, for at most `seconds`; returns whether it came.
template <typename Check> bool waitFor(Check holds, int seconds) {
    const auto end = steady_clock::now() + std::chrono::seconds(seconds);
    while (!holds()) {
        if (steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(BuildRomBounds, ATextWithNoProgramIsAnErrorAndTheOldImageStays) {
    ScratchDir dir;
    const std::vector<std::uint8_t> good = buildGoodImage(dir);
    ASSERT_EQ(good.size(), 0x10000u);
    const std::string none = "\" holds no program: it assembles to no bytes at all\n";
    const std::string neither =
        "\" holds no program: it has neither the replay routine's entry points "
        "(TRILLO_INITIATE_NEW_SONG, TRILLO_PLAY_NEXT_NOTE and TRILLO_TOGGLE_SOUND) nor a "
        "\"TMR SEGA\" header\n";
    const struct {
        const char *what;
        std::string text;
        const std::string &why;
    } cases[] = {
        {"an empty file", "", none},
        {"blank lines and comments", "\r\n; the song goes here\r\n\r\n", none},
        {"labels and constants", "START:\r\nVOLUME = 3\r\n.end\r\n", none},
        {"data alone", ".org $0000\r\n.db 1, 2, 3\r\n", neither},
        {"a whole bank of zeros", ".org $7FFF\r\n.db 0\r\n", neither},
    };
    const std::vector<std::string> entries = folderEntries(dir);
    for (const auto &c : cases) {
        writeText(dir.file("new.ASM"), c.text);
        const ProgramRun run = buildRomIn(dir, {"new.ASM", "-o", "song.sms"});
        EXPECT_EQ(run.exitStatus, 1) << c.what;
        EXPECT_EQ(run.output, "warbler-build-rom: \"new.ASM" + c.why) << c.what;
        EXPECT_EQ(readFile(dir.file("song.sms")), good) << c.what << ": the old image stays";
        fs::remove(dir.file("new.ASM"));
        EXPECT_EQ(folderEntries(dir), entries) << c.what << ": nothing left beside it";
    }
}

TEST(BuildRomBounds, WhatTheAssemblerSaysMakesNoLinesOfItsOwn) {
    ScratchDir dir;
    // A .warning and an .error string with line ends in them, in a file whose name has one.
    writeText(dir.file("two\nlines.ASM"),
              ".warning \"one\\nwarbler-build-rom: warning: forged\"\r\n"
              ".error \"bad\\nthing\"\r\n");
    const ProgramRun run = buildRomIn(dir, {"two\nlines.ASM"});
    EXPECT_EQ(run.exitStatus, 1);
    const std::string name = "two\\x0alines.ASM";
    EXPECT_EQ(run.output, "warbler-build-rom: " + name +
                              ": Assembler messages:\n"
                              "warbler-build-rom: " +
                              name +
                              ":1: Warning: one\\x0awarbler-build-rom: warning: forged\n"
                              "warbler-build-rom: " +
                              name +
                              ":2: Error: bad\\x0athing\n"
                              "warbler-build-rom: assembling \"" +
                              name + "\" failed\n");
}

TEST(BuildRomBounds, AnAssemblyWithoutEndIsStoppedAtItsBoundsAndLeavesNothing) {
    ScratchDir dir; // before TMPDIR is set, so not inside it
    TemporaryFolder tmp;
    const std::vector<std::uint8_t> good = buildGoodImage(dir);

    // Memory: a .rept bomb needs gigabytes at once.
    writeText(dir.file("bomb.ASM"), ".rept 200000000\r\n.db 0\r\n.endr\r\n");
    const ProgramRun bomb = buildRomIn(dir, {"bomb.ASM", "-o", "song.sms"});
    EXPECT_EQ(bomb.exitStatus, 1) << bomb.output;
    EXPECT_TRUE(bomb.output.ends_with("warbler-build-rom: assembling \"bomb.ASM\" failed: it "
                                      "needs more than 1024 MB of memory, the most a tool may "
                                      "use\n"))
        << bomb.output;
    EXPECT_EQ(readFile(dir.file("song.sms")), good);

    // Time, with a bound the test can wait for.
    RomSources sources;
    sources.program = endlessText(dir);
    sources.programName = "loop.ASM";
    sources.routine = readText(sourceDir() + "/player/TRILLO.INC");
    sources.routineName = "TRILLO.INC";
    RunLimits limits = romToolLimits;
    limits.seconds = 2;
    const auto start = steady_clock::now();
    const RomBuild loop = buildRomImage(sources, RomRegion::exportMasterSystem, limits);
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(loop.failure, "assembling \"loop.ASM\" failed: it took more than 2 seconds and was "
                            "stopped (a .rept or a macro that never ends?)");
    EXPECT_TRUE(loop.image.empty());
    EXPECT_TRUE(childrenNamed(::getpid(), "z80-unknown-coff-as").empty());
    EXPECT_TRUE(fs::is_empty(tmp.dir.path)) << "no scratch folder is left";
}

// As a shell starts a job: in a process group of its own, output into dir/output.txt.
pid_t startBuildJob(const ScratchDir &dir, const std::vector<std::string> &arguments) {
    std::vector<std::string> all{buildRomProgram()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string output = dir.file("output.txt");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // A shell gives a job the default actions and no blocked signals, whatever it was
        // started with; a test run in the background or under nohup ignores SIGINT or SIGHUP,
        // which the build would keep ignoring.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0 || ::chdir(dir.path.c_str()) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid > 0)
        ::setpgid(pid, pid);
    return pid;
}

TEST(BuildRomBounds, EveryStopSignalEndsTheAssemblerWithTheBuildAndRemovesItsFolder) {
    const struct {
        const char *what;
        int signal;
        bool toGroup; // as the terminal sends Ctrl-C and a hang-up: to the whole job
        bool folderRemoved;
    } cases[] = {
        {"Ctrl-C", SIGINT, true, true},     {"kill", SIGTERM, false, true},
        {"a hang-up", SIGHUP, true, true},  {"a hang-up to the build alone", SIGHUP, false, true},
        {"kill -9", SIGKILL, false, false}, // no clean-up can run, but the assembler ends
    };
    ScratchDir dir; // before TMPDIR is set, so not inside it
    TemporaryFolder tmp;
    const std::vector<std::uint8_t> good = buildGoodImage(dir);
    writeText(dir.file("loop.ASM"), endlessText(dir));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t build = startBuildJob(dir, {"loop.ASM", "-o", "song.sms"});
        ASSERT_GT(build, 0);
        std::vector<pid_t> assembler;
        ASSERT_TRUE(waitFor(
            [&] { return !(assembler = childrenNamed(build, "z80-unknown-coff-as")).empty(); }, 20))
            << "no assembler started: " << readText(dir.file("output.txt"));
        ASSERT_EQ(c.toGroup ? ::killpg(build, c.signal) : ::kill(build, c.signal), 0);
        int status = 0;
        ASSERT_TRUE(waitFor([&] { return ::waitpid(build, &status, WNOHANG) == build; }, 20))
            << "the build runs on: " << readText(dir.file("output.txt"));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << "ended as by the signal; wait status " << status << ": "
            << readText(dir.file("output.txt"));
        const bool ended = waitFor(
            [&] {
                const char state = processState(assembler[0]);
                return state == 0 || state == 'Z';
            },
            5);
        EXPECT_TRUE(ended) << "the assembler runs on, state " << processState(assembler[0]);
        if (!ended)
            ::kill(assembler[0], SIGKILL);
        if (c.folderRemoved) {
            EXPECT_TRUE(fs::is_empty(tmp.dir.path))
                << "the scratch folder is left: " << readText(dir.file("output.txt"));
        }
        fs::remove_all(tmp.dir.path);
        fs::create_directory(tmp.dir.path);
        EXPECT_EQ(readFile(dir.file("song.sms")), good);
    }
}

TEST(RunProgram, KeepsToItsBoundsAndEndsWhatTheProgramLeftRunning) {
    ScratchDir dir;
    const std::string work = dir.path.string();

    // A program that leaves a child holding its output: the run ends with the program, and
    // the child goes too.
    const auto start = steady_clock::now();
    const ProgramRun left = runProgram({"sh", "-c", "sleep 60 & echo $!"}, work);
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(left.end, RunEnd::exited);
    EXPECT_EQ(left.exitStatus, 0);
    const pid_t sleeper = static_cast<pid_t>(std::atol(left.output.c_str()));
    ASSERT_GT(sleeper, 0) << left.output;
    EXPECT_TRUE(waitFor(
        [&] {
            const char state = processState(sleeper);
            return state == 0 || state == 'Z';
        },
        5));

    const struct {
        const char *what;
        std::vector<std::string> arguments;
        RunLimits limits;
        RunEnd end;
        int exitStatus;
    } cases[] = {
        {"out of time", {"sleep", "60"}, {.seconds = 1}, RunEnd::outOfTime, -1},
        {"output cut",
         {"head", "-c", "3000000", "/dev/zero"},
         {.outputBytes = 1000},
         RunEnd::exited,
         0},
        {"no such program", {"warbler-no-such-program"}, {}, RunEnd::notStarted, -1},
    };
    for (const auto &c : cases) {
        const auto began = steady_clock::now();
        const ProgramRun run = runProgram(c.arguments, work, c.limits);
        EXPECT_LT(steady_clock::now() - began, std::chrono::seconds(10)) << c.what;
        EXPECT_EQ(run.end, c.end) << c.what;
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.what;
        EXPECT_EQ(run.outputCut, c.limits.outputBytes != 0) << c.what;
        if (c.limits.outputBytes != 0) {
            EXPECT_EQ(run.output.size(), c.limits.outputBytes) << c.what;
        }
    }
    EXPECT_EQ(runProgram({"warbler-no-such-program"}).output,
              "cannot start warbler-no-such-program: No such file or directory");
    const ProgramRun big =
        runProgram({"sh", "-c", "head -c 3000000 /dev/zero >big"}, work, {.fileBytes = 1 << 20});
    EXPECT_NE(big.exitStatus, 0);
    EXPECT_EQ(fs::file_size(dir.file("big")), 1u << 20);
}

} // namespace
