// Drives a real terminal for the end-to-end tests: a tmux pane of 80x25 running a plain
// shell, keys typed into it as a user types them, and the screen read back as text.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace warbler::testing {

// The text in single quotes for the shell.
inline std::string shellQuoted(const std::string &text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command and returns what it printed.
inline std::string commandOutput(const std::string &command) {
    std::string out;
    if (FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

// One tmux server of its own per test process (its socket is private to this process, so
// tests running side by side never share a server), with one pane of 80x25.
struct Terminal {
    std::string tmux;
    std::string target = "warbler-e2e";
    std::chrono::milliseconds timeout{10000};
    std::string socketPath;

    // Starts a shell with prompt "$ " in `directory`, with `path` in front of PATH.
    Terminal(const std::string &directory, const std::string &path) {
        tmux = "LC_ALL=C.UTF-8 tmux -L app-" + std::to_string(::getpid()) + " -f /dev/null";
        const std::string shell = "env PS1='$ ' PATH=" + shellQuoted(path) +
                                  ":\"$PATH\" LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                                  "TERM=tmux-256color bash --norc --noprofile";
        run("new-session -d -s " + target + " -x 80 -y 25 -c " + shellQuoted(directory) + " " +
            shellQuoted(shell));
        run("set-option -t " + target + " status off");
        run("set-option -t " + target + " window-size manual");
        run("resize-window -t " + target + " -x 80 -y 25");
        socketPath = run("display-message -p '#{socket_path}'");
        while (!socketPath.empty() && socketPath.back() == '\n')
            socketPath.pop_back();
        waitForRow(0, "$");
    }
    // The server goes, and its socket with it, which tmux itself leaves behind.
    ~Terminal() {
        run("kill-server");
        if (socketPath.find("/app-") != std::string::npos)
            ::unlink(socketPath.c_str());
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    std::string run(const std::string &arguments) const {
        return commandOutput(tmux + " " + arguments + " 2>&1");
    }

    // Types the characters of `text` literally.
    void type(const std::string &text) const {
        run("send-keys -t " + target + " -l -- " + shellQuoted(text));
    }
    // Presses keys by their tmux names: Enter, Escape, Up, Down, C-c, BSpace, ...
    void press(const std::string &keys) const { run("send-keys -t " + target + " " + keys); }
    // Types a command line and presses Enter.
    void enter(const std::string &line) const {
        type(line);
        press("Enter");
    }

    // The 25 rows as the terminal shows them, trailing blanks removed. The full block that
    // fills window bodies reads as a blank, so rows compare by their text alone.
    std::vector<std::string> rows() const {
        std::vector<std::string> lines;
        const std::string text = run("capture-pane -p -t " + target);
        std::size_t start = 0;
        while (start < text.size() && lines.size() < 25) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(normalised(text.substr(start, end - start)));
            start = end + 1;
        }
        lines.resize(25);
        return lines;
    }

    // Cursor column and row.
    std::pair<int, int> cursor() const {
        const std::string out =
            run("display-message -p -t " + target + " '#{cursor_x} #{cursor_y}'");
        int column = -1, row = -1;
        std::sscanf(out.c_str(), "%d %d", &column, &row);
        return {column, row};
    }

    bool cursorVisible() const {
        return run("display-message -p -t " + target + " '#{cursor_flag}'").rfind("1", 0) == 0;
    }

    // Waits until `condition` holds for the screen; false after the timeout.
    bool waitFor(const std::function<bool(const std::vector<std::string> &)> &condition) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (condition(rows()))
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    bool waitForRow(int row, const std::string &text) const {
        return waitFor([&](const std::vector<std::string> &r) {
            return r[row].find(text) != std::string::npos;
        });
    }
    bool waitForText(const std::string &text) const {
        return waitFor([&](const std::vector<std::string> &r) {
            for (const std::string &line : r)
                if (line.find(text) != std::string::npos)
                    return true;
            return false;
        });
    }
    bool waitWhileText(const std::string &text) const {
        return waitFor([&](const std::vector<std::string> &r) {
            for (const std::string &line : r)
                if (line.find(text) != std::string::npos)
                    return false;
            return true;
        });
    }

    // The whole screen as one text, for failure messages.
    std::string dump() const {
        std::string text;
        for (const std::string &line : rows())
            text += "|" + line + "\n";
        return text;
    }

    static std::string normalised(std::string line) {
        const std::string block = "\u2588";
        for (std::size_t at = line.find(block); at != std::string::npos; at = line.find(block, at))
            line.replace(at, block.size(), " ");
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        return line;
    }
};

} // namespace warbler::testing
