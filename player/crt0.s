;=============================================================================
; Start code for C games on the Master System and the Game Gear, built with
; SDCC, in the syntax of sdasz80. Link it first, in place of SDCC's own:
;   sdcc -mz80 --no-std-crt0 --code-loc 0x0100 --data-loc 0xC000 \
;     crt0.rel game.rel trillo.rel ...
;=============================================================================
; Memory: ROM from $0000 (the mapper's slots 0, 1 and 2 hold banks 0, 1 and
; 2), C's variables from $C000 (--data-loc), the stack from $DFF0 down. The
; 16 bytes above the stack stay free: RAM mirrors the mapper registers
; $FFFC-$FFFF at $DFFC-$DFFF, and reading $FFFF tells the bank in slot 2.
;
; What it gives the game (crt0.h declares it for C):
;   main()           called with interrupts disabled, RAM cleared and C's
;                    initialised variables set; the game enables the frame
;                    interrupt (VDP register 1 bit 5) and runs `ei` when
;                    it is ready
;   frame_handler()  the game's, called once a frame from the interrupt at
;                    $0038 right after trillo_play(), with interrupts
;                    disabled; an ordinary C function
;   vdp_status       the VDP status the interrupt read (reading it
;                    acknowledges the interrupt, so the game cannot read it
;                    again): bit 7 frame, bit 6 sprite overflow, bit 5
;                    sprite collision
;   pause_presses    counts the presses of a Master System's Pause button
;                    (the NMI at $0066); a Game Gear has none

  .module crt0
  .globl _main
  .globl _frame_handler
  .globl _trillo_play
  .globl _vdp_status
  .globl _pause_presses
  .globl l__INITIALIZER, s__INITIALIZER, s__INITIALIZED

RAM_START = 0xc000
RAM_BYTES = 0x2000
STACK_TOP = 0xdff0

  .area _HEADER (ABS)
  .org 0x0000
  di
  im 1
  jp start

; The frame interrupt (IM 1). The VDP holds the line until its status is
; read, so the status is read first and interrupts stay disabled until the
; end. SDCC's functions may change A to L and IY and keep IX.
  .org 0x0038
  push af
  push bc
  push de
  push hl
  push iy
  in a, (0xbf)
  ld (_vdp_status), a
  call _trillo_play
  call _frame_handler
  pop iy
  pop hl
  pop de
  pop bc
  pop af
  ei
  reti

; Pause, on a Master System.
  .org 0x0066
  push af
  ld a, (_pause_presses)
  inc a
  ld (_pause_presses), a
  pop af
  retn

start:
  ld sp, #STACK_TOP
; All 8 KB of RAM cleared (the mirror of the mapper registers too, before
; they are set), so every C variable without an initial value starts at 0.
  ld hl, #RAM_START
  ld de, #RAM_START + 1
  ld bc, #RAM_BYTES - 1
  ld (hl), #0
  ldir
  xor a
  ld (0xfffc), a                  ; mapper: no cartridge RAM
  ld (0xfffd), a                  ; slot 0: bank 0
  inc a
  ld (0xfffe), a                  ; slot 1: bank 1
  inc a
  ld (0xffff), a                  ; slot 2: bank 2
  call gsinit
  call _main
halted:
  halt
  jr halted

; The header at the end of the first 32 KB: a console without a BIOS, or a
; Japanese one, needs only the mark; "warbler-build-rom --header" writes the
; checksum, the region and the size code that an export BIOS checks. The
; game's code must end below $7FF0.
  .org 0x7ff0
  .ascii "TMR SEGA"
  .dw 0, 0, 0, 0

; The order of the areas for the linker: code after the vectors, the RAM
; areas from --data-loc on, the replay routine's variables among them.
  .area _HOME
  .area _CODE
  .area _INITIALIZER
  .area _GSINIT
  .area _GSFINAL
  .area _DATA
_vdp_status::
  .ds 1
_pause_presses::
  .ds 1
  .area _INITIALIZED
  .area _BSEG
  .area _BSS
  .area _HEAP
  .area _TRILLO_RAM

; C's initialised variables: their values copied into RAM. The _GSINIT code
; of the game's modules follows, then _GSFINAL's ret.
  .area _GSINIT
gsinit:
  ld bc, #l__INITIALIZER
  ld a, b
  or a, c
  jr z, initialized
  ld de, #s__INITIALIZED
  ld hl, #s__INITIALIZER
  ldir
initialized:

  .area _GSFINAL
  ret
