;=============================================================================
; Start code of the example game for the Master System, in the syntax of
; sdasz80: the vectors, the mapper, C's global variables, then main().
;=============================================================================
; Memory: ROM from $0000 (slots 0, 1 and 2 hold banks 0, 1 and 2), RAM from
; $C000 (the linker's --data-loc), the stack from $DFF0 down; $DFF0-$DFFF stay
; free, below the mapper registers at $FFFC-$FFFF, which RAM mirrors there.

  .module crt0
  .globl _main
  .globl _frame_interrupt
  .globl l__DATA, s__DATA, l__INITIALIZER, s__INITIALIZER, s__INITIALIZED

  .area _HEADER (ABS)
  .org 0x0000
  di
  im 1
  ld sp, #0xdff0
  jp init

; The VDP's frame interrupt (IM 1).
  .org 0x0038
  jp _frame_interrupt

; Pause on a Master System; nothing to do.
  .org 0x0066
  retn

  .org 0x0070
init:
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
; Japanese one, only needs the mark; build-game writes the checksum, the region
; and the size code an export BIOS checks.
  .org 0x7ff0
  .ascii "TMR SEGA"
  .dw 0, 0, 0, 0

; The order of the areas for the linker: code after the header, RAM areas
; from --data-loc on, the replay routine's variables among them.
  .area _HOME
  .area _CODE
  .area _INITIALIZER
  .area _GSINIT
  .area _GSFINAL
  .area _DATA
  .area _INITIALIZED
  .area _BSEG
  .area _BSS
  .area _HEAP
  .area _TRILLO_RAM

; C's variables: zeros, then the initial values of the initialized ones.
  .area _GSINIT
gsinit:
  ld bc, #l__DATA
  ld a, b
  or a, c
  jr z, data_zeroed
  ld hl, #s__DATA
  ld (hl), #0
  dec bc
  ld a, b
  or a, c
  jr z, data_zeroed
  ld e, l
  ld d, h
  inc de
  ldir
data_zeroed:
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
