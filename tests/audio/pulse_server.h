// A private PulseAudio sound server for one test: started in a fresh folder with a null sink
// (nothing reaches a speaker) and recorded from the sink's monitor with parec. The server
// and the recorder are stopped, and the folder removed, when the record goes out of scope,
// also when the test fails; they are told to end with the test process should it die.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/engine/fixtures.h"

namespace warbler::testing {

inline constexpr const char *pulseInstallLine =
    "PulseAudio is missing: tools/setup installs it (apt-get install pulseaudio pulseaudio-utils)";

struct PulseServer {
    ScratchDir dir;
    pid_t daemon = -1;
    pid_t recorder = -1;
    std::string problem; // empty while the server runs

    PulseServer() {
        if (!onPath("pulseaudio") || !onPath("parec")) {
            problem = pulseInstallLine;
            return;
        }
        start();
    }

    // Starts the server (again, after kill); false, with `problem` set, when it did not.
    bool start() {
        daemon =
            spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--log-target=stderr", "-L", "module-null-sink sink_name=warbler rate=44100",
                   "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket()},
                  dir.file("pulseaudio.log"));
        if (!waitFor([&] { return std::filesystem::exists(socket()); }))
            problem = "the sound server did not start: " + readText(dir.file("pulseaudio.log"));
        return problem.empty();
    }

    // Stops the server as SIGSTOP does (it holds its connections and answers nothing), and
    // lets it go on.
    void pause() const { ::kill(daemon, SIGSTOP); }
    void resume() const { ::kill(daemon, SIGCONT); }

    // Ends the server at once, as a crash would, and the recording of it.
    void kill() {
        end(recorder);
        ::kill(daemon, SIGKILL);
        int status = 0;
        waitpid(daemon, &status, 0);
        daemon = -1;
        std::filesystem::remove(socket());
    }

    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    ~PulseServer() {
        end(recorder);
        end(daemon);
    }

    std::string socket() const { return dir.file("native"); }
    std::string address() const { return "unix:" + socket(); }

    // Starts recording the sink; true once the first bytes have arrived, otherwise `problem`
    // says why.
    bool startRecording() {
        // A recording made before (of a server since killed and started again) would pass
        // for the new one's first bytes.
        std::filesystem::remove(dir.file("recording.raw"));
        recorder =
            spawn({"parec", "--server=" + address(), "--device=warbler.monitor", "--rate=44100",
                   "--channels=2", "--format=s16le", "--raw", "--latency-msec=20"},
                  dir.file("recording.raw"), dir.file("parec.log"));
        const bool recording = awaitRecording(1);
        // A null sink with no stream works in blocks of two seconds, and one begun before
        // the recorder asked for 20 ms would hold back the first sound that long; suspending
        // and resuming it starts the short blocks at once.
        const std::string pactl = "pactl --server='" + address() + "' suspend-sink warbler ";
        const std::string log = " 2>>'" + dir.file("pactl.log") + "'";
        if (!recording)
            problem = "the recorder did not start: " + readText(dir.file("parec.log"));
        else if (std::system((pactl + "1" + log + " && " + pactl + "0" + log).c_str()) != 0)
            problem = "the sink could not be resumed: " + readText(dir.file("pactl.log"));
        return problem.empty();
    }

    // Ends the recording and returns what it heard, left and right interleaved.
    std::vector<std::int16_t> stopRecording() {
        end(recorder);
        return recordedFrom(0);
    }

    // The samples recorded so far (a left and a right value make one).
    std::size_t recordedSamples() const {
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(dir.file("recording.raw"), error);
        return error ? 0 : static_cast<std::size_t>(bytes / 4);
    }

    // The recording from sample `first` on, left and right interleaved. Only that part of the
    // file is read: a test that looks every few milliseconds would otherwise read megabytes
    // each time, and take from the program under test what a loaded machine has to spare.
    std::vector<std::int16_t> recordedFrom(std::size_t first) const {
        std::vector<std::int16_t> values;
        const int fd = ::open(dir.file("recording.raw").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return values;
        std::vector<std::uint8_t> bytes;
        std::uint8_t buffer[65536];
        ssize_t got = 0;
        off_t at = static_cast<off_t>(4 * first);
        while ((got = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + got);
            at += got;
        }
        ::close(fd);
        values.resize(bytes.size() / 4 * 2);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        return values;
    }

    // Waits until the recording holds a value louder than `threshold`; false after twenty
    // seconds.
    bool awaitSound(int threshold = 300) const {
        std::size_t looked = 0;
        return waitFor([&] {
            const std::vector<std::int16_t> values = recordedFrom(looked);
            looked += values.size() / 2;
            return std::any_of(values.begin(), values.end(),
                               [&](std::int16_t v) { return std::abs(v) > threshold; });
        });
    }

    // Waits until the recording holds `samples` samples; false after twenty seconds.
    bool awaitRecording(std::size_t samples) const {
        return waitFor([&] { return recordedSamples() >= samples; });
    }

  private:
    static bool onPath(const std::string &program) {
        return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
    }

    // Polls `done` for up to twenty seconds.
    template <typename Condition> static bool waitFor(Condition done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Runs `words` with standard output in `output` and standard error there too or in
    // `errors`, its own runtime folder and home in the test's folder, so that nothing of it
    // lands in the user's.
    pid_t spawn(const std::vector<std::string> &words, const std::string &output,
                const std::string &errors = {}) const {
        const pid_t child = fork();
        if (child != 0)
            return child;
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        const int errorFd =
            errors.empty() ? fd : ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(errorFd, STDERR_FILENO);
        setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
        setenv("HOME", dir.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
        std::vector<char *> argv;
        for (const std::string &word : words)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }

    static void end(pid_t &child) {
        if (child <= 0)
            return;
        ::kill(child, SIGCONT);
        ::kill(child, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200 && waitpid(child, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        child = -1;
    }
};

// A sound server that accepts a connection and never answers: a UNIX socket that listens,
// which nothing reads.
struct SilentServer {
    ScratchDir dir;
    int socket = bindSocket(dir.file("native"));
    SilentServer() { ::listen(socket, 16); }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;
    ~SilentServer() { ::close(socket); }
    std::string address() const { return "unix:" + dir.file("native"); }
};

// The shell command that runs warbler-preview with `arguments` (shell words), its sound going
// to the server at `address` (`server`'s, or another), with `server`'s cookie file.
inline std::string previewCommand(const PulseServer &server, const std::string &address,
                                  const std::string &arguments) {
    return "PULSE_SERVER='" + address + "' PULSE_COOKIE='" + server.dir.file("cookie") + "' '" +
           binaryDir() + "/app/warbler-preview' " + arguments;
}

// Points this process's PulseAudio clients at `server`, with a cookie file of its own.
inline void useServer(const PulseServer &server) {
    setenv("PULSE_SERVER", server.address().c_str(), 1);
    setenv("PULSE_COOKIE", server.dir.file("cookie").c_str(), 1);
}

} // namespace warbler::testing
