// The source as GNU as reads it, the cut before the ROM header, and the ports a program writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rom/asm_source.h"

using namespace warbler;

namespace {

TEST(GnuAsSource, TranslatesOnlyTextAndIncludeLinesAndKeepsEveryOtherByte) {
    struct Case {
        const char *what;
        std::string in;
        std::string out;
    };
    // A line that does not fit the TASM form exactly has to come out unchanged, which is why many
    // cases repeat their input. Inner quotes and backslashes become three-digit octal escapes: $22
    // is \042 and $5C is \134. Each line keeps its own line end, \r\n or \n, or none on the last
    // line.
    const Case cases[] = {
        {"text", ".text \"SDSC\"\r\n", ".ascii \"SDSC\"\r\n"},
        {"quotes and a backslash inside the outer quotes", ".text \"Say \"hi\" \\ !\"\r\n",
         ".ascii \"Say \\042hi\\042 \\134 !\"\r\n"},
        {"any case, indented, blanks after", "  .TEXT\t\"ab\"  \n", "  .ascii \"ab\"\n"},
        {"bytes of code page 437 as they are", ".text \"\xB0\xDB\"\n", ".ascii \"\xB0\xDB\"\n"},
        {"a comment after the text: not the TASM form", ".text \"a\" ; c\r\n",
         ".text \"a\" ; c\r\n"},
        {"one quote only", ".text \"a\r\n", ".text \"a\r\n"},
        {"include", ".include TRILLO.INC\r\n", ".include \"TRILLO.INC\"\r\n"},
        {"include already quoted", ".include \"TRILLO.INC\"\n", ".include \"TRILLO.INC\"\n"},
        {"include of two words", ".include A B\n", ".include A B\n"},
        {"the last line without a line end", ".include X", ".include \"X\""},
        {"other lines", "  ld a, $9F ; .text \"x\"\r\n.db \"q\"\r\n\r\n",
         "  ld a, $9F ; .text \"x\"\r\n.db \"q\"\r\n\r\n"},
        {"a label that begins like a directive", ".textual \"a\"\n", ".textual \"a\"\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gnuAsSource(c.in), c.out) << c.what;
}

TEST(SourceUpToHeader, CutsBeforeTheHeaderOrgAndEndsWithTheLabel) {
    // The org line goes along with all that follows it, and the label line ends in a plain \n even
    // after \r\n text.
    EXPECT_EQ(sourceUpToHeader("A:\r\n.db 1\r\n.org $7F80\r\n.db 2\r\n", "END"),
              "A:\r\n.db 1\r\nEND:\n");
    // The directive and its hex digits match in either case, with extra blanks and a comment after
    // the address.
    EXPECT_EQ(sourceUpToHeader("  .ORG  $7f80 ; header\n", "END"), "END:\n");
    EXPECT_EQ(sourceUpToHeader(".org $7FB0\n.db 1\n", "END"), "");
}

TEST(PortsWritten, NumbersAndNamedConstantsFromBothTexts) {
    // The commented-out line, the port in register c, the name without a value and the input
    // instruction must add nothing to the result.
    const std::string program = "GAME_GEAR_STEREO_SOUND_PORT = $06\r\n"
                                "  out (GAME_GEAR_STEREO_SOUND_PORT), a\r\n"
                                "  out ($bf), a\r\n"
                                "  OUT ( 191 ) , A ; decimal\r\n"
                                "; out ($3E), a\r\n"
                                "  out (c), a\r\n"
                                "  out (UNKNOWN), a\r\n"
                                "  in a, ($7E)\r\n";
    const std::string routine = "TRILLO_PSG_PORT = $7F\n  out (TRILLO_PSG_PORT), a\n";
    // The views only point into program and routine, so both strings have to outlive the call.
    const std::string_view texts[] = {program, routine};
    // Ports come in the order of the writes, program first. $bf and 191 are the same port, and it
    // is listed twice: duplicates stay.
    EXPECT_EQ(portsWritten(texts), (std::vector<std::uint8_t>{0x06, 0xBF, 0xBF, 0x7F}));
}

} // namespace
