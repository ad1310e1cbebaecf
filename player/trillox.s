;=============================================================================
; TRILLOX replay routine in the syntax of sdasz80, for games built with SDCC
;=============================================================================
; Made from TRILLOX.INC by tools/make-trillo-s: change TRILLOX.INC and
; make this file again (build/tools/make-trillo-s player/TRILLOX.INC
; player/trillox.s).
;
; C entry points, declared in trillox.h (SDCC's calling convention
; __sdcccall(1)): trillo_init (the song in HL) disables interrupts and
; returns with them disabled; trillo_play and trillo_toggle. The entry
; points' own names are global too, for games in assembly. The variables
; are in the area _TRILLO_RAM, which the game's linker places in RAM; the
; code is in _CODE.

  .module trillox

  .area _TRILLO_RAM
TRILLOX_RAM:             .ds 88

  .area _CODE

;=============================================================================
; TRILLOX replay routine for the SN76489 PSG of the Master System / Game Gear
;=============================================================================
; Plays the extended song format tick by tick: per-channel event streams with
; the effects (slides, tone portamento, vibrato, tremolo, arpeggio, volume
; slides, retriggers, cuts and delays) computed here in the divider domain,
; their parameters scaled for each note by the converter.
; Ticks come when a 16-bit accumulator, raised by a step each call, carries:
; the song's tempo sets the step for the console's frame rate, so that the
; song keeps its tempo on a 50 Hz and on a 60 Hz console.
; TRILLOX_FRAME_RATE says how fast the console's frames come:
;   0   find it at the start: a frame of 262 lines is 60 Hz, of 313 lines 50 Hz
;   50  a 50 Hz console
;   60  a 60 Hz console
;   1   no compensation: the steps of a 50 Hz console on any console
TRILLOX_FRAME_RATE = 0

; Entry points, with TRILLO's names and call contract:
;   TRILLO_INITIATE_NEW_SONG  HL = the song data. Silences the PSG; the first
;                             tick plays the first row. Finding the frame rate
;                             takes up to two frames: call it with interrupts
;                             disabled.
;   TRILLO_PLAY_NEXT_NOTE     one call a frame: a tick when the accumulator
;                             carries.
;   TRILLO_TOGGLE_SOUND       switches the sound off (all channels silent,
;                             playback paused, calls not counted) or on
;                             again. Keeps B.
; They change A, F, B, C, D, E, H and L (the set that is active), keep IX and
; IY, and use the stack and 88 bytes of RAM from TRILLOX_RAM, which the
; including file defines. Only TRILLO_TOGGLE_SOUND and
; TRILLO_INITIATE_NEW_SONG write TRILLOX_SOUND_OFF, so the toggle may run in
; the main loop while the tick runs in the interrupt handler.

TRILLOX_PSG_PORT = 0x7F
TRILLOX_V_COUNTER_PORT = 0x7E

TRILLOX_SONG = TRILLOX_RAM             ; (word) the song's first byte
TRILLOX_PLAY = TRILLOX_RAM + 2         ; (word) the next play-list word
TRILLOX_TIMING = TRILLOX_RAM + 4       ; (word) the next timing byte
TRILLOX_NOTES = TRILLOX_RAM + 6        ; (word) the note table
TRILLOX_VOLUMES = TRILLOX_RAM + 8      ; (word) the volume table in use
TRILLOX_ACCUMULATOR = TRILLOX_RAM + 10 ; (word) a tick when it carries
TRILLOX_STEP = TRILLOX_RAM + 12        ; (word) added at every call
TRILLOX_TIMING_ROWS = TRILLOX_RAM + 14 ; (byte) rows before the next timing read
TRILLOX_SPEED = TRILLOX_RAM + 15       ; (byte) ticks a row
TRILLOX_TICKS_LEFT = TRILLOX_RAM + 16  ; (byte) in the row
TRILLOX_PHASE = TRILLOX_RAM + 17       ; (byte) tick of the row modulo 3; bit 7
                                       ; set in a row's first tick
TRILLOX_STATE = TRILLOX_RAM + 18       ; (byte) bit 0 60 Hz; bit 1 the song has
                                       ; ended, silence is due; bit 2 silent;
                                       ; bit 3 the segment ends after this row
TRILLOX_SOUND_OFF = TRILLOX_RAM + 19   ; (byte) not 0 while switched off
TRILLOX_CHANNELS = TRILLOX_RAM + 20    ; four channels of 17 bytes:
TRILLOX_STREAM = 0                     ; (word) the next stream byte
TRILLOX_SKIP = 2                       ; rows that begin without a read
TRILLOX_WAIT = 3                       ; ticks until the row's stream goes on
TRILLOX_EFFECT = 4                     ; 0 none, 1 porta, 2 arpeggio, 3 vibrato,
                                       ; 4 tremolo
TRILLOX_SLIDE = 5                      ; volume change a tick (signed)
TRILLOX_FRACTION = 6                   ; divider fraction, 1/256
TRILLOX_DIVIDER = 7                    ; (word) the note's divider
TRILLOX_FIRST = 9                      ; (word) porta speed 8.8, second arpeggio
                                       ; divider, or wave speed
TRILLOX_SECOND = 11                    ; (word) porta target, third arpeggio
                                       ; divider, or the wave's offset table
TRILLOX_POSITION = 13                  ; wave position
TRILLOX_VOLUME = 14                    ; 0..64; bit 7 set: silent
TRILLOX_ATTENUATION = 15               ; the instrument's, added
TRILLOX_LEVEL = 16                     ; the attenuation of volume and instrument
TRILLOX_CHANNEL_BYTES = 17
TRILLOX_TONE_0 = TRILLOX_CHANNELS
TRILLOX_TONE_1 = TRILLOX_CHANNELS + TRILLOX_CHANNEL_BYTES
TRILLOX_TONE_2 = TRILLOX_CHANNELS + 2 * TRILLOX_CHANNEL_BYTES
TRILLOX_NOISE = TRILLOX_CHANNELS + 3 * TRILLOX_CHANNEL_BYTES
TRILLOX_RAM_BYTES = 20 + 4 * TRILLOX_CHANNEL_BYTES

_trillo_init::
  di                              ; returns with interrupts disabled
TRILLO_INITIATE_NEW_SONG::
  push ix
  ld (TRILLOX_SONG), hl
  ld de, #4
  add hl, de
  ld a, (hl)                      ; the volume table the song uses
  and #1
  ld e, #65
  ld d, a
  ld hl, #TRILLOX_VOLUME_TABLES
  jr z, TRILLOX_LINEAR
  add hl, de
TRILLOX_LINEAR:
  ld (TRILLOX_VOLUMES), hl
  ld de, #2
  call TRILLOX_SONG_WORD
  ld (TRILLOX_NOTES), hl
  ld de, #0
  call TRILLOX_SONG_WORD
  ld (TRILLOX_PLAY), hl
  ld hl, #TRILLOX_TIMING_ROWS     ; the variables from TIMING_ROWS on
  ld b, #TRILLOX_RAM_BYTES - 14
TRILLOX_CLEAR:
  ld (hl), #0
  inc hl
  djnz TRILLOX_CLEAR
  ld hl, #0xFFFF                  ; the first call plays a tick
  ld (TRILLOX_ACCUMULATOR), hl
  ld a, #6
  ld (TRILLOX_SPEED), a
  ld a, #1                        ; the first tick begins a row
  ld (TRILLOX_TICKS_LEFT), a
  ld a, #15                       ; silent: volume 0
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), a
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), a
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), a
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), a
  call TRILLOX_SILENCE
  call TRILLOX_PACING
  ld (TRILLOX_STATE), a
  ld hl, #65535                   ; 125 BPM at 50 Hz: every call
  or a
  jr z, TRILLOX_FIFTY
  ld hl, #54613                   ; at 60 Hz: five calls of six
TRILLOX_FIFTY:
  ld (TRILLOX_STEP), hl
  call TRILLOX_NEXT_SEGMENT
  pop ix
  ret

; HL = the song's start plus the word at the song's offset DE.
TRILLOX_SONG_WORD:
  ld hl, (TRILLOX_SONG)
  add hl, de
  ld e, (hl)
  inc hl
  ld d, (hl)
  ld hl, (TRILLOX_SONG)
  add hl, de
  ret

; A = 1 on a 60 Hz console, 0 on a 50 Hz one (or without compensation).
TRILLOX_PACING:
  ld a, #TRILLOX_FRAME_RATE
  cp #60
  jr z, TRILLOX_SIXTY_HERTZ
  or a
  jr nz, TRILLOX_EVERY_CALL
; The lines of one frame, from line $80 to line $80 again (the V counter
; shows $80 once a frame in every display mode): 262 at 60 Hz, 313 at 50 Hz.
; Counted in a byte they are 6 and 57.
TRILLOX_FIND_LINE_80:
  in a, (TRILLOX_V_COUNTER_PORT)
  cp #0x80
  jr nz, TRILLOX_FIND_LINE_80
  ld b, #0
TRILLOX_NEW_LINE:
  ld c, a
TRILLOX_SAME_LINE:
  in a, (TRILLOX_V_COUNTER_PORT)
  cp c
  jr z, TRILLOX_SAME_LINE
  inc b
  cp #0x80
  jr nz, TRILLOX_NEW_LINE
  ld a, b
  cp #32
  jr nc, TRILLOX_EVERY_CALL
TRILLOX_SIXTY_HERTZ:
  ld a, #1
  ret
TRILLOX_EVERY_CALL:
  xor a
  ret

_trillo_play::
TRILLO_PLAY_NEXT_NOTE::
  ld a, (TRILLOX_SOUND_OFF)
  or a
  ret nz                          ; switched off: playback waits
  ld a, (TRILLOX_STATE)
  bit 2, a
  ret nz                          ; silent for good
  ld hl, (TRILLOX_ACCUMULATOR)
  ld de, (TRILLOX_STEP)
  add hl, de
  ld (TRILLOX_ACCUMULATOR), hl
  ret nc                          ; no tick in this frame
  bit 1, a
  jp nz, TRILLOX_SONG_OVER
  push ix
  ld hl, #TRILLOX_TICKS_LEFT
  dec (hl)
  jr nz, TRILLOX_SAME_ROW
  ld a, #0x80                     ; a row's first tick, phase 0
  ld (TRILLOX_PHASE), a
  call TRILLOX_READ_TIMING
  ld a, (TRILLOX_STATE)
  bit 1, a
  jp nz, TRILLOX_ENDED_NOW
  ld a, (TRILLOX_SPEED)
  ld (TRILLOX_TICKS_LEFT), a
  ld a, (TRILLOX_TIMING_ROWS)     ; the segment's last row: the next segment is
  or a                            ; taken at its last tick, when no stream of
  jr nz, TRILLOX_ROWS_GO_ON       ; this one has anything left to read
  ld hl, (TRILLOX_TIMING)
  ld a, (hl)
  cp #0x82
  jr nz, TRILLOX_ROWS_GO_ON
  ld hl, #TRILLOX_STATE
  set 3, (hl)
TRILLOX_ROWS_GO_ON:
  ld hl, #TRILLOX_TONE_0 + TRILLOX_SKIP ; each stream, unless it skips the row
  ld a, (hl)
  or a
  jr z, TRILLOX_ROW_0
  dec (hl)
  jp TRILLOX_ROW_READ_1
TRILLOX_ROW_0:
  ld ix, #TRILLOX_TONE_0
  ld b, #0x80                     ; the channel's latch
  call TRILLOX_READ
TRILLOX_ROW_READ_1:
  ld hl, #TRILLOX_TONE_1 + TRILLOX_SKIP
  ld a, (hl)
  or a
  jr z, TRILLOX_ROW_1
  dec (hl)
  jp TRILLOX_ROW_READ_2
TRILLOX_ROW_1:
  ld ix, #TRILLOX_TONE_1
  ld b, #0xA0
  call TRILLOX_READ
TRILLOX_ROW_READ_2:
  ld hl, #TRILLOX_TONE_2 + TRILLOX_SKIP
  ld a, (hl)
  or a
  jr z, TRILLOX_ROW_2
  dec (hl)
  jp TRILLOX_ROW_READ_3
TRILLOX_ROW_2:
  ld ix, #TRILLOX_TONE_2
  ld b, #0xC0
  call TRILLOX_READ
TRILLOX_ROW_READ_3:
  ld hl, #TRILLOX_NOISE + TRILLOX_SKIP
  ld a, (hl)
  or a
  jr z, TRILLOX_ROW_3
  dec (hl)
  jp TRILLOX_OUTPUTS
TRILLOX_ROW_3:
  ld ix, #TRILLOX_NOISE
  ld b, #0xE0
  call TRILLOX_READ
  jp TRILLOX_OUTPUTS
TRILLOX_SAME_ROW:
  ld a, (TRILLOX_PHASE)
  and #3
  inc a
  cp #3
  jr c, TRILLOX_PHASE_SET
  xor a
TRILLOX_PHASE_SET:
  ld (TRILLOX_PHASE), a
  ld hl, #TRILLOX_TONE_0 + TRILLOX_WAIT ; the streams whose wait runs out
  ld a, (hl)
  or a
  jr z, TRILLOX_WAITED_0
  dec (hl)
  jr nz, TRILLOX_WAITED_0
  ld ix, #TRILLOX_TONE_0
  ld b, #0x80
  call TRILLOX_READ
TRILLOX_WAITED_0:
  ld hl, #TRILLOX_TONE_1 + TRILLOX_WAIT
  ld a, (hl)
  or a
  jr z, TRILLOX_WAITED_1
  dec (hl)
  jr nz, TRILLOX_WAITED_1
  ld ix, #TRILLOX_TONE_1
  ld b, #0xA0
  call TRILLOX_READ
TRILLOX_WAITED_1:
  ld hl, #TRILLOX_TONE_2 + TRILLOX_WAIT
  ld a, (hl)
  or a
  jr z, TRILLOX_WAITED_2
  dec (hl)
  jr nz, TRILLOX_WAITED_2
  ld ix, #TRILLOX_TONE_2
  ld b, #0xC0
  call TRILLOX_READ
TRILLOX_WAITED_2:
  ld hl, #TRILLOX_NOISE + TRILLOX_WAIT
  ld a, (hl)
  or a
  jr z, TRILLOX_OUTPUTS
  dec (hl)
  jr nz, TRILLOX_OUTPUTS
  ld ix, #TRILLOX_NOISE
  ld b, #0xE0
  call TRILLOX_READ
TRILLOX_OUTPUTS:                  ; each channel written out, for speed
  ld a, (TRILLOX_TONE_0 + TRILLOX_SLIDE)
  or a
  jr z, TRILLOX_HELD_0
  ld ix, #TRILLOX_TONE_0
  call TRILLOX_SLIDE_VOLUME
TRILLOX_HELD_0:
  ld a, (TRILLOX_TONE_0 + TRILLOX_EFFECT)
  or a
  jr z, TRILLOX_PLAIN_0
  ld ix, #TRILLOX_TONE_0
  ld b, #0x80
  call TRILLOX_TONE_EFFECT
  jp TRILLOX_OUT_1
TRILLOX_PLAIN_0:                 ; the note's divider and level
  ld hl, (TRILLOX_TONE_0 + TRILLOX_DIVIDER)
  ld a, l
  and #0x0F
  or #0x80
  out (TRILLOX_PSG_PORT), a       ; latch: divider bits 0-3
  ld a, l
  and #0xF0
  or h
  rrca
  rrca
  rrca
  rrca
  out (TRILLOX_PSG_PORT), a       ; data: divider bits 4-9
  ld a, (TRILLOX_TONE_0 + TRILLOX_LEVEL)
  or #0x90
  out (TRILLOX_PSG_PORT), a       ; attenuation
TRILLOX_OUT_1:
  ld a, (TRILLOX_TONE_1 + TRILLOX_SLIDE)
  or a
  jr z, TRILLOX_HELD_1
  ld ix, #TRILLOX_TONE_1
  call TRILLOX_SLIDE_VOLUME
TRILLOX_HELD_1:
  ld a, (TRILLOX_TONE_1 + TRILLOX_EFFECT)
  or a
  jr z, TRILLOX_PLAIN_1
  ld ix, #TRILLOX_TONE_1
  ld b, #0xA0
  call TRILLOX_TONE_EFFECT
  jp TRILLOX_OUT_2
TRILLOX_PLAIN_1:                 ; the note's divider and level
  ld hl, (TRILLOX_TONE_1 + TRILLOX_DIVIDER)
  ld a, l
  and #0x0F
  or #0xA0
  out (TRILLOX_PSG_PORT), a       ; latch: divider bits 0-3
  ld a, l
  and #0xF0
  or h
  rrca
  rrca
  rrca
  rrca
  out (TRILLOX_PSG_PORT), a       ; data: divider bits 4-9
  ld a, (TRILLOX_TONE_1 + TRILLOX_LEVEL)
  or #0xB0
  out (TRILLOX_PSG_PORT), a       ; attenuation
TRILLOX_OUT_2:
  ld a, (TRILLOX_TONE_2 + TRILLOX_SLIDE)
  or a
  jr z, TRILLOX_HELD_2
  ld ix, #TRILLOX_TONE_2
  call TRILLOX_SLIDE_VOLUME
TRILLOX_HELD_2:
  ld a, (TRILLOX_TONE_2 + TRILLOX_EFFECT)
  or a
  jr z, TRILLOX_PLAIN_2
  ld ix, #TRILLOX_TONE_2
  ld b, #0xC0
  call TRILLOX_TONE_EFFECT
  jp TRILLOX_OUT_3
TRILLOX_PLAIN_2:                 ; the note's divider and level
  ld hl, (TRILLOX_TONE_2 + TRILLOX_DIVIDER)
  ld a, l
  and #0x0F
  or #0xC0
  out (TRILLOX_PSG_PORT), a       ; latch: divider bits 0-3
  ld a, l
  and #0xF0
  or h
  rrca
  rrca
  rrca
  rrca
  out (TRILLOX_PSG_PORT), a       ; data: divider bits 4-9
  ld a, (TRILLOX_TONE_2 + TRILLOX_LEVEL)
  or #0xD0
  out (TRILLOX_PSG_PORT), a       ; attenuation
TRILLOX_OUT_3:
  ld a, (TRILLOX_NOISE + TRILLOX_SLIDE)
  or a
  jr z, TRILLOX_HELD_3
  ld ix, #TRILLOX_NOISE
  call TRILLOX_SLIDE_VOLUME
TRILLOX_HELD_3:
  ld a, (TRILLOX_NOISE + TRILLOX_EFFECT)
  cp #4
  jr z, TRILLOX_NOISE_TREMOLO
  ld a, (TRILLOX_NOISE + TRILLOX_LEVEL)
TRILLOX_NOISE_OUT:
  or #0xF0
  out (TRILLOX_PSG_PORT), a
  ld hl, #TRILLOX_STATE
  bit 3, (hl)
  jr nz, TRILLOX_SEGMENT_DUE
  pop ix
  ret
TRILLOX_SEGMENT_DUE:              ; the segment's last row: at its last tick, the
  ld a, (TRILLOX_TICKS_LEFT)      ; next segment
  dec a
  jr nz, TRILLOX_TICK_DONE
  res 3, (hl)
  call TRILLOX_NEXT_SEGMENT
TRILLOX_TICK_DONE:
  pop ix
  ret
TRILLOX_NOISE_TREMOLO:
  ld ix, #TRILLOX_NOISE
  call TRILLOX_TREMOLO
  ld a, c
  jp TRILLOX_NOISE_OUT
TRILLOX_ENDED_NOW:
  pop ix
; The song has ended: silence once, then nothing more.
TRILLOX_SONG_OVER:
  ld a, (TRILLOX_STATE)
  or #4
  ld (TRILLOX_STATE), a
  jp TRILLOX_SILENCE

_trillo_toggle::
TRILLO_TOGGLE_SOUND::
  ld a, (TRILLOX_SOUND_OFF)
  xor #1
  ld (TRILLOX_SOUND_OFF), a       ; first the flag: a tick that comes
  or a                            ; in between plays nothing
  ret z                           ; on again: the next row comes when due

; All four channels at attenuation 15. Changes A only.
TRILLOX_SILENCE:
  ld a, #0x9F
  out (TRILLOX_PSG_PORT), a
  ld a, #0xBF
  out (TRILLOX_PSG_PORT), a
  ld a, #0xDF
  out (TRILLOX_PSG_PORT), a
  ld a, #0xFF
  out (TRILLOX_PSG_PORT), a
  ret

; A row begins: the timing stream when its rows have run out.
TRILLOX_READ_TIMING:
  ld hl, #TRILLOX_TIMING_ROWS
  ld a, (hl)
  or a
  jr z, TRILLOX_TIMING_READ
  dec (hl)
  ret
TRILLOX_TIMING_READ:
  ld hl, (TRILLOX_TIMING)
TRILLOX_TIMING_BYTE:
  ld a, (hl)
  inc hl
  or a
  jp p, TRILLOX_TIMING_RUN        ; $01..$7F: this row and n - 1 more
  cp #0x80
  jr z, TRILLOX_TIMING_SPEED
  cp #0x81
  jr z, TRILLOX_TIMING_TEMPO
  cp #0x83
  jr z, TRILLOX_TIMING_REPEATS
  call TRILLOX_NEXT_SEGMENT       ; the next segment begins at this row
  ret c                           ; the song has ended
  ld hl, (TRILLOX_TIMING)
  jp TRILLOX_TIMING_BYTE
TRILLOX_TIMING_REPEATS:           ; n rows that repeat the row before: for
  ld a, (hl)                      ; the routine, rows like any others
  inc hl
TRILLOX_TIMING_RUN:
  dec a
  ld (TRILLOX_TIMING_ROWS), a
  ld (TRILLOX_TIMING), hl
  ret
TRILLOX_TIMING_SPEED:
  ld a, (hl)
  inc hl
  ld (TRILLOX_SPEED), a
  jp TRILLOX_TIMING_BYTE
TRILLOX_TIMING_TEMPO:
  ld e, (hl)                      ; the step at 50 Hz
  inc hl
  ld d, (hl)
  inc hl
  ld c, (hl)                      ; at 60 Hz
  inc hl
  ld b, (hl)
  inc hl
  ld a, (TRILLOX_STATE)
  rrca
  jr nc, TRILLOX_STEP_SET
  ld e, c
  ld d, b
TRILLOX_STEP_SET:
  ld (TRILLOX_STEP), de
  jp TRILLOX_TIMING_BYTE

; Begins the segment the play list names next: its timing stream and the
; four channel streams from their starts, every channel's effects ended.
; Carry set when the play list ends the song (then bit 1 of the state).
TRILLOX_NEXT_SEGMENT:
  ld hl, (TRILLOX_PLAY)
TRILLOX_PLAY_WORD:
  ld e, (hl)
  inc hl
  ld d, (hl)
  inc hl
  ld a, d
  or e
  jr z, TRILLOX_PLAY_END
  ld a, d
  and e
  inc a
  jr nz, TRILLOX_SEGMENT          ; $FFFF: the play list goes on elsewhere
  ld e, (hl)
  inc hl
  ld d, (hl)
  ld hl, (TRILLOX_SONG)
  add hl, de
  jp TRILLOX_PLAY_WORD
TRILLOX_PLAY_END:
  ld a, (TRILLOX_STATE)
  or #2
  ld (TRILLOX_STATE), a
  scf
  ret
TRILLOX_SEGMENT:
  ld (TRILLOX_PLAY), hl
  ld bc, (TRILLOX_SONG)
  ld hl, (TRILLOX_SONG)
  add hl, de                      ; the segment's five words
  ld e, (hl)
  inc hl
  ld d, (hl)
  inc hl
  ex de, hl
  add hl, bc
  ld (TRILLOX_TIMING), hl
  ex de, hl
  ld e, (hl)
  inc hl
  ld d, (hl)
  inc hl
  ex de, hl
  add hl, bc
  ld (TRILLOX_TONE_0 + TRILLOX_STREAM), hl
  ex de, hl
  ld e, (hl)
  inc hl
  ld d, (hl)
  inc hl
  ex de, hl
  add hl, bc
  ld (TRILLOX_TONE_1 + TRILLOX_STREAM), hl
  ex de, hl
  ld e, (hl)
  inc hl
  ld d, (hl)
  inc hl
  ex de, hl
  add hl, bc
  ld (TRILLOX_TONE_2 + TRILLOX_STREAM), hl
  ex de, hl
  ld e, (hl)
  inc hl
  ld d, (hl)
  inc hl
  ex de, hl
  add hl, bc
  ld (TRILLOX_NOISE + TRILLOX_STREAM), hl
  ex de, hl                       ; what the segment sets in each channel
  ld a, (hl)                      ; tone 0: volume, attenuation, level
  inc hl
  inc a
  jr z, TRILLOX_KEEP_TRILLOX_TONE_0
  dec a
  ld (TRILLOX_TONE_0 + TRILLOX_VOLUME), a
  ld a, (hl)
  ld (TRILLOX_TONE_0 + TRILLOX_ATTENUATION), a
  inc hl
  ld a, (hl)
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), a
  inc hl
  jp TRILLOX_START_1
TRILLOX_KEEP_TRILLOX_TONE_0:
  inc hl
  inc hl
TRILLOX_START_1:
  ld a, (hl)                      ; tone 1: volume, attenuation, level
  inc hl
  inc a
  jr z, TRILLOX_KEEP_TRILLOX_TONE_1
  dec a
  ld (TRILLOX_TONE_1 + TRILLOX_VOLUME), a
  ld a, (hl)
  ld (TRILLOX_TONE_1 + TRILLOX_ATTENUATION), a
  inc hl
  ld a, (hl)
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), a
  inc hl
  jp TRILLOX_START_2
TRILLOX_KEEP_TRILLOX_TONE_1:
  inc hl
  inc hl
TRILLOX_START_2:
  ld a, (hl)                      ; tone 2: volume, attenuation, level
  inc hl
  inc a
  jr z, TRILLOX_KEEP_TRILLOX_TONE_2
  dec a
  ld (TRILLOX_TONE_2 + TRILLOX_VOLUME), a
  ld a, (hl)
  ld (TRILLOX_TONE_2 + TRILLOX_ATTENUATION), a
  inc hl
  ld a, (hl)
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), a
  inc hl
  jp TRILLOX_START_3
TRILLOX_KEEP_TRILLOX_TONE_2:
  inc hl
  inc hl
TRILLOX_START_3:
  ld a, (hl)                      ; noise: volume, attenuation, level
  inc hl
  inc a
  jr z, TRILLOX_KEEP_TRILLOX_NOISE
  dec a
  ld (TRILLOX_NOISE + TRILLOX_VOLUME), a
  ld a, (hl)
  ld (TRILLOX_NOISE + TRILLOX_ATTENUATION), a
  inc hl
  ld a, (hl)
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), a
  inc hl
  jp TRILLOX_STARTS_SET
TRILLOX_KEEP_TRILLOX_NOISE:
  inc hl
  inc hl
TRILLOX_STARTS_SET:
  ld hl, #0                       ; no skip, no wait, no effect, no slide
  ld (TRILLOX_TONE_0 + TRILLOX_SKIP), hl
  ld (TRILLOX_TONE_0 + TRILLOX_EFFECT), hl
  ld (TRILLOX_TONE_1 + TRILLOX_SKIP), hl
  ld (TRILLOX_TONE_1 + TRILLOX_EFFECT), hl
  ld (TRILLOX_TONE_2 + TRILLOX_SKIP), hl
  ld (TRILLOX_TONE_2 + TRILLOX_EFFECT), hl
  ld (TRILLOX_NOISE + TRILLOX_SKIP), hl
  ld (TRILLOX_NOISE + TRILLOX_EFFECT), hl
  xor a                           ; (clears the carry)
  ld (TRILLOX_TIMING_ROWS), a
  ret

; The stream of the channel at IX, its latch in B (kept), up to a row end or
; a wait; its level again when a byte changed it (C set).
TRILLOX_READ:
  ld l, TRILLOX_STREAM(ix)
  ld h, TRILLOX_STREAM+1(ix)
  ld c, #0
TRILLOX_OP:
  ld a, (hl)
  inc hl
  cp #0x40
  jr c, TRILLOX_OP_NOTE
  cp #0xC0
  jr nc, TRILLOX_OP_ROW_END
  cp #0x60
  jr c, TRILLOX_OP_SILENT_ROW_END
  cp #0xA1
  jr c, TRILLOX_OP_VOLUME
  cp #0xB0
  jr nc, TRILLOX_OP_ATTENUATION
  push hl                         ; $A1..$AF by the table
  add a, a                        ; $42..$5E
  ld e, a
  ld d, #0
  ld hl, #TRILLOX_OPS - 0x42
  add hl, de
  ld a, (hl)
  inc hl
  ld h, (hl)
  ld l, a
  ex (sp), hl                     ; the op's address on the stack, HL the stream
  ret
TRILLOX_OP_VOLUME:
  sub #0x60
  ld TRILLOX_VOLUME(ix), a
  ld c, #1
  jp TRILLOX_OP
TRILLOX_OP_ATTENUATION:
  and #0x0F
  ld TRILLOX_ATTENUATION(ix), a
  ld c, #1
  jp TRILLOX_OP
TRILLOX_OP_SILENT_ROW_END:
  set 7, TRILLOX_VOLUME(ix)
  ld c, #1
  and #0x1F
  jr TRILLOX_ROWS_SKIPPED
TRILLOX_OP_ROW_END:
  and #0x3F
TRILLOX_ROWS_SKIPPED:
  ld TRILLOX_SKIP(ix), a
TRILLOX_STREAM_KEPT:
  ld TRILLOX_STREAM(ix), l
  ld TRILLOX_STREAM+1(ix), h
  dec c
  ret nz                          ; the level stands
; The attenuation of the channel at IX from its volume and its instrument's,
; 15 while silent. Changes A, D, E, H, L.
TRILLOX_NEW_LEVEL:
  ld a, TRILLOX_VOLUME(ix)
  or a
  jp m, TRILLOX_SILENT_LEVEL
  ld e, a
  ld d, #0
  ld hl, (TRILLOX_VOLUMES)
  add hl, de
  ld a, (hl)
  add a, TRILLOX_ATTENUATION(ix)
  cp #16
  jr c, TRILLOX_LEVEL_SET
TRILLOX_SILENT_LEVEL:
  ld a, #15
TRILLOX_LEVEL_SET:
  ld TRILLOX_LEVEL(ix), a
  ret
TRILLOX_OP_WAIT:
  ld a, (hl)
  inc hl
  ld TRILLOX_WAIT(ix), a
  jp TRILLOX_STREAM_KEPT
TRILLOX_OP_NOTE:
  ld e, a
  ld a, b
  cp #0xE0
  jr z, TRILLOX_NOISE_NOTE
  ex de, hl                       ; DE the stream
  ld a, l
  add a, a
  ld hl, (TRILLOX_NOTES)
  add a, l
  ld l, a
  jr nc, .+3
  inc h
  ld a, (hl)                      ; divider bits 0-7
  ld TRILLOX_DIVIDER(ix), a
  inc hl
  ld a, (hl)                      ; bits 8-9, the fraction's top six bits
  and #3
  ld TRILLOX_DIVIDER+1(ix), a
  xor (hl)
  ld TRILLOX_FRACTION(ix), a
  ex de, hl
TRILLOX_NOTE_STARTS:
  ld TRILLOX_POSITION(ix), #0
  bit 7, TRILLOX_VOLUME(ix)
  jp z, TRILLOX_OP
  res 7, TRILLOX_VOLUME(ix)       ; it sounds again
  ld c, #1
  jp TRILLOX_OP
TRILLOX_NOISE_NOTE:
  ld a, e
  and #7
  or #0xE0
  out (TRILLOX_PSG_PORT), a       ; a write restarts the noise generator
  jp TRILLOX_NOTE_STARTS
TRILLOX_OP_SILENCE:
  set 7, TRILLOX_VOLUME(ix)
  ld c, #1
  jp TRILLOX_OP
TRILLOX_OP_OFF:
  xor a
  ld TRILLOX_EFFECT(ix), a
  ld TRILLOX_SLIDE(ix), a
  jp TRILLOX_OP
TRILLOX_OP_PORTA:                 ; target, speed
  ld TRILLOX_EFFECT(ix), #1
  ld a, (hl)
  inc hl
  ld TRILLOX_SECOND(ix), a
  ld a, (hl)
  inc hl
  ld TRILLOX_SECOND+1(ix), a
TRILLOX_FIRST_WORD:
  ld a, (hl)
  inc hl
  ld TRILLOX_FIRST(ix), a
  ld a, (hl)
  inc hl
  ld TRILLOX_FIRST+1(ix), a
  jp TRILLOX_OP
TRILLOX_OP_ARPEGGIO:              ; second divider, third
  ld TRILLOX_EFFECT(ix), #2
  ld a, (hl)
  inc hl
  ld TRILLOX_FIRST(ix), a
  ld a, (hl)
  inc hl
  ld TRILLOX_FIRST+1(ix), a
  ld a, (hl)
  inc hl
  ld TRILLOX_SECOND(ix), a
  ld a, (hl)
  inc hl
  ld TRILLOX_SECOND+1(ix), a
  jp TRILLOX_OP
TRILLOX_OP_VIBRATO:               ; speed, the offset table
  ld a, #3
TRILLOX_WAVE_SET:
  ld TRILLOX_EFFECT(ix), a
  ld a, (hl)
  inc hl
  ld TRILLOX_FIRST(ix), a
  ld e, (hl)
  inc hl
  ld d, (hl)
  inc hl
  push hl
  ld hl, (TRILLOX_SONG)
  add hl, de
  ld TRILLOX_SECOND(ix), l
  ld TRILLOX_SECOND+1(ix), h
  pop hl
  jp TRILLOX_OP
TRILLOX_OP_TREMOLO:
  ld a, #4
  jp TRILLOX_WAVE_SET
TRILLOX_OP_SLIDE:
  ld a, (hl)
  inc hl
  ld TRILLOX_SLIDE(ix), a
  jp TRILLOX_OP
TRILLOX_OP_DIVIDER:               ; divider, fraction
  ld a, (hl)
  inc hl
  ld TRILLOX_DIVIDER(ix), a
  ld a, (hl)
  inc hl
  ld TRILLOX_DIVIDER+1(ix), a
  ld a, (hl)
  inc hl
  ld TRILLOX_FRACTION(ix), a
  jp TRILLOX_OP
TRILLOX_OP_POSITION:
  ld a, (hl)
  inc hl
  ld TRILLOX_POSITION(ix), a
  jp TRILLOX_OP
TRILLOX_OPS:
  .dw TRILLOX_OP_SILENCE, TRILLOX_OP_OFF, TRILLOX_OP_PORTA, TRILLOX_OP_ARPEGGIO
  .dw TRILLOX_OP_VIBRATO, TRILLOX_OP, TRILLOX_OP, TRILLOX_OP_SLIDE, TRILLOX_OP_TREMOLO
  .dw TRILLOX_OP, TRILLOX_OP, TRILLOX_OP_DIVIDER, TRILLOX_OP_WAIT, TRILLOX_OP_POSITION
  .dw TRILLOX_OP

; The volume slide of the channel at IX after a row's first tick (A = the
; slide): 0..64, and the level again.
TRILLOX_SLIDE_VOLUME:
  ld e, a
  ld a, (TRILLOX_PHASE)
  or a
  ret m
  ld a, e
  add a, TRILLOX_VOLUME(ix)
  jp p, TRILLOX_SLID_UP
  xor a
TRILLOX_SLID_UP:
  cp #65
  jr c, TRILLOX_SLID
  ld a, #64
TRILLOX_SLID:
  ld TRILLOX_VOLUME(ix), a
  jp TRILLOX_NEW_LEVEL

; A = the wave's offset at the channel's position, from its offset table;
; Z clear in the cycle's second half (the offset counts negative); the
; position moves on. None (0) in a row's first tick. Changes A, C, D, E.
TRILLOX_WAVE:
  ld a, (TRILLOX_PHASE)
  or a
  jp m, TRILLOX_WAVE_NONE         ; a row's first tick: the note as it is
  ld a, TRILLOX_POSITION(ix)
  ld c, a
  add a, TRILLOX_FIRST(ix)
  ld TRILLOX_POSITION(ix), a
  ld a, c
  and #0x3F
  add a, TRILLOX_SECOND(ix)
  ld e, a
  ld a, TRILLOX_SECOND+1(ix)
  adc a, #0
  ld d, a
  ld a, (de)
  bit 5, c
  ret
TRILLOX_WAVE_NONE:
  xor a                           ; (Z set)
  ret

; C = the attenuation of the volume with the tremolo's offset (0..64) and
; the instrument's. Changes A, C, D, E, H, L.
TRILLOX_TREMOLO:
  call TRILLOX_WAVE
  jr nz, TRILLOX_TREMOLO_DOWN
  add a, TRILLOX_VOLUME(ix)
  cp #65
  jr c, TRILLOX_TREMOLO_SET
  ld a, #64
  jp TRILLOX_TREMOLO_SET
TRILLOX_TREMOLO_DOWN:
  ld c, a
  ld a, TRILLOX_VOLUME(ix)
  sub c
  jr nc, TRILLOX_TREMOLO_SET
  xor a
TRILLOX_TREMOLO_SET:
  ld e, a
  ld d, #0
  ld hl, (TRILLOX_VOLUMES)
  add hl, de
  ld a, (hl)
  add a, TRILLOX_ATTENUATION(ix)
  cp #16
  jr c, TRILLOX_TREMOLO_LEVEL
  ld a, #15
TRILLOX_TREMOLO_LEVEL:
  ld c, a
  ret

; The effect of the tone channel at IX, its latch in B, then its divider
; (latch and data byte) and attenuation.
TRILLOX_TONE_EFFECT:
  ld l, TRILLOX_DIVIDER(ix)
  ld h, TRILLOX_DIVIDER+1(ix)
  dec a
  jr z, TRILLOX_PORTA
  dec a
  jr z, TRILLOX_ARPEGGIO
  dec a
  jr nz, TRILLOX_TONE_TREMOLO
  call TRILLOX_WAVE               ; vibrato
  ld e, a
  ld d, #0
  jr nz, TRILLOX_VIBRATO_DOWN
  add hl, de
  jp TRILLOX_TONE_LEVEL
TRILLOX_VIBRATO_DOWN:
  or a
  sbc hl, de
TRILLOX_TONE_LEVEL:
  ld c, TRILLOX_LEVEL(ix)
TRILLOX_TONE_WRITE:               ; HL = the divider, C = the attenuation
  ld a, l
  and #0x0F
  or b
  out (TRILLOX_PSG_PORT), a       ; latch: divider bits 0-3
  ld a, l
  and #0xF0
  or h
  rrca
  rrca
  rrca
  rrca
  out (TRILLOX_PSG_PORT), a       ; data: divider bits 4-9
  ld a, b
  or #0x10
  or c
  out (TRILLOX_PSG_PORT), a       ; attenuation
  ret
TRILLOX_TONE_TREMOLO:
  push hl
  call TRILLOX_TREMOLO
  pop hl
  jp TRILLOX_TONE_WRITE
TRILLOX_ARPEGGIO:                 ; phase 0 the note, 1 and 2 the others
  ld a, (TRILLOX_PHASE)
  and #3
  jr z, TRILLOX_TONE_LEVEL
  dec a
  ld l, TRILLOX_FIRST(ix)
  ld h, TRILLOX_FIRST+1(ix)
  jr z, TRILLOX_TONE_LEVEL
  ld l, TRILLOX_SECOND(ix)
  ld h, TRILLOX_SECOND+1(ix)
  jp TRILLOX_TONE_LEVEL
; Toward the target by the speed (8.8) after a row's first tick, stopping on it.
TRILLOX_PORTA:
  ld a, (TRILLOX_PHASE)
  or a
  jp m, TRILLOX_TONE_LEVEL
  ld e, TRILLOX_SECOND(ix)
  ld d, TRILLOX_SECOND+1(ix)
  or a
  sbc hl, de
  jr z, TRILLOX_PORTA_EVEN
  add hl, de
  jr nc, TRILLOX_PORTA_DOWN
TRILLOX_PORTA_UP:                 ; HL.fraction below the target DE.0
  ld a, TRILLOX_FRACTION(ix)
  add a, TRILLOX_FIRST(ix)
  ld c, a
  ld a, l
  adc a, TRILLOX_FIRST+1(ix)
  ld l, a
  jr nc, .+3
  inc h
  or a
  sbc hl, de
  jr nc, TRILLOX_PORTA_STOP       ; reached or passed it
  add hl, de
  jp TRILLOX_PORTA_SET
TRILLOX_PORTA_EVEN:               ; on the target's divider: above it by the
  add hl, de                      ; fraction, if any
  ld a, TRILLOX_FRACTION(ix)
  or a
  jp z, TRILLOX_TONE_LEVEL
TRILLOX_PORTA_DOWN:               ; HL.fraction above the target DE.0
  ld a, TRILLOX_FRACTION(ix)
  sub TRILLOX_FIRST(ix)
  ld c, a
  ld a, l
  sbc a, TRILLOX_FIRST+1(ix)
  ld l, a
  ld a, h
  sbc a, #0
  ld h, a
  jr c, TRILLOX_PORTA_STOP        ; below 0: past the target too
  or a
  sbc hl, de
  jr c, TRILLOX_PORTA_STOP        ; below it: stop on it
  add hl, de
TRILLOX_PORTA_SET:
  ld TRILLOX_FRACTION(ix), c
  ld TRILLOX_DIVIDER(ix), l
  ld TRILLOX_DIVIDER+1(ix), h
  jp TRILLOX_TONE_LEVEL
TRILLOX_PORTA_STOP:
  ex de, hl
  ld c, #0
  jp TRILLOX_PORTA_SET

TRILLOX_VOLUME_TABLES:           ; attenuation of module volumes 0..64: linear, decibels
  .db 15, 15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 13
  .db 12, 12, 12, 12, 12, 11, 11, 11, 11, 10, 10, 10, 10
  .db 9, 9, 9, 9, 8, 8, 8, 8, 8, 7, 7, 7, 7
  .db 6, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 4
  .db 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0
  .db 15, 15, 15, 13, 12, 11, 10, 10, 9, 9, 8, 8, 7
  .db 7, 7, 6, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4
  .db 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2
  .db 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1
  .db 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0
