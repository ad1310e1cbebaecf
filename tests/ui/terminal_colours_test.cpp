// The colours as they travel to terminals of eight colours and of 256: the demo's list on a
// pseudo-terminal, and the character attributes in force when each character is written,
// read from the bytes the terminal received.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "demo_on_pty.h"

namespace warbler {
namespace {

// The attributes a character is written with: bold, and the colour numbers (-1 = default).
struct Look {
    bool bold = false;
    int foreground = -1;
    int background = -1;
    friend bool operator<(const Look &a, const Look &b) {
        return std::tie(a.bold, a.foreground, a.background) <
               std::tie(b.bold, b.foreground, b.background);
    }
    friend bool operator==(const Look &, const Look &) = default;
};

std::ostream &operator<<(std::ostream &out, const Look &look) {
    return out << (look.bold ? "bold " : "") << look.foreground << " on " << look.background;
}

// Follows the select-graphic-rendition sequences of a byte stream; every other sequence and
// control code is passed over. Yields each character (UTF-8) with the look it was written in.
std::vector<std::pair<std::string, Look>> charactersWithLooks(const std::string &bytes) {
    std::vector<std::pair<std::string, Look>> written;
    Look look;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e))
                ++end;
            const std::string parameters = bytes.substr(i + 2, end - i - 2);
            if (end < bytes.size() && bytes[end] == 'm' &&
                parameters.find('?') == std::string::npos) {
                std::vector<int> codes;
                std::istringstream stream(parameters);
                for (std::string p; std::getline(stream, p, ';');)
                    codes.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
                if (codes.empty())
                    codes.push_back(0);
                for (std::size_t k = 0; k < codes.size(); ++k) {
                    const int c = codes[k];
                    if (c == 0)
                        look = Look{};
                    else if (c == 1)
                        look.bold = true;
                    else if (c == 22)
                        look.bold = false;
                    else if (c >= 30 && c <= 37)
                        look.foreground = c - 30;
                    else if (c >= 40 && c <= 47)
                        look.background = c - 40;
                    else if (c >= 90 && c <= 97)
                        look.foreground = c - 90 + 8;
                    else if (c >= 100 && c <= 107)
                        look.background = c - 100 + 8;
                    else if (c == 39)
                        look.foreground = -1;
                    else if (c == 49)
                        look.background = -1;
                    else if ((c == 38 || c == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
                        (c == 38 ? look.foreground : look.background) = codes[k + 2];
                        k += 2;
                    }
                }
            }
            i = end + 1;
        } else if (byte == 0x1b) {
            // ESC ( B and its kind name a character set; the others are two bytes long.
            const bool charset =
                i + 1 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')');
            i += charset ? 3 : 2;
        } else if (byte < 0x20 || byte == 0x7f) {
            ++i;
        } else {
            const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
            written.emplace_back(bytes.substr(i, length), look);
            i += length;
        }
    }
    return written;
}

// Every look each character was written in.
std::map<std::string, std::set<Look>> looksByCharacter(const std::string &bytes) {
    std::map<std::string, std::set<Look>> looks;
    for (const auto &[character, look] : charactersWithLooks(bytes))
        looks[character].insert(look);
    return looks;
}

// The look of the first character of `text` where the characters of `text` follow each other.
Look lookOfText(const std::string &bytes, const std::string &text) {
    const auto written = charactersWithLooks(bytes);
    for (std::size_t i = 0; i < written.size(); ++i) {
        std::string run;
        for (std::size_t k = i; k < written.size() && run.size() < text.size(); ++k)
            run += written[k].first;
        if (run == text)
            return written[i].second;
    }
    ADD_FAILURE() << "\"" << text << "\" was never written";
    return {};
}

std::string firstPicture(const char *type) {
    ListOnTerminal list(80, 24, type);
    EXPECT_GT(list.child, 0);
    EXPECT_TRUE(list.waitUntilReady());
    return list.received;
}

TEST(TerminalColours, EightColourTerminalsShowBrightForegroundsInBold) {
    // White is light grey in bold, dark grey black in bold; bright backgrounds fold.
    const Look lightEdge{true, 7, 7}, darkEdge{true, 0, 7};
    for (const char *type : {"xterm", "linux", "screen"}) {
        SCOPED_TRACE(type);
        const std::string bytes = firstPicture(type);
        auto looks = looksByCharacter(bytes);
        EXPECT_EQ(looks["┌"], std::set<Look>{lightEdge});
        EXPECT_EQ(looks["┐"], std::set<Look>{darkEdge});
        EXPECT_EQ(looks["└"], std::set<Look>{darkEdge});
        EXPECT_EQ(looks["┘"], std::set<Look>{darkEdge});
        EXPECT_EQ(looks["│"], (std::set<Look>{lightEdge, darkEdge}));
        EXPECT_EQ(looks["─"], (std::set<Look>{lightEdge, darkEdge}));
        EXPECT_EQ(lookOfText(bytes, "Sample volumes"), (Look{true, 7, 4})); // white on light blue
        EXPECT_EQ(lookOfText(bytes, "1: bass drum"), (Look{false, 7, 0}));  // the highlight
        EXPECT_EQ(lookOfText(bytes, "2: snare"), (Look{false, 0, 7}));
        EXPECT_EQ(lookOfText(bytes, "Up and Down"), (Look{false, 0, 7}));
    }
}

TEST(TerminalColours, TerminalsOf256ColoursUseTheirFixedColoursAndNoBold) {
    for (const char *type : {"xterm-256color", "tmux-256color"}) {
        SCOPED_TRACE(type);
        const std::string bytes = firstPicture(type);
        auto looks = looksByCharacter(bytes);
        for (const auto &[character, seen] : looks)
            for (const Look &look : seen)
                EXPECT_FALSE(look.bold) << character;
        // White 231, dark grey 240, light grey 248, light blue 63, black 16.
        EXPECT_EQ(looks["┌"], (std::set<Look>{{false, 231, 248}}));
        EXPECT_EQ(looks["┘"], (std::set<Look>{{false, 240, 248}}));
        EXPECT_EQ(looks["│"], (std::set<Look>{{false, 231, 248}, {false, 240, 248}}));
        EXPECT_EQ(lookOfText(bytes, "Sample volumes"), (Look{false, 231, 63}));
        EXPECT_EQ(lookOfText(bytes, "1: bass drum"), (Look{false, 248, 16}));
        EXPECT_EQ(lookOfText(bytes, "2: snare"), (Look{false, 16, 248}));
    }
}

} // namespace
} // namespace warbler
