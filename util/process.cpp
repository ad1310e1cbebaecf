/*
 * Spawns a child with both outputs on one pipe, drains that pipe to its end, then collects the
 * exit status. The parent must close its own write end before reading, or end of file would never
 * arrive. Start failures are returned as text in the result, with the status left at -1.
 */
#include "util/process.h"

#include <csignal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace warbler {

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

// The child's file actions: standard input from /dev/null, both outputs into the pipe.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions(int pipeWrite, const std::string &workDir) {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // The duplicates at 1 and 2 lack the close-on-exec flag, so they survive into the new
        // program while the original pipe ends close.
        posix_spawn_file_actions_adddup2(&actions, pipeWrite, 1);
        posix_spawn_file_actions_adddup2(&actions, pipeWrite, 2);
        if (!workDir.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions &) = delete;
    SpawnActions &operator=(const SpawnActions &) = delete;
};

void readAll(int fd, std::string &output) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        output.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

ProgramRun runProgram(const std::vector<std::string> &arguments, const std::string &workDir) {
    ProgramRun run;
    if (arguments.empty())
        return run;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        run.output = "cannot start " + arguments[0] + ": " + std::strerror(errno);
        return run;
    }
    std::vector<char *> argv;
    // These pointers borrow from `arguments`, which must stay unchanged until the spawn returns.
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int started = 0;
    {
        const SpawnActions actions(ends[1], workDir);
        started = posix_spawnp(&pid, argv[0], &actions.actions, nullptr, argv.data(), environ);
    }
    ::close(ends[1]);
    // The spawn call returns its error number directly, so the message uses `started`, not errno.
    if (started != 0) {
        ::close(ends[0]);
        run.output = "cannot start " + arguments[0] + ": " + std::strerror(started);
        return run;
    }
    // Reading comes before waiting: a child that fills the pipe would block, and waitpid would
    // then never return.
    readAll(ends[0], run.output);
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal skips this and keeps -1.
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    return run;
}

} // namespace warbler
