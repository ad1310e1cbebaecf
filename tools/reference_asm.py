"""The fixed lines of the assembly file and the statistics text, for the Python reference
converter."""

VERSION = "V1.8"
CREDIT = " by the Warbler team"

SEPARATOR = ";" + "=" * 77


def song_name_text(mod):
    return "".join(" " if b == 0 else chr(b) for b in mod["songName"])


# Bytes from the module or its name never end a line or close a string: in a comment a
# control character (below 32, and 127) becomes "?"; a string is cut around every run of
# control characters, quotes and backslashes, which go into ".db" lines as numbers.

def is_control(ch):
    return ord(ch) < 32 or ord(ch) == 127


def comment_text(text):
    return "".join("?" if is_control(ch) else ch for ch in text)


def string_lines(text):
    lines = []
    run, in_text = "", None
    for ch in text + "\0":
        plain = not (is_control(ch) or ch in '"\\')
        if ch == "\0" or plain != in_text:
            if run:
                lines.append('.text "' + run + '"' if in_text else
                             ".db " + ",".join(str(ord(c)) for c in run))
            run, in_text = "", plain
        run += ch
    return lines


def program_lines(mod, opts):
    L = []
    gg = opts["gameGearStereo"] != 0
    call_irq = opts["playerCallMode"] != 0
    vdp = opts["vdpCode"] == 2
    L += [SEPARATOR,
          '; Original MOD file: "' + comment_text(mod["fileName"]) + '"',
          '; Original MOD name: "' + comment_text(song_name_text(mod)) + '"',
          "; ASM file created by Warbler " + VERSION + CREDIT,
          SEPARATOR, "", "", ""]
    L += [SEPARATOR, "; Constants", SEPARATOR, "RAM_START    = $C000", "CONTROL_PORT = $DC"]
    if gg:
        L.append("GAME_GEAR_STEREO_SOUND_PORT = $06")
    L.append("")
    L += [SEPARATOR, "; TRILLO variables", SEPARATOR,
          "TRILLO_PATTERN_ADDRESS  = RAM_START     ;(word)",
          "TRILLO_SONG_START       = RAM_START + 2 ;(word)",
          "TRILLO_SONG_POSITION    = RAM_START + 4 ;(byte)",
          "TRILLO_PATTERN_POSITION = RAM_START + 5 ;(byte)",
          "TRILLO_CURRENT_SPEED    = RAM_START + 6 ;(byte)",
          "TRILLO_SPEED_COUNTER    = RAM_START + 7 ;(byte)",
          "TRILLO_SOUND_DISABLED   = RAM_START + 8 ;(byte)", ""]
    L += [SEPARATOR, "; Misc variables", SEPARATOR,
          "VBLANK_COUNTER          = RAM_START + 9  ;(byte)",
          "PREVIOUS_CONTROL_STATUS = RAM_START + 10 ;(byte)", "", "", ""]
    L += [SEPARATOR, "; Start code", SEPARATOR, ".org $0000", "  di", "  im 1",
          "  ld sp, $dff0", "  jr START", ""]
    L += [SEPARATOR, "; IRQ handler", SEPARATOR, ".org $0038", "  exx", "  ex af, af'",
          "  in a, ($BF)", "", "  ld hl, VBLANK_COUNTER", "  inc (HL)"]
    if call_irq:
        L += ["", "  call TRILLO_PLAY_NEXT_NOTE ; play next note"]
    L += ["", "  exx", "  ex af, af'", "  ei", "  reti", ""]
    L += [SEPARATOR, "; NMI handler", SEPARATOR, ".org $0066", "  retn", "", "", ""]
    L += ["START:", "  call SETUP_FRAMES"]
    if vdp:
        L.append("  call SET_VDP_REGS_TABLE")
    L.append("")
    if gg:
        mask = sum(1 << k for k in range(8) if opts["stereoMask"][k] != 0)
        L += ["; Set Game Gear stereo sound mask", "  ld a, " + str(mask),
              "  out (GAME_GEAR_STEREO_SOUND_PORT), a", ""]
    L += [SEPARATOR, "; Song start", SEPARATOR,
          "    ld hl, TRILLO_SONG",
          "  call TRILLO_INITIATE_NEW_SONG",
          "  ei",
          "SONG_LOOP:",
          "    ld d, 1                       ; wait one VBlank",
          "  call VWAIT"]
    if not call_irq:
        L += ["", "  call TRILLO_PLAY_NEXT_NOTE      ; play next note"]
    L += ["",
          "  in a, (CONTROL_PORT)            ; get control status",
          "  ld b, a                         ; save it to b",
          "  ld a, (PREVIOUS_CONTROL_STATUS) ; button already pressed before?",
          "  bit 4, a",
          "  jr Z, BUTTON_NOT_PRESSED_AGAIN  ; jump away if yes",
          "  ld a, b                         ; button now pressed?",
          "  bit 4, a",
          "  jr NZ, BUTTON_NOT_PRESSED_AGAIN ; jump away if not",
          "  call TRILLO_TOGGLE_SOUND        ; toggle sound on or off",
          "BUTTON_NOT_PRESSED_AGAIN:",
          "  ld a, b                         ; get control status from b",
          "  ld (PREVIOUS_CONTROL_STATUS), a ; save control status to previous",
          "                                  ; control status",
          "",
          "  jr SONG_LOOP"]
    L += [SEPARATOR, "; Program end", SEPARATOR, "", ".include TRILLO.INC", "", "", "",
          "VWAIT:", "  ld a, 0", "  ld (VBLANK_COUNTER), a", "VWAIT_LOOP:",
          "  ld a, (VBLANK_COUNTER)", "  cp d", "  ret Z", "  jr VWAIT_LOOP", "",
          "SETUP_FRAMES:", "  ld a, 0", "  ld ($FFFC), a", "  ld ($FFFD), a", "  ld a, 1",
          "  ld ($FFFE), a", "  ld a, 2", "  ld ($FFFF), a", "  ret"]
    if vdp:
        L += ["", "SET_VDP_REGS_TABLE:", "  ld hl, VDP_REGS_TABLE", "  ld b, $0f",
              "  ld c, $80", "VDP_REGS_LOOP:", "  ld a, (HL)", "  inc hl", "  out ($bf), a",
              "  ld a, c", "  inc c", "  out ($bf), a", "  dec b", "  jr NZ, VDP_REGS_LOOP",
              "  ret", "", "VDP_REGS_TABLE:",
              "   .db $06, $60, $FF, $FF, $FF, $FF, $00, $00, $00, $00, $FF, $00, $00, $00, "
              "$00, $00"]
    return L


def header_lines(mod, date):
    year, month, day = date
    return ["", ";--- SDSC ROM Header ---", ".org $7F80"] + string_lines(song_name_text(mod)) + [
            ".db 0", "", ".org $7FB0",
            '.text "Created with Warbler ' + VERSION + '"', ".db 0", "", ".org $7FE0",
            '.text "SDSC"', "", ".db $01", ".db $80",
            ".db $%d%d" % (day // 10, day % 10),
            ".db $%d%d" % (month // 10, month % 10),
            ".db $%d%d, $%d%d" % ((year % 100) // 10, year % 10, year // 1000,
                                  (year % 1000) // 100),
            ".dw 0", ".dw $7F80", ".dw $7FB0", "", '.text "TMR SEGA"',
            ".dw 0", ".dw 0", ".dw 0", ".dw 0", "", ".org $10000", ".end"]


def statistics_lines(mod, counts):
    labels = ["Effect $5:  ", "Effect $6:  ", "Effect $A:  ", "Effect $C:  ",
              "Effect $EA: ", "Effect $EB: "]
    size = 129 + 512 * (mod["highestPattern"] + 1)
    return [labels[i] + str(counts[i]) for i in range(6)] + [
        "", "TRILLO song size: " + str(size) + " bytes (" + str(size // 1024) + "k)"]
