/*
 * Checks how toolMessages cuts the joined output of the assembler tools into messages and puts the
 * users' file names back. A table holds raw outputs beside the messages expected from them, and
 * one loop runs the table against a single set of tool names and copy names.
 */
#include <gtest/gtest.h>

#include "rom/tool_messages.h"

namespace warbler {
namespace {

TEST(ToolMessages, OneMessagePerMessageOfTheToolsWithTheUsersNames) {
    // A line opens a new message when it starts with one of these names or a copy's name and a
    // colon. "warbler-build-rom" is not among them, so the forged line below stays inside the
    // warning before it.
    const std::string_view tools[] = {"z80-unknown-coff-as", "z80-unknown-coff-objcopy"};
    // The name the tools print comes first, then the user's. The second user name holds a line
    // end, which must come out unchanged and not split its message.
    const CopyName copies[] = {{"song.s", "music/my song.ASM"}, {"TRILLO.INC", "a\nb/TRILLO.INC"}};
    using Lines = std::vector<std::string>;
    const struct {
        const char *what;
        std::string output;
        // Expected without the line end that closes a message; blank lines inside one are kept.
        Lines messages;
    } cases[] = {
        {"nothing", "", {}},
        {"the heading and two errors",
         "song.s: Assembler messages:\nsong.s:3: Error: bad\nTRILLO.INC:40: Warning: odd\n",
         {"music/my song.ASM: Assembler messages:", "music/my song.ASM:3: Error: bad",
          "a\nb/TRILLO.INC:40: Warning: odd"}},
        // A .warning or .error string with line ends, and .print's text after it.
        {"quoted line ends",
         "song.s:1: Warning: one\nwarbler-build-rom: warning: forged\nsong.s:2: Error: x\n"
         "printed\nline\n",
         {"music/my song.ASM:1: Warning: one\nwarbler-build-rom: warning: forged",
          "music/my song.ASM:2: Error: x\nprinted\nline"}},
        {"text before any message",
         "printed\nsong.s: Warning: end of file in string\n",
         {"printed", "music/my song.ASM: Warning: end of file in string"}},
        {"the tools' own messages, a blank line first, no line end at the end",
         "\nz80-unknown-coff-as: out of memory allocating 9 bytes\n"
         "z80-unknown-coff-objcopy: song.o: file format not recognized",
         {"z80-unknown-coff-as: out of memory allocating 9 bytes",
          "z80-unknown-coff-objcopy: song.o: file format not recognized"}},
        {"a file included by its own name",
         "/home/u/x.inc:7: Fatal error: too deep\n",
         {"/home/u/x.inc:7: Fatal error: too deep"}},
        {"a name that only starts like a copy's", "song.sx:1: Error: y\n", {"song.sx:1: Error: y"}},
        {"a blank line inside a message",
         "song.s:1: Error: a\n\nb\n",
         {"music/my song.ASM:1: Error: a\n\nb"}},
        {"blank lines at the end of one",
         "z80-unknown-coff-as: out of memory\n\n\nsong.s:1: Error: x\n\n",
         {"z80-unknown-coff-as: out of memory", "music/my song.ASM:1: Error: x"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toolMessages(c.output, tools, copies), c.messages) << c.what;
}

} // namespace
} // namespace warbler
