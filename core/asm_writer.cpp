#include "core/asm_writer.h"

#include <ctime>
#include <initializer_list>

#include "util/text.h"

namespace warbler {

namespace {

const std::string separator = ";" + std::string(77, '=');

void lines(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts)
        writeAsmLine(text);
}

void section(std::string_view title) {
    lines({separator, title, separator});
}

void writeBanner(const Module &module) {
    writeAsmLine(separator);
    writeAsmLine("; Original MOD file: \"" + module.fileName + "\"");
    writeAsmLine("; Original MOD name: \"" + songNameText(module) + "\"");
    writeAsmLine(
        std::string("; ASM file created by Warbler ").append(versionText).append(creditText));
    lines({separator, "", "", ""});
}

void writeConstantsAndVariables(const OptionSet &options) {
    section("; Constants");
    lines({"RAM_START    = $C000", "CONTROL_PORT = $DC"});
    if (options.gameGearStereo != 0)
        writeAsmLine("GAME_GEAR_STEREO_SOUND_PORT = $06");
    writeAsmLine("");

    section("; TRILLO variables");
    lines({"TRILLO_PATTERN_ADDRESS  = RAM_START     ;(word)",
           "TRILLO_SONG_START       = RAM_START + 2 ;(word)",
           "TRILLO_SONG_POSITION    = RAM_START + 4 ;(byte)",
           "TRILLO_PATTERN_POSITION = RAM_START + 5 ;(byte)",
           "TRILLO_CURRENT_SPEED    = RAM_START + 6 ;(byte)",
           "TRILLO_SPEED_COUNTER    = RAM_START + 7 ;(byte)",
           "TRILLO_SOUND_DISABLED   = RAM_START + 8 ;(byte)", ""});

    section("; Misc variables");
    lines({"VBLANK_COUNTER          = RAM_START + 9  ;(byte)",
           "PREVIOUS_CONTROL_STATUS = RAM_START + 10 ;(byte)", "", "", ""});
}

void writeHandlers(const OptionSet &options) {
    section("; Start code");
    lines({".org $0000", "  di", "  im 1", "  ld sp, $dff0", "  jr START", ""});

    section("; IRQ handler");
    lines({".org $0038", "  exx", "  ex af, af'", "  in a, ($BF)", "", "  ld hl, VBLANK_COUNTER",
           "  inc (HL)"});
    if (options.playerCallMode != 0)
        lines({"", "  call TRILLO_PLAY_NEXT_NOTE ; play next note"});
    lines({"", "  exx", "  ex af, af'", "  ei", "  reti", ""});

    section("; NMI handler");
    lines({".org $0066", "  retn", "", "", ""});
}

void writeStartAndMainLoop(const OptionSet &options) {
    writeAsmLine("START:");
    writeAsmLine("  call SETUP_FRAMES");
    if (options.vdpCode == 2)
        writeAsmLine("  call SET_VDP_REGS_TABLE");
    writeAsmLine("");
    if (options.gameGearStereo != 0) {
        writeAsmLine("; Set Game Gear stereo sound mask");
        writeAsmLine("  ld a, " + wordToText(stereoMaskValue(options)));
        lines({"  out (GAME_GEAR_STEREO_SOUND_PORT), a", ""});
    }

    section("; Song start");
    lines({"    ld hl, TRILLO_SONG", "  call TRILLO_INITIATE_NEW_SONG", "  ei",
           "SONG_LOOP:", "    ld d, 1                       ; wait one VBlank", "  call VWAIT"});
    if (options.playerCallMode == 0)
        lines({"", "  call TRILLO_PLAY_NEXT_NOTE      ; play next note"});
    lines({"", "  in a, (CONTROL_PORT)            ; get control status",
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

void writeProgramEnd(const OptionSet &options) {
    section("; Program end");
    lines({"",
           ".include TRILLO.INC",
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
    lines(
        {"", "SET_VDP_REGS_TABLE:", "  ld hl, VDP_REGS_TABLE", "  ld b, $0f", "  ld c, $80",
         "VDP_REGS_LOOP:", "  ld a, (HL)", "  inc hl", "  out ($bf), a", "  ld a, c", "  inc c",
         "  out ($bf), a", "  dec b", "  jr NZ, VDP_REGS_LOOP", "  ret", "", "VDP_REGS_TABLE:",
         "   .db $06, $60, $FF, $FF, $FF, $FF, $00, $00, $00, $00, $FF, $00, $00, $00, $00, $00"});
}

// Two decimal digits that the assembler reads as a hexadecimal byte, so the byte holds BCD.
std::string bcdDigits(int tens, int ones) {
    return std::string{static_cast<char>('0' + tens % 10), static_cast<char>('0' + ones % 10)};
}

} // namespace

CalendarDate currentDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void writeProgramSections(const Module &module, const OptionSet &options) {
    writeBanner(module);
    writeConstantsAndVariables(options);
    writeHandlers(options);
    writeStartAndMainLoop(options);
    writeProgramEnd(options);
}

void writeSongLabel() {
    lines({"", "TRILLO_SONG:"});
}

void writeRomHeader(const Module &module, const CalendarDate &date) {
    const std::string name = songNameText(module);
    lines({"", ";--- SDSC ROM Header ---", ".org $7F80"});
    writeAsmLine(".text \"" + name + "\"");
    lines({".db 0", "", ".org $7FB0"});
    writeAsmLine(std::string(".text \"Created with Warbler ").append(versionText).append("\""));
    lines({".db 0", "", ".org $7FE0", ".text \"SDSC\"", "", ".db $01", ".db $80"});
    writeAsmLine(".db $" + bcdDigits(date.day / 10, date.day % 10));
    writeAsmLine(".db $" + bcdDigits(date.month / 10, date.month % 10));
    const int year = date.year;
    writeAsmLine(".db $" + bcdDigits((year % 100) / 10, year % 10) + ", $" +
                 bcdDigits(year / 1000, (year % 1000) / 100));
    lines({".dw 0", ".dw $7F80", ".dw $7FB0", "", ".text \"TMR SEGA\"", ".dw 0", ".dw 0", ".dw 0",
           ".dw 0", "", ".org $10000", ".end"});
}

} // namespace warbler
