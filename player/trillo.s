;=============================================================================
; TRILLO replay routine in the syntax of sdasz80, for games built with SDCC
;=============================================================================
; Made from TRILLO_GAME.INC by tools/make-trillo-s: change TRILLO_GAME.INC and
; make this file again (build/tools/make-trillo-s player/TRILLO_GAME.INC
; player/trillo.s).
;
; C entry points, declared in trillo.h (SDCC's calling convention
; __sdcccall(1)): trillo_init (the song in HL) and trillo_start_bank (the
; bank in HL) disable interrupts and return with them disabled;
; trillo_play, trillo_toggle and the game calls. The entry points' own
; names are global too, for games in assembly. The variables are in the
; area _TRILLO_RAM, which the game's linker places in RAM; the code is in
; _CODE.

  .module trillo

  .area _TRILLO_RAM
TRILLO_PATTERN_ADDRESS:  .ds 2
TRILLO_SONG_START:       .ds 2
TRILLO_SONG_POSITION:    .ds 1
TRILLO_PATTERN_POSITION: .ds 1
TRILLO_CURRENT_SPEED:    .ds 1
TRILLO_SPEED_COUNTER:    .ds 1
TRILLO_SOUND_DISABLED:   .ds 1
TRILLO_GAME_RAM:         .ds 17

  .area _CODE

;=============================================================================
; TRILLO game driver: the replay routine with what a game needs of it
;=============================================================================
; TRILLO.INC's three entry points with their contract unchanged, and game
; calls: songs and sound effects from a sound bank (player/README.md),
; songs in any 16 KB bank of the ROM, stop, pause, resume, fade-out, music
; volume, and sound effects that borrow a tone channel and/or the noise
; channel with a priority. Include it in place of TRILLO.INC; player/trillo.s
; is this file made for SDCC games. player/README.md tells the costs.
;
; A MOD's ticks come 50 times a second; TRILLO_FRAME_RATE says how fast the
; console's frames come, as in TRILLO.INC:
;   0   find it at the start: a frame of 262 lines is 60 Hz, of 313 lines 50 Hz
;   50  a 50 Hz console: every call plays a tick
;   60  a 60 Hz console: five of six calls play a tick
;   1   no compensation: every call plays a tick on any console
TRILLO_FRAME_RATE = 0

; The seven variables of TRILLO.INC are the including file's, at the places
; the generated program gives them ($C000-$C008, widths as there). The game
; calls' 17 bytes start at TRILLO_GAME_RAM: $C00B, past the $C009 and $C00A
; that the generated program keeps for itself; put them where the game likes.
; TRILLO_GAME_RAM: a label of the area _TRILLO_RAM
TRILLO_GAME_RAM_BYTES = 17
TRILLO_MUSIC_STATE = TRILLO_GAME_RAM + 0     ;(byte) the TRILLO_RUNNING... bits
TRILLO_VOLUME = TRILLO_GAME_RAM + 1          ;(byte) bits 0-3 the volume (15
                                             ; full), 4-7 the fade's steps
TRILLO_ATTENUATION = TRILLO_GAME_RAM + 2     ;(byte) added to the song's
                                             ; attenuations (at most 15)
TRILLO_FADE_FRAMES = TRILLO_GAME_RAM + 3     ;(byte) the fade's length; 0: none
TRILLO_FADE_COUNT = TRILLO_GAME_RAM + 4      ;(byte) the fade's remainder
TRILLO_BANK = TRILLO_GAME_RAM + 5            ;(word) the sound bank's table
TRILLO_SONG_BANK = TRILLO_GAME_RAM + 7       ;(byte) ROM bank of the song's
                                             ; order list; 0: not paged
TRILLO_ROW_BANK = TRILLO_GAME_RAM + 8        ;(byte) ROM bank of its pattern
TRILLO_LAST_ROW = TRILLO_GAME_RAM + 9        ;(word) the row played last
TRILLO_LAST_BANK = TRILLO_GAME_RAM + 11      ;(byte) and its bank
TRILLO_EFFECT = TRILLO_GAME_RAM + 12         ;(byte) bits 0-2 the tone channel
                                             ; an effect holds, bit 3 the noise
                                             ; channel, bits 4-7 its priority
TRILLO_EFFECT_ROW = TRILLO_GAME_RAM + 13     ;(word) the effect's next row
TRILLO_EFFECT_COUNTER = TRILLO_GAME_RAM + 15 ;(byte) ticks left of its row
TRILLO_EFFECT_NOISE = TRILLO_GAME_RAM + 16   ;(byte) its noise control last
                                             ; written; 8: none yet

; TRILLO_MUSIC_STATE
TRILLO_RUNNING = 0x01    ; a song plays (bit 0)
TRILLO_PAUSED = 0x02     ; and is paused (bit 1)
TRILLO_ONCE = 0x04       ; it stops at its end instead of looping (bit 2)
TRILLO_ENDED = 0x08      ; it played to its end (bit 3)
TRILLO_LEVELS = 0x10     ; the volume changed: attenuations again (bit 4)
TRILLO_POSITION_DUE = 0x20 ; its pattern ended: the next position is found
                          ; with the next tick, not in the row's (bit 5)

; Entry points. The game calls save the interrupt state and run with
; interrupts disabled, so they may be called from the main loop while the
; tick runs in the frame interrupt, and from the frame interrupt itself.
;   TRILLO_INITIATE_NEW_SONG  HL = song data, as in TRILLO.INC (not paged);
;                             resets the game calls' state too, the bank
;                             to none. Up to two frames; interrupts disabled.
;   TRILLO_PLAY_NEXT_NOTE     one call a frame: the fade, then a tick (at
;                             60 Hz every sixth call only counted): the
;                             effect's row, then the song's.
;   TRILLO_TOGGLE_SOUND       all sound off (every channel silent, nothing
;                             counted) or on again. Keeps B.
;   TRILLO_START_BANK         HL = a sound bank: as the start of a song, but
;                             no song plays. Up to two frames; interrupts
;                             disabled.
;   TRILLO_PLAY_SONG          A = song of the bank, L = 1 to stop at its end
;                             (0: as the song says, looping or not)
;   TRILLO_STOP_SONG, TRILLO_PAUSE_SONG, TRILLO_RESUME_SONG
;   TRILLO_FADE_OUT           A = frames (1-255) to silence; the song stops
;                             then. 0: at once.
;   TRILLO_SET_VOLUME         A = 0 (silent) to 15 (as written)
;   TRILLO_PLAY_EFFECT        A = effect of the bank, L = priority 0-15: it
;                             replaces an effect of the same or a lower one
;   TRILLO_SONG_STATE         returns A = 0 no song, 1 playing, 2 paused,
;                             3 played to its end
;   TRILLO_EFFECT_PLAYING     returns A = 1 while an effect plays, else 0
; They change A, F, B, C, D, E, H and L (the set that is active), keep IX,
; IY and the other set, and use the stack and the RAM above.

TRILLO_PSG_PORT = 0x7F
TRILLO_V_COUNTER_PORT = 0x7E
TRILLO_VDP_STATUS_PORT = 0xBF
TRILLO_SLOT_2 = 0xFFFF  ; the mapper: the bank in $8000-$BFFF, read from RAM

_trillo_init::
  di                              ; returns with interrupts disabled
TRILLO_INITIATE_NEW_SONG::
  push hl
  call TRILLO_START
  pop hl
  xor a                           ; not paged
  ld c, a                         ; as the song says
  jp TRILLO_BEGIN_SONG

_trillo_start_bank::
TRILLO_START_BANK::
  push hl
  call TRILLO_START
  pop hl
  ld (TRILLO_BANK), hl
  ret

; Silences the PSG, finds the frame rate and sets the state up with no song
; and no effect; the bank is none.
TRILLO_START:
  di
  xor a
  ld (TRILLO_SOUND_DISABLED), a
  ld (TRILLO_MUSIC_STATE), a
  ld (TRILLO_EFFECT), a
  ld (TRILLO_FADE_FRAMES), a
  ld (TRILLO_ATTENUATION), a
  ld a, #15
  ld (TRILLO_VOLUME), a
  ld hl, #TRILLO_NO_BANK
  ld (TRILLO_BANK), hl
  call TRILLO_SILENCE
  call TRILLO_PACING
  ld (TRILLO_CURRENT_SPEED), a
; A frame interrupt that came while interrupts were disabled here (timing a
; frame sees one) would be taken at once at the caller's `ei`, and the first
; row would last a frame less: reading the VDP status drops it.
  in a, (TRILLO_VDP_STATUS_PORT)
  ret

; A = the start value of TRILLO_CURRENT_SPEED for the console's frame rate:
; no noise control written yet and, at 60 Hz, the calls counted from 2, so
; that the sixth call is the first that only counts.
TRILLO_PACING:
  ld a, #TRILLO_FRAME_RATE
  cp #60
  jr z, TRILLO_SIXTY_HERTZ
  or a
  jr nz, TRILLO_EVERY_CALL
; The lines of one frame, from line $80 to line $80 again: 262 at 60 Hz, 313
; at 50 Hz; counted in a byte they are 6 and 57.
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

; The game calls run from here with interrupts disabled, A and L as their
; caller gave them, and return through TRILLO_GUARD_END, which enables
; interrupts again when they were enabled before.
TRILLO_GUARD:
  ld c, a
  ld a, i                         ; P/V: interrupts enabled
  jp pe, TRILLO_GUARD_ON
  ld a, i                         ; one taken during the first read reads 0
TRILLO_GUARD_ON:
  di
  pop de                          ; the rest of the game call
  push af
  ld a, c
  ld bc, #TRILLO_GUARD_END
  push bc
  push de
  ret
TRILLO_GUARD_END:
  pop af
  ret po
  ei
  ret

_trillo_play_song::
TRILLO_PLAY_SONG::
  call TRILLO_GUARD
  ld c, a
  ld a, l
  and #1
  rlca
  rlca
  ld b, a                         ; TRILLO_ONCE when asked
  ld hl, (TRILLO_BANK)
  ld a, c
  cp (hl)
  ret nc                          ; no such song
  ex de, hl
  ld l, a
  ld h, #0
  add hl, hl
  add hl, hl
  add hl, de
  inc hl                          ; the entries, 4 bytes each, follow the
  inc hl                          ; bank's 4 bytes
  inc hl
  inc hl
  ld a, (hl)                      ; format: 0 is the one this routine plays
  or a
  ret nz
  inc hl
  ld a, (hl)                      ; bank
  inc hl
  ld e, (hl)
  inc hl
  ld d, (hl)                      ; address
  push de
  push bc
  push af
  call TRILLO_SILENCE_MUSIC
  pop af
  pop bc
  pop hl
  ld c, b

; HL = the song, A = its bank (0: not paged), C = TRILLO_ONCE or 0: playback
; from position 0 with the volume as the game set it; the first tick plays
; the first row.
TRILLO_BEGIN_SONG:
  ld (TRILLO_SONG_START), hl
  ld (TRILLO_SONG_BANK), a
  ld a, c
  or #TRILLO_RUNNING
  ld (TRILLO_MUSIC_STATE), a
  xor a
  ld (TRILLO_FADE_FRAMES), a
  ld (TRILLO_ROW_BANK), a
  ld (TRILLO_LAST_BANK), a
  ld hl, #TRILLO_SILENT_ROW
  ld (TRILLO_LAST_ROW), hl
  ld hl, #TRILLO_VOLUME
  ld a, (hl)
  and #0x0F
  ld (hl), a                      ; no fade steps
  cpl
  add a, #16                      ; 15 - the volume
  ld (TRILLO_ATTENUATION), a
  ld a, #0xC0                     ; row 0
  ld (TRILLO_PATTERN_POSITION), a
  ld a, #1
  ld (TRILLO_SPEED_COUNTER), a
  ld hl, #TRILLO_CURRENT_SPEED
  ld a, (hl)
  and #0xF0                       ; the pacing as it was
  or #0x08                        ; no noise control written yet
  ld (hl), a
  ld a, (TRILLO_SONG_BANK)
  or a
  ld a, #0xFF                     ; the position before 0
  jp z, TRILLO_NEXT_POSITION
  ld a, (TRILLO_SLOT_2)
  push af
  ld a, #0xFF
  call TRILLO_NEXT_POSITION
  pop af
  ld (TRILLO_SLOT_2), a
  ret

_trillo_stop::
TRILLO_STOP_SONG::
  call TRILLO_GUARD
TRILLO_STOP_NOW:
  ld hl, #TRILLO_MUSIC_STATE
  bit 0, (hl)
  ret z                           ; no song plays
  ld (hl), #0
  jp TRILLO_SILENCE_MUSIC

_trillo_pause::
TRILLO_PAUSE_SONG::
  call TRILLO_GUARD
  ld hl, #TRILLO_MUSIC_STATE
  ld a, (hl)
  and #0x03                       ; TRILLO_RUNNING, TRILLO_PAUSED
  dec a
  ret nz                          ; no song, or paused already
  set 1, (hl)
  jp TRILLO_SILENCE_MUSIC

_trillo_resume::
TRILLO_RESUME_SONG::
  call TRILLO_GUARD
  ld hl, #TRILLO_MUSIC_STATE
  ld a, (hl)
  and #0x03                       ; TRILLO_RUNNING, TRILLO_PAUSED
  cp #0x03
  ret nz
  res 1, (hl)
  ld a, (TRILLO_EFFECT)
  cpl
  and #0x0F
  jp TRILLO_GIVE_BACK             ; the channels no effect holds

_trillo_fade_out::
TRILLO_FADE_OUT::
  call TRILLO_GUARD
  or a
  jr z, TRILLO_STOP_NOW
  ld (TRILLO_FADE_FRAMES), a
  xor a
  ld (TRILLO_FADE_COUNT), a
  ret

_trillo_volume::
TRILLO_SET_VOLUME::
  call TRILLO_GUARD
  cp #0x10
  jr c, TRILLO_VOLUME_TAKEN
  ld a, #0x0F
TRILLO_VOLUME_TAKEN:
  ld e, a
  ld hl, #TRILLO_VOLUME
  ld a, (hl)
  and #0xF0
  or e
  ld (hl), a
  rrca
  rrca
  rrca
  rrca
  and #0x0F                       ; the fade's steps
  sub e
  add a, #15
  cp #0x10
  jr c, TRILLO_VOLUME_LEVEL
  ld a, #0x0F
TRILLO_VOLUME_LEVEL:
  ld (TRILLO_ATTENUATION), a
  ld hl, #TRILLO_MUSIC_STATE
  set 4, (hl)                     ; TRILLO_LEVELS
  ret

_trillo_sfx::
TRILLO_PLAY_EFFECT::
  call TRILLO_GUARD
  ld c, a
  ld a, l
  rlca
  rlca
  rlca
  rlca
  and #0xF0
  ld b, a                         ; the priority in bits 4-7
  ld a, (TRILLO_EFFECT)
  ld e, a
  and #0x0F
  jr z, TRILLO_EFFECT_TAKEN       ; none plays
  ld a, e
  and #0xF0
  cp b
  jr z, TRILLO_EFFECT_TAKEN
  ret nc                          ; one of a higher priority plays
TRILLO_EFFECT_TAKEN:
  ld hl, (TRILLO_BANK)
  inc hl
  ld a, c
  cp (hl)
  ret nc                          ; no such effect
  inc hl
  ld a, (hl)
  inc hl
  ld h, (hl)
  ld l, a                         ; the effects' addresses
  ld d, #0
  ld a, e
  ld e, c
  add hl, de
  add hl, de
  ld e, a                         ; the effect that played
  ld a, (hl)
  inc hl
  ld h, (hl)
  ld l, a
  ld a, (hl)                      ; the channels it takes
  inc hl
  ld (TRILLO_EFFECT_ROW), hl
  ld d, a
  or b
  ld (TRILLO_EFFECT), a
  ld a, #1                        ; its first row with the next tick
  ld (TRILLO_EFFECT_COUNTER), a
  ld a, #0x08
  ld (TRILLO_EFFECT_NOISE), a
  ld a, d                         ; what the one before held and this one
  cpl                             ; does not goes back to the music
  and e
  and #0x0F
  ret z
  jp TRILLO_GIVE_BACK

_trillo_song_state::
TRILLO_SONG_STATE::
  ld a, (TRILLO_MUSIC_STATE)
  rrca
  jr nc, TRILLO_NOT_RUNNING
  and #1                          ; paused
  inc a
  ret
TRILLO_NOT_RUNNING:
  and #0x04                       ; TRILLO_ENDED, shifted
  ret z
  ld a, #3
  ret

_trillo_sfx_playing::
TRILLO_EFFECT_PLAYING::
  ld a, (TRILLO_EFFECT)
  and #0x0F
  ret z
  ld a, #1
  ret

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

; Attenuation 15 on each channel no effect holds.
TRILLO_SILENCE_MUSIC:
  ld a, (TRILLO_EFFECT)
  cpl
; Attenuation 15 on each channel of A's bits 0-3 (tone 0 to 2, noise).
TRILLO_SILENCE_CHANNELS:
  ld c, a
  ld a, #0x9F
TRILLO_SILENCE_NEXT:
  rr c
  jr nc, TRILLO_SILENCE_KEPT
  out (TRILLO_PSG_PORT), a
TRILLO_SILENCE_KEPT:
  add a, #0x20
  jr nc, TRILLO_SILENCE_NEXT
  ret

; The channels of A's bits 0-3 back to the music: the divider, noise control
; and attenuation it has now (its last row at its volume), or attenuation 15
; when no song sounds.
TRILLO_GIVE_BACK:
  ld c, a
  ld a, (TRILLO_MUSIC_STATE)
  and #0x03                       ; TRILLO_RUNNING, TRILLO_PAUSED
  dec a
  ld a, c
  jr nz, TRILLO_SILENCE_CHANNELS
  ld a, (TRILLO_LAST_BANK)
  or a
  jr z, TRILLO_GIVE_BACK_ROW
  ld hl, #TRILLO_SLOT_2
  ld b, (hl)
  push bc
  ld (hl), a
  call TRILLO_GIVE_BACK_ROW
  pop bc
  ld a, b
  ld (TRILLO_SLOT_2), a
  ret
TRILLO_GIVE_BACK_ROW:
  ld hl, (TRILLO_LAST_ROW)
  ld a, (TRILLO_ATTENUATION)
  ld d, a
  ld b, #0x80                     ; the latch of tone 0
TRILLO_GIVE_BACK_TONE:
  rr c
  jr nc, TRILLO_GIVE_BACK_NEXT
  ld a, (hl)
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or b
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, (hl)
  out (TRILLO_PSG_PORT), a
  dec hl
  ld a, e
  call TRILLO_LEVEL
  or b
  or #0x10
  out (TRILLO_PSG_PORT), a
TRILLO_GIVE_BACK_NEXT:
  inc hl
  inc hl
  ld a, b
  add a, #0x20
  ld b, a
  cp #0xE0
  jr nz, TRILLO_GIVE_BACK_TONE
  rr c
  ret nc
  ld e, (hl)                      ; noise control and attenuation
  ld a, e
  rrca
  rrca
  rrca
  rrca
  and #0x07
  ld c, a
  ld hl, #TRILLO_CURRENT_SPEED
  ld a, (hl)
  and #0xF0
  or c
  ld (hl), a                      ; the control written last
  ld a, c
  or #0xE0
  out (TRILLO_PSG_PORT), a
  ld a, e
  call TRILLO_LEVEL
  or #0xF0
  out (TRILLO_PSG_PORT), a
  ret

; A's bits 0-3 (an attenuation) plus D, at most 15.
TRILLO_LEVEL:
  and #0x0F
  add a, d
  cp #0x10
  ret c
  ld a, #0x0F
  ret

; The volume changed within a row: the attenuations of the last row again,
; on the channels no effect holds. B = TRILLO_MUSIC_STATE.
TRILLO_REWRITE_LEVELS:
  ld a, b
  and #0xEF                       ; TRILLO_LEVELS done
  ld (TRILLO_MUSIC_STATE), a
  ld a, (TRILLO_LAST_BANK)
  or a
  jr z, TRILLO_LEVELS_OF_ROW
  ld hl, #TRILLO_SLOT_2
  ld b, (hl)
  push bc
  ld (hl), a
  call TRILLO_LEVELS_OF_ROW
  pop bc
  ld a, b
  ld (TRILLO_SLOT_2), a
  ret
TRILLO_LEVELS_OF_ROW:
  ld hl, (TRILLO_LAST_ROW)
  ld a, (TRILLO_ATTENUATION)
  ld d, a
  ld a, (TRILLO_EFFECT)
  ld c, a
  ld b, #0x90                     ; the attenuation latch of tone 0
TRILLO_LEVELS_NEXT:
  ld a, (hl)
  inc hl
  inc hl
  rr c
  jr c, TRILLO_LEVELS_HELD
  call TRILLO_LEVEL
  or b
  out (TRILLO_PSG_PORT), a
TRILLO_LEVELS_HELD:
  ld a, b
  add a, #0x20
  ld b, a
  jr nc, TRILLO_LEVELS_NEXT
  ret

; One step of the fade: the volume comes down to 0 in TRILLO_FADE_FRAMES
; calls, evenly (the remainder kept in TRILLO_FADE_COUNT); at 0 the song
; stops. A = the fade's length.
TRILLO_FADE_STEP:
  ld c, a
  ld hl, #TRILLO_VOLUME
  ld a, (hl)
  and #0x0F
  jr z, TRILLO_FADE_ENDED
  ld e, a                         ; the volume
  ld b, #0                        ; steps in this call
  ld a, (TRILLO_FADE_COUNT)
  add a, e
TRILLO_FADE_CHECK:
  jr c, TRILLO_FADE_DOWN          ; past 255: past the length too
  cp c
  jr c, TRILLO_FADE_KEPT
TRILLO_FADE_DOWN:
  sub c
  inc b
  or a
  jr TRILLO_FADE_CHECK
TRILLO_FADE_KEPT:
  ld (TRILLO_FADE_COUNT), a
  ld a, b
  or a
  ret z
  ld a, (hl)
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  add a, b                        ; the steps so far
  cp e
  jr nc, TRILLO_FADE_ENDED
  ld b, a
  rlca
  rlca
  rlca
  rlca
  or e
  ld (hl), a
  ld a, b
  sub e
  add a, #15
  ld (TRILLO_ATTENUATION), a
  ld hl, #TRILLO_MUSIC_STATE
  set 4, (hl)                     ; TRILLO_LEVELS
  ret
TRILLO_FADE_ENDED:
  ld a, (hl)
  and #0x0F
  ld (hl), a                      ; the volume as the game set it
  xor a
  ld (TRILLO_FADE_FRAMES), a
  jp TRILLO_STOP_NOW

; The call that carried the count past 7 only counts; the count goes on from
; 2, five calls before the next such call. A position due is found in it,
; so that it never comes with the next row when the song's speed is 2 or more.
TRILLO_CALL_COUNTED:
  or #0x40
  ld (hl), a
  ld a, (TRILLO_MUSIC_STATE)
  ld b, a
  and #0x23                       ; TRILLO_POSITION_DUE, TRILLO_PAUSED,
  cp #0x21                        ; TRILLO_RUNNING
  ret nz
  jp TRILLO_POSITION_NOW

_trillo_play::
TRILLO_PLAY_NEXT_NOTE::
  ld a, (TRILLO_SOUND_DISABLED)
  or a
  ret nz                          ; switched off: everything waits
  ld a, (TRILLO_FADE_FRAMES)
  or a
  jr z, TRILLO_FADE_DONE
  ld c, a
  ld a, (TRILLO_MUSIC_STATE)
  and #0x03                       ; TRILLO_RUNNING, TRILLO_PAUSED
  dec a
  ld a, c
  call z, TRILLO_FADE_STEP        ; on every call of a song that sounds
TRILLO_FADE_DONE:
  ld hl, #TRILLO_CURRENT_SPEED
  ld a, (hl)
  and #0x10                       ; at 60 Hz: $20 onto the count in bits 5-7
  add a, a
  add a, (hl)
  jr c, TRILLO_CALL_COUNTED
  ld (hl), a
  ld a, (TRILLO_EFFECT)
  and #0x0F
  call nz, TRILLO_EFFECT_TICK
  ld a, (TRILLO_MUSIC_STATE)
  ld b, a
  and #0x03                       ; TRILLO_RUNNING, TRILLO_PAUSED
  dec a
  ret nz                          ; no song, or paused
  bit 5, b                        ; TRILLO_POSITION_DUE
  call nz, TRILLO_POSITION_NOW
  ld hl, #TRILLO_SPEED_COUNTER
  dec (hl)
  jr z, TRILLO_ROW_DUE
  bit 4, b                        ; TRILLO_LEVELS
  ret z
  jp TRILLO_REWRITE_LEVELS
TRILLO_ROW_DUE:
  ld a, (TRILLO_SONG_POSITION)
  cp #0xFE
  jr nc, TRILLO_SONG_ENDED
  ld a, b
  and #0xEF                       ; the row writes the levels
  ld (TRILLO_MUSIC_STATE), a
  ld a, (TRILLO_ROW_BANK)
  or a
  jr z, TRILLO_PLAY_ROW
  ld (TRILLO_LAST_BANK), a        ; an unpaged song's stays 0
  ld hl, #TRILLO_SLOT_2
  ld b, (hl)
  push bc
  ld (hl), a
  call TRILLO_PLAY_ROW
  pop bc
  ld a, b
  ld (TRILLO_SLOT_2), a
  ret

; The pattern ended with the row before: on to the next position, the song's
; order list mapped when it is paged. B = TRILLO_MUSIC_STATE, kept but for
; TRILLO_POSITION_DUE.
TRILLO_POSITION_NOW:
  res 5, b
  ld a, b
  ld (TRILLO_MUSIC_STATE), a
  push bc
  ld a, (TRILLO_SONG_BANK)
  or a
  ld a, (TRILLO_SONG_POSITION)
  jr z, TRILLO_POSITION_UNPAGED
  ld hl, #TRILLO_SLOT_2
  ld c, (hl)
  push bc
  call TRILLO_NEXT_POSITION
  pop bc
  ld a, c
  ld (TRILLO_SLOT_2), a
  pop bc
  ret
TRILLO_POSITION_UNPAGED:
  call TRILLO_NEXT_POSITION
  pop bc
  ret

; The last row has lasted its full speed: silence, and the song is over.
TRILLO_SONG_ENDED:
  ld a, #0xFF
  ld (TRILLO_SONG_POSITION), a
  ld a, #TRILLO_ENDED
  ld (TRILLO_MUSIC_STATE), a
  jp TRILLO_SILENCE_MUSIC

; The next row of the song, on the channels no effect holds, each
; attenuation plus TRILLO_ATTENUATION (at most 15). The rarer ways are out of
; the line, after the row.
TRILLO_PLAY_ROW:
  ld hl, (TRILLO_PATTERN_ADDRESS)
  ld (TRILLO_LAST_ROW), hl
  ld a, (TRILLO_ATTENUATION)
  ld d, a
  ld a, (TRILLO_EFFECT)
  ld b, a                         ; bits 0-3: the channels held, shifted out
TRILLO_TONE_0:
  rr b
  jp c, TRILLO_TONE_0_HELD
  ld a, (hl)                      ; divider bits 0-3 above the attenuation
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0x80                        ; divider latch
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, (hl)                      ; divider bits 4-9
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, e
  and #0x0F
  add a, d
  cp #0x10
  jp nc, TRILLO_TONE_0_SILENT
TRILLO_TONE_0_LEVEL:
  or #0x90                        ; attenuation
  out (TRILLO_PSG_PORT), a
TRILLO_TONE_1:
  rr b
  jp c, TRILLO_TONE_1_HELD
  ld a, (hl)                      ; divider bits 0-3 above the attenuation
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0xA0                        ; divider latch
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, (hl)                      ; divider bits 4-9
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, e
  and #0x0F
  add a, d
  cp #0x10
  jr nc, TRILLO_TONE_1_SILENT
TRILLO_TONE_1_LEVEL:
  or #0xB0                        ; attenuation
  out (TRILLO_PSG_PORT), a
TRILLO_TONE_2:
  rr b
  jr c, TRILLO_TONE_2_HELD
  ld a, (hl)                      ; divider bits 0-3 above the attenuation
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0xC0                        ; divider latch
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, (hl)                      ; divider bits 4-9
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, e
  and #0x0F
  add a, d
  cp #0x10
  jr nc, TRILLO_TONE_2_SILENT
TRILLO_TONE_2_LEVEL:
  or #0xD0                        ; attenuation
  out (TRILLO_PSG_PORT), a
TRILLO_TONE_2_DONE:
  ld e, (hl)                      ; noise control (bits 4-6), attenuation
  inc hl
  ld a, (hl)                      ; pattern break (bit 7), row speed
  inc hl
  ld (TRILLO_PATTERN_ADDRESS), hl
  ld c, a
  and #0x1F
  ld (TRILLO_SPEED_COUNTER), a
  rr b
  jr c, TRILLO_NOISE_DONE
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
  and #0x0F
  add a, d
  cp #0x10
  jr nc, TRILLO_NOISE_SILENT
TRILLO_NOISE_LEVEL:
  or #0xF0                        ; noise attenuation
  out (TRILLO_PSG_PORT), a
TRILLO_NOISE_DONE:
  ld hl, #TRILLO_PATTERN_POSITION
  inc (hl)                        ; next row: 0 after row 63
  jr z, TRILLO_NEXT_PATTERN
  bit 7, c
  ret z                           ; no pattern break
TRILLO_NEXT_PATTERN:
  ld (hl), #0xC0
  ld hl, #TRILLO_MUSIC_STATE
  set 5, (hl)                     ; TRILLO_POSITION_DUE
  ret
TRILLO_TONE_0_HELD:
  inc hl
  inc hl
  jp TRILLO_TONE_1
TRILLO_TONE_0_SILENT:
  ld a, #0x0F
  jp TRILLO_TONE_0_LEVEL
TRILLO_TONE_1_HELD:
  inc hl
  inc hl
  jr TRILLO_TONE_2
TRILLO_TONE_1_SILENT:
  ld a, #0x0F
  jr TRILLO_TONE_1_LEVEL
TRILLO_TONE_2_HELD:
  inc hl
  inc hl
  jr TRILLO_TONE_2_DONE
TRILLO_TONE_2_SILENT:
  ld a, #0x0F
  jr TRILLO_TONE_2_LEVEL
TRILLO_NOISE_SILENT:
  ld a, #0x0F
  jr TRILLO_NOISE_LEVEL

; A = the position just played; goes on to the next one. A marker (bit 7)
; sends playback to the position in its bits 0-6 (with TRILLO_ONCE it ends
; the song); a marker there too, or a position past the last entry (128),
; ends the song. A paged song's order list is mapped to read it.
TRILLO_NEXT_POSITION:
  inc a
  cp #129
  jr nc, TRILLO_END_REACHED
  ld e, a
  ld d, #0
  ld a, (TRILLO_SONG_BANK)
  or a
  jr z, TRILLO_ORDER_MAPPED
  ld (TRILLO_SLOT_2), a
TRILLO_ORDER_MAPPED:
  ld hl, (TRILLO_SONG_START)
  add hl, de
  ld a, (hl)
  or a
  jp p, TRILLO_POSITION_FOUND
  ld c, a
  ld a, (TRILLO_MUSIC_STATE)
  and #TRILLO_ONCE
  jr nz, TRILLO_END_REACHED
  ld a, c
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
  ld e, a
  ld a, (TRILLO_SONG_BANK)
  or a
  jr nz, TRILLO_PAGED_PATTERN
  ld a, e
  add a, a                        ; 512 bytes per pattern
  ld d, a
  ld e, #129                      ; the patterns follow the order list
  ld hl, (TRILLO_SONG_START)
  add hl, de
  ld (TRILLO_PATTERN_ADDRESS), hl
  ret
; A paged song's patterns start on a 512-byte boundary of its bank, the
; order list right before them: at $8000 + 512 x K - 129. Pattern P is page
; K + P of 512 bytes from the bank's start: 32 to a bank.
TRILLO_PAGED_PATTERN:
  ld c, a                         ; the order list's bank
  ld a, (TRILLO_SONG_START + 1)
  sub #0x7F
  rrca                            ; K
  add a, e
  ld b, a
  and #0x1F
  add a, a
  add a, #0x80
  ld h, a
  ld l, #0
  ld (TRILLO_PATTERN_ADDRESS), hl
  ld a, b
  rlca
  rlca
  rlca
  and #0x07
  add a, c
  ld (TRILLO_ROW_BANK), a
  ret
TRILLO_END_REACHED:
  ld a, #0xFE
  ld (TRILLO_SONG_POSITION), a
  ret

; An effect's row is due: its tone (divider and attenuation) and its noise
; (control when it changes, attenuation), on its channels; at its end the
; channels go back to the music. A = the channels it holds.
TRILLO_EFFECT_TICK:
  ld hl, #TRILLO_EFFECT_COUNTER
  dec (hl)
  ret nz
  ld b, a
  ld hl, (TRILLO_EFFECT_ROW)
  ld a, (hl)                      ; ticks of the row; 0 ends the effect
  or a
  jr z, TRILLO_EFFECT_END
  ld (TRILLO_EFFECT_COUNTER), a
  inc hl
  ld a, b
  and #0x07
  jr z, TRILLO_EFFECT_TONE_DONE
  ld c, #0x80
  rrca
  jr c, TRILLO_EFFECT_LATCH
  ld c, #0xA0
  rrca
  jr c, TRILLO_EFFECT_LATCH
  ld c, #0xC0
TRILLO_EFFECT_LATCH:
  ld a, (hl)
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or c
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, (hl)
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, e
  and #0x0F
  or c
  or #0x10
  out (TRILLO_PSG_PORT), a
TRILLO_EFFECT_TONE_DONE:
  bit 3, b
  jr z, TRILLO_EFFECT_ROW_DONE
  ld e, (hl)
  inc hl
  ld a, e
  rrca
  rrca
  rrca
  rrca
  and #0x07
  ld c, a
  ld a, (TRILLO_EFFECT_NOISE)
  cp c
  jr z, TRILLO_EFFECT_NOISE_KEPT
  ld a, c
  ld (TRILLO_EFFECT_NOISE), a
  or #0xE0
  out (TRILLO_PSG_PORT), a
TRILLO_EFFECT_NOISE_KEPT:
  ld a, e
  or #0xF0
  out (TRILLO_PSG_PORT), a
TRILLO_EFFECT_ROW_DONE:
  ld (TRILLO_EFFECT_ROW), hl
  ret
; When the song's row comes in this very tick, the row writes the channels
; (the noise control too: none counts as written); otherwise they get the
; song's last row again.
TRILLO_EFFECT_END:
  ld (TRILLO_EFFECT), a
  ld a, (TRILLO_MUSIC_STATE)
  and #0x03                       ; TRILLO_RUNNING, TRILLO_PAUSED
  dec a
  jr nz, TRILLO_EFFECT_GIVE_BACK
  ld a, (TRILLO_SPEED_COUNTER)
  dec a
  jr nz, TRILLO_EFFECT_GIVE_BACK
  ld a, (TRILLO_SONG_POSITION)
  cp #0xFE
  jr nc, TRILLO_EFFECT_GIVE_BACK
  bit 3, b
  ret z
  ld hl, #TRILLO_CURRENT_SPEED
  set 3, (hl)
  ret
TRILLO_EFFECT_GIVE_BACK:
  ld a, b
  jp TRILLO_GIVE_BACK

; What the music's channels hold before its first row, and the bank of a
; start without one: no songs, no effects.
TRILLO_SILENT_ROW:
  .dw 0x000F, 0x000F, 0x000F, 0x000F
TRILLO_NO_BANK:
  .db 0, 0
  .dw TRILLO_NO_BANK
