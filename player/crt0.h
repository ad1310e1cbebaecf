/* What player/crt0.s, the start code for C games on the Master System and the Game Gear,
 * gives the game and asks of it. Link crt0.rel first with --no-std-crt0 --data-loc 0xC000;
 * player/README.md shows the whole build. */
#ifndef CRT0_H
#define CRT0_H

/* The game's, called once a frame from the frame interrupt right after trillo_play(), with
 * interrupts disabled: an ordinary function (no __interrupt). It may make the game calls of
 * trillo.h, but not trillo_init or trillo_start_bank (they take up to two frames). */
void frame_handler(void);

/* The VDP status that the frame interrupt read (the read acknowledges it, so the game cannot
 * read it again): bit 7 frame interrupt, bit 6 sprite overflow, bit 5 sprite collision. */
extern volatile unsigned char vdp_status;

/* How often a Master System's Pause button has been pressed since power-on (it counts on past
 * 255 from 0 again); compare it with the count seen last. A Game Gear has no such button. */
extern volatile unsigned char pause_presses;

#endif
