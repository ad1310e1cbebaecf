/* The smallest game that plays a song: the frame interrupt plays a tick, the main loop waits
 * for each frame and lets button 1 switch the sound off and on. Built by build-game. */
#include "trillo.h"

/* warbler-convert --song-only --dialect sdas --label _song --area _BANK2 */
extern const unsigned char song[];

__sfr __at 0xBF vdp_control; /* reading it acknowledges the frame interrupt */
__sfr __at 0xDC joypad;      /* bit 4: button 1, low while held */

static volatile unsigned char frames;

/* Not interruptible: the VDP holds the interrupt line until its status is read. */
void frame_interrupt(void) __critical __interrupt(0) {
    (void)vdp_control;
    trillo_play();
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
