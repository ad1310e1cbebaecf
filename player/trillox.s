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
TRILLOX_RAM:             .ds 84

  .area _CODE

;=============================================================================
; TRILLOX replay routine for the SN76489 PSG of the Master System / Game Gear
;=============================================================================
; Plays the extended song format tick by tick: per-channel streams of parts,
; each a head byte whose flags name what follows (a note, a level, an effect,
; the extras), read when a row begins and at the ticks within the row that a
; part names; the effects (slides, tone portamento, vibrato, tremolo,
; arpeggio, volume slides) computed here in the divider domain, their
; parameters scaled for each note by the converter and read from the song.
; A row's first tick plays every note as it is: it reads the rows' parts and
; writes the dividers and levels; the effects run from the second tick on.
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
;                             disabled. It reads the VDP status at the end,
;                             dropping a frame interrupt that came meanwhile,
;                             so that the first tick comes with the next frame.
;   TRILLO_PLAY_NEXT_NOTE     one call a frame: a tick when the accumulator
;                             carries.
;   TRILLO_TOGGLE_SOUND       switches the sound off (all channels silent,
;                             playback paused, calls not counted) or on
;                             again. Keeps B.
; They change A, F, B, C, D, E, H and L (the set that is active), keep IX and
; IY, and use the stack and 84 bytes of RAM from TRILLOX_RAM, which the
; including file defines. Only TRILLO_TOGGLE_SOUND and
; TRILLO_INITIATE_NEW_SONG write TRILLOX_SOUND_OFF, so the toggle may run in
; the main loop while the tick runs in the interrupt handler.

TRILLOX_PSG_PORT = 0x7F
TRILLOX_V_COUNTER_PORT = 0x7E
TRILLOX_VDP_STATUS_PORT = 0xBF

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
TRILLOX_PHASE = TRILLOX_RAM + 17       ; (byte) tick of the row modulo 3
TRILLOX_STATE = TRILLOX_RAM + 18       ; (byte) bit 0 60 Hz; bit 1 the song has
                                       ; ended, silence is due; bit 2 silent;
                                       ; bit 3 the segment ends after this row
TRILLOX_SOUND_OFF = TRILLOX_RAM + 19   ; (byte) not 0 while switched off
TRILLOX_CHANNELS = TRILLOX_RAM + 20    ; four channels of 16 bytes:
TRILLOX_STREAM = 0                     ; (word) the next stream byte
TRILLOX_SKIP = 2                       ; rows until the next read, this one in
TRILLOX_WAIT = 3                       ; ticks until the row's next part
TRILLOX_EFFECT = 4                     ; 0 none, 1 porta, 2 arpeggio, 3 vibrato,
                                       ; 4 tremolo
TRILLOX_SLIDE = 5                      ; volume change a tick (signed)
TRILLOX_PARAMS = 6                     ; (word) the effect's parameters
TRILLOX_DIVIDER = 8                    ; (word) the note's divider
TRILLOX_FRACTION = 10                  ; divider fraction, 1/256
TRILLOX_POSITION = 11                  ; wave position
TRILLOX_VOLUME = 12                    ; 0..64, for slides and the tremolo
TRILLOX_ATTENUATION = 13               ; the instrument's, added to it
TRILLOX_LEVEL = 14                     ; the attenuation played
TRILLOX_NOTE_LEVEL = 15                ; the level a note starts at
TRILLOX_CHANNEL_BYTES = 16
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
  ld de, #65                      ; the decibel table follows the linear one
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
  ld a, #1                        ; each stream reads at the first row
  ld (TRILLOX_TONE_0 + TRILLOX_SKIP), a
  ld (TRILLOX_TONE_1 + TRILLOX_SKIP), a
  ld (TRILLOX_TONE_2 + TRILLOX_SKIP), a
  ld (TRILLOX_NOISE + TRILLOX_SKIP), a
  ld hl, #0x0F0F                  ; silent, and so are the notes to come
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), hl
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), hl
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), hl
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), hl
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
; A frame interrupt that came while interrupts were disabled here (timing a
; frame sees one) would be taken at once at the caller's `ei`, and the first
; row would last a frame less. Reading the VDP status drops it, so the first
; tick comes with the next frame.
  in a, (TRILLOX_VDP_STATUS_PORT)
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
  ld hl, #TRILLOX_TICKS_LEFT
  dec (hl)
  jp nz, TRILLOX_SAME_ROW
  xor a                           ; a row's first tick, phase 0
  ld (TRILLOX_PHASE), a
  ld hl, #TRILLOX_TIMING_ROWS     ; rows before the next timing read
  or (hl)
  jp z, TRILLOX_TIMING_DUE
  dec a
  ld (hl), a
  jr nz, TRILLOX_ROWS_GO_ON
TRILLOX_TIMING_LAST:              ; the segment's last row: the next segment is
  ld hl, (TRILLOX_TIMING)         ; taken at its last tick, when no stream of
  ld a, (hl)                      ; this one has anything left to read
  cp #0x82
  jr nz, TRILLOX_ROWS_GO_ON
  ld hl, #TRILLOX_STATE
  set 3, (hl)
TRILLOX_ROWS_GO_ON:
  ld a, (TRILLOX_SPEED)
  ld (TRILLOX_TICKS_LEFT), a
  ld bc, (TRILLOX_NOTES)          ; each stream whose rows have run out reads
TRILLOX_ROW_0:
  ld hl, #TRILLOX_TONE_0 + TRILLOX_SKIP
  dec (hl)
  jp nz, TRILLOX_ROW_1     ; a row without a read
  ld hl, (TRILLOX_TONE_0 + TRILLOX_STREAM)
  ld a, (hl)                      ; the head
  inc hl
  or a
  jp p, TRILLOX_PLAIN_HEAD_0
  ld e, a
  and #3
  inc a
  ld (TRILLOX_TONE_0 + TRILLOX_SKIP), a      ; rows until the next read
  bit 6, e
  jr z, TRILLOX_ROW_LEVEL_0
  ld a, (hl)                      ; a note: its word in the note table
  inc hl
  push hl
  ld l, a
  ld h, #0
  add hl, hl
  add hl, bc
  ld a, (hl)                      ; divider bits 0-7
  ld (TRILLOX_TONE_0 + TRILLOX_DIVIDER), a
  inc hl
  ld a, (hl)                      ; bits 8-9, the fraction's top six bits
  and #3
  ld (TRILLOX_TONE_0 + TRILLOX_DIVIDER + 1), a
  xor (hl)
  ld (TRILLOX_TONE_0 + TRILLOX_FRACTION), a
  pop hl
  xor a
  ld (TRILLOX_TONE_0 + TRILLOX_POSITION), a
  bit 5, e
  jr nz, TRILLOX_ROW_LEVEL_BYTE_0 ; a level follows: it sets the level
  ld a, (TRILLOX_TONE_0 + TRILLOX_NOTE_LEVEL)
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), a
  jr TRILLOX_ROW_TAIL_0
TRILLOX_ROW_LEVEL_0:
  bit 5, e
  jr z, TRILLOX_ROW_TAIL_0
TRILLOX_ROW_LEVEL_BYTE_0:
  ld a, (hl)                      ; the level
  inc hl
  cp #0x40
  jr nc, TRILLOX_ROW_LEVEL_MORE_0
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_ROW_TAIL_0
  ld (TRILLOX_TONE_0 + TRILLOX_NOTE_LEVEL), a
  jr TRILLOX_ROW_TAIL_0
TRILLOX_ROW_LEVEL_MORE_0:                ; the volume or the instrument follow
  ld d, a
  and #0x0F
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_ROW_VOLUME_0
  ld (TRILLOX_TONE_0 + TRILLOX_NOTE_LEVEL), a
TRILLOX_ROW_VOLUME_0:
  sla d
  jr nc, TRILLOX_ROW_INSTRUMENT_0
  ld a, (hl)                      ; the volume
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_VOLUME), a
TRILLOX_ROW_INSTRUMENT_0:
  sla d
  jr nc, TRILLOX_ROW_TAIL_0
  ld a, (hl)                      ; the instrument's attenuation
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_ATTENUATION), a
TRILLOX_ROW_TAIL_0:
  ld a, e
  and #0x1C
  jp nz, TRILLOX_ROW_EFFECT_0
  ld (TRILLOX_TONE_0 + TRILLOX_STREAM), hl
TRILLOX_ROW_1:
  ld hl, #TRILLOX_TONE_1 + TRILLOX_SKIP
  dec (hl)
  jp nz, TRILLOX_ROW_2     ; a row without a read
  ld hl, (TRILLOX_TONE_1 + TRILLOX_STREAM)
  ld a, (hl)                      ; the head
  inc hl
  or a
  jp p, TRILLOX_PLAIN_HEAD_1
  ld e, a
  and #3
  inc a
  ld (TRILLOX_TONE_1 + TRILLOX_SKIP), a      ; rows until the next read
  bit 6, e
  jr z, TRILLOX_ROW_LEVEL_1
  ld a, (hl)                      ; a note: its word in the note table
  inc hl
  push hl
  ld l, a
  ld h, #0
  add hl, hl
  add hl, bc
  ld a, (hl)                      ; divider bits 0-7
  ld (TRILLOX_TONE_1 + TRILLOX_DIVIDER), a
  inc hl
  ld a, (hl)                      ; bits 8-9, the fraction's top six bits
  and #3
  ld (TRILLOX_TONE_1 + TRILLOX_DIVIDER + 1), a
  xor (hl)
  ld (TRILLOX_TONE_1 + TRILLOX_FRACTION), a
  pop hl
  xor a
  ld (TRILLOX_TONE_1 + TRILLOX_POSITION), a
  bit 5, e
  jr nz, TRILLOX_ROW_LEVEL_BYTE_1 ; a level follows: it sets the level
  ld a, (TRILLOX_TONE_1 + TRILLOX_NOTE_LEVEL)
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), a
  jr TRILLOX_ROW_TAIL_1
TRILLOX_ROW_LEVEL_1:
  bit 5, e
  jr z, TRILLOX_ROW_TAIL_1
TRILLOX_ROW_LEVEL_BYTE_1:
  ld a, (hl)                      ; the level
  inc hl
  cp #0x40
  jr nc, TRILLOX_ROW_LEVEL_MORE_1
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_ROW_TAIL_1
  ld (TRILLOX_TONE_1 + TRILLOX_NOTE_LEVEL), a
  jr TRILLOX_ROW_TAIL_1
TRILLOX_ROW_LEVEL_MORE_1:                ; the volume or the instrument follow
  ld d, a
  and #0x0F
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_ROW_VOLUME_1
  ld (TRILLOX_TONE_1 + TRILLOX_NOTE_LEVEL), a
TRILLOX_ROW_VOLUME_1:
  sla d
  jr nc, TRILLOX_ROW_INSTRUMENT_1
  ld a, (hl)                      ; the volume
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_VOLUME), a
TRILLOX_ROW_INSTRUMENT_1:
  sla d
  jr nc, TRILLOX_ROW_TAIL_1
  ld a, (hl)                      ; the instrument's attenuation
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_ATTENUATION), a
TRILLOX_ROW_TAIL_1:
  ld a, e
  and #0x1C
  jp nz, TRILLOX_ROW_EFFECT_1
  ld (TRILLOX_TONE_1 + TRILLOX_STREAM), hl
TRILLOX_ROW_2:
  ld hl, #TRILLOX_TONE_2 + TRILLOX_SKIP
  dec (hl)
  jp nz, TRILLOX_ROW_3     ; a row without a read
  ld hl, (TRILLOX_TONE_2 + TRILLOX_STREAM)
  ld a, (hl)                      ; the head
  inc hl
  or a
  jp p, TRILLOX_PLAIN_HEAD_2
  ld e, a
  and #3
  inc a
  ld (TRILLOX_TONE_2 + TRILLOX_SKIP), a      ; rows until the next read
  bit 6, e
  jr z, TRILLOX_ROW_LEVEL_2
  ld a, (hl)                      ; a note: its word in the note table
  inc hl
  push hl
  ld l, a
  ld h, #0
  add hl, hl
  add hl, bc
  ld a, (hl)                      ; divider bits 0-7
  ld (TRILLOX_TONE_2 + TRILLOX_DIVIDER), a
  inc hl
  ld a, (hl)                      ; bits 8-9, the fraction's top six bits
  and #3
  ld (TRILLOX_TONE_2 + TRILLOX_DIVIDER + 1), a
  xor (hl)
  ld (TRILLOX_TONE_2 + TRILLOX_FRACTION), a
  pop hl
  xor a
  ld (TRILLOX_TONE_2 + TRILLOX_POSITION), a
  bit 5, e
  jr nz, TRILLOX_ROW_LEVEL_BYTE_2 ; a level follows: it sets the level
  ld a, (TRILLOX_TONE_2 + TRILLOX_NOTE_LEVEL)
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), a
  jr TRILLOX_ROW_TAIL_2
TRILLOX_ROW_LEVEL_2:
  bit 5, e
  jr z, TRILLOX_ROW_TAIL_2
TRILLOX_ROW_LEVEL_BYTE_2:
  ld a, (hl)                      ; the level
  inc hl
  cp #0x40
  jr nc, TRILLOX_ROW_LEVEL_MORE_2
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_ROW_TAIL_2
  ld (TRILLOX_TONE_2 + TRILLOX_NOTE_LEVEL), a
  jr TRILLOX_ROW_TAIL_2
TRILLOX_ROW_LEVEL_MORE_2:                ; the volume or the instrument follow
  ld d, a
  and #0x0F
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_ROW_VOLUME_2
  ld (TRILLOX_TONE_2 + TRILLOX_NOTE_LEVEL), a
TRILLOX_ROW_VOLUME_2:
  sla d
  jr nc, TRILLOX_ROW_INSTRUMENT_2
  ld a, (hl)                      ; the volume
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_VOLUME), a
TRILLOX_ROW_INSTRUMENT_2:
  sla d
  jr nc, TRILLOX_ROW_TAIL_2
  ld a, (hl)                      ; the instrument's attenuation
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_ATTENUATION), a
TRILLOX_ROW_TAIL_2:
  ld a, e
  and #0x1C
  jp nz, TRILLOX_ROW_EFFECT_2
  ld (TRILLOX_TONE_2 + TRILLOX_STREAM), hl
TRILLOX_ROW_3:
  ld hl, #TRILLOX_NOISE + TRILLOX_SKIP
  dec (hl)
  jp nz, TRILLOX_ROW_OUTPUTS ; a row without a read
  ld hl, (TRILLOX_NOISE + TRILLOX_STREAM)
  ld a, (hl)                      ; the head
  inc hl
  or a
  jp p, TRILLOX_PLAIN_HEAD_3
  ld e, a
  and #3
  inc a
  ld (TRILLOX_NOISE + TRILLOX_SKIP), a      ; rows until the next read
  bit 6, e
  jr z, TRILLOX_ROW_LEVEL_3
  ld a, (hl)                      ; a note: the noise control, written (a write
  inc hl                          ; restarts the noise generator)
  and #7
  or #0xE0
  out (TRILLOX_PSG_PORT), a
  xor a
  ld (TRILLOX_NOISE + TRILLOX_POSITION), a
  bit 5, e
  jr nz, TRILLOX_ROW_LEVEL_BYTE_3 ; a level follows: it sets the level
  ld a, (TRILLOX_NOISE + TRILLOX_NOTE_LEVEL)
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), a
  jr TRILLOX_ROW_TAIL_3
TRILLOX_ROW_LEVEL_3:
  bit 5, e
  jr z, TRILLOX_ROW_TAIL_3
TRILLOX_ROW_LEVEL_BYTE_3:
  ld a, (hl)                      ; the level
  inc hl
  cp #0x40
  jr nc, TRILLOX_ROW_LEVEL_MORE_3
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_ROW_TAIL_3
  ld (TRILLOX_NOISE + TRILLOX_NOTE_LEVEL), a
  jr TRILLOX_ROW_TAIL_3
TRILLOX_ROW_LEVEL_MORE_3:                ; the volume or the instrument follow
  ld d, a
  and #0x0F
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_ROW_VOLUME_3
  ld (TRILLOX_NOISE + TRILLOX_NOTE_LEVEL), a
TRILLOX_ROW_VOLUME_3:
  sla d
  jr nc, TRILLOX_ROW_INSTRUMENT_3
  ld a, (hl)                      ; the volume
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_VOLUME), a
TRILLOX_ROW_INSTRUMENT_3:
  sla d
  jr nc, TRILLOX_ROW_TAIL_3
  ld a, (hl)                      ; the instrument's attenuation
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_ATTENUATION), a
TRILLOX_ROW_TAIL_3:
  ld a, e
  and #0x1C
  jp nz, TRILLOX_ROW_EFFECT_3
  ld (TRILLOX_NOISE + TRILLOX_STREAM), hl
TRILLOX_ROW_OUTPUTS:              ; the notes as they are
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
  ld a, (TRILLOX_NOISE + TRILLOX_LEVEL)
  or #0xF0
  out (TRILLOX_PSG_PORT), a
  jp TRILLOX_ROW_DONE
TRILLOX_ROW_EFFECT_0:             ; the next part at the next tick, the
  bit 2, e                        ; effect, the extras
  jr z, TRILLOX_ROW_NOW_0
  ld a, #1
  ld (TRILLOX_TONE_0 + TRILLOX_WAIT), a
TRILLOX_ROW_NOW_0:
  bit 4, e
  jr z, TRILLOX_ROW_EXTRAS_0
  ld a, (hl)                      ; the effect
  inc hl
  ld d, a
  add a, a                        ; bit 7: its volume slide follows
  ld a, #0
  jr nc, TRILLOX_ROW_SLIDE_0
  ld a, (hl)
  inc hl
TRILLOX_ROW_SLIDE_0:
  ld (TRILLOX_TONE_0 + TRILLOX_SLIDE), a
  ld a, d
  and #7
  cp #5
  jr nc, TRILLOX_ROW_EXTRAS_0     ; 5-7 keep: the effect goes on
  ld (TRILLOX_TONE_0 + TRILLOX_EFFECT), a
  ld (TRILLOX_TONE_0 + TRILLOX_PARAMS), hl
  or a
  jr z, TRILLOX_ROW_EXTRAS_0
  inc hl                          ; its parameters: four bytes for porta and
  inc hl                          ; arpeggio, three for vibrato and tremolo
  inc hl
  cp #3
  jr nc, TRILLOX_ROW_EXTRAS_0
  inc hl
TRILLOX_ROW_EXTRAS_0:
  bit 3, e
  jr z, TRILLOX_ROW_STORE_0
  ld a, (hl)                      ; the extras
  inc hl
  ld d, a
  bit 6, d
  jr z, TRILLOX_ROW_POSITION_0
  ld a, (hl)                      ; the divider and its fraction
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_DIVIDER), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_DIVIDER + 1), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_FRACTION), a
TRILLOX_ROW_POSITION_0:
  bit 5, d
  jr z, TRILLOX_ROW_WAIT_0
  ld a, (hl)                      ; the wave position
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_POSITION), a
TRILLOX_ROW_WAIT_0:
  bit 4, d
  jr z, TRILLOX_ROW_STORE_0
  ld a, (hl)                      ; the ticks to the next part
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_WAIT), a
TRILLOX_ROW_STORE_0:
  ld (TRILLOX_TONE_0 + TRILLOX_STREAM), hl
  jp TRILLOX_ROW_1
TRILLOX_PLAIN_HEAD_0:
  ld (TRILLOX_TONE_0 + TRILLOX_STREAM), hl
  cp #0x40
  jr c, TRILLOX_SKIPS_0
  ld e, a                         ; silence
  ld a, #15
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), a
  ld a, e
TRILLOX_SKIPS_0:
  and #0x3F
  inc a
  ld (TRILLOX_TONE_0 + TRILLOX_SKIP), a
  jp TRILLOX_ROW_1
TRILLOX_ROW_EFFECT_1:             ; the next part at the next tick, the
  bit 2, e                        ; effect, the extras
  jr z, TRILLOX_ROW_NOW_1
  ld a, #1
  ld (TRILLOX_TONE_1 + TRILLOX_WAIT), a
TRILLOX_ROW_NOW_1:
  bit 4, e
  jr z, TRILLOX_ROW_EXTRAS_1
  ld a, (hl)                      ; the effect
  inc hl
  ld d, a
  add a, a                        ; bit 7: its volume slide follows
  ld a, #0
  jr nc, TRILLOX_ROW_SLIDE_1
  ld a, (hl)
  inc hl
TRILLOX_ROW_SLIDE_1:
  ld (TRILLOX_TONE_1 + TRILLOX_SLIDE), a
  ld a, d
  and #7
  cp #5
  jr nc, TRILLOX_ROW_EXTRAS_1     ; 5-7 keep: the effect goes on
  ld (TRILLOX_TONE_1 + TRILLOX_EFFECT), a
  ld (TRILLOX_TONE_1 + TRILLOX_PARAMS), hl
  or a
  jr z, TRILLOX_ROW_EXTRAS_1
  inc hl                          ; its parameters: four bytes for porta and
  inc hl                          ; arpeggio, three for vibrato and tremolo
  inc hl
  cp #3
  jr nc, TRILLOX_ROW_EXTRAS_1
  inc hl
TRILLOX_ROW_EXTRAS_1:
  bit 3, e
  jr z, TRILLOX_ROW_STORE_1
  ld a, (hl)                      ; the extras
  inc hl
  ld d, a
  bit 6, d
  jr z, TRILLOX_ROW_POSITION_1
  ld a, (hl)                      ; the divider and its fraction
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_DIVIDER), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_DIVIDER + 1), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_FRACTION), a
TRILLOX_ROW_POSITION_1:
  bit 5, d
  jr z, TRILLOX_ROW_WAIT_1
  ld a, (hl)                      ; the wave position
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_POSITION), a
TRILLOX_ROW_WAIT_1:
  bit 4, d
  jr z, TRILLOX_ROW_STORE_1
  ld a, (hl)                      ; the ticks to the next part
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_WAIT), a
TRILLOX_ROW_STORE_1:
  ld (TRILLOX_TONE_1 + TRILLOX_STREAM), hl
  jp TRILLOX_ROW_2
TRILLOX_PLAIN_HEAD_1:
  ld (TRILLOX_TONE_1 + TRILLOX_STREAM), hl
  cp #0x40
  jr c, TRILLOX_SKIPS_1
  ld e, a                         ; silence
  ld a, #15
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), a
  ld a, e
TRILLOX_SKIPS_1:
  and #0x3F
  inc a
  ld (TRILLOX_TONE_1 + TRILLOX_SKIP), a
  jp TRILLOX_ROW_2
TRILLOX_ROW_EFFECT_2:             ; the next part at the next tick, the
  bit 2, e                        ; effect, the extras
  jr z, TRILLOX_ROW_NOW_2
  ld a, #1
  ld (TRILLOX_TONE_2 + TRILLOX_WAIT), a
TRILLOX_ROW_NOW_2:
  bit 4, e
  jr z, TRILLOX_ROW_EXTRAS_2
  ld a, (hl)                      ; the effect
  inc hl
  ld d, a
  add a, a                        ; bit 7: its volume slide follows
  ld a, #0
  jr nc, TRILLOX_ROW_SLIDE_2
  ld a, (hl)
  inc hl
TRILLOX_ROW_SLIDE_2:
  ld (TRILLOX_TONE_2 + TRILLOX_SLIDE), a
  ld a, d
  and #7
  cp #5
  jr nc, TRILLOX_ROW_EXTRAS_2     ; 5-7 keep: the effect goes on
  ld (TRILLOX_TONE_2 + TRILLOX_EFFECT), a
  ld (TRILLOX_TONE_2 + TRILLOX_PARAMS), hl
  or a
  jr z, TRILLOX_ROW_EXTRAS_2
  inc hl                          ; its parameters: four bytes for porta and
  inc hl                          ; arpeggio, three for vibrato and tremolo
  inc hl
  cp #3
  jr nc, TRILLOX_ROW_EXTRAS_2
  inc hl
TRILLOX_ROW_EXTRAS_2:
  bit 3, e
  jr z, TRILLOX_ROW_STORE_2
  ld a, (hl)                      ; the extras
  inc hl
  ld d, a
  bit 6, d
  jr z, TRILLOX_ROW_POSITION_2
  ld a, (hl)                      ; the divider and its fraction
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_DIVIDER), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_DIVIDER + 1), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_FRACTION), a
TRILLOX_ROW_POSITION_2:
  bit 5, d
  jr z, TRILLOX_ROW_WAIT_2
  ld a, (hl)                      ; the wave position
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_POSITION), a
TRILLOX_ROW_WAIT_2:
  bit 4, d
  jr z, TRILLOX_ROW_STORE_2
  ld a, (hl)                      ; the ticks to the next part
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_WAIT), a
TRILLOX_ROW_STORE_2:
  ld (TRILLOX_TONE_2 + TRILLOX_STREAM), hl
  jp TRILLOX_ROW_3
TRILLOX_PLAIN_HEAD_2:
  ld (TRILLOX_TONE_2 + TRILLOX_STREAM), hl
  cp #0x40
  jr c, TRILLOX_SKIPS_2
  ld e, a                         ; silence
  ld a, #15
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), a
  ld a, e
TRILLOX_SKIPS_2:
  and #0x3F
  inc a
  ld (TRILLOX_TONE_2 + TRILLOX_SKIP), a
  jp TRILLOX_ROW_3
TRILLOX_ROW_EFFECT_3:             ; the next part at the next tick, the
  bit 2, e                        ; effect, the extras
  jr z, TRILLOX_ROW_NOW_3
  ld a, #1
  ld (TRILLOX_NOISE + TRILLOX_WAIT), a
TRILLOX_ROW_NOW_3:
  bit 4, e
  jr z, TRILLOX_ROW_EXTRAS_3
  ld a, (hl)                      ; the effect
  inc hl
  ld d, a
  add a, a                        ; bit 7: its volume slide follows
  ld a, #0
  jr nc, TRILLOX_ROW_SLIDE_3
  ld a, (hl)
  inc hl
TRILLOX_ROW_SLIDE_3:
  ld (TRILLOX_NOISE + TRILLOX_SLIDE), a
  ld a, d
  and #7
  cp #5
  jr nc, TRILLOX_ROW_EXTRAS_3     ; 5-7 keep: the effect goes on
  ld (TRILLOX_NOISE + TRILLOX_EFFECT), a
  ld (TRILLOX_NOISE + TRILLOX_PARAMS), hl
  or a
  jr z, TRILLOX_ROW_EXTRAS_3
  inc hl                          ; its parameters: four bytes for porta and
  inc hl                          ; arpeggio, three for vibrato and tremolo
  inc hl
  cp #3
  jr nc, TRILLOX_ROW_EXTRAS_3
  inc hl
TRILLOX_ROW_EXTRAS_3:
  bit 3, e
  jr z, TRILLOX_ROW_STORE_3
  ld a, (hl)                      ; the extras
  inc hl
  ld d, a
  bit 6, d
  jr z, TRILLOX_ROW_POSITION_3
  ld a, (hl)                      ; the divider and its fraction
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_DIVIDER), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_DIVIDER + 1), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_FRACTION), a
TRILLOX_ROW_POSITION_3:
  bit 5, d
  jr z, TRILLOX_ROW_WAIT_3
  ld a, (hl)                      ; the wave position
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_POSITION), a
TRILLOX_ROW_WAIT_3:
  bit 4, d
  jr z, TRILLOX_ROW_STORE_3
  ld a, (hl)                      ; the ticks to the next part
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_WAIT), a
TRILLOX_ROW_STORE_3:
  ld (TRILLOX_NOISE + TRILLOX_STREAM), hl
  jp TRILLOX_ROW_OUTPUTS
TRILLOX_PLAIN_HEAD_3:
  ld (TRILLOX_NOISE + TRILLOX_STREAM), hl
  cp #0x40
  jr c, TRILLOX_SKIPS_3
  ld e, a                         ; silence
  ld a, #15
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), a
  ld a, e
TRILLOX_SKIPS_3:
  and #0x3F
  inc a
  ld (TRILLOX_NOISE + TRILLOX_SKIP), a
  jp TRILLOX_ROW_OUTPUTS
TRILLOX_TICK_PART_0:              ; the part due at this tick
  ld hl, (TRILLOX_TONE_0 + TRILLOX_STREAM)
  ld a, (hl)                      ; the head
  inc hl
  or a
  jp p, TRILLOX_TICK_PLAIN_0
  ld e, a
  bit 6, e
  jr z, TRILLOX_TICK_LEVEL_0
  ld a, (hl)                      ; a note: its word in the note table
  inc hl
  push hl
  ld l, a
  ld h, #0
  add hl, hl
  ld bc, (TRILLOX_NOTES)
  add hl, bc
  ld a, (hl)                      ; divider bits 0-7
  ld (TRILLOX_TONE_0 + TRILLOX_DIVIDER), a
  inc hl
  ld a, (hl)                      ; bits 8-9, the fraction's top six bits
  and #3
  ld (TRILLOX_TONE_0 + TRILLOX_DIVIDER + 1), a
  xor (hl)
  ld (TRILLOX_TONE_0 + TRILLOX_FRACTION), a
  pop hl
  xor a
  ld (TRILLOX_TONE_0 + TRILLOX_POSITION), a
  bit 5, e
  jr nz, TRILLOX_TICK_LEVEL_BYTE_0 ; a level follows: it sets the level
  ld a, (TRILLOX_TONE_0 + TRILLOX_NOTE_LEVEL)
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), a
  jr TRILLOX_TICK_TAIL_0
TRILLOX_TICK_LEVEL_0:
  bit 5, e
  jr z, TRILLOX_TICK_TAIL_0
TRILLOX_TICK_LEVEL_BYTE_0:
  ld a, (hl)                      ; the level
  inc hl
  cp #0x40
  jr nc, TRILLOX_TICK_LEVEL_MORE_0
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_TICK_TAIL_0
  ld (TRILLOX_TONE_0 + TRILLOX_NOTE_LEVEL), a
  jr TRILLOX_TICK_TAIL_0
TRILLOX_TICK_LEVEL_MORE_0:                ; the volume or the instrument follow
  ld d, a
  and #0x0F
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_TICK_VOLUME_0
  ld (TRILLOX_TONE_0 + TRILLOX_NOTE_LEVEL), a
TRILLOX_TICK_VOLUME_0:
  sla d
  jr nc, TRILLOX_TICK_INSTRUMENT_0
  ld a, (hl)                      ; the volume
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_VOLUME), a
TRILLOX_TICK_INSTRUMENT_0:
  sla d
  jr nc, TRILLOX_TICK_TAIL_0
  ld a, (hl)                      ; the instrument's attenuation
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_ATTENUATION), a
TRILLOX_TICK_TAIL_0:
  ld a, e
  and #0x1C
  jp nz, TRILLOX_TICK_EFFECT_0
  ld (TRILLOX_TONE_0 + TRILLOX_STREAM), hl
  jp TRILLOX_WAITED_0
TRILLOX_TICK_EFFECT_0:             ; the next part at the next tick, the
  bit 2, e                        ; effect, the extras
  jr z, TRILLOX_TICK_NOW_0
  ld a, #1
  ld (TRILLOX_TONE_0 + TRILLOX_WAIT), a
TRILLOX_TICK_NOW_0:
  bit 4, e
  jr z, TRILLOX_TICK_EXTRAS_0
  ld a, (hl)                      ; the effect
  inc hl
  ld d, a
  add a, a                        ; bit 7: its volume slide follows
  ld a, #0
  jr nc, TRILLOX_TICK_SLIDE_0
  ld a, (hl)
  inc hl
TRILLOX_TICK_SLIDE_0:
  ld (TRILLOX_TONE_0 + TRILLOX_SLIDE), a
  ld a, d
  and #7
  cp #5
  jr nc, TRILLOX_TICK_EXTRAS_0     ; 5-7 keep: the effect goes on
  ld (TRILLOX_TONE_0 + TRILLOX_EFFECT), a
  ld (TRILLOX_TONE_0 + TRILLOX_PARAMS), hl
  or a
  jr z, TRILLOX_TICK_EXTRAS_0
  inc hl                          ; its parameters: four bytes for porta and
  inc hl                          ; arpeggio, three for vibrato and tremolo
  inc hl
  cp #3
  jr nc, TRILLOX_TICK_EXTRAS_0
  inc hl
TRILLOX_TICK_EXTRAS_0:
  bit 3, e
  jr z, TRILLOX_TICK_STORE_0
  ld a, (hl)                      ; the extras
  inc hl
  ld d, a
  bit 6, d
  jr z, TRILLOX_TICK_POSITION_0
  ld a, (hl)                      ; the divider and its fraction
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_DIVIDER), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_DIVIDER + 1), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_FRACTION), a
TRILLOX_TICK_POSITION_0:
  bit 5, d
  jr z, TRILLOX_TICK_WAIT_0
  ld a, (hl)                      ; the wave position
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_POSITION), a
TRILLOX_TICK_WAIT_0:
  bit 4, d
  jr z, TRILLOX_TICK_STORE_0
  ld a, (hl)                      ; the ticks to the next part
  inc hl
  ld (TRILLOX_TONE_0 + TRILLOX_WAIT), a
TRILLOX_TICK_STORE_0:
  ld (TRILLOX_TONE_0 + TRILLOX_STREAM), hl
  jp TRILLOX_WAITED_0
TRILLOX_TICK_PLAIN_0:
  ld (TRILLOX_TONE_0 + TRILLOX_STREAM), hl
  cp #0x40
  jp c, TRILLOX_WAITED_0
  ld a, #15                       ; silence
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), a
  jp TRILLOX_WAITED_0
TRILLOX_TICK_PART_1:              ; the part due at this tick
  ld hl, (TRILLOX_TONE_1 + TRILLOX_STREAM)
  ld a, (hl)                      ; the head
  inc hl
  or a
  jp p, TRILLOX_TICK_PLAIN_1
  ld e, a
  bit 6, e
  jr z, TRILLOX_TICK_LEVEL_1
  ld a, (hl)                      ; a note: its word in the note table
  inc hl
  push hl
  ld l, a
  ld h, #0
  add hl, hl
  ld bc, (TRILLOX_NOTES)
  add hl, bc
  ld a, (hl)                      ; divider bits 0-7
  ld (TRILLOX_TONE_1 + TRILLOX_DIVIDER), a
  inc hl
  ld a, (hl)                      ; bits 8-9, the fraction's top six bits
  and #3
  ld (TRILLOX_TONE_1 + TRILLOX_DIVIDER + 1), a
  xor (hl)
  ld (TRILLOX_TONE_1 + TRILLOX_FRACTION), a
  pop hl
  xor a
  ld (TRILLOX_TONE_1 + TRILLOX_POSITION), a
  bit 5, e
  jr nz, TRILLOX_TICK_LEVEL_BYTE_1 ; a level follows: it sets the level
  ld a, (TRILLOX_TONE_1 + TRILLOX_NOTE_LEVEL)
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), a
  jr TRILLOX_TICK_TAIL_1
TRILLOX_TICK_LEVEL_1:
  bit 5, e
  jr z, TRILLOX_TICK_TAIL_1
TRILLOX_TICK_LEVEL_BYTE_1:
  ld a, (hl)                      ; the level
  inc hl
  cp #0x40
  jr nc, TRILLOX_TICK_LEVEL_MORE_1
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_TICK_TAIL_1
  ld (TRILLOX_TONE_1 + TRILLOX_NOTE_LEVEL), a
  jr TRILLOX_TICK_TAIL_1
TRILLOX_TICK_LEVEL_MORE_1:                ; the volume or the instrument follow
  ld d, a
  and #0x0F
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_TICK_VOLUME_1
  ld (TRILLOX_TONE_1 + TRILLOX_NOTE_LEVEL), a
TRILLOX_TICK_VOLUME_1:
  sla d
  jr nc, TRILLOX_TICK_INSTRUMENT_1
  ld a, (hl)                      ; the volume
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_VOLUME), a
TRILLOX_TICK_INSTRUMENT_1:
  sla d
  jr nc, TRILLOX_TICK_TAIL_1
  ld a, (hl)                      ; the instrument's attenuation
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_ATTENUATION), a
TRILLOX_TICK_TAIL_1:
  ld a, e
  and #0x1C
  jp nz, TRILLOX_TICK_EFFECT_1
  ld (TRILLOX_TONE_1 + TRILLOX_STREAM), hl
  jp TRILLOX_WAITED_1
TRILLOX_TICK_EFFECT_1:             ; the next part at the next tick, the
  bit 2, e                        ; effect, the extras
  jr z, TRILLOX_TICK_NOW_1
  ld a, #1
  ld (TRILLOX_TONE_1 + TRILLOX_WAIT), a
TRILLOX_TICK_NOW_1:
  bit 4, e
  jr z, TRILLOX_TICK_EXTRAS_1
  ld a, (hl)                      ; the effect
  inc hl
  ld d, a
  add a, a                        ; bit 7: its volume slide follows
  ld a, #0
  jr nc, TRILLOX_TICK_SLIDE_1
  ld a, (hl)
  inc hl
TRILLOX_TICK_SLIDE_1:
  ld (TRILLOX_TONE_1 + TRILLOX_SLIDE), a
  ld a, d
  and #7
  cp #5
  jr nc, TRILLOX_TICK_EXTRAS_1     ; 5-7 keep: the effect goes on
  ld (TRILLOX_TONE_1 + TRILLOX_EFFECT), a
  ld (TRILLOX_TONE_1 + TRILLOX_PARAMS), hl
  or a
  jr z, TRILLOX_TICK_EXTRAS_1
  inc hl                          ; its parameters: four bytes for porta and
  inc hl                          ; arpeggio, three for vibrato and tremolo
  inc hl
  cp #3
  jr nc, TRILLOX_TICK_EXTRAS_1
  inc hl
TRILLOX_TICK_EXTRAS_1:
  bit 3, e
  jr z, TRILLOX_TICK_STORE_1
  ld a, (hl)                      ; the extras
  inc hl
  ld d, a
  bit 6, d
  jr z, TRILLOX_TICK_POSITION_1
  ld a, (hl)                      ; the divider and its fraction
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_DIVIDER), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_DIVIDER + 1), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_FRACTION), a
TRILLOX_TICK_POSITION_1:
  bit 5, d
  jr z, TRILLOX_TICK_WAIT_1
  ld a, (hl)                      ; the wave position
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_POSITION), a
TRILLOX_TICK_WAIT_1:
  bit 4, d
  jr z, TRILLOX_TICK_STORE_1
  ld a, (hl)                      ; the ticks to the next part
  inc hl
  ld (TRILLOX_TONE_1 + TRILLOX_WAIT), a
TRILLOX_TICK_STORE_1:
  ld (TRILLOX_TONE_1 + TRILLOX_STREAM), hl
  jp TRILLOX_WAITED_1
TRILLOX_TICK_PLAIN_1:
  ld (TRILLOX_TONE_1 + TRILLOX_STREAM), hl
  cp #0x40
  jp c, TRILLOX_WAITED_1
  ld a, #15                       ; silence
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), a
  jp TRILLOX_WAITED_1
TRILLOX_TICK_PART_2:              ; the part due at this tick
  ld hl, (TRILLOX_TONE_2 + TRILLOX_STREAM)
  ld a, (hl)                      ; the head
  inc hl
  or a
  jp p, TRILLOX_TICK_PLAIN_2
  ld e, a
  bit 6, e
  jr z, TRILLOX_TICK_LEVEL_2
  ld a, (hl)                      ; a note: its word in the note table
  inc hl
  push hl
  ld l, a
  ld h, #0
  add hl, hl
  ld bc, (TRILLOX_NOTES)
  add hl, bc
  ld a, (hl)                      ; divider bits 0-7
  ld (TRILLOX_TONE_2 + TRILLOX_DIVIDER), a
  inc hl
  ld a, (hl)                      ; bits 8-9, the fraction's top six bits
  and #3
  ld (TRILLOX_TONE_2 + TRILLOX_DIVIDER + 1), a
  xor (hl)
  ld (TRILLOX_TONE_2 + TRILLOX_FRACTION), a
  pop hl
  xor a
  ld (TRILLOX_TONE_2 + TRILLOX_POSITION), a
  bit 5, e
  jr nz, TRILLOX_TICK_LEVEL_BYTE_2 ; a level follows: it sets the level
  ld a, (TRILLOX_TONE_2 + TRILLOX_NOTE_LEVEL)
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), a
  jr TRILLOX_TICK_TAIL_2
TRILLOX_TICK_LEVEL_2:
  bit 5, e
  jr z, TRILLOX_TICK_TAIL_2
TRILLOX_TICK_LEVEL_BYTE_2:
  ld a, (hl)                      ; the level
  inc hl
  cp #0x40
  jr nc, TRILLOX_TICK_LEVEL_MORE_2
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_TICK_TAIL_2
  ld (TRILLOX_TONE_2 + TRILLOX_NOTE_LEVEL), a
  jr TRILLOX_TICK_TAIL_2
TRILLOX_TICK_LEVEL_MORE_2:                ; the volume or the instrument follow
  ld d, a
  and #0x0F
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_TICK_VOLUME_2
  ld (TRILLOX_TONE_2 + TRILLOX_NOTE_LEVEL), a
TRILLOX_TICK_VOLUME_2:
  sla d
  jr nc, TRILLOX_TICK_INSTRUMENT_2
  ld a, (hl)                      ; the volume
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_VOLUME), a
TRILLOX_TICK_INSTRUMENT_2:
  sla d
  jr nc, TRILLOX_TICK_TAIL_2
  ld a, (hl)                      ; the instrument's attenuation
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_ATTENUATION), a
TRILLOX_TICK_TAIL_2:
  ld a, e
  and #0x1C
  jp nz, TRILLOX_TICK_EFFECT_2
  ld (TRILLOX_TONE_2 + TRILLOX_STREAM), hl
  jp TRILLOX_WAITED_2
TRILLOX_TICK_EFFECT_2:             ; the next part at the next tick, the
  bit 2, e                        ; effect, the extras
  jr z, TRILLOX_TICK_NOW_2
  ld a, #1
  ld (TRILLOX_TONE_2 + TRILLOX_WAIT), a
TRILLOX_TICK_NOW_2:
  bit 4, e
  jr z, TRILLOX_TICK_EXTRAS_2
  ld a, (hl)                      ; the effect
  inc hl
  ld d, a
  add a, a                        ; bit 7: its volume slide follows
  ld a, #0
  jr nc, TRILLOX_TICK_SLIDE_2
  ld a, (hl)
  inc hl
TRILLOX_TICK_SLIDE_2:
  ld (TRILLOX_TONE_2 + TRILLOX_SLIDE), a
  ld a, d
  and #7
  cp #5
  jr nc, TRILLOX_TICK_EXTRAS_2     ; 5-7 keep: the effect goes on
  ld (TRILLOX_TONE_2 + TRILLOX_EFFECT), a
  ld (TRILLOX_TONE_2 + TRILLOX_PARAMS), hl
  or a
  jr z, TRILLOX_TICK_EXTRAS_2
  inc hl                          ; its parameters: four bytes for porta and
  inc hl                          ; arpeggio, three for vibrato and tremolo
  inc hl
  cp #3
  jr nc, TRILLOX_TICK_EXTRAS_2
  inc hl
TRILLOX_TICK_EXTRAS_2:
  bit 3, e
  jr z, TRILLOX_TICK_STORE_2
  ld a, (hl)                      ; the extras
  inc hl
  ld d, a
  bit 6, d
  jr z, TRILLOX_TICK_POSITION_2
  ld a, (hl)                      ; the divider and its fraction
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_DIVIDER), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_DIVIDER + 1), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_FRACTION), a
TRILLOX_TICK_POSITION_2:
  bit 5, d
  jr z, TRILLOX_TICK_WAIT_2
  ld a, (hl)                      ; the wave position
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_POSITION), a
TRILLOX_TICK_WAIT_2:
  bit 4, d
  jr z, TRILLOX_TICK_STORE_2
  ld a, (hl)                      ; the ticks to the next part
  inc hl
  ld (TRILLOX_TONE_2 + TRILLOX_WAIT), a
TRILLOX_TICK_STORE_2:
  ld (TRILLOX_TONE_2 + TRILLOX_STREAM), hl
  jp TRILLOX_WAITED_2
TRILLOX_TICK_PLAIN_2:
  ld (TRILLOX_TONE_2 + TRILLOX_STREAM), hl
  cp #0x40
  jp c, TRILLOX_WAITED_2
  ld a, #15                       ; silence
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), a
  jp TRILLOX_WAITED_2
TRILLOX_TICK_PART_3:              ; the part due at this tick
  ld hl, (TRILLOX_NOISE + TRILLOX_STREAM)
  ld a, (hl)                      ; the head
  inc hl
  or a
  jp p, TRILLOX_TICK_PLAIN_3
  ld e, a
  bit 6, e
  jr z, TRILLOX_TICK_LEVEL_3
  ld a, (hl)                      ; a note: the noise control, written (a write
  inc hl                          ; restarts the noise generator)
  and #7
  or #0xE0
  out (TRILLOX_PSG_PORT), a
  xor a
  ld (TRILLOX_NOISE + TRILLOX_POSITION), a
  bit 5, e
  jr nz, TRILLOX_TICK_LEVEL_BYTE_3 ; a level follows: it sets the level
  ld a, (TRILLOX_NOISE + TRILLOX_NOTE_LEVEL)
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), a
  jr TRILLOX_TICK_TAIL_3
TRILLOX_TICK_LEVEL_3:
  bit 5, e
  jr z, TRILLOX_TICK_TAIL_3
TRILLOX_TICK_LEVEL_BYTE_3:
  ld a, (hl)                      ; the level
  inc hl
  cp #0x40
  jr nc, TRILLOX_TICK_LEVEL_MORE_3
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_TICK_TAIL_3
  ld (TRILLOX_NOISE + TRILLOX_NOTE_LEVEL), a
  jr TRILLOX_TICK_TAIL_3
TRILLOX_TICK_LEVEL_MORE_3:                ; the volume or the instrument follow
  ld d, a
  and #0x0F
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), a
  cp #15
  jr z, TRILLOX_TICK_VOLUME_3
  ld (TRILLOX_NOISE + TRILLOX_NOTE_LEVEL), a
TRILLOX_TICK_VOLUME_3:
  sla d
  jr nc, TRILLOX_TICK_INSTRUMENT_3
  ld a, (hl)                      ; the volume
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_VOLUME), a
TRILLOX_TICK_INSTRUMENT_3:
  sla d
  jr nc, TRILLOX_TICK_TAIL_3
  ld a, (hl)                      ; the instrument's attenuation
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_ATTENUATION), a
TRILLOX_TICK_TAIL_3:
  ld a, e
  and #0x1C
  jp nz, TRILLOX_TICK_EFFECT_3
  ld (TRILLOX_NOISE + TRILLOX_STREAM), hl
  jp TRILLOX_WAITED_3
TRILLOX_TICK_EFFECT_3:             ; the next part at the next tick, the
  bit 2, e                        ; effect, the extras
  jr z, TRILLOX_TICK_NOW_3
  ld a, #1
  ld (TRILLOX_NOISE + TRILLOX_WAIT), a
TRILLOX_TICK_NOW_3:
  bit 4, e
  jr z, TRILLOX_TICK_EXTRAS_3
  ld a, (hl)                      ; the effect
  inc hl
  ld d, a
  add a, a                        ; bit 7: its volume slide follows
  ld a, #0
  jr nc, TRILLOX_TICK_SLIDE_3
  ld a, (hl)
  inc hl
TRILLOX_TICK_SLIDE_3:
  ld (TRILLOX_NOISE + TRILLOX_SLIDE), a
  ld a, d
  and #7
  cp #5
  jr nc, TRILLOX_TICK_EXTRAS_3     ; 5-7 keep: the effect goes on
  ld (TRILLOX_NOISE + TRILLOX_EFFECT), a
  ld (TRILLOX_NOISE + TRILLOX_PARAMS), hl
  or a
  jr z, TRILLOX_TICK_EXTRAS_3
  inc hl                          ; its parameters: four bytes for porta and
  inc hl                          ; arpeggio, three for vibrato and tremolo
  inc hl
  cp #3
  jr nc, TRILLOX_TICK_EXTRAS_3
  inc hl
TRILLOX_TICK_EXTRAS_3:
  bit 3, e
  jr z, TRILLOX_TICK_STORE_3
  ld a, (hl)                      ; the extras
  inc hl
  ld d, a
  bit 6, d
  jr z, TRILLOX_TICK_POSITION_3
  ld a, (hl)                      ; the divider and its fraction
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_DIVIDER), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_DIVIDER + 1), a
  ld a, (hl)
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_FRACTION), a
TRILLOX_TICK_POSITION_3:
  bit 5, d
  jr z, TRILLOX_TICK_WAIT_3
  ld a, (hl)                      ; the wave position
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_POSITION), a
TRILLOX_TICK_WAIT_3:
  bit 4, d
  jr z, TRILLOX_TICK_STORE_3
  ld a, (hl)                      ; the ticks to the next part
  inc hl
  ld (TRILLOX_NOISE + TRILLOX_WAIT), a
TRILLOX_TICK_STORE_3:
  ld (TRILLOX_NOISE + TRILLOX_STREAM), hl
  jp TRILLOX_WAITED_3
TRILLOX_TICK_PLAIN_3:
  ld (TRILLOX_NOISE + TRILLOX_STREAM), hl
  cp #0x40
  jp c, TRILLOX_WAITED_3
  ld a, #15                       ; silence
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), a
  jp TRILLOX_WAITED_3
TRILLOX_SAME_ROW:                 ; (the row's first tick leaves IX alone)
  push ix
  ld a, (TRILLOX_PHASE)
  inc a
  cp #3
  jr c, TRILLOX_PHASE_SET
  xor a
TRILLOX_PHASE_SET:
  ld (TRILLOX_PHASE), a
  ld hl, #TRILLOX_TONE_0 + TRILLOX_WAIT
  ld a, (hl)
  or a
  jr z, TRILLOX_WAITED_0
  dec (hl)
  jp z, TRILLOX_TICK_PART_0
TRILLOX_WAITED_0:
  ld hl, #TRILLOX_TONE_1 + TRILLOX_WAIT
  ld a, (hl)
  or a
  jr z, TRILLOX_WAITED_1
  dec (hl)
  jp z, TRILLOX_TICK_PART_1
TRILLOX_WAITED_1:
  ld hl, #TRILLOX_TONE_2 + TRILLOX_WAIT
  ld a, (hl)
  or a
  jr z, TRILLOX_WAITED_2
  dec (hl)
  jp z, TRILLOX_TICK_PART_2
TRILLOX_WAITED_2:
  ld hl, #TRILLOX_NOISE + TRILLOX_WAIT
  ld a, (hl)
  or a
  jr z, TRILLOX_WAITED_3
  dec (hl)
  jp z, TRILLOX_TICK_PART_3
TRILLOX_WAITED_3:
  ld a, (TRILLOX_TONE_0 + TRILLOX_SLIDE)
  or a
  jr z, TRILLOX_HELD_0
  ld hl, #TRILLOX_TONE_0 + TRILLOX_VOLUME  ; the volume slide: 0..64, and the level
  add a, (hl)                     ; again, its notes' level too
  jp p, TRILLOX_SLID_UP_0
  xor a
TRILLOX_SLID_UP_0:
  cp #65
  jr c, TRILLOX_SLID_0
  ld a, #64
TRILLOX_SLID_0:
  ld (hl), a
  ld e, a
  ld d, #0
  ld hl, (TRILLOX_VOLUMES)
  add hl, de
  ld a, (hl)
  ld hl, #TRILLOX_TONE_0 + TRILLOX_ATTENUATION
  add a, (hl)
  cp #16
  jr c, TRILLOX_SLID_LEVEL_0
  ld a, #15
TRILLOX_SLID_LEVEL_0:
  ld (TRILLOX_TONE_0 + TRILLOX_LEVEL), a
  ld (TRILLOX_TONE_0 + TRILLOX_NOTE_LEVEL), a
TRILLOX_HELD_0:
  ld a, (TRILLOX_TONE_0 + TRILLOX_EFFECT)
  or a
  jp z, TRILLOX_PLAIN_0
  cp #3
  jr nz, TRILLOX_NOT_VIBRATO_0
  ld hl, (TRILLOX_TONE_0 + TRILLOX_PARAMS) ; the speed, the offset table
  ld a, (TRILLOX_TONE_0 + TRILLOX_POSITION)
  ld c, a
  add a, (hl)
  ld (TRILLOX_TONE_0 + TRILLOX_POSITION), a
  inc hl
  ld e, (hl)
  inc hl
  ld d, (hl)
  ld hl, (TRILLOX_SONG)
  add hl, de
  ld a, c
  and #0x3F
  add a, l
  ld l, a
  jr nc, TRILLOX_WAVE_READ_0
  inc h
TRILLOX_WAVE_READ_0:
  ld e, (hl)                      ; the offset, negative in the second half
  ld d, #0
  ld hl, (TRILLOX_TONE_0 + TRILLOX_DIVIDER)
  bit 5, c
  jr nz, TRILLOX_VIBRATO_DOWN_0
  add hl, de
  jp TRILLOX_WRITE_0
TRILLOX_VIBRATO_DOWN_0:
  or a
  sbc hl, de
  jp TRILLOX_WRITE_0
TRILLOX_NOT_VIBRATO_0:
  jp c, TRILLOX_PORTA_OR_ARPEGGIO_0
  ld hl, (TRILLOX_TONE_0 + TRILLOX_PARAMS) ; the speed, the offset table
  ld a, (TRILLOX_TONE_0 + TRILLOX_POSITION)
  ld c, a
  add a, (hl)
  ld (TRILLOX_TONE_0 + TRILLOX_POSITION), a
  inc hl
  ld e, (hl)
  inc hl
  ld d, (hl)
  ld hl, (TRILLOX_SONG)
  add hl, de
  ld a, c
  and #0x3F
  add a, l
  ld l, a
  jr nc, TRILLOX_WAVE_READ_0_T
  inc h
TRILLOX_WAVE_READ_0_T:
  ld e, (hl)                      ; the offset, negative in the second half
TRILLOX_TREMOLO_0:               ; the volume with the offset, 0..64
  ld a, (TRILLOX_TONE_0 + TRILLOX_VOLUME)
  bit 5, c
  jr nz, TRILLOX_TREMOLO_DOWN_0
  add a, e
  cp #65
  jr c, TRILLOX_TREMOLO_SET_0
  ld a, #64
  jp TRILLOX_TREMOLO_SET_0
TRILLOX_TREMOLO_DOWN_0:
  sub e
  jr nc, TRILLOX_TREMOLO_SET_0
  xor a
TRILLOX_TREMOLO_SET_0:
  ld e, a
  ld d, #0
  ld hl, (TRILLOX_VOLUMES)
  add hl, de
  ld a, (hl)
  ld hl, #TRILLOX_TONE_0 + TRILLOX_ATTENUATION
  add a, (hl)                     ; and the instrument's attenuation
  cp #16
  jr c, TRILLOX_TREMOLO_LEVEL_0
  ld a, #15
TRILLOX_TREMOLO_LEVEL_0:
  ld c, a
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
  ld a, c
  or #0x80 + 0x10
  out (TRILLOX_PSG_PORT), a       ; attenuation
  jp TRILLOX_OUT_1
TRILLOX_PORTA_OR_ARPEGGIO_0:
  dec a
  jp z, TRILLOX_PORTA_0
TRILLOX_ARPEGGIO_0:              ; phase 0 the note, 1 and 2 the others
  ld a, (TRILLOX_PHASE)
  or a
  jr z, TRILLOX_PLAIN_0
  ld hl, (TRILLOX_TONE_0 + TRILLOX_PARAMS)
  dec a
  jr z, TRILLOX_ARPEGGIO_NOTE_0
  inc hl
  inc hl
TRILLOX_ARPEGGIO_NOTE_0:
  ld a, (hl)
  inc hl
  ld h, (hl)
  ld l, a
  jp TRILLOX_WRITE_0
TRILLOX_PORTA_0:                 ; toward the target by the speed (8.8), stopping
  ld hl, (TRILLOX_TONE_0 + TRILLOX_PARAMS) ; on it
  ld e, (hl)                      ; the target
  inc hl
  ld d, (hl)
  inc hl
  ld c, (hl)                      ; the speed
  inc hl
  ld b, (hl)
  ld hl, (TRILLOX_TONE_0 + TRILLOX_DIVIDER)
  or a
  sbc hl, de
  jr z, TRILLOX_PORTA_EVEN_0
  add hl, de
  jr nc, TRILLOX_PORTA_DOWN_0
  ld a, (TRILLOX_TONE_0 + TRILLOX_FRACTION) ; below the target: up
  add a, c
  ld c, a
  ld a, l
  adc a, b
  ld l, a
  jr nc, TRILLOX_PORTA_UP_SET_0
  inc h
TRILLOX_PORTA_UP_SET_0:
  or a
  sbc hl, de
  jr nc, TRILLOX_PORTA_STOP_0     ; reached or passed it
  add hl, de
  jp TRILLOX_PORTA_SET_0
TRILLOX_PORTA_EVEN_0:            ; on the target's divider: above it by the
  add hl, de                      ; fraction, if any
  ld a, (TRILLOX_TONE_0 + TRILLOX_FRACTION)
  or a
  jr z, TRILLOX_WRITE_0
TRILLOX_PORTA_DOWN_0:            ; above the target: down
  ld a, (TRILLOX_TONE_0 + TRILLOX_FRACTION)
  sub c
  ld c, a
  ld a, l
  sbc a, b
  ld l, a
  ld a, h
  sbc a, #0
  ld h, a
  jr c, TRILLOX_PORTA_STOP_0      ; below 0: past the target too
  or a
  sbc hl, de
  jr c, TRILLOX_PORTA_STOP_0      ; below it: stop on it
  add hl, de
TRILLOX_PORTA_SET_0:
  ld a, c
  ld (TRILLOX_TONE_0 + TRILLOX_FRACTION), a
  ld (TRILLOX_TONE_0 + TRILLOX_DIVIDER), hl
  jp TRILLOX_WRITE_0
TRILLOX_PORTA_STOP_0:
  ex de, hl
  ld c, #0
  jp TRILLOX_PORTA_SET_0
TRILLOX_PLAIN_0:                ; the note's divider and level
  ld hl, (TRILLOX_TONE_0 + TRILLOX_DIVIDER)
TRILLOX_WRITE_0:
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
  or #0x80 + 0x10
  out (TRILLOX_PSG_PORT), a       ; attenuation
TRILLOX_OUT_1:
  ld a, (TRILLOX_TONE_1 + TRILLOX_SLIDE)
  or a
  jr z, TRILLOX_HELD_1
  ld hl, #TRILLOX_TONE_1 + TRILLOX_VOLUME  ; the volume slide: 0..64, and the level
  add a, (hl)                     ; again, its notes' level too
  jp p, TRILLOX_SLID_UP_1
  xor a
TRILLOX_SLID_UP_1:
  cp #65
  jr c, TRILLOX_SLID_1
  ld a, #64
TRILLOX_SLID_1:
  ld (hl), a
  ld e, a
  ld d, #0
  ld hl, (TRILLOX_VOLUMES)
  add hl, de
  ld a, (hl)
  ld hl, #TRILLOX_TONE_1 + TRILLOX_ATTENUATION
  add a, (hl)
  cp #16
  jr c, TRILLOX_SLID_LEVEL_1
  ld a, #15
TRILLOX_SLID_LEVEL_1:
  ld (TRILLOX_TONE_1 + TRILLOX_LEVEL), a
  ld (TRILLOX_TONE_1 + TRILLOX_NOTE_LEVEL), a
TRILLOX_HELD_1:
  ld a, (TRILLOX_TONE_1 + TRILLOX_EFFECT)
  or a
  jp z, TRILLOX_PLAIN_1
  cp #3
  jr nz, TRILLOX_NOT_VIBRATO_1
  ld hl, (TRILLOX_TONE_1 + TRILLOX_PARAMS) ; the speed, the offset table
  ld a, (TRILLOX_TONE_1 + TRILLOX_POSITION)
  ld c, a
  add a, (hl)
  ld (TRILLOX_TONE_1 + TRILLOX_POSITION), a
  inc hl
  ld e, (hl)
  inc hl
  ld d, (hl)
  ld hl, (TRILLOX_SONG)
  add hl, de
  ld a, c
  and #0x3F
  add a, l
  ld l, a
  jr nc, TRILLOX_WAVE_READ_1
  inc h
TRILLOX_WAVE_READ_1:
  ld e, (hl)                      ; the offset, negative in the second half
  ld d, #0
  ld hl, (TRILLOX_TONE_1 + TRILLOX_DIVIDER)
  bit 5, c
  jr nz, TRILLOX_VIBRATO_DOWN_1
  add hl, de
  jp TRILLOX_WRITE_1
TRILLOX_VIBRATO_DOWN_1:
  or a
  sbc hl, de
  jp TRILLOX_WRITE_1
TRILLOX_NOT_VIBRATO_1:
  jp c, TRILLOX_PORTA_OR_ARPEGGIO_1
  ld hl, (TRILLOX_TONE_1 + TRILLOX_PARAMS) ; the speed, the offset table
  ld a, (TRILLOX_TONE_1 + TRILLOX_POSITION)
  ld c, a
  add a, (hl)
  ld (TRILLOX_TONE_1 + TRILLOX_POSITION), a
  inc hl
  ld e, (hl)
  inc hl
  ld d, (hl)
  ld hl, (TRILLOX_SONG)
  add hl, de
  ld a, c
  and #0x3F
  add a, l
  ld l, a
  jr nc, TRILLOX_WAVE_READ_1_T
  inc h
TRILLOX_WAVE_READ_1_T:
  ld e, (hl)                      ; the offset, negative in the second half
TRILLOX_TREMOLO_1:               ; the volume with the offset, 0..64
  ld a, (TRILLOX_TONE_1 + TRILLOX_VOLUME)
  bit 5, c
  jr nz, TRILLOX_TREMOLO_DOWN_1
  add a, e
  cp #65
  jr c, TRILLOX_TREMOLO_SET_1
  ld a, #64
  jp TRILLOX_TREMOLO_SET_1
TRILLOX_TREMOLO_DOWN_1:
  sub e
  jr nc, TRILLOX_TREMOLO_SET_1
  xor a
TRILLOX_TREMOLO_SET_1:
  ld e, a
  ld d, #0
  ld hl, (TRILLOX_VOLUMES)
  add hl, de
  ld a, (hl)
  ld hl, #TRILLOX_TONE_1 + TRILLOX_ATTENUATION
  add a, (hl)                     ; and the instrument's attenuation
  cp #16
  jr c, TRILLOX_TREMOLO_LEVEL_1
  ld a, #15
TRILLOX_TREMOLO_LEVEL_1:
  ld c, a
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
  ld a, c
  or #0xA0 + 0x10
  out (TRILLOX_PSG_PORT), a       ; attenuation
  jp TRILLOX_OUT_2
TRILLOX_PORTA_OR_ARPEGGIO_1:
  dec a
  jp z, TRILLOX_PORTA_1
TRILLOX_ARPEGGIO_1:              ; phase 0 the note, 1 and 2 the others
  ld a, (TRILLOX_PHASE)
  or a
  jr z, TRILLOX_PLAIN_1
  ld hl, (TRILLOX_TONE_1 + TRILLOX_PARAMS)
  dec a
  jr z, TRILLOX_ARPEGGIO_NOTE_1
  inc hl
  inc hl
TRILLOX_ARPEGGIO_NOTE_1:
  ld a, (hl)
  inc hl
  ld h, (hl)
  ld l, a
  jp TRILLOX_WRITE_1
TRILLOX_PORTA_1:                 ; toward the target by the speed (8.8), stopping
  ld hl, (TRILLOX_TONE_1 + TRILLOX_PARAMS) ; on it
  ld e, (hl)                      ; the target
  inc hl
  ld d, (hl)
  inc hl
  ld c, (hl)                      ; the speed
  inc hl
  ld b, (hl)
  ld hl, (TRILLOX_TONE_1 + TRILLOX_DIVIDER)
  or a
  sbc hl, de
  jr z, TRILLOX_PORTA_EVEN_1
  add hl, de
  jr nc, TRILLOX_PORTA_DOWN_1
  ld a, (TRILLOX_TONE_1 + TRILLOX_FRACTION) ; below the target: up
  add a, c
  ld c, a
  ld a, l
  adc a, b
  ld l, a
  jr nc, TRILLOX_PORTA_UP_SET_1
  inc h
TRILLOX_PORTA_UP_SET_1:
  or a
  sbc hl, de
  jr nc, TRILLOX_PORTA_STOP_1     ; reached or passed it
  add hl, de
  jp TRILLOX_PORTA_SET_1
TRILLOX_PORTA_EVEN_1:            ; on the target's divider: above it by the
  add hl, de                      ; fraction, if any
  ld a, (TRILLOX_TONE_1 + TRILLOX_FRACTION)
  or a
  jr z, TRILLOX_WRITE_1
TRILLOX_PORTA_DOWN_1:            ; above the target: down
  ld a, (TRILLOX_TONE_1 + TRILLOX_FRACTION)
  sub c
  ld c, a
  ld a, l
  sbc a, b
  ld l, a
  ld a, h
  sbc a, #0
  ld h, a
  jr c, TRILLOX_PORTA_STOP_1      ; below 0: past the target too
  or a
  sbc hl, de
  jr c, TRILLOX_PORTA_STOP_1      ; below it: stop on it
  add hl, de
TRILLOX_PORTA_SET_1:
  ld a, c
  ld (TRILLOX_TONE_1 + TRILLOX_FRACTION), a
  ld (TRILLOX_TONE_1 + TRILLOX_DIVIDER), hl
  jp TRILLOX_WRITE_1
TRILLOX_PORTA_STOP_1:
  ex de, hl
  ld c, #0
  jp TRILLOX_PORTA_SET_1
TRILLOX_PLAIN_1:                ; the note's divider and level
  ld hl, (TRILLOX_TONE_1 + TRILLOX_DIVIDER)
TRILLOX_WRITE_1:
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
  or #0xA0 + 0x10
  out (TRILLOX_PSG_PORT), a       ; attenuation
TRILLOX_OUT_2:
  ld a, (TRILLOX_TONE_2 + TRILLOX_SLIDE)
  or a
  jr z, TRILLOX_HELD_2
  ld hl, #TRILLOX_TONE_2 + TRILLOX_VOLUME  ; the volume slide: 0..64, and the level
  add a, (hl)                     ; again, its notes' level too
  jp p, TRILLOX_SLID_UP_2
  xor a
TRILLOX_SLID_UP_2:
  cp #65
  jr c, TRILLOX_SLID_2
  ld a, #64
TRILLOX_SLID_2:
  ld (hl), a
  ld e, a
  ld d, #0
  ld hl, (TRILLOX_VOLUMES)
  add hl, de
  ld a, (hl)
  ld hl, #TRILLOX_TONE_2 + TRILLOX_ATTENUATION
  add a, (hl)
  cp #16
  jr c, TRILLOX_SLID_LEVEL_2
  ld a, #15
TRILLOX_SLID_LEVEL_2:
  ld (TRILLOX_TONE_2 + TRILLOX_LEVEL), a
  ld (TRILLOX_TONE_2 + TRILLOX_NOTE_LEVEL), a
TRILLOX_HELD_2:
  ld a, (TRILLOX_TONE_2 + TRILLOX_EFFECT)
  or a
  jp z, TRILLOX_PLAIN_2
  cp #3
  jr nz, TRILLOX_NOT_VIBRATO_2
  ld hl, (TRILLOX_TONE_2 + TRILLOX_PARAMS) ; the speed, the offset table
  ld a, (TRILLOX_TONE_2 + TRILLOX_POSITION)
  ld c, a
  add a, (hl)
  ld (TRILLOX_TONE_2 + TRILLOX_POSITION), a
  inc hl
  ld e, (hl)
  inc hl
  ld d, (hl)
  ld hl, (TRILLOX_SONG)
  add hl, de
  ld a, c
  and #0x3F
  add a, l
  ld l, a
  jr nc, TRILLOX_WAVE_READ_2
  inc h
TRILLOX_WAVE_READ_2:
  ld e, (hl)                      ; the offset, negative in the second half
  ld d, #0
  ld hl, (TRILLOX_TONE_2 + TRILLOX_DIVIDER)
  bit 5, c
  jr nz, TRILLOX_VIBRATO_DOWN_2
  add hl, de
  jp TRILLOX_WRITE_2
TRILLOX_VIBRATO_DOWN_2:
  or a
  sbc hl, de
  jp TRILLOX_WRITE_2
TRILLOX_NOT_VIBRATO_2:
  jp c, TRILLOX_PORTA_OR_ARPEGGIO_2
  ld hl, (TRILLOX_TONE_2 + TRILLOX_PARAMS) ; the speed, the offset table
  ld a, (TRILLOX_TONE_2 + TRILLOX_POSITION)
  ld c, a
  add a, (hl)
  ld (TRILLOX_TONE_2 + TRILLOX_POSITION), a
  inc hl
  ld e, (hl)
  inc hl
  ld d, (hl)
  ld hl, (TRILLOX_SONG)
  add hl, de
  ld a, c
  and #0x3F
  add a, l
  ld l, a
  jr nc, TRILLOX_WAVE_READ_2_T
  inc h
TRILLOX_WAVE_READ_2_T:
  ld e, (hl)                      ; the offset, negative in the second half
TRILLOX_TREMOLO_2:               ; the volume with the offset, 0..64
  ld a, (TRILLOX_TONE_2 + TRILLOX_VOLUME)
  bit 5, c
  jr nz, TRILLOX_TREMOLO_DOWN_2
  add a, e
  cp #65
  jr c, TRILLOX_TREMOLO_SET_2
  ld a, #64
  jp TRILLOX_TREMOLO_SET_2
TRILLOX_TREMOLO_DOWN_2:
  sub e
  jr nc, TRILLOX_TREMOLO_SET_2
  xor a
TRILLOX_TREMOLO_SET_2:
  ld e, a
  ld d, #0
  ld hl, (TRILLOX_VOLUMES)
  add hl, de
  ld a, (hl)
  ld hl, #TRILLOX_TONE_2 + TRILLOX_ATTENUATION
  add a, (hl)                     ; and the instrument's attenuation
  cp #16
  jr c, TRILLOX_TREMOLO_LEVEL_2
  ld a, #15
TRILLOX_TREMOLO_LEVEL_2:
  ld c, a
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
  ld a, c
  or #0xC0 + 0x10
  out (TRILLOX_PSG_PORT), a       ; attenuation
  jp TRILLOX_OUT_3
TRILLOX_PORTA_OR_ARPEGGIO_2:
  dec a
  jp z, TRILLOX_PORTA_2
TRILLOX_ARPEGGIO_2:              ; phase 0 the note, 1 and 2 the others
  ld a, (TRILLOX_PHASE)
  or a
  jr z, TRILLOX_PLAIN_2
  ld hl, (TRILLOX_TONE_2 + TRILLOX_PARAMS)
  dec a
  jr z, TRILLOX_ARPEGGIO_NOTE_2
  inc hl
  inc hl
TRILLOX_ARPEGGIO_NOTE_2:
  ld a, (hl)
  inc hl
  ld h, (hl)
  ld l, a
  jp TRILLOX_WRITE_2
TRILLOX_PORTA_2:                 ; toward the target by the speed (8.8), stopping
  ld hl, (TRILLOX_TONE_2 + TRILLOX_PARAMS) ; on it
  ld e, (hl)                      ; the target
  inc hl
  ld d, (hl)
  inc hl
  ld c, (hl)                      ; the speed
  inc hl
  ld b, (hl)
  ld hl, (TRILLOX_TONE_2 + TRILLOX_DIVIDER)
  or a
  sbc hl, de
  jr z, TRILLOX_PORTA_EVEN_2
  add hl, de
  jr nc, TRILLOX_PORTA_DOWN_2
  ld a, (TRILLOX_TONE_2 + TRILLOX_FRACTION) ; below the target: up
  add a, c
  ld c, a
  ld a, l
  adc a, b
  ld l, a
  jr nc, TRILLOX_PORTA_UP_SET_2
  inc h
TRILLOX_PORTA_UP_SET_2:
  or a
  sbc hl, de
  jr nc, TRILLOX_PORTA_STOP_2     ; reached or passed it
  add hl, de
  jp TRILLOX_PORTA_SET_2
TRILLOX_PORTA_EVEN_2:            ; on the target's divider: above it by the
  add hl, de                      ; fraction, if any
  ld a, (TRILLOX_TONE_2 + TRILLOX_FRACTION)
  or a
  jr z, TRILLOX_WRITE_2
TRILLOX_PORTA_DOWN_2:            ; above the target: down
  ld a, (TRILLOX_TONE_2 + TRILLOX_FRACTION)
  sub c
  ld c, a
  ld a, l
  sbc a, b
  ld l, a
  ld a, h
  sbc a, #0
  ld h, a
  jr c, TRILLOX_PORTA_STOP_2      ; below 0: past the target too
  or a
  sbc hl, de
  jr c, TRILLOX_PORTA_STOP_2      ; below it: stop on it
  add hl, de
TRILLOX_PORTA_SET_2:
  ld a, c
  ld (TRILLOX_TONE_2 + TRILLOX_FRACTION), a
  ld (TRILLOX_TONE_2 + TRILLOX_DIVIDER), hl
  jp TRILLOX_WRITE_2
TRILLOX_PORTA_STOP_2:
  ex de, hl
  ld c, #0
  jp TRILLOX_PORTA_SET_2
TRILLOX_PLAIN_2:                ; the note's divider and level
  ld hl, (TRILLOX_TONE_2 + TRILLOX_DIVIDER)
TRILLOX_WRITE_2:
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
  or #0xC0 + 0x10
  out (TRILLOX_PSG_PORT), a       ; attenuation
TRILLOX_OUT_3:
  ld a, (TRILLOX_NOISE + TRILLOX_SLIDE)
  or a
  jr z, TRILLOX_HELD_3
  ld hl, #TRILLOX_NOISE + TRILLOX_VOLUME  ; the volume slide: 0..64, and the level
  add a, (hl)                     ; again, its notes' level too
  jp p, TRILLOX_SLID_UP_3
  xor a
TRILLOX_SLID_UP_3:
  cp #65
  jr c, TRILLOX_SLID_3
  ld a, #64
TRILLOX_SLID_3:
  ld (hl), a
  ld e, a
  ld d, #0
  ld hl, (TRILLOX_VOLUMES)
  add hl, de
  ld a, (hl)
  ld hl, #TRILLOX_NOISE + TRILLOX_ATTENUATION
  add a, (hl)
  cp #16
  jr c, TRILLOX_SLID_LEVEL_3
  ld a, #15
TRILLOX_SLID_LEVEL_3:
  ld (TRILLOX_NOISE + TRILLOX_LEVEL), a
  ld (TRILLOX_NOISE + TRILLOX_NOTE_LEVEL), a
TRILLOX_HELD_3:
  ld a, (TRILLOX_NOISE + TRILLOX_EFFECT)
  cp #4
  jr z, TRILLOX_NOISE_TREMOLO
  ld a, (TRILLOX_NOISE + TRILLOX_LEVEL)
TRILLOX_NOISE_OUT:
  or #0xF0
  out (TRILLOX_PSG_PORT), a
  pop ix
TRILLOX_ROW_DONE:
  ld hl, #TRILLOX_STATE
  bit 3, (hl)
  ret z
  ld a, (TRILLOX_TICKS_LEFT)      ; the segment's last row: at its last tick, the
  dec a                           ; next segment
  ret nz
  res 3, (hl)
  jp TRILLOX_NEXT_SEGMENT
TRILLOX_NOISE_TREMOLO:
  ld ix, #TRILLOX_NOISE
  call TRILLOX_TREMOLO
  ld a, c
  jp TRILLOX_NOISE_OUT
TRILLOX_ENDED_NOW:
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

; A row begins and the timing stream's rows have run out: it is read.
TRILLOX_TIMING_DUE:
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
  jp c, TRILLOX_ENDED_NOW         ; the song has ended
  ld hl, (TRILLOX_TIMING)
  jp TRILLOX_TIMING_BYTE
TRILLOX_TIMING_REPEATS:           ; n rows that repeat the row before: for
  ld a, (hl)                      ; the routine, rows like any others
  inc hl
TRILLOX_TIMING_RUN:
  dec a
  ld (TRILLOX_TIMING_ROWS), a
  ld (TRILLOX_TIMING), hl
  jp z, TRILLOX_TIMING_LAST
  jp TRILLOX_ROWS_GO_ON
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
; four channel streams from their starts, every channel's effects ended
; (where a segment ends the rows to skip and the waits have run out).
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
  ld h, b
  ld l, c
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
  ex de, hl
  add hl, bc
  ld (TRILLOX_NOISE + TRILLOX_STREAM), hl
  ld hl, #0                       ; no effect, no slide
  ld (TRILLOX_TONE_0 + TRILLOX_EFFECT), hl
  ld (TRILLOX_TONE_1 + TRILLOX_EFFECT), hl
  ld (TRILLOX_TONE_2 + TRILLOX_EFFECT), hl
  ld (TRILLOX_NOISE + TRILLOX_EFFECT), hl
  xor a                           ; (clears the carry)
  ld (TRILLOX_TIMING_ROWS), a
  ret

; A = the wave's offset at the channel's position, from its offset table;
; Z clear in the cycle's second half (the offset counts negative); the
; position moves on by the wave's speed. Keeps B, H, L. Changes A, C, D, E.
TRILLOX_WAVE:
  push hl
  ld l, TRILLOX_PARAMS(ix)        ; the speed, the offset table
  ld h, TRILLOX_PARAMS+1(ix)
  ld a, TRILLOX_POSITION(ix)
  ld c, a
  add a, (hl)
  ld TRILLOX_POSITION(ix), a
  inc hl
  ld e, (hl)
  inc hl
  ld d, (hl)
  ld hl, (TRILLOX_SONG)
  add hl, de
  ld a, c
  and #0x3F
  add a, l
  ld l, a
  jr nc, TRILLOX_WAVE_READ
  inc h
TRILLOX_WAVE_READ:
  ld a, (hl)
  pop hl
  bit 5, c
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
