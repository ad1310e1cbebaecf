/* A game's music in the extended song format: one song, converted by warbler-convert
 * --format extended --song-only --dialect sdas into the area _BANK2, played by TRILLOX
 * (player/trillox.s) tick by tick with its slides, vibratos and arpeggios. The start code's
 * frame interrupt plays a tick and calls frame_handler; the main loop waits for each frame
 * and lets button 1 switch the sound off and on again. The same game links player/trillo.s
 * for a song in the standard format: the entry points are the same. Built by build-game. */
#include "crt0.h"
#include "trillox.h"

extern const unsigned char song[];

__sfr __at 0xBF vdp_control;
__sfr __at 0xDC joypad; /* bit 4: button 1, low while held */

static volatile unsigned char frames;

void frame_handler(void) {
    ++frames;
}

void main(void) {
    unsigned char previous = 0xFF;
    vdp_control = 0x60; /* register 1: display and frame interrupt on */
    vdp_control = 0x81;
    trillo_init(song);
    __asm__("ei");
    for (;;) {
        const unsigned char seen = frames;
        while (frames == seen) {
        }
        const unsigned char pad = joypad;
        if ((previous & 0x10) != 0 && (pad & 0x10) == 0)
            trillo_toggle();
        previous = pad;
    }
}
