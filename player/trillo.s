;=============================================================================
; TRILLO replay routine in the syntax of sdasz80, for games built with SDCC
;=============================================================================
; Made from TRILLO.INC by tools/make-trillo-s: change TRILLO.INC and make this
; file again (build/tools/make-trillo-s player/TRILLO.INC player/trillo.s).
;
; C entry points, declared in trillo.h (SDCC's calling convention
; __sdcccall(1)):
;   void trillo_init(const void *song)  the song in HL; disables interrupts
;                                       and returns with them disabled
;   void trillo_play(void)              once a frame
;   void trillo_toggle(void)            sound off or on again
; The entry points' own names are global too, for games in assembly. The
; seven variables (9 bytes) are in the area _TRILLO_RAM, which the game's
; linker places in RAM; the code is in _CODE.

  .module trillo

  .area _TRILLO_RAM
TRILLO_PATTERN_ADDRESS:  .ds 2
TRILLO_SONG_START:       .ds 2
TRILLO_SONG_POSITION:    .ds 1
TRILLO_PATTERN_POSITION: .ds 1
TRILLO_CURRENT_SPEED:    .ds 1
TRILLO_SPEED_COUNTER:    .ds 1
TRILLO_SOUND_DISABLED:   .ds 1

  .area _CODE

;=============================================================================
; TRILLO replay routine for the SN76489 PSG of the Master System / Game Gear
;=============================================================================
; A MOD's ticks come 50 times a second. On a 60 Hz console (an NTSC Master
; System, every Game Gear) five of every six calls of TRILLO_PLAY_NEXT_NOTE
; play a tick and the sixth only counts, so the song keeps its tempo.
; TRILLO_FRAME_RATE says how fast the console's frames come:
;   0   find it at the start: a frame of 262 lines is 60 Hz, of 313 lines 50 Hz
;   50  a 50 Hz console: every call plays a tick
;   60  a 60 Hz console: five of six calls play a tick
;   1   no compensation: every call plays a tick on any console
TRILLO_FRAME_RATE = 0

; Entry points:
;   TRILLO_INITIATE_NEW_SONG  HL = the song data: a 129-byte order list, then
;                             512 bytes per pattern (64 rows of four words:
;                             tone 0, 1, 2, noise). Silences the PSG; the
;                             first tick plays row 0 of position 0. Finding
;                             the frame rate takes up to two frames: call it
;                             with interrupts disabled. It reads the VDP
;                             status at the end, dropping a frame interrupt
;                             that came meanwhile, so that the first tick
;                             comes with the next frame.
;   TRILLO_PLAY_NEXT_NOTE     one call a frame: a tick, or at 60 Hz every
;                             sixth call only counted.
;   TRILLO_TOGGLE_SOUND       switches the sound off (all channels silent,
;                             playback paused, calls not counted) or on
;                             again. Keeps B.
; They change A, F, B, C, D, E, H and L (the set that is active) and use the
; stack and the seven TRILLO variables, which the including file defines
; (trillo.s, this routine made for SDCC games, defines them itself):
;   TRILLO_PATTERN_ADDRESS   (word) the next row to play
;   TRILLO_SONG_START        (word) the song data
;   TRILLO_SONG_POSITION     (byte) order position playing; $FE: the song has
;                            ended, silence is due; $FF: silent for good
;   TRILLO_PATTERN_POSITION  (byte) $C0 + the next row's number
;   TRILLO_CURRENT_SPEED     (byte) bits 0-2 the noise control last written,
;                            bit 3 set until the first is written; bit 4 set
;                            at 60 Hz, when bits 5-7 count the calls: the
;                            call that carries them past 7 only counts
;   TRILLO_SPEED_COUNTER     (byte) ticks left until the next row (a row
;                            speed of 0 lasts 256 ticks)
;   TRILLO_SOUND_DISABLED    (byte) not 0 while the sound is switched off
; Only TRILLO_TOGGLE_SOUND and TRILLO_INITIATE_NEW_SONG write
; TRILLO_SOUND_DISABLED, so the toggle may run in the main loop while the
; tick runs in the interrupt handler.

TRILLO_PSG_PORT = 0x7F
TRILLO_V_COUNTER_PORT = 0x7E
TRILLO_VDP_STATUS_PORT = 0xBF

_trillo_init::
  di                              ; returns with interrupts disabled
TRILLO_INITIATE_NEW_SONG::
  ld (TRILLO_SONG_START), hl
  xor a
  ld (TRILLO_SOUND_DISABLED), a
  ld a, #0xC0                     ; row 0
  ld (TRILLO_PATTERN_POSITION), a
  ld a, #1                        ; the first tick plays the first row
  ld (TRILLO_SPEED_COUNTER), a
  call TRILLO_SILENCE
  call TRILLO_PACING
  ld (TRILLO_CURRENT_SPEED), a
; A frame interrupt that came while interrupts were disabled here (timing a
; frame sees one) would be taken at once at the caller's `ei`, and the first
; row would last a frame less. Reading the VDP status drops it, so the first
; tick comes with the next frame.
  in a, (TRILLO_VDP_STATUS_PORT)
  ld a, #0xFF                     ; the position before 0
  jp TRILLO_NEXT_POSITION

; A = the start value of TRILLO_CURRENT_SPEED for the console's frame rate:
; no noise control written yet and, at 60 Hz, the calls counted from 2, so
; that the sixth call is the first that only counts.
TRILLO_PACING:
  ld a, #TRILLO_FRAME_RATE
  cp #60
  jr z, TRILLO_SIXTY_HERTZ
  or a
  jr nz, TRILLO_EVERY_CALL
; The lines of one frame, from line $80 to line $80 again (the V counter
; shows $80 once a frame in every display mode): 262 at 60 Hz, 313 at 50 Hz.
; Counted in a byte they are 6 and 57.
TRILLO_FIND_LINE_80:
  in a, (TRILLO_V_COUNTER_PORT)
  cp #0x80
  jr nz, TRILLO_FIND_LINE_80
  ld b, #0
TRILLO_NEW_LINE:
  ld c, a
TRILLO_SAME_LINE:
  in a, (TRILLO_V_COUNTER_PORT)
  cp c
  jr z, TRILLO_SAME_LINE
  inc b
  cp #0x80
  jr nz, TRILLO_NEW_LINE
  ld a, b
  cp #32
  jr nc, TRILLO_EVERY_CALL
TRILLO_SIXTY_HERTZ:
  ld a, #0x58                     ; bit 4, the count at 2, bit 3
  ret
TRILLO_EVERY_CALL:
  ld a, #0x08                     ; bit 3
  ret

; The call that carried the count past 7 only counts; the count goes on from
; 2, five calls before the next such call.
TRILLO_CALL_COUNTED:
  or #0x40
  ld (hl), a
  ret

; The last row has lasted its full speed: silence once, then nothing more.
; The counter is set to run out again at the next tick, which only returns.
TRILLO_SONG_ENDED:
  inc (hl)
  inc a
  ret z
  ld (TRILLO_SONG_POSITION), a
  jr TRILLO_SILENCE

_trillo_toggle::
TRILLO_TOGGLE_SOUND::
  ld a, (TRILLO_SOUND_DISABLED)
  xor #1
  ld (TRILLO_SOUND_DISABLED), a   ; first the flag: a tick that comes
  ret z                           ; in between plays nothing; on again:
                                  ; the next row comes when due

; All four channels at attenuation 15. Changes A only.
TRILLO_SILENCE:
  ld a, #0x9F
  out (TRILLO_PSG_PORT), a
  ld a, #0xBF
  out (TRILLO_PSG_PORT), a
  ld a, #0xDF
  out (TRILLO_PSG_PORT), a
  ld a, #0xFF
  out (TRILLO_PSG_PORT), a
  ret

_trillo_play::
TRILLO_PLAY_NEXT_NOTE::
  ld a, (TRILLO_SOUND_DISABLED)
  or a
  ret nz                          ; switched off: playback waits
  ld hl, #TRILLO_CURRENT_SPEED
  ld a, (hl)
  and #0x10                       ; at 60 Hz: $20 onto the count in bits 5-7
  add a, a
  add a, (hl)
  jr c, TRILLO_CALL_COUNTED
  ld (hl), a
  ld hl, #TRILLO_SPEED_COUNTER
  dec (hl)
  ret nz                          ; the row goes on
  ld a, (TRILLO_SONG_POSITION)
  cp #0xFE
  jr nc, TRILLO_SONG_ENDED
; The three tone channels, written out for speed.
  ld hl, (TRILLO_PATTERN_ADDRESS)
  ld c, #TRILLO_PSG_PORT
  ld a, (hl)                      ; divider bits 0-3 above the attenuation
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0x80                        ; tone 0: divider latch
  out (TRILLO_PSG_PORT), a
  inc hl
  outi                            ; divider bits 4-9
  ld a, e
  and #0x0F
  or #0x90                        ; attenuation
  out (TRILLO_PSG_PORT), a
  ld a, (hl)
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0xA0                        ; tone 1: divider latch
  out (TRILLO_PSG_PORT), a
  inc hl
  outi                            ; divider bits 4-9
  ld a, e
  and #0x0F
  or #0xB0                        ; attenuation
  out (TRILLO_PSG_PORT), a
  ld a, (hl)
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0xC0                        ; tone 2: divider latch
  out (TRILLO_PSG_PORT), a
  inc hl
  outi                            ; divider bits 4-9
  ld a, e
  and #0x0F
  or #0xD0                        ; attenuation
  out (TRILLO_PSG_PORT), a

  ld e, (hl)                      ; noise control (bits 4-6), attenuation
  inc hl
  ld a, (hl)                      ; pattern break (bit 7), row speed
  inc hl
  ld (TRILLO_PATTERN_ADDRESS), hl
  ld d, a
  and #0x1F
  ld (TRILLO_SPEED_COUNTER), a
  ld a, e
  rrca
  rrca
  rrca
  rrca
  and #0x07
  ld hl, #TRILLO_CURRENT_SPEED
  xor (hl)                        ; a write restarts the noise generator, so
  and #0x0F                       ; only a control that differs from the last
  jr z, TRILLO_NOISE_KEPT         ; one written (or the first) is written
  xor (hl)
  ld (hl), a
  and #0x07
  or #0xE0
  out (TRILLO_PSG_PORT), a
TRILLO_NOISE_KEPT:
  ld a, e
  or #0xF0                        ; noise attenuation
  out (TRILLO_PSG_PORT), a

  ld hl, #TRILLO_PATTERN_POSITION
  inc (hl)                        ; next row: 0 after row 63
  jr z, TRILLO_NEXT_PATTERN
  bit 7, d
  ret z                           ; no pattern break
TRILLO_NEXT_PATTERN:
  ld (hl), #0xC0
  ld a, (TRILLO_SONG_POSITION)

; A = the position just played; goes on to the next one. A marker (bit 7)
; sends playback to the position in its bits 0-6; a marker there too, or a
; position past the last entry (128), ends the song.
TRILLO_NEXT_POSITION:
  inc a
  cp #129
  jr nc, TRILLO_END_REACHED
  ld e, a
  ld d, #0
  ld hl, (TRILLO_SONG_START)
  add hl, de
  ld a, (hl)
  or a
  jp p, TRILLO_POSITION_FOUND
  and #0x7F
  ld e, a
  ld hl, (TRILLO_SONG_START)
  add hl, de
  ld a, (hl)
  or a
  jp m, TRILLO_END_REACHED
TRILLO_POSITION_FOUND:
  ld hl, #TRILLO_SONG_POSITION
  ld (hl), e
  add a, a                        ; 512 bytes per pattern
  ld d, a
  ld e, #129                      ; the patterns follow the order list
  ld hl, (TRILLO_SONG_START)
  add hl, de
  ld (TRILLO_PATTERN_ADDRESS), hl
  ret
TRILLO_END_REACHED:
  ld a, #0xFE
  ld (TRILLO_SONG_POSITION), a
  ret
