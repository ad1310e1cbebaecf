// The demo screen on a real terminal under tmux: characters, colours and keys arrive as
// intended, the terminal is always given back, and the size rules hold.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ui/cp437.h"
#include "ui/terminal_colors.h"

namespace warbler {
namespace {

std::string output(const std::string &command) {
    std::string text;
    if (FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

std::string shellQuote(const std::string &text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The tests' own tmux server: its socket lies in a fresh folder, so that no other test
// program or tmux user shares it, and the server and the folder go when the program ends.
struct TmuxServer {
    std::string folder = "/tmp/warbler-tmux-XXXXXX"; // short: a socket path has a limit
    std::string socket;
    TmuxServer() {
        if (::mkdtemp(folder.data()) == nullptr) {
            std::fprintf(stderr, "cannot make a folder for the tmux socket: %s\n",
                         std::strerror(errno));
            std::abort();
        }
        socket = folder + "/socket";
    }
    ~TmuxServer() {
        output("tmux -S " + shellQuote(socket) + " kill-server 2>&1");
        std::filesystem::remove_all(folder);
    }
    TmuxServer(const TmuxServer &) = delete;
    TmuxServer &operator=(const TmuxServer &) = delete;
};

std::string tmux(const std::string &arguments) {
    static const TmuxServer server;
    return output("tmux -S " + shellQuote(server.socket) + " -f /dev/null -u " + arguments +
                  " 2>&1");
}

bool waitFor(const std::function<bool()> &condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(20)); // poll interval, not a wait for an event
    }
    return condition();
}

std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// One cell of a captured pane: its character (UTF-8) and colour numbers (-1 = default).
struct ShownCell {
    std::string text;
    int foreground = -1;
    int background = -1;
};

// The demo in a tmux session of its own: "before" is printed first, "after <status>" when
// it ends, and then the pane stays open with cat. `environment` is put before the demo's
// command ("NAME=value ...").
struct DemoSession {
    std::string name;

    DemoSession(const std::string &sessionName, int columns, int rows,
                const std::string &terminalType, const std::string &environment = "")
        : name(sessionName) {
        const std::string inner = "ulimit -c 0; printf 'before\\n'; TERM=" + terminalType + " " +
                                  environment +
                                  " " CONSOLE_DEMO_PATH "; printf 'after %s\\n' $?; exec cat";
        tmux("kill-session -t " + name);
        tmux("new-session -d -s " + name + " -x " + std::to_string(columns) + " -y " +
             std::to_string(rows) + " " + shellQuote(inner));
    }
    ~DemoSession() { tmux("kill-session -t " + name); }

    std::vector<std::string> lines() const {
        return splitLines(tmux("capture-pane -p -t " + name));
    }
    std::string line(std::size_t row) const {
        const auto all = lines();
        return row < all.size() ? all[row] : std::string();
    }
    bool shows(const std::string &text) const {
        return tmux("capture-pane -p -t " + name).find(text) != std::string::npos;
    }
    std::string display(const std::string &format) const {
        std::string value = tmux("display -p -t " + name + " " + shellQuote(format));
        if (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }
    void keys(const std::string &keyNames) const { tmux("send-keys -t " + name + " " + keyNames); }
    void literal(const std::string &text) const {
        tmux("send-keys -l -t " + name + " " + shellQuote(text));
    }

    // The cells of one row with their colours, read from the capture's colour sequences.
    std::vector<ShownCell> cells(std::size_t row) const {
        const std::string text = tmux("capture-pane -e -p -t " + name);
        std::vector<std::vector<ShownCell>> rows(1);
        int foreground = -1, background = -1;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == '\n') {
                rows.emplace_back();
                ++i;
            } else if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
                const std::size_t end = text.find('m', i);
                std::vector<int> codes;
                std::istringstream parameters(text.substr(i + 2, end - i - 2));
                for (std::string p; std::getline(parameters, p, ';');)
                    codes.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
                for (std::size_t k = 0; k < codes.size(); ++k) {
                    const int c = codes[k];
                    if (c == 0)
                        foreground = background = -1;
                    else if ((c == 38 || c == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
                        (c == 38 ? foreground : background) = codes[k + 2];
                        k += 2;
                    } else if (c >= 30 && c <= 37)
                        foreground = c - 30;
                    else if (c >= 40 && c <= 47)
                        background = c - 40;
                    else if (c >= 90 && c <= 97)
                        foreground = c - 90 + 8;
                    else if (c >= 100 && c <= 107)
                        background = c - 100 + 8;
                    else if (c == 39)
                        foreground = -1;
                    else if (c == 49)
                        background = -1;
                }
                i = end + 1;
            } else {
                std::size_t length = 1;
                const auto lead = static_cast<unsigned char>(text[i]);
                if (lead >= 0xF0)
                    length = 4;
                else if (lead >= 0xE0)
                    length = 3;
                else if (lead >= 0xC0)
                    length = 2;
                rows.back().push_back(ShownCell{text.substr(i, length), foreground, background});
                i += length;
            }
        }
        return row < rows.size() ? rows[row] : std::vector<ShownCell>{};
    }
};

class TerminalSmoke : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "tmux is not installed";
        ::setenv("LC_ALL", "C.UTF-8", 1);
    }
};

// What the demo's row of codes from `first` on looks like: every look-alike, with the full
// block drawn as a solid (blank) cell.
std::string codesRow(int first) {
    std::string row;
    for (int code = first; code < first + 64; ++code)
        row += code == 0xDB ? std::string(" ")
                            : utf8Of(cp437ToUnicode(static_cast<std::uint8_t>(code)));
    return row;
}

TEST_F(TerminalSmoke, CharactersColoursAndKeysArriveAsIntended) {
    DemoSession demo("chars", 80, 24, "tmux-256color");
    ASSERT_TRUE(waitFor([&] { return demo.shows("Console demo"); })) << demo.line(0);

    for (int block = 0; block < 4; ++block) {
        SCOPED_TRACE(block);
        EXPECT_EQ(demo.line(static_cast<std::size_t>(3 + block)).substr(0, 5),
                  std::string("  ") + "048C"[block] + "0 ");
        EXPECT_EQ(
            demo.line(static_cast<std::size_t>(3 + block)).substr(5, codesRow(block * 64).size()),
            codesRow(block * 64));
    }
    std::string line;
    for (int i = 0; i < 76; ++i)
        line += "─";
    EXPECT_EQ(demo.line(11), " ┌" + line + "┐");

    // The title bar: white on light blue; the colour rows: every PC colour as its fixed colour.
    const auto title = demo.cells(0);
    ASSERT_GT(title.size(), 2u);
    EXPECT_EQ(title[1].text, "C");
    EXPECT_EQ(title[1].foreground, terminalColorIndex(15, 256));
    EXPECT_EQ(title[1].background, terminalColorIndex(9, 256));
    const auto backgrounds = demo.cells(8);
    const auto foregrounds = demo.cells(9);
    ASSERT_GE(backgrounds.size(), 63u);
    ASSERT_GE(foregrounds.size(), 63u);
    for (int color = 0; color < 16; ++color) {
        SCOPED_TRACE(color);
        const std::size_t column = static_cast<std::size_t>(16 + 3 * color);
        EXPECT_EQ(backgrounds[column].text, std::string(1, "0123456789ABCDEF"[color]));
        EXPECT_EQ(backgrounds[column].background, terminalColorIndex(color, 256));
        EXPECT_EQ(foregrounds[column].foreground, terminalColorIndex(color, 256));
    }

    EXPECT_EQ(demo.display("#{cursor_flag}"), "0"); // hidden outside the line editor
    demo.keys("Up Down Left Right Home End DC Enter BSpace");
    demo.keys("Escape");
    demo.keys("C-c");
    demo.literal("é");
    demo.keys("a");
    const std::string expectedKeys = "Keys: 0,72 0,80 0,75 0,77 0,71 0,79 0,83 13 8 27 3 130 97";
    EXPECT_TRUE(waitFor([&] { return demo.line(12).find(expectedKeys) != std::string::npos; }))
        << demo.line(12);
    demo.keys("PPage NPage F1 F5");
    EXPECT_TRUE(waitFor([&] {
        return demo.line(12).find("130 97 0,73 0,81 0,59 0,63") != std::string::npos;
    })) << demo.line(12);

    demo.keys("q");
    ASSERT_TRUE(waitFor([&] { return demo.shows("Line:"); }));
    demo.keys("a b c Left");
    EXPECT_TRUE(waitFor([&] {
        return demo.display("#{cursor_x},#{cursor_y},#{cursor_flag}") == "10,16,1";
    })) << demo.display("#{cursor_x},#{cursor_y},#{cursor_flag}");
    demo.keys("Enter");
    EXPECT_TRUE(waitFor([&] { return demo.shows("Typed: abc."); }));
    demo.keys("x");
    ASSERT_TRUE(waitFor([&] { return demo.shows("after 0"); }));
    EXPECT_EQ(demo.line(0), "before");
    EXPECT_EQ(demo.line(1), "after 0"); // the next output starts on the row below
    EXPECT_EQ(demo.display("#{alternate_on},#{cursor_flag}"), "0,1");
}

TEST_F(TerminalSmoke, EightColourTerminalsFoldBrightColours) {
    DemoSession demo("eight", 80, 24, "screen");
    ASSERT_TRUE(waitFor([&] { return demo.shows("Console demo"); }));
    const auto title = demo.cells(0);
    ASSERT_GT(title.size(), 2u);
    EXPECT_EQ(title[1].background, 4); // light blue shown as blue
    const auto backgrounds = demo.cells(8);
    ASSERT_GE(backgrounds.size(), 63u);
    for (int color = 0; color < 16; ++color)
        EXPECT_EQ(backgrounds[static_cast<std::size_t>(16 + 3 * color)].background,
                  terminalColorIndex(color, 8))
            << color;
}

TEST_F(TerminalSmoke, SmallTerminalShowsANoticeAndALargeOneTheCentredGrid) {
    // The window's own size wins over exported LINES and COLUMNS, which no resize changes.
    for (const std::string environment : {"", "LINES=24 COLUMNS=80"}) {
        SCOPED_TRACE(environment);
        DemoSession demo("size", 60, 20, "tmux-256color", environment);
        ASSERT_TRUE(waitFor([&] {
            return demo.shows("needs a terminal of at least 80 columns and 24 rows");
        })) << demo.line(0);
        EXPECT_TRUE(demo.shows("this one has 60 columns and 20 rows."));
        tmux("resize-window -t size -x 100 -y 30");
        ASSERT_TRUE(waitFor([&] { return demo.shows("Console demo"); }));
        EXPECT_EQ(demo.line(2).find("Console demo"), 11u); // 10 columns and 2 rows of margin
        EXPECT_EQ(demo.line(14).find("│Keys:"), 11u);
        demo.keys("Up");
        EXPECT_TRUE(waitFor([&] { return demo.line(14).find("Keys: 0,72") != std::string::npos; }))
            << demo.line(14);
        tmux("resize-window -t size -x 80 -y 23");
        EXPECT_TRUE(waitFor([&] { return demo.shows("this one has 80 columns and 23 rows."); }));
        tmux("resize-window -t size -x 80 -y 24");
        EXPECT_TRUE(waitFor([&] { return demo.line(0).find("Console demo") == 1; }))
            << demo.line(0);
    }
}

TEST_F(TerminalSmoke, TerminalIsGivenBackOnEveryWayOut) {
    struct Case {
        const char *name;
        int signal;         // 0: the demo crashes by itself
        const char *status; // how the shell saw the end; empty where a sanitizer may report instead
    };
    for (const Case &c :
         {Case{"term", SIGTERM, "after 143"}, Case{"hup", SIGHUP, "after 129"},
          Case{"quit", SIGQUIT, "after 131"}, Case{"segv", SIGSEGV, ""}, Case{"crash", 0, ""}}) {
        SCOPED_TRACE(c.name);
        DemoSession demo(c.name, 80, 24, "tmux-256color");
        ASSERT_TRUE(waitFor([&] { return demo.shows("pid "); }));
        if (c.signal != 0) {
            const std::string pidLine = demo.line(20);
            const pid_t pid =
                static_cast<pid_t>(std::atoi(pidLine.substr(pidLine.find("pid ") + 4).c_str()));
            ASSERT_GT(pid, 0);
            ::kill(pid, c.signal);
        } else {
            demo.keys("!");
        }
        ASSERT_TRUE(waitFor([&] { return demo.shows("after "); })) << demo.line(0);
        // The shell's own line is back on top (a sanitizer's report may have scrolled it
        // into the history).
        EXPECT_EQ(splitLines(tmux("capture-pane -p -S - -t " + demo.name)).front(), "before");
        if (*c.status != '\0') {
            EXPECT_TRUE(demo.shows(c.status)) << demo.line(1);
        }
        EXPECT_EQ(demo.display("#{alternate_on},#{cursor_flag}"), "0,1");
        // The line modes are back: what is typed is echoed again, and cat prints it once more.
        demo.literal("echo-ok");
        demo.keys("Enter");
        EXPECT_TRUE(waitFor([&] {
            const std::string pane = tmux("capture-pane -p -t " + demo.name);
            const auto first = pane.find("echo-ok");
            return first != std::string::npos &&
                   pane.find("echo-ok", first + 1) != std::string::npos;
        })) << tmux("capture-pane -p -t " + demo.name);
    }
}

} // namespace
} // namespace warbler
