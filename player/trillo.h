/* TRILLO replay routine for C games built with SDCC (sdcc -mz80): link trillo.s with the game
 * and the songs, from warbler-convert --song-only --dialect sdas or in a sound bank.
 * player/README.md shows a game and the bank's layout. The functions use SDCC's calling convention
 * __sdcccall(1) whatever the game is compiled with; they change A, F, B, C, D, E, H and L,
 * keep IX, IY and the other register set, use the stack, and keep their RAM (32 bytes) in the
 * area _TRILLO_RAM. The game calls (trillo_start_bank's and below) may be called from the main
 * loop while trillo_play runs in the frame interrupt, and from the frame interrupt too. */
#ifndef TRILLO_H
#define TRILLO_H

/* Starts `song`, the label of the song data (order list and patterns), which must stay mapped
 * at the address it was linked for while the song plays: silences the PSG and finds the
 * console's frame rate, which takes up to two frames. It disables interrupts and returns with
 * them disabled, so that no trillo_play runs while it sets up; enable them again
 * (__asm__("ei")) when the game is ready for its frame interrupt. No bank is in use. */
void trillo_init(const void *song) __sdcccall(1);

/* Call once a frame, from the frame interrupt or after the game has waited for it: a step of
 * a fade, then a tick (on a 60 Hz console every sixth call only counts, so the song keeps its
 * tempo): the sound effect's row, then the song's. */
void trillo_play(void) __sdcccall(1);

/* Switches all sound off (every channel silent, song and effect paused) or on again. It may
 * run in the main loop while trillo_play runs in the frame interrupt. */
void trillo_toggle(void) __sdcccall(1);

/* Starts the driver with `bank`, a sound bank's table (player/README.md), as trillo_init
 * does but with no song playing: up to two frames, interrupts disabled on return. */
void trillo_start_bank(const void *bank) __sdcccall(1);

/* Plays song `song` of the bank from its start; `once` 1 stops it at its end, 0 lets it end
 * or loop as the module says. The channels no effect holds fall silent until its first row. */
void trillo_play_song(unsigned char song, unsigned char once) __sdcccall(1);

/* Stops the song: its channels fall silent (an effect plays on). */
void trillo_stop(void) __sdcccall(1);

/* Pauses the song (its channels silent) and resumes it where it was, its channels as they
 * were. Effects play on meanwhile. */
void trillo_pause(void) __sdcccall(1);
void trillo_resume(void) __sdcccall(1);

/* Fades the song out over `frames` calls of trillo_play (1-255), evenly, and stops it; 0
 * stops it at once. */
void trillo_fade_out(unsigned char frames) __sdcccall(1);

/* The music's volume, 0 (silent) to 15 (as the song was written): attenuations of the song
 * go up by 15 - volume, at most to 15. Kept for later songs; effects keep their own levels. */
void trillo_volume(unsigned char volume) __sdcccall(1);

/* Plays sound effect `effect` of the bank on the channels it was made for (a tone channel
 * and/or the noise channel), which the song gives up until it ends and then gets back as it
 * has them by then. It replaces a playing effect of the same or a lower `priority` (0-15); a
 * higher one plays on and this one is not played. */
void trillo_sfx(unsigned char effect, unsigned char priority) __sdcccall(1);

/* The song's state. */
#define TRILLO_NO_SONG 0
#define TRILLO_PLAYING 1
#define TRILLO_PAUSED 2
#define TRILLO_ENDED 3 /* played to its end, not looping */
unsigned char trillo_song_state(void) __sdcccall(1);

/* 1 while a sound effect plays, else 0. */
unsigned char trillo_sfx_playing(void) __sdcccall(1);

#endif
