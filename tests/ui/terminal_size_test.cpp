// The terminal's own size against exported LINES and COLUMNS: the demo's list on a
// pseudo-terminal, with the cells the bytes address and whether the keys are taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "demo_on_pty.h"

namespace warbler {
namespace {

// The farthest row and column (from 1) that the bytes address directly: cursor positions
// (CSI row;column H), rows (CSI row d), columns (CSI column G) and scrolling regions
// (CSI top;bottom r).
struct Reach {
    int row = 0;
    int column = 0;
};

Reach farthestAddress(const std::string &bytes) {
    Reach reach;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 2)) {
        std::size_t end = at + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
            ++end;
        if (end >= bytes.size())
            break;
        const std::string parameters = bytes.substr(at + 2, end - at - 2);
        const int first = std::atoi(parameters.c_str());
        const std::size_t semicolon = parameters.find(';');
        const int second =
            semicolon == std::string::npos ? 0 : std::atoi(parameters.c_str() + semicolon + 1);
        switch (bytes[end]) {
        case 'H':
            reach.row = std::max(reach.row, first);
            reach.column = std::max(reach.column, second);
            break;
        case 'd':
            reach.row = std::max(reach.row, first);
            break;
        case 'G':
            reach.column = std::max(reach.column, first);
            break;
        case 'r':
            reach.row = std::max(reach.row, second);
            break;
        default:
            break;
        }
    }
    return reach;
}

TEST(TerminalSize, TheTerminalsOwnSizeWinsOverLinesAndColumnsAlsoAfterAResize) {
    struct Exported {
        const char *lines, *columns;
    };
    const std::string notice = "Warbler needs a terminal of at least 80 columns and 24 rows;";
    for (const char *type : {"xterm", "linux", "screen", "xterm-256color"}) {
        for (const Exported exported : {Exported{"10", "40"}, Exported{"60", "200"}}) {
            SCOPED_TRACE(std::string(type) + " LINES=" + exported.lines +
                         " COLUMNS=" + exported.columns);
            ListOnTerminal list(80, 24, type,
                                {{"LINES", exported.lines}, {"COLUMNS", exported.columns}});
            ASSERT_GT(list.child, 0);
            // The list, drawn inside the 80x24 window, and Down taken.
            ASSERT_TRUE(list.waitUntilReady());
            EXPECT_EQ(list.received.find(notice), std::string::npos);
            Reach reach = farthestAddress(list.received);
            EXPECT_LE(reach.row, 24);
            EXPECT_LE(reach.column, 80);
            ASSERT_TRUE(list.press(downKeyOf(type)));

            // Larger: drawn anew inside the new size (the title comes first, the key after
            // the whole picture).
            list.received.clear();
            list.resize(100, 30);
            ASSERT_TRUE(list.waitForText("Sample volumes"));
            ASSERT_TRUE(list.press(downKeyOf(type)));
            reach = farthestAddress(list.received);
            EXPECT_GT(reach.row, 24); // the centred grid reaches below the old last row
            EXPECT_LE(reach.row, 30);
            EXPECT_LE(reach.column, 100);

            // Too small: the notice with the real size; larger again: the list, and keys.
            list.received.clear();
            list.resize(60, 20);
            EXPECT_TRUE(list.waitForText("this one has 60 columns and 20 rows.")) << list.received;
            EXPECT_LE(farthestAddress(list.received).row, 20);
            list.received.clear();
            list.resize(80, 24);
            ASSERT_TRUE(list.waitForText("Sample volumes"));
            ASSERT_TRUE(list.press(downKeyOf(type)));
            reach = farthestAddress(list.received);
            EXPECT_LE(reach.row, 24);
            EXPECT_LE(reach.column, 80);
        }
    }
}

} // namespace
} // namespace warbler
