/* A game's sound: a sound bank of two songs and three effects (made by warbler-bank) played
 * by the TRILLO game driver. The start code's frame interrupt plays a tick and calls
 * frame_handler; the main loop waits for each frame and answers the joypad:
 *   up, down, left    the effects SFX_JUMP, SFX_COIN and SFX_BOOM
 *   right             the other song
 *   button 1          pause, or resume
 *   button 2          fade out over 60 frames; once faded, button 2 starts the song again
 * Built by build-game. */
#include "crt0.h"
#include "sound.h"
#include "trillo.h"

__sfr __at 0xBF vdp_control;
__sfr __at 0xDC joypad; /* active low: bit 0 up, 1 down, 2 left, 3 right, 4 button 1, 5 button 2 */

static volatile unsigned char frames;

void frame_handler(void) {
    ++frames;
}

void main(void) {
    unsigned char previous = 0xFF;
    unsigned char song = SONG_FIRST;
    vdp_control = 0x60; /* register 1: display and frame interrupt on */
    vdp_control = 0x81;
    trillo_start_bank(sound);
    __asm__("ei");
    trillo_play_song(song, 0);
    for (;;) {
        const unsigned char seen = frames;
        while (frames == seen) {
        }
        const unsigned char pad = joypad;
        const unsigned char pressed = previous & (unsigned char)~pad;
        previous = pad;
        if (pressed & 0x01)
            trillo_sfx(SFX_JUMP, 2);
        if (pressed & 0x02)
            trillo_sfx(SFX_COIN, 1);
        if (pressed & 0x04)
            trillo_sfx(SFX_BOOM, 3);
        if (pressed & 0x08) {
            song = song == SONG_FIRST ? SONG_SECOND : SONG_FIRST;
            trillo_play_song(song, 0);
        }
        if (pressed & 0x10) {
            if (trillo_song_state() == TRILLO_PAUSED)
                trillo_resume();
            else
                trillo_pause();
        }
        if (pressed & 0x20) {
            if (trillo_song_state() == TRILLO_NO_SONG)
                trillo_play_song(song, 0);
            else
                trillo_fade_out(60);
        }
    }
}
