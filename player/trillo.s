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
TRILLO_GAME_RAM:         .ds 23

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
; calls' 23 bytes start at TRILLO_GAME_RAM: $C00B, past the $C009 and $C00A
; that the generated program keeps for itself; put them where the game likes.
; TRILLO_GAME_RAM: a label of the area _TRILLO_RAM
TRILLO_GAME_RAM_BYTES = 23
TRILLO_MUSIC_STATE = TRILLO_GAME_RAM + 0     ;(byte) the TRILLO_RUNNING... bits
TRILLO_VOLUME = TRILLO_GAME_RAM + 1          ;(byte) the volume, 0-15 (15 full)
TRILLO_ATTENUATION = TRILLO_GAME_RAM + 2     ;(byte) added to the song's
                                             ; attenuations: 15 - the volume
                                             ; + the fade's steps (a sum over
                                             ; 15 is 15)
TRILLO_FADE_FRAMES = TRILLO_GAME_RAM + 3     ;(byte) the fade's length; 0: none
TRILLO_FADE_COUNT = TRILLO_GAME_RAM + 4      ;(byte) the fade's remainder
TRILLO_FADE_REMAINDER = TRILLO_GAME_RAM + 5  ;(byte) the volume modulo the
                                             ; length
TRILLO_FADE_WHOLE = TRILLO_GAME_RAM + 6      ;(byte) the volume over the
                                             ; length: steps of every call
TRILLO_BANK = TRILLO_GAME_RAM + 7            ;(word) the sound bank's table
TRILLO_SONG_BANK = TRILLO_GAME_RAM + 9       ;(byte) ROM bank of the song's
                                             ; order list; 0: not paged
TRILLO_ROW_BANK = TRILLO_GAME_RAM + 10       ;(byte) ROM bank of its pattern
TRILLO_LAST_ROW = TRILLO_GAME_RAM + 11       ;(word) the row played last
TRILLO_LAST_BANK = TRILLO_GAME_RAM + 13      ;(byte) and its bank
TRILLO_EFFECT = TRILLO_GAME_RAM + 14         ;(byte) bits 0-2 the tone channel
                                             ; an effect holds, bit 3 the noise
                                             ; channel, bits 4-7 its priority
TRILLO_EFFECT_COUNTER = TRILLO_GAME_RAM + 15 ;(byte) ticks left of its row
TRILLO_EFFECT_ROW = TRILLO_GAME_RAM + 16     ;(word) the effect's next row
TRILLO_NOISE_WRITTEN = TRILLO_GAME_RAM + 18  ;(byte) the song's noise control
                                             ; written last, in bits 4-6; $80:
                                             ; none yet
TRILLO_NEXT_POSITION = TRILLO_GAME_RAM + 19  ;(byte) the position after this
                                             ; one, found ahead; $FF: not yet
TRILLO_NEXT_ADDRESS = TRILLO_GAME_RAM + 20   ;(word) its pattern
TRILLO_NEXT_BANK = TRILLO_GAME_RAM + 22      ;(byte) and that pattern's bank

; TRILLO_MUSIC_STATE
TRILLO_RUNNING = 0x01    ; a song plays (bit 0)
TRILLO_PAUSED = 0x02     ; and is paused (bit 1)
TRILLO_ONCE = 0x04       ; it stops at its end instead of looping (bit 2)
TRILLO_ENDED = 0x08      ; it played to its end (bit 3)
TRILLO_LEVELS = 0x10     ; the volume changed: attenuations again (bit 4)
TRILLO_POSITION_DUE = 0x20 ; its pattern ended: the next position is found
                          ; with the next tick, not in the row's (bit 5)
TRILLO_ENDING = 0x40     ; past its last position: silence with the next row
                         ; that is due (bit 6)
TRILLO_FADING = 0x80     ; a fade runs and the song sounds (bit 7)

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
  call TRILLO_FULL_LEVEL
  ld a, #0xC0                     ; row 0
  ld (TRILLO_PATTERN_POSITION), a
  ld a, #1
  ld (TRILLO_SPEED_COUNTER), a
  ld a, #0x80                     ; no noise control written yet
  ld (TRILLO_NOISE_WRITTEN), a
  ld a, (TRILLO_MUSIC_STATE)
  ld b, a
  ld a, (TRILLO_SLOT_2)
  push af
  ld a, #0xFF                     ; the position before 0
  call TRILLO_POSITION_AFTER
  call TRILLO_ENTER_POSITION      ; the end may be reached at once
  ld a, b
  ld (TRILLO_MUSIC_STATE), a
  pop af
  ld (TRILLO_SLOT_2), a
  ret

; TRILLO_ATTENUATION without the fade's steps: 15 - the volume.
TRILLO_FULL_LEVEL:
  ld a, (TRILLO_VOLUME)
  cpl
  add a, #16
  ld (TRILLO_ATTENUATION), a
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
  res 7, (hl)                     ; a fade waits with it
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
  ld a, (TRILLO_FADE_FRAMES)
  or a
  jr z, TRILLO_RESUMED
  set 7, (hl)                     ; and its fade goes on
TRILLO_RESUMED:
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
  call TRILLO_FADE_SPLIT
  xor a
  ld (TRILLO_FADE_COUNT), a
  ld hl, #TRILLO_MUSIC_STATE
  ld a, (hl)
  and #0x03                       ; TRILLO_RUNNING, TRILLO_PAUSED
  dec a
  ret nz                          ; it runs once the song sounds
  set 7, (hl)
  ret

; A = the fade's length (1-255): the steps of each call, the volume over the
; length, and the remainder that adds up to one more step now and then. A
; silent song's fade takes one step, which ends it.
TRILLO_FADE_SPLIT:
  ld c, a
  ld b, #0
  ld a, (TRILLO_VOLUME)
  or a
  jr nz, TRILLO_FADE_DIVIDE
  inc b
TRILLO_FADE_DIVIDE:
  cp c
  jr c, TRILLO_FADE_SPLIT_DONE
  sub c
  inc b
  jr TRILLO_FADE_DIVIDE
TRILLO_FADE_SPLIT_DONE:
  ld (TRILLO_FADE_REMAINDER), a
  ld a, b
  ld (TRILLO_FADE_WHOLE), a
  ret

_trillo_volume::
TRILLO_SET_VOLUME::
  call TRILLO_GUARD
  cp #0x10
  jr c, TRILLO_VOLUME_TAKEN
  ld a, #0x0F
TRILLO_VOLUME_TAKEN:
  ld hl, #TRILLO_VOLUME
  ld e, a
  ld a, (hl)
  ld (hl), e
  sub e                           ; the fade's steps stay: the old volume
  ld hl, #TRILLO_ATTENUATION      ; out, the new one in
  add a, (hl)
  ld (hl), a
  ld hl, #TRILLO_MUSIC_STATE
  set 4, (hl)                     ; TRILLO_LEVELS
  ld a, (TRILLO_FADE_FRAMES)
  or a
  ret z
  jp TRILLO_FADE_SPLIT            ; a fade goes on at the new volume's pace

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
  ld a, d                         ; what the one before held and this one
  cpl                             ; does not goes back to the music
  and e
  and #0x0F
  ret z
  jp TRILLO_GIVE_BACK_EFFECT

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
; when no song sounds. TRILLO_GIVE_BACK_EFFECT: the channels of an effect,
; one tone channel at most and the noise channel.
TRILLO_GIVE_BACK:
  ld de, #TRILLO_GIVE_BACK_ROW
  jr TRILLO_GIVE_BACK_MAPPED
TRILLO_GIVE_BACK_EFFECT:
  ld de, #TRILLO_GIVE_BACK_EFFECT_ROW
TRILLO_GIVE_BACK_MAPPED:
  ld c, a
  ld a, (TRILLO_MUSIC_STATE)
  and #0x03                       ; TRILLO_RUNNING, TRILLO_PAUSED
  dec a
  ld a, c
  jr nz, TRILLO_SILENCE_CHANNELS
  ld a, (TRILLO_LAST_BANK)
  or a
  jr z, TRILLO_CALL_DE
  ld hl, #TRILLO_SLOT_2
  ld b, (hl)
  ld (hl), a
  push bc
  call TRILLO_CALL_DE
  pop bc
  ld a, b
  ld (TRILLO_SLOT_2), a
  ret
TRILLO_CALL_DE:
  ex de, hl
  jp (hl)

; C = the channels, the last row's bank mapped.
TRILLO_GIVE_BACK_ROW:
  ld a, (TRILLO_ATTENUATION)
  ld d, a
  ld hl, (TRILLO_LAST_ROW)
  ld b, #0x80                     ; the latch of tone 0
TRILLO_GIVE_BACK_TONE:
  rr c
  jr nc, TRILLO_GIVE_BACK_SKIP
  call TRILLO_TONE_WORD
  jr TRILLO_GIVE_BACK_NEXT
TRILLO_GIVE_BACK_SKIP:
  inc hl
  inc hl
TRILLO_GIVE_BACK_NEXT:
  ld a, b
  add a, #0x20
  ld b, a
  cp #0xE0
  jr nz, TRILLO_GIVE_BACK_TONE
  rr c
  ret nc
  jr TRILLO_NOISE_WORD

; C = the channels, one tone channel at most and the noise channel; the last
; row's bank mapped.
TRILLO_GIVE_BACK_EFFECT_ROW:
  ld a, (TRILLO_ATTENUATION)
  ld d, a
  ld hl, (TRILLO_LAST_ROW)
  ld a, c
  and #0x07
  jr z, TRILLO_GIVE_BACK_NOISE
  ld b, #0x80
  rrca
  jr c, TRILLO_GIVE_BACK_ONE
  inc hl
  inc hl
  ld b, #0xA0
  rrca
  jr c, TRILLO_GIVE_BACK_ONE
  inc hl
  inc hl
  ld b, #0xC0
TRILLO_GIVE_BACK_ONE:
  call TRILLO_TONE_WORD
TRILLO_GIVE_BACK_NOISE:
  bit 3, c
  ret z
  ld hl, (TRILLO_LAST_ROW)
  ld bc, #6
  add hl, bc

; The noise word's low byte at HL, its attenuation plus D (at most 15): the
; control, which the song then counts as the one written last, and the
; attenuation. Changes A, E and HL.
TRILLO_NOISE_WORD:
  ld e, (hl)                      ; noise control and attenuation
  ld a, e
  and #0x70
  ld (TRILLO_NOISE_WRITTEN), a
  rrca
  rrca
  rrca
  rrca
  or #0xE0
  out (TRILLO_PSG_PORT), a
  ld a, e
  and #0x0F
  add a, d
  cp #0x10
  jr c, TRILLO_NOISE_WORD_LEVEL
  ld a, #0x0F
TRILLO_NOISE_WORD_LEVEL:
  or #0xF0
  out (TRILLO_PSG_PORT), a
  ret

; The tone word at HL with the latch B ($80, $A0 or $C0) and its attenuation
; plus D (at most 15): the latch, data and attenuation bytes. HL goes past the
; word; changes A and E.
TRILLO_TONE_WORD:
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
  inc hl
  ld a, e
  and #0x0F
  add a, d
  cp #0x10
  jr c, TRILLO_TONE_WORD_LEVEL
  ld a, #0x0F
TRILLO_TONE_WORD_LEVEL:
  or b
  or #0x10
  out (TRILLO_PSG_PORT), a
  ret

; The tick's rarer ways, within a relative jump of its line, which thus
; takes 3 T-states less at each of them.
TRILLO_TO_CALL_COUNTED:
  jp TRILLO_CALL_COUNTED
TRILLO_TO_MUSIC_SLOW:
  jp TRILLO_MUSIC_SLOW
TRILLO_TO_PLAY_ROW:
  jp TRILLO_PLAY_ROW

; The tick. Each call: the fade's step while a song sounds, then the pacing
; of TRILLO.INC (at 60 Hz every sixth call only counts), the effect's row
; when one is due, the song's row when it is due (on the channels no effect
; holds). A call without a row finds the position after the playing one
; ahead of time, so that the row that ends a pattern goes straight on to
; the next; the rarer work (a position still to find, the levels again, the
; song's end) takes its own way. The game's page in slot 2 is given back.
_trillo_play::
TRILLO_PLAY_NEXT_NOTE::
  ld a, (TRILLO_SOUND_DISABLED)
  or a
  ret nz                          ; switched off: everything waits
  ld a, (TRILLO_MUSIC_STATE)
  rla
  jp c, TRILLO_FADE_STEP          ; TRILLO_FADING
TRILLO_FADE_DONE:
  ld hl, #TRILLO_CURRENT_SPEED
  ld a, (hl)
  and #0x10                       ; at 60 Hz: $20 onto the count in bits 5-7
  add a, a
  add a, (hl)
  jr c, TRILLO_TO_CALL_COUNTED
  ld (hl), a
  ld a, (TRILLO_EFFECT)
  or a
  jr z, TRILLO_EFFECT_DONE
  ld hl, #TRILLO_EFFECT_COUNTER   ; an effect plays: its row when it is due
  dec (hl)
  jr nz, TRILLO_EFFECT_DONE
  ld hl, (TRILLO_EFFECT_ROW)
  ld a, (hl)                      ; ticks of the row; 0 ends the effect
  or a
  jp z, TRILLO_EFFECT_END         ; 12 T-states less than a jr to a jp
TRILLO_EFFECT_WRITE:
  ld (TRILLO_EFFECT_COUNTER), a
  inc hl
  ld b, (hl)                      ; the bytes it writes, 1 or more
  inc hl
  ld c, #TRILLO_PSG_PORT
  otir
  ld (TRILLO_EFFECT_ROW), hl
TRILLO_EFFECT_DONE:
  ld a, (TRILLO_MUSIC_STATE)
  ld b, a
  and #0x63                       ; RUNNING, PAUSED, POSITION_DUE, ENDING:
  dec a                           ; a song sounds, no position to find
  jr nz, TRILLO_TO_MUSIC_SLOW
TRILLO_COUNT_ROW:
  ld hl, #TRILLO_SPEED_COUNTER
  dec (hl)
  jr nz, TRILLO_NO_ROW
TRILLO_ROW_LEVELS:
  bit 4, b                        ; TRILLO_LEVELS: the row writes them
  jr z, TRILLO_ROW_DUE
  res 4, b
  ld a, b
  ld (TRILLO_MUSIC_STATE), a
TRILLO_ROW_DUE:
  ld a, (TRILLO_ROW_BANK)
  or a
  jr z, TRILLO_TO_PLAY_ROW        ; not paged
  ld (TRILLO_LAST_BANK), a
  ld hl, #TRILLO_SLOT_2
  ld c, (hl)
  ld (hl), a
  push bc
  call TRILLO_PLAY_ROW
  pop bc
  ld a, c
  ld (TRILLO_SLOT_2), a
  ret
; No row in this call: the levels again when the volume changed, else the
; position after this one when it is not known yet. B = TRILLO_MUSIC_STATE.
; A call that took the next position or gave channels back leaves the levels
; to the next call.
TRILLO_NO_ROW:
  bit 4, b
  jr nz, TRILLO_LEVELS_AGAIN
TRILLO_AHEAD_DUE:
  ld a, (TRILLO_NEXT_POSITION)
  inc a
  ret nz
TRILLO_LOOK_AHEAD:
  ld a, (TRILLO_SLOT_2)
  push af
  ld a, (TRILLO_SONG_POSITION)
  call TRILLO_POSITION_AFTER
  ld a, e
  ld (TRILLO_NEXT_POSITION), a
  ld (TRILLO_NEXT_ADDRESS), hl
  ld a, c
  ld (TRILLO_NEXT_BANK), a
  pop af
  ld (TRILLO_SLOT_2), a
  ret
TRILLO_LEVELS_AGAIN:
  ld a, (TRILLO_SLOT_2)
  push af
  call TRILLO_REWRITE_LEVELS
  pop af
  ld (TRILLO_SLOT_2), a
  ret

; One step of the fade: the volume comes down evenly to 0 in
; TRILLO_FADE_FRAMES calls, TRILLO_FADE_WHOLE steps each and one more
; whenever the remainders add up to the length; at 0 the song stops.
TRILLO_FADE_STEP:
  ld hl, #TRILLO_FADE_REMAINDER
  ld a, (hl)
  dec hl
  add a, (hl)                     ; TRILLO_FADE_COUNT
  dec hl
  jr c, TRILLO_FADE_OVER          ; past 255: past the length too
  cp (hl)                         ; TRILLO_FADE_FRAMES
  jr c, TRILLO_FADE_UNDER
TRILLO_FADE_OVER:
  sub (hl)
  inc hl
  ld (hl), a
  ld a, (TRILLO_FADE_WHOLE)
  inc a
  jr TRILLO_FADE_STEPS
TRILLO_FADE_UNDER:
  inc hl
  ld (hl), a
  ld a, (TRILLO_FADE_WHOLE)
  or a
  jp z, TRILLO_FADE_DONE          ; no step in this call
TRILLO_FADE_STEPS:
  ld hl, #TRILLO_ATTENUATION
  add a, (hl)
  ld (hl), a
  cp #15
  jr nc, TRILLO_FADE_ENDED        ; the steps reach the volume
  ld a, (TRILLO_SPEED_COUNTER)    ; a row is due in this call, or in the
  dec a                           ; next when this one only counts: the row
  jp z, TRILLO_FADE_DONE          ; writes the levels
  ld hl, #TRILLO_MUSIC_STATE
  set 4, (hl)                     ; TRILLO_LEVELS
  jp TRILLO_FADE_DONE
TRILLO_FADE_ENDED:
  xor a
  ld (TRILLO_FADE_FRAMES), a
  call TRILLO_FULL_LEVEL          ; the volume as the game set it
  call TRILLO_STOP_NOW
  jp TRILLO_FADE_DONE

; The effect's rows are over. When the song's row comes in this very tick,
; the row writes the channels (the noise control too: none counts as
; written); otherwise they get the song's last row again, and the levels,
; when the volume changed, wait for the next call.
TRILLO_EFFECT_END:
  ld hl, #TRILLO_EFFECT
  ld c, (hl)                      ; the channels it held, and its priority
  ld (hl), a                      ; none plays
  ld a, (TRILLO_MUSIC_STATE)
  ld b, a
  and #0x63                       ; a song sounds, nothing but its rows due:
  dec a                           ; the count decides
  jr nz, TRILLO_EFFECT_END_SLOW
  ld hl, #TRILLO_SPEED_COUNTER
  dec (hl)
  jr nz, TRILLO_EFFECT_GIVE_BACK_ONLY
  bit 3, c
  jp z, TRILLO_ROW_LEVELS
  ld a, #0x80
  ld (TRILLO_NOISE_WRITTEN), a
  jp TRILLO_ROW_LEVELS
TRILLO_EFFECT_GIVE_BACK_ONLY:     ; counted already; nothing more
  ld a, c
  and #0x0F
  jp TRILLO_GIVE_BACK_EFFECT
TRILLO_EFFECT_END_SLOW:
  ld a, b
  and #0x43                       ; RUNNING, PAUSED, ENDING
  dec a
  jr nz, TRILLO_EFFECT_GIVE_BACK
  ld a, (TRILLO_SPEED_COUNTER)
  dec a
  jr nz, TRILLO_EFFECT_GIVE_BACK
  bit 3, c
  jp z, TRILLO_EFFECT_DONE
  ld a, #0x80
  ld (TRILLO_NOISE_WRITTEN), a
  jp TRILLO_EFFECT_DONE
TRILLO_EFFECT_GIVE_BACK:
  ld a, c
  and #0x0F
  ld c, a
  ld a, (TRILLO_MUSIC_STATE)
  and #0x03                       ; TRILLO_RUNNING, TRILLO_PAUSED
  dec a
  ld a, c
  jp nz, TRILLO_SILENCE_CHANNELS  ; no song sounds: nothing more to do
  ld a, (TRILLO_SLOT_2)
  push af                         ; the game's page, back after it all
  ld a, (TRILLO_LAST_BANK)
  or a
  jr z, TRILLO_EFFECT_ROW_MAPPED
  ld (TRILLO_SLOT_2), a
TRILLO_EFFECT_ROW_MAPPED:
TRILLO_TICK_GIVE_BACK:
  call TRILLO_GIVE_BACK_EFFECT_ROW
  ld a, (TRILLO_MUSIC_STATE)
  ld b, a
  call TRILLO_MUSIC_QUIET
  pop af
  ld (TRILLO_SLOT_2), a
  ret

; The call that carried the count past 7 only counts; the count goes on from
; 2, five calls before the next such call. It finds a position that is due,
; or the one after the playing one ahead of time.
TRILLO_CALL_COUNTED:
  or #0x40
  ld (hl), a
  ld a, (TRILLO_MUSIC_STATE)
  ld b, a
  and #0x43                       ; TRILLO_RUNNING, TRILLO_PAUSED, ENDING
  dec a
  ret nz
  bit 5, b                        ; TRILLO_POSITION_DUE
  jr nz, TRILLO_COUNTED_POSITION
  ld a, (TRILLO_NEXT_POSITION)
  inc a
  ret nz
  jp TRILLO_LOOK_AHEAD
TRILLO_COUNTED_POSITION:
  ld a, (TRILLO_SLOT_2)
  push af
  call TRILLO_FIND_POSITION
  pop af
  ld (TRILLO_SLOT_2), a
  ret

; A song sounds and a position is to be found, or its end has been reached;
; or none sounds. A position found ahead is taken on the way of every call;
; one found now, or the end, takes the slow way, with the game's page in
; slot 2 kept. B = TRILLO_MUSIC_STATE.
TRILLO_MUSIC_SLOW:
  ld a, b
  and #0x03                       ; TRILLO_RUNNING, TRILLO_PAUSED
  dec a
  ret nz                          ; no song, or paused
  bit 6, b                        ; TRILLO_ENDING
  jr nz, TRILLO_SLOW_WAY
  ld a, (TRILLO_NEXT_POSITION)
  cp #0xFE
  jr nc, TRILLO_SLOW_WAY
TRILLO_TAKE_AHEAD:
  res 5, b                        ; found ahead: on to it
  ld e, a
  ld hl, (TRILLO_NEXT_ADDRESS)
  ld a, (TRILLO_NEXT_BANK)
  ld c, a
  call TRILLO_ENTER_POSITION
  ld a, b
  ld (TRILLO_MUSIC_STATE), a
  ld hl, #TRILLO_SPEED_COUNTER
  dec (hl)
  jp z, TRILLO_ROW_LEVELS
  jp TRILLO_AHEAD_DUE
TRILLO_SLOW_WAY:
  ld a, (TRILLO_SLOT_2)
  push af
  bit 5, b                        ; TRILLO_POSITION_DUE
  jr z, TRILLO_SLOW_COUNT
TRILLO_FIND_NOW_SLOW:
  res 5, b
  ld a, (TRILLO_SONG_POSITION)
  call TRILLO_POSITION_AFTER
  call TRILLO_ENTER_POSITION
  ld a, b
  ld (TRILLO_MUSIC_STATE), a
  ld hl, #TRILLO_SPEED_COUNTER
  dec (hl)
  jr z, TRILLO_SLOW_ROW
  jr TRILLO_PAGE_BACK
TRILLO_SLOW_COUNT:
  ld hl, #TRILLO_SPEED_COUNTER
  dec (hl)
  jr z, TRILLO_SLOW_ROW
  bit 4, b                        ; TRILLO_LEVELS
  call nz, TRILLO_REWRITE_LEVELS
  jr TRILLO_PAGE_BACK
TRILLO_SLOW_ROW:
  bit 6, b                        ; TRILLO_ENDING
  jr nz, TRILLO_SLOW_ENDED
  bit 4, b                        ; TRILLO_LEVELS: the row writes them
  jr z, TRILLO_SLOW_LEVELS_DONE
  res 4, b
  ld a, b
  ld (TRILLO_MUSIC_STATE), a
TRILLO_SLOW_LEVELS_DONE:
  ld a, (TRILLO_ROW_BANK)
  or a
  jr z, TRILLO_SLOW_MAPPED
  ld (TRILLO_SLOT_2), a
  ld (TRILLO_LAST_BANK), a
TRILLO_SLOW_MAPPED:
  call TRILLO_PLAY_ROW
TRILLO_PAGE_BACK:
  pop af
  ld (TRILLO_SLOT_2), a
  ret
TRILLO_SLOW_ENDED:
  call TRILLO_SONG_ENDED
  jr TRILLO_PAGE_BACK
; After channels were given back: the position when it is due, the count,
; the song's end; no levels again in this call (and no row: the effect's end
; found that none comes). The caller gives the game's page back.
TRILLO_MUSIC_QUIET:
  bit 5, b
  call nz, TRILLO_FIND_POSITION
  ld hl, #TRILLO_SPEED_COUNTER
  dec (hl)
  ret nz
  jr TRILLO_SONG_ENDED

; The last row has lasted its full speed: silence, and the song is over.
TRILLO_SONG_ENDED:
  ld a, #0xFF
  ld (TRILLO_SONG_POSITION), a
  ld a, #TRILLO_ENDED
  ld (TRILLO_MUSIC_STATE), a
  jp TRILLO_SILENCE_MUSIC

; The volume changed within a row: the attenuations of the last row again,
; on the channels no effect holds, its bank mapped (the caller gives the
; game's page back). B = TRILLO_MUSIC_STATE.
TRILLO_REWRITE_LEVELS:
  res 4, b                        ; TRILLO_LEVELS done
  ld a, b
  ld (TRILLO_MUSIC_STATE), a
  ld a, (TRILLO_LAST_BANK)
  or a
  jr z, TRILLO_LEVELS_MAPPED
  ld (TRILLO_SLOT_2), a
TRILLO_LEVELS_MAPPED:
  ld hl, (TRILLO_LAST_ROW)
  ld a, (TRILLO_ATTENUATION)
  ld d, a
  ld a, (TRILLO_EFFECT)
  ld c, a
  rr c
  jr c, TRILLO_LEVEL_0_HELD
  ld a, (hl)
  and #0x0F
  add a, d
  cp #0x10
  jr c, TRILLO_LEVEL_0
  ld a, #0x0F
TRILLO_LEVEL_0:
  or #0x90
  out (TRILLO_PSG_PORT), a
TRILLO_LEVEL_0_HELD:
  inc hl
  inc hl
  rr c
  jr c, TRILLO_LEVEL_1_HELD
  ld a, (hl)
  and #0x0F
  add a, d
  cp #0x10
  jr c, TRILLO_LEVEL_1
  ld a, #0x0F
TRILLO_LEVEL_1:
  or #0xB0
  out (TRILLO_PSG_PORT), a
TRILLO_LEVEL_1_HELD:
  inc hl
  inc hl
  rr c
  jr c, TRILLO_LEVEL_2_HELD
  ld a, (hl)
  and #0x0F
  add a, d
  cp #0x10
  jr c, TRILLO_LEVEL_2
  ld a, #0x0F
TRILLO_LEVEL_2:
  or #0xD0
  out (TRILLO_PSG_PORT), a
TRILLO_LEVEL_2_HELD:
  inc hl
  inc hl
  rr c
  jr c, TRILLO_LEVEL_3_HELD
  ld a, (hl)
  and #0x0F
  add a, d
  cp #0x10
  jr c, TRILLO_LEVEL_3
  ld a, #0x0F
TRILLO_LEVEL_3:
  or #0xF0
  out (TRILLO_PSG_PORT), a
TRILLO_LEVEL_3_HELD:
  ret

; The next row of the song, each attenuation plus TRILLO_ATTENUATION (at most
; 15), its bank mapped: on every channel when no effect plays, else on the
; channels no effect holds. The rarer ways are out of the line, after it.
TRILLO_PLAY_ROW:
  ld hl, (TRILLO_PATTERN_ADDRESS)
  ld (TRILLO_LAST_ROW), hl
  ld a, (TRILLO_ATTENUATION)      ; D = it + $F0 (over 15: $FF): a level
  add a, #0xF0                    ; plus D is the noise's attenuation
  jr nc, TRILLO_ROW_ATTENUATION   ; byte, the sum at most 15 (a carry
  ld a, #0xFF                     ; past it: $FF); xor makes a tone
TRILLO_ROW_ATTENUATION:           ; channel's of it
  ld d, a
  ld a, (TRILLO_EFFECT)
  ld b, a                         ; bits 0-3: the channels held, shifted out
  or a
  jp nz, TRILLO_TONE_0
  ld c, #TRILLO_PSG_PORT
  ld a, (hl)                      ; divider bits 0-3 above the attenuation
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0x80                        ; divider latch
  out (c), a
  inc hl
  outi                            ; divider bits 4-9
  ld a, e
  and #0x0F
  add a, d
  jr nc, TRILLO_FREE_0_LEVEL
  ld a, #0xFF
TRILLO_FREE_0_LEVEL:
  xor #0x60                       ; attenuation
  out (c), a
  ld a, (hl)
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0xA0
  out (c), a
  inc hl
  outi
  ld a, e
  and #0x0F
  add a, d
  jr nc, TRILLO_FREE_1_LEVEL
  ld a, #0xFF
TRILLO_FREE_1_LEVEL:
  xor #0x40
  out (c), a
  ld a, (hl)
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0xC0
  out (c), a
  inc hl
  outi
  ld a, e
  and #0x0F
  add a, d
  jr nc, TRILLO_FREE_2_LEVEL
  ld a, #0xFF
TRILLO_FREE_2_LEVEL:
  xor #0x20
  out (c), a
  ld e, (hl)                      ; noise control (bits 4-6), attenuation
  inc hl
  ld a, (hl)                      ; pattern break (bit 7), row speed
  inc hl
  ld (TRILLO_PATTERN_ADDRESS), hl
  ld c, a
  and #0x1F
  ld (TRILLO_SPEED_COUNTER), a
  jp TRILLO_NOISE
TRILLO_TONE_0_HELD:
  inc hl
  inc hl
  jr TRILLO_TONE_1
TRILLO_TONE_1_HELD:
  inc hl
  inc hl
  jr TRILLO_TONE_2
TRILLO_TONE_2_HELD:
  inc hl
  inc hl
  jp TRILLO_TONE_2_DONE
TRILLO_TONE_0:
  rr b
  jr c, TRILLO_TONE_0_HELD
  ld a, (hl)
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0x80
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, (hl)
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, e
  and #0x0F
  add a, d
  jr nc, TRILLO_TONE_0_LEVEL
  ld a, #0xFF
TRILLO_TONE_0_LEVEL:
  xor #0x60
  out (TRILLO_PSG_PORT), a
TRILLO_TONE_1:
  rr b
  jr c, TRILLO_TONE_1_HELD
  ld a, (hl)
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0xA0
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, (hl)
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, e
  and #0x0F
  add a, d
  jr nc, TRILLO_TONE_1_LEVEL
  ld a, #0xFF
TRILLO_TONE_1_LEVEL:
  xor #0x40
  out (TRILLO_PSG_PORT), a
TRILLO_TONE_2:
  rr b
  jr c, TRILLO_TONE_2_HELD
  ld a, (hl)
  ld e, a
  rrca
  rrca
  rrca
  rrca
  and #0x0F
  or #0xC0
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, (hl)
  out (TRILLO_PSG_PORT), a
  inc hl
  ld a, e
  and #0x0F
  add a, d
  jr nc, TRILLO_TONE_2_LEVEL
  ld a, #0xFF
TRILLO_TONE_2_LEVEL:
  xor #0x20
  out (TRILLO_PSG_PORT), a
TRILLO_TONE_2_DONE:
  ld e, (hl)
  inc hl
  ld a, (hl)
  inc hl
  ld (TRILLO_PATTERN_ADDRESS), hl
  ld c, a
  and #0x1F
  ld (TRILLO_SPEED_COUNTER), a
  rr b
  jr c, TRILLO_NOISE_DONE
TRILLO_NOISE:
  ld a, e
  and #0x70
  ld hl, #TRILLO_NOISE_WRITTEN    ; a write restarts the noise generator, so
  cp (hl)                         ; only a control that differs from the last
  jr z, TRILLO_NOISE_KEPT         ; one written (or the first) is written
  ld (hl), a
  rrca
  rrca
  rrca
  rrca
  or #0xE0
  out (TRILLO_PSG_PORT), a
TRILLO_NOISE_KEPT:
  ld a, e
  and #0x0F
  add a, d
  jr nc, TRILLO_NOISE_LEVEL
  ld a, #0xFF
TRILLO_NOISE_LEVEL:
  out (TRILLO_PSG_PORT), a
TRILLO_NOISE_DONE:
  ld hl, #TRILLO_PATTERN_POSITION
  inc (hl)                        ; next row: 0 after row 63
  jr z, TRILLO_NEXT_PATTERN
  bit 7, c
  ret z                           ; no pattern break
TRILLO_NEXT_PATTERN:
  ld (hl), #0xC0
  ld a, c
  and #0x1F
  dec a
  jr nz, TRILLO_POSITION_LATER    ; the next call plays no row: there
  ld a, (TRILLO_NEXT_POSITION)    ; found ahead: on to it at once, as the
  cp #0xFE                        ; next call plays a row
  jr nc, TRILLO_NOT_AHEAD
TRILLO_TAKE_AT_ONCE:
  ld (TRILLO_SONG_POSITION), a
  ld hl, (TRILLO_NEXT_ADDRESS)
  ld (TRILLO_PATTERN_ADDRESS), hl
  ld a, (TRILLO_NEXT_BANK)
  ld (TRILLO_ROW_BANK), a
  ld a, #0xFF
  ld (TRILLO_NEXT_POSITION), a
  ret
TRILLO_NOT_AHEAD:
  jr z, TRILLO_POSITION_LATER     ; the song's end: with the next call
; Not found ahead, as every call of this pattern played a row: found now,
; so that the next call's row is a row like any other; the song's order
; list mapped when it is paged (the caller gives the game's page back). The
; song's end, when it comes, waits for the next call. A paged song, the
; usual kind in a game, is read straight into the playing position: this
; call also plays a row. Its order list starts at $7F in its page and has
; 129 entries: an entry's address is the list's with the low byte alone
; added to.
TRILLO_FIND_AT_ONCE:
  ld a, (TRILLO_SONG_BANK)
  or a
  jr z, TRILLO_FIND_AT_ONCE_UNPAGED
  ld (TRILLO_SLOT_2), a
  ld c, a
  ld a, (TRILLO_SONG_POSITION)
  inc a
  cp #129
  jr nc, TRILLO_AT_ONCE_END
  ld e, a
  ld hl, (TRILLO_SONG_START)
  add a, l
  ld l, a
  ld a, (hl)
  or a
  jp p, TRILLO_AT_ONCE_FOUND
  and #0x7F                       ; a marker
  ld e, a
  ld a, (TRILLO_MUSIC_STATE)
  and #TRILLO_ONCE
  jr nz, TRILLO_AT_ONCE_END
  ld a, e
  add a, #0x7F
  ld l, a
  ld a, (hl)
  or a
  jp m, TRILLO_AT_ONCE_END
; A = the pattern P, E = its position, C = the song's bank, H = the order
; list's page, $7F + 2 x K: as TRILLO_PAGED_FOUND has it, stored as it
; goes, with the pattern's page counted in 256-byte units, 2 x (K + P), the
; ninth bit in the carry.
TRILLO_AT_ONCE_FOUND:
  ld d, a
  ld a, e
  ld (TRILLO_SONG_POSITION), a
  ld a, h
  sub #0x7F                       ; 2 x K
  add a, d
  add a, d
  ld d, a
  rla                             ; the carry and bits 7-6: the bank's
  rla                             ; offset
  rla
  and #0x07
  add a, c
  ld (TRILLO_ROW_BANK), a
  ld a, d
  and #0x3F
  or #0x80
  ld h, a
  ld l, #0
  ld (TRILLO_PATTERN_ADDRESS), hl
  ret
TRILLO_AT_ONCE_END:
  ld a, #0xFE
TRILLO_END_LATER:
  ld (TRILLO_NEXT_POSITION), a
TRILLO_POSITION_LATER:            ; with the next call
  ld hl, #TRILLO_MUSIC_STATE
  set 5, (hl)                     ; TRILLO_POSITION_DUE
  ret
; A song that is not paged.
TRILLO_FIND_AT_ONCE_UNPAGED:
  ld a, (TRILLO_MUSIC_STATE)
  ld b, a                         ; TRILLO_ONCE
  ld a, (TRILLO_SONG_POSITION)
  call TRILLO_POSITION_AFTER
  ld a, e
  cp #0xFE
  jr z, TRILLO_END_LATER
  ld (TRILLO_SONG_POSITION), a
  ld (TRILLO_PATTERN_ADDRESS), hl
  ret

; The pattern ended with the row before: on to the next position, found
; ahead or found now, the song's order list mapped when it is paged (the
; caller gives the game's page back). B = TRILLO_MUSIC_STATE, stored without
; TRILLO_POSITION_DUE and with TRILLO_ENDING when the song's end is reached.
TRILLO_FIND_POSITION:
  res 5, b
  ld a, (TRILLO_NEXT_POSITION)
  cp #0xFE
  jr nc, TRILLO_FIND_NOW
  ld e, a                         ; found ahead
  ld hl, (TRILLO_NEXT_ADDRESS)
  ld a, (TRILLO_NEXT_BANK)
  ld c, a
  jr TRILLO_FOUND
TRILLO_FIND_NOW:
  ld a, (TRILLO_SONG_POSITION)
  call TRILLO_POSITION_AFTER
TRILLO_FOUND:
  call TRILLO_ENTER_POSITION
  ld a, b
  ld (TRILLO_MUSIC_STATE), a
  ret

; E = a position, HL = its pattern and C = that pattern's bank, as
; TRILLO_POSITION_AFTER gives them: the one that plays now (E = $FE: the song
; has ended, TRILLO_ENDING set in B). The one after it is to be found.
TRILLO_ENTER_POSITION:
  ld a, e
  ld (TRILLO_SONG_POSITION), a
  cp #0xFE
  jr z, TRILLO_ENTER_END
  ld (TRILLO_PATTERN_ADDRESS), hl
  ld a, c
  ld (TRILLO_ROW_BANK), a
  ld a, #0xFF
  ld (TRILLO_NEXT_POSITION), a
  ret
TRILLO_ENTER_END:
  set 6, b                        ; TRILLO_ENDING
  ret

; A = a position, B = TRILLO_MUSIC_STATE: the position playback goes on to
; after it, a paged song's order list mapped to read it (the caller gives the
; game's page back). A marker (bit 7) sends playback to the position in its
; bits 0-6 (with TRILLO_ONCE it ends the song); a marker there too, or a
; position past the last entry (128), ends the song. Gives E = the position,
; or $FE when the song ends; HL = its pattern's address and C = that
; pattern's bank (0: not paged). Changes A and D.
TRILLO_POSITION_AFTER:
  inc a
  cp #129
  jr nc, TRILLO_END_REACHED
  ld e, a
  ld d, #0
  ld a, (TRILLO_SONG_BANK)
  ld c, a
  or a
  jr z, TRILLO_ORDER_MAPPED
  ld (TRILLO_SLOT_2), a
TRILLO_ORDER_MAPPED:
  ld hl, (TRILLO_SONG_START)
  add hl, de
  ld a, (hl)
  or a
  jp p, TRILLO_POSITION_FOUND
  and #0x7F                       ; a marker
  ld e, a
  bit 2, b                        ; TRILLO_ONCE
  jr nz, TRILLO_END_REACHED
  ld hl, (TRILLO_SONG_START)
  add hl, de
  ld a, (hl)
  or a
  jp m, TRILLO_END_REACHED
TRILLO_POSITION_FOUND:
  inc c
  dec c
  jr nz, TRILLO_PAGED_FOUND
  add a, a                        ; 512 bytes per pattern
  ld d, a
  ld a, e
  ld e, #129                      ; the patterns follow the order list
  ld hl, (TRILLO_SONG_START)
  add hl, de
  ld e, a
  ret
TRILLO_END_REACHED:
  ld e, #0xFE
  ret
; A paged song's patterns start on a 512-byte boundary of its bank, the
; order list right before them, at $8000 + 512 x K - 129: pattern P is page
; K + P of 512 bytes from the bank's start, 32 to a bank.
TRILLO_PAGED_FOUND:
  ld d, a
  ld a, (TRILLO_SONG_START + 1)
  sub #0x7F
  rrca                            ; K
  add a, d
  ld d, a
  and #0x1F
  add a, a
  add a, #0x80
  ld h, a
  ld l, #0
  ld a, d
  rlca
  rlca
  rlca
  and #0x07
  add a, c
  ld c, a
  ret

; What the music's channels hold before its first row, and the bank of a
; start without one: no songs, no effects.
TRILLO_SILENT_ROW:
  .dw 0x000F, 0x000F, 0x000F, 0x000F
TRILLO_NO_BANK:
  .db 0, 0
  .dw TRILLO_NO_BANK
