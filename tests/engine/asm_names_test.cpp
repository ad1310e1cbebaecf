// The names a module brings into the assembly file: the song name in a comment and in the
// ROM header's string, the file name in a comment. None of their bytes may end a line or
// close a string; the assembled bytes of the header stay the name's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asm_lines.h"
#include "core/asm_writer.h"
#include "core/module.h"
#include "options/options.h"

namespace warbler {
namespace {

TEST(AssemblyFile, NamesNeverEndALineOrCloseAString) {
    // Between ".org $7F80" and the terminating ".db 0": the 20 bytes of the name, each byte
    // that a string cannot hold as it is on a ".db" line of its own run.
    std::string lineFeeds;
    for (int i = 0; i < 18; ++i)
        lineFeeds += ",10";
    struct Case {
        std::string name; // 20 bytes
        std::vector<std::string> header;
        std::string comment; // of the banner
    } cases[] = {
        {"Plain name;'with $20", {".text \"Plain name;'with $20\""}, "Plain name;'with $20"},
        {std::string("a\"b\\c\r\nd\x1b[0m\x7f\xff\x01\tZ\x80\0\0", 20),
         {".text \"a\"", ".db 34", ".text \"b\"", ".db 92", ".text \"c\"", ".db 13,10",
          ".text \"d\"", ".db 27", ".text \"[0m\"", ".db 127", ".text \"\xff\"", ".db 1,9",
          ".text \"Z\x80  \""},
         "a\"b\\c??d?[0m?\xff??Z\x80  "},
        {std::string("\"\r") + std::string(18, '\n'),
         {".db 34,13" + lineFeeds},
         "\"" + std::string(19, '?')},
    };
    for (const Case &c : cases) {
        Module module;
        std::copy(c.name.begin(), c.name.end(), module.songName.begin());
        module.fileName = "dir/a\rb\n\x1b\".mod";
        TextSink out;
        OptionSet options;
        resetOptions(options);
        writeProgramSections(out, module, options);
        writeRomHeader(out, module, {2001, 7, 9});
        const std::vector<std::string> lines = linesOf(out.memory);
        EXPECT_EQ(lines[1], "; Original MOD file: \"dir/a?b??\".mod\"");
        EXPECT_EQ(lines[2], "; Original MOD name: \"" + c.comment + "\"");
        const long org = lineIndex(lines, ".org $7F80");
        ASSERT_GT(org, 0);
        const std::vector<std::string> header(lines.begin() + org + 1,
                                              lines.begin() + org + 1 + c.header.size());
        EXPECT_EQ(header, c.header) << c.comment;
        EXPECT_EQ(lines[org + 1 + c.header.size()], ".db 0");
    }
}

} // namespace
} // namespace warbler
