#include "util/process.h"

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace warbler {

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t receivedStop = 0;

void recordStop(int signal) {
    if (receivedStop == 0)
        receivedStop = signal;
}

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : stopSignals)
        sigaddset(&set, signal);
    return set;
}

// The file `name` runs: itself when it has a "/", else the first executable regular file of
// that name in PATH. Empty when there is none.
std::string programPath(const std::string &name) {
    if (name.find('/') != std::string::npos)
        return name;
    const char *variable = std::getenv("PATH");
    std::string_view folders =
        variable != nullptr && *variable != '\0' ? variable : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        const std::string candidate =
            (folder.empty() ? std::string(".") : std::string(folder)) + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        folders.remove_prefix(colon + 1);
    }
}

void limitResource(int resource, std::uint64_t bytes) {
    if (bytes == 0)
        return;
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    ::setrlimit(resource, &limit);
}

// What the child does between fork and exec: only calls that are safe there. On failure it
// sends its errno value through `report` and exits.
[[noreturn]] void startChild(const char *path, char *const *argv, const std::string &workDir,
                             const RunLimits &limits, int output, int report, pid_t parent,
                             const sigset_t &mask) {
    ::setpgid(0, 0);
    // Ended with this process, however it ends (SIGKILL included).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    limitResource(RLIMIT_AS, limits.memoryBytes);
    limitResource(RLIMIT_FSIZE, limits.fileBytes);
    // dup2 onto itself would keep close-on-exec: the pipe moves above the standard three.
    if (output <= 2)
        output = ::fcntl(output, F_DUPFD, 3);
    const int empty = ::open("/dev/null", O_RDONLY);
    int error = 0;
    if (empty < 0 || ::dup2(empty, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0 ||
        (!workDir.empty() && ::chdir(workDir.c_str()) != 0))
        error = errno;
    if (error == 0) {
        ::sigprocmask(SIG_SETMASK, &mask, nullptr);
        ::execve(path, argv, environ);
        error = errno;
    }
    [[maybe_unused]] const ssize_t sent = ::write(report, &error, sizeof error);
    ::_exit(127);
}

timespec monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// Nanoseconds from `from` to `to`.
std::int64_t nanosecondsBetween(const timespec &from, const timespec &to) {
    return (to.tv_sec - from.tv_sec) * 1'000'000'000LL + (to.tv_nsec - from.tv_nsec);
}

timespec asTimespec(std::int64_t nanoseconds) {
    return {static_cast<time_t>(nanoseconds / 1'000'000'000LL),
            static_cast<long>(nanoseconds % 1'000'000'000LL)};
}

enum class ReadResult { more, none, end };

// Keeps what the program wrote, up to the limit; `none` when nothing is waiting.
ReadResult readSome(int fd, std::size_t keepBytes, ProgramRun &run) {
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
        return ReadResult::more;
    if (got < 0 && errno == EAGAIN)
        return ReadResult::none;
    if (got <= 0)
        return ReadResult::end;
    std::size_t kept = static_cast<std::size_t>(got);
    if (keepBytes != 0 && run.output.size() + kept > keepBytes) {
        kept = keepBytes - std::min(keepBytes, run.output.size());
        run.outputCut = true;
    }
    run.output.append(buffer, kept);
    return ReadResult::more;
}

bool hasExited(pid_t child) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid == child;
}

// Follows the started program until it has ended by itself, ran out of time or a stop
// signal came; stop signals are let through only while it waits. Leaves it unreaped. What
// it started may hold its output open after it ended, so its end is watched apart: by a
// descriptor of the process, or where the kernel has none, every 10 ms.
RunEnd follow(pid_t child, int output, const RunLimits &limits, const sigset_t &mask,
              ProgramRun &run) {
    const timespec start = monotonicNow();
    const std::int64_t allowed = limits.seconds * 1'000'000'000LL;
    // The system call by number: the C library of Debian 12 declares its wrapper for C only.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    bool outputOpen = true;
    RunEnd end = RunEnd::exited;
    while (true) {
        const std::int64_t left = allowed - nanosecondsBetween(start, monotonicNow());
        if (receivedStop != 0 || (limits.seconds > 0 && left <= 0)) {
            end = receivedStop != 0 ? RunEnd::stopped : RunEnd::outOfTime;
            break;
        }
        if (hasExited(child)) {
            while (outputOpen && readSome(output, limits.outputBytes, run) == ReadResult::more) {
            }
            break;
        }
        std::int64_t wait = process >= 0 ? -1 : 10'000'000;
        if (limits.seconds > 0)
            wait = wait < 0 ? left : std::min(left, wait);
        const timespec pause = asTimespec(wait);
        pollfd watched[] = {{outputOpen ? output : -1, POLLIN, 0}, {process, POLLIN, 0}};
        if (::ppoll(watched, 2, wait < 0 ? nullptr : &pause, &mask) > 0 && watched[0].revents != 0)
            outputOpen = readSome(output, limits.outputBytes, run) != ReadResult::end;
    }
    if (process >= 0)
        ::close(process);
    return end;
}

} // namespace

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void deferStopSignals() {
    for (const int signal : stopSignals) {
        struct sigaction current {};
        // A signal the program was started with ignored (nohup, a background job) stays so.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction record {};
        record.sa_handler = recordStop;
        sigemptyset(&record.sa_mask);
        record.sa_flags = SA_RESTART;
        ::sigaction(signal, &record, nullptr);
    }
}

int stopSignal() {
    return receivedStop;
}

void endBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

ProgramRun runProgram(const std::vector<std::string> &arguments, const std::string &workDir,
                      const RunLimits &limits) {
    ProgramRun run;
    if (arguments.empty())
        return run;
    if (receivedStop != 0) {
        run.end = RunEnd::stopped;
        return run;
    }
    const std::string path = programPath(arguments[0]);
    if (path.empty()) {
        run.output = "cannot start " + arguments[0] + ": " + std::strerror(ENOENT);
        return run;
    }
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int output[2], report[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        run.output = "cannot start " + arguments[0] + ": " + std::strerror(errno);
        return run;
    }
    if (::pipe2(report, O_CLOEXEC) != 0) {
        run.output = "cannot start " + arguments[0] + ": " + std::strerror(errno);
        ::close(output[0]);
        ::close(output[1]);
        return run;
    }
    // Blocked from here on but while waiting, so that a stop signal is never missed between
    // a check and the wait.
    sigset_t mask;
    const sigset_t stops = stopSet();
    ::sigprocmask(SIG_BLOCK, &stops, &mask);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
        startChild(path.c_str(), argv.data(), workDir, limits, output[1], report[1], parent, mask);
    const int forkError = errno;
    if (child > 0)
        ::setpgid(child, child); // whichever of the two comes first makes the group
    ::close(output[1]);
    ::close(report[1]);
    int startError = child < 0 ? forkError : 0;
    if (child > 0)
        while (::read(report[0], &startError, sizeof startError) < 0 && errno == EINTR) {
        }
    ::close(report[0]);
    if (startError != 0) {
        if (child > 0)
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        ::close(output[0]);
        ::sigprocmask(SIG_SETMASK, &mask, nullptr);
        run.output = "cannot start " + arguments[0] + ": " + std::strerror(startError);
        return run;
    }
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    run.end = follow(child, output[0], limits, mask, run);
    ::close(output[0]);
    // Ends it when it has not ended, and whatever it started that is still running.
    ::killpg(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (run.end == RunEnd::exited && WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    } else if (run.end == RunEnd::exited) {
        run.end = RunEnd::signalled;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return run;
}

} // namespace warbler
