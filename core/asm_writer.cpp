/*
 * Writes the text of a Z80 assembly program that plays one module, from the banner and memory
 * names to the ROM header. Each line goes straight to the caller's sink, so the calls must follow
 * the output order: writeProgramSections, writeSongLabel with the song data behind it, then
 * writeRomHeader, which closes the program with ".end". The sections depend on each other through
 * labels, and a label defined under an option is used under the same option. Text from the module
 * is first converted to fit a comment or a string.
 */
#include "core/asm_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>

#include "util/text.h"
#include "util/version.h"

namespace warbler {

namespace {

const std::string separator = ";" + std::string(77, '=');

void lines(TextSink &out, std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts)
        writeAsmLine(out, text);
}

void section(TextSink &out, std::string_view title) {
    lines(out, {separator, title, separator});
}

// A control byte from the module or its name could end the line it is written in (CR, LF),
// or make the assembler or a terminal that shows the file do something else.
bool isControlByte(char c) {
    // The cast comes first because char may be signed: a byte such as 0xE9 would be negative,
    // compare below 0x20 and pass for a control byte.
    const auto byte = static_cast<std::uint8_t>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Bytes from the module or its name as a comment line shows them: a control byte as "?".
std::string commentText(std::string_view bytes) {
    std::string text(bytes);
    std::replace_if(text.begin(), text.end(), isControlByte, '?');
    return text;
}

// A quoted string holds every byte as it is but the control bytes, the quote, which would
// end it, and the backslash, which assemblers read as the start of an escape.
bool fitsInString(char c) {
    return !isControlByte(c) && c != '"' && c != '\\';
}

// The bytes as ".text" lines, with every run of bytes that a string cannot hold as a ".db"
// line between them, so the assembled bytes are exactly `bytes`.
void writeStringBytes(TextSink &out, std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        // The first byte decides the form of the run and is itself accepted by the inner loop, so
        // each run holds at least one byte and pos moves on. A"B becomes .text "A", a .db of 34
        // and .text "B"; empty input writes nothing.
        const bool text = fitsInString(bytes[pos]);
        std::size_t end = pos;
        while (end < bytes.size() && fitsInString(bytes[end]) == text)
            ++end;
        const std::string_view run = bytes.substr(pos, end - pos);
        if (text) {
            writeAsmLine(out, ".text \"" + std::string(run) + "\"");
        } else {
            std::string line = ".db ";
            for (std::size_t i = 0; i < run.size(); ++i)
                line += (i == 0 ? "" : ",") + wordToText(static_cast<std::uint8_t>(run[i]));
            writeAsmLine(out, line);
        }
        pos = end;
    }
}

void writeBanner(TextSink &out, const Module &module) {
    writeAsmLine(out, separator);
    writeAsmLine(out, "; Original MOD file: \"" + commentText(module.fileName) + "\"");
    writeAsmLine(out, "; Original MOD name: \"" + commentText(songNameText(module)) + "\"");
    writeAsmLine(
        out, std::string("; ASM file created by Warbler ").append(versionText).append(creditText));
    lines(out, {separator, "", "", ""});
}

// The RAM offsets must not overlap: the TRILLO names take 0 to 8, the two misc bytes stay at 9 and
// 10 for either routine, and TRILLOX takes 16 to 109 (94 bytes).
void writeConstantsAndVariables(TextSink &out, const OptionSet &options, ReplayRoutine routine) {
    section(out, "; Constants");
    lines(out, {"RAM_START    = $C000", "CONTROL_PORT = $DC"});
    if (options.gameGearStereo != 0)
        writeAsmLine(out, "GAME_GEAR_STEREO_SOUND_PORT = $06");
    writeAsmLine(out, "");

    if (routine == ReplayRoutine::trillox) {
        section(out, "; TRILLOX variables");
        lines(out, {"TRILLOX_RAM             = RAM_START + 16 ;(94 bytes)", ""});
    } else {
        section(out, "; TRILLO variables");
        lines(out, {"TRILLO_PATTERN_ADDRESS  = RAM_START     ;(word)",
                    "TRILLO_SONG_START       = RAM_START + 2 ;(word)",
                    "TRILLO_SONG_POSITION    = RAM_START + 4 ;(byte)",
                    "TRILLO_PATTERN_POSITION = RAM_START + 5 ;(byte)",
                    "TRILLO_CURRENT_SPEED    = RAM_START + 6 ;(byte)",
                    "TRILLO_SPEED_COUNTER    = RAM_START + 7 ;(byte)",
                    "TRILLO_SOUND_DISABLED   = RAM_START + 8 ;(byte)", ""});
    }

    section(out, "; Misc variables");
    lines(out, {"VBLANK_COUNTER          = RAM_START + 9  ;(byte)",
                "PREVIOUS_CONTROL_STATUS = RAM_START + 10 ;(byte)", "", "", ""});
}

void writeHandlers(TextSink &out, const OptionSet &options) {
    // di holds interrupts off until the song is set up, and im 1 sends them to $0038. jr reaches
    // at most 127 bytes forward: it ends at $0008 and START lands at $0068, behind the two-byte
    // retn, so the distance is 96.
    section(out, "; Start code");
    lines(out, {".org $0000", "  di", "  im 1", "  ld sp, $dff0", "  jr START", ""});

    section(out, "; IRQ handler");
    // The swap to the shadow registers keeps the main loop's values, among them the d that VWAIT
    // compares. Reading $BF acknowledges the VDP interrupt, which would otherwise stay pending and
    // enter the handler again.
    lines(out, {".org $0038", "  exx", "  ex af, af'", "  in a, ($BF)", "",
                "  ld hl, VBLANK_COUNTER", "  inc (HL)"});
    // The player is called from one place only: here when playerCallMode is not 0, in the main
    // loop when it is 0. With both calls the song would advance twice per frame.
    if (options.playerCallMode != 0)
        lines(out, {"", "  call TRILLO_PLAY_NEXT_NOTE ; play next note"});
    lines(out, {"", "  exx", "  ex af, af'", "  ei", "  reti", ""});

    section(out, "; NMI handler");
    lines(out, {".org $0066", "  retn", "", "", ""});
}

void writeStartAndMainLoop(TextSink &out, const OptionSet &options) {
    writeAsmLine(out, "START:");
    writeAsmLine(out, "  call SETUP_FRAMES");
    if (options.vdpCode == 2)
        writeAsmLine(out, "  call SET_VDP_REGS_TABLE");
    writeAsmLine(out, "");
    if (options.gameGearStereo != 0) {
        writeAsmLine(out, "; Set Game Gear stereo sound mask");
        writeAsmLine(out, "  ld a, " + wordToText(stereoMaskValue(options)));
        lines(out, {"  out (GAME_GEAR_STEREO_SOUND_PORT), a", ""});
    }

    section(out, "; Song start");
    // ei comes after TRILLO_INITIATE_NEW_SONG because the interrupt handler may call the player,
    // and before the first VWAIT, which would wait forever without interrupts to raise
    // VBLANK_COUNTER.
    lines(out, {"    ld hl, TRILLO_SONG", "  call TRILLO_INITIATE_NEW_SONG", "  ei", "SONG_LOOP:",
                "    ld d, 1                       ; wait one VBlank", "  call VWAIT"});
    if (options.playerCallMode == 0)
        lines(out, {"", "  call TRILLO_PLAY_NEXT_NOTE      ; play next note"});
    // Bit 4 reads 0 while the button is down, so the sound toggles only on a change from 1 to 0. A
    // held button gives 0 twice and jumps away, which is why the status is saved on each pass.
    lines(out, {"", "  in a, (CONTROL_PORT)            ; get control status",
                "  ld b, a                         ; save it to b",
                "  ld a, (PREVIOUS_CONTROL_STATUS) ; button already pressed before?", "  bit 4, a",
                "  jr Z, BUTTON_NOT_PRESSED_AGAIN  ; jump away if yes",
                "  ld a, b                         ; button now pressed?", "  bit 4, a",
                "  jr NZ, BUTTON_NOT_PRESSED_AGAIN ; jump away if not",
                "  call TRILLO_TOGGLE_SOUND        ; toggle sound on or off",
                "BUTTON_NOT_PRESSED_AGAIN:",
                "  ld a, b                         ; get control status from b",
                "  ld (PREVIOUS_CONTROL_STATUS), a ; save control status to previous",
                "                                  ; control status", "", "  jr SONG_LOOP"});
}

void writeProgramEnd(TextSink &out, const OptionSet &options, ReplayRoutine routine) {
    section(out, "; Program end");
    // VWAIT clears the counter and returns once it equals d, so d = 1 ends at the next interrupt.
    // SETUP_FRAMES puts ROM banks 0, 1 and 2 into the three slots.
    lines(out, {"",
                routine == ReplayRoutine::trillox ? ".include TRILLOX.INC" : ".include TRILLO.INC",
                "",
                "",
                "",
                "VWAIT:",
                "  ld a, 0",
                "  ld (VBLANK_COUNTER), a",
                "VWAIT_LOOP:",
                "  ld a, (VBLANK_COUNTER)",
                "  cp d",
                "  ret Z",
                "  jr VWAIT_LOOP",
                "",
                "SETUP_FRAMES:",
                "  ld a, 0",
                "  ld ($FFFC), a",
                "  ld ($FFFD), a",
                "  ld a, 1",
                "  ld ($FFFE), a",
                "  ld a, 2",
                "  ld ($FFFF), a",
                "  ret"});
    if (options.vdpCode != 2)
        return;
    // Each pass sends the table value first and then c, which is $80 plus the register number. The
    // VDP takes the pair in that order, data before command.
    lines(
        out,
        {"", "SET_VDP_REGS_TABLE:", "  ld hl, VDP_REGS_TABLE", "  ld b, $0f", "  ld c, $80",
         "VDP_REGS_LOOP:", "  ld a, (HL)", "  inc hl", "  out ($bf), a", "  ld a, c", "  inc c",
         "  out ($bf), a", "  dec b", "  jr NZ, VDP_REGS_LOOP", "  ret", "", "VDP_REGS_TABLE:",
         "   .db $06, $60, $FF, $FF, $FF, $FF, $00, $00, $00, $00, $FF, $00, $00, $00, $00, $00"});
}

// Two decimal digits that the assembler reads as a hexadecimal byte, so the byte holds BCD.
std::string bcdDigits(int tens, int ones) {
    // The braces matter: with parentheses the two characters would be taken as a count and a fill
    // character.
    return std::string{static_cast<char>('0' + tens % 10), static_cast<char>('0' + ones % 10)};
}

} // namespace

CalendarDate currentDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void writeProgramSections(TextSink &out, const Module &module, const OptionSet &options,
                          ReplayRoutine routine) {
    writeBanner(out, module);
    writeConstantsAndVariables(out, options, routine);
    writeHandlers(out, options);
    writeStartAndMainLoop(out, options);
    writeProgramEnd(out, options, routine);
}

void writeSongLabel(TextSink &out) {
    lines(out, {"", "TRILLO_SONG:"});
}

void writeRomHeader(TextSink &out, const Module &module, const CalendarDate &date) {
    lines(out, {"", ";--- SDSC ROM Header ---", ".org $7F80"});
    writeStringBytes(out, songNameText(module));
    lines(out, {".db 0", "", ".org $7FB0"});
    writeAsmLine(out,
                 std::string(".text \"Created with Warbler ").append(versionText).append("\""));
    // No .org follows until the end, so the sizes must add up: the mark, version, day, month, year
    // and three words take 4 + 2 + 2 + 2 + 6 = 16 bytes, which puts "TMR SEGA" at $7FF0. The words
    // $7F80 and $7FB0 point at the two strings above.
    lines(out, {".db 0", "", ".org $7FE0", ".text \"SDSC\"", ""});
    writeAsmLine(out, std::string(".db $").append(sdscMajorDigits));
    writeAsmLine(out, std::string(".db $").append(sdscMinorDigits));
    writeAsmLine(out, ".db $" + bcdDigits(date.day / 10, date.day % 10));
    writeAsmLine(out, ".db $" + bcdDigits(date.month / 10, date.month % 10));
    const int year = date.year;
    // The lower half of the year goes first: 2024 gives $24, $20.
    writeAsmLine(out, ".db $" + bcdDigits((year % 100) / 10, year % 10) + ", $" +
                          bcdDigits(year / 1000, (year % 1000) / 100));
    lines(out, {".dw 0", ".dw $7F80", ".dw $7FB0", "", ".text \"TMR SEGA\"", ".dw 0", ".dw 0",
                ".dw 0", ".dw 0", "", ".org $10000", ".end"});
}

} // namespace warbler
