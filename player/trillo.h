/* TRILLO replay routine for C games built with SDCC (sdcc -mz80): link trillo.s with the game
 * and a song written by "warbler-convert --song-only --dialect sdas". player/README.md shows a
 * game loop. The functions use SDCC's calling convention __sdcccall(1) whatever the game is
 * compiled with; they change A, F, B, C, D, E, H and L, keep IX, IY and the other register
 * set, use the stack, and keep their 9 bytes of RAM in the area _TRILLO_RAM. */
#ifndef TRILLO_H
#define TRILLO_H

/* Starts `song`, the label of the song data (order list and patterns), which must stay mapped
 * at the address it was linked for while the song plays: silences the PSG and finds the
 * console's frame rate, which takes up to two frames. It disables interrupts and returns with
 * them disabled, so that no trillo_play runs while it sets up; enable them again
 * (__asm__("ei")) when the game is ready for its frame interrupt. */
void trillo_init(const void *song) __sdcccall(1);

/* Call once a frame, from the frame interrupt or after the game has waited for it: plays a
 * tick (on a 60 Hz console every sixth call only counts, so the song keeps its tempo). At most
 * 943 T-states in our tests, call and return included. */
void trillo_play(void) __sdcccall(1);

/* Switches the sound off (all channels silent, playback paused) or on again. It may run in the
 * main loop while trillo_play runs in the frame interrupt. */
void trillo_toggle(void) __sdcccall(1);

#endif
