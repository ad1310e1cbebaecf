/* TRILLOX replay routine for C games built with SDCC (sdcc -mz80): it plays the extended song
 * format, from warbler-convert --format extended --song-only --dialect sdas. Link trillox.s
 * with the game and the song in place of trillo.s: the entry points have the same names and
 * calls as trillo.h's first three, so a game switches routine by the file it links.
 * player/README.md shows a game. The functions use SDCC's calling convention __sdcccall(1)
 * whatever the game is compiled with; they change A, F, B, C, D, E, H and L, keep IX (saved
 * and restored), IY and the other register set, use the stack, and keep their RAM in the area
 * _TRILLO_RAM (the map's l__TRILLO_RAM tells its size). */
#ifndef TRILLOX_H
#define TRILLOX_H

/* Starts `song`, the label of the extended song, which must stay mapped at the address it
 * was linked for while the song plays: silences the PSG and finds the console's frame rate,
 * which takes up to two frames. It disables interrupts and returns with them disabled, so
 * that no trillo_play runs while it sets up; enable them again (__asm__("ei")) when the game
 * is ready for its frame interrupt. */
void trillo_init(const void *song) __sdcccall(1);

/* Call once a frame, from the frame interrupt or after the game has waited for it: the
 * song's tempo decides which calls play a tick (at 125 BPM every call on a 50 Hz console,
 * five calls of six on a 60 Hz one). */
void trillo_play(void) __sdcccall(1);

/* Switches all sound off (every channel silent, the song paused) or on again. It may run in
 * the main loop while trillo_play runs in the frame interrupt. */
void trillo_toggle(void) __sdcccall(1);

#endif
