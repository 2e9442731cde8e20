/*
 *      Internal header of the browser port (Emscripten): the drivers' ids
 *      and what the drivers share.
 *
 *      The program's loop runs as it does on a desktop; every rest() hands
 *      the browser the thread (emscripten_sleep under -sASYNCIFY), and on
 *      the way back the timers, the page's key and mouse events and the
 *      screen's presentation are seen to. Nothing runs on another thread.
 *
 *      Allegro's giftware licence, as the rest of the library: its text is in
 *      pkg/debian/copyright (License: Allegro-gift-ware) and the library's readme.txt.
 */

#ifndef AINTWEB_H
#define AINTWEB_H

#define SYSTEM_WEB   AL_ID('W','E','B','S')
#define TIMER_WEB    AL_ID('W','E','B','T')
#define KEYBOARD_WEB AL_ID('W','E','B','K')
#define MOUSE_WEB    AL_ID('W','E','B','M')
#define GFX_WEB      AL_ID('W','E','B','G')

extern SYSTEM_DRIVER system_web;
extern TIMER_DRIVER timer_web;
extern KEYBOARD_DRIVER keyboard_web;
extern MOUSE_DRIVER mouse_web;
extern GFX_DRIVER gfx_web;

/* Runs the timers' callbacks that are due, then the page's events. */
void _web_poll(void);

/* rest_callback(), which the library's timer.c calls directly: a rest of
 * time ms (0: a yield to the browser) that sleeps through Asyncify. */
void _web_rest_callback(unsigned int time, void (*callback)(void));

/* Advances the timers by the time passed since the last call. */
void _web_timer_poll(void);

/* Hands the keys pressed and released on the page to the library. */
void _web_keyboard_poll(void);

/* A rest begins: the keys pressed before it may be released. */
void _web_keyboard_rest(void);

/* Hands the pointer's moves and buttons on the page to the library. */
void _web_mouse_poll(void);

/* Asks the page to show the screen at its next frame when it was drawn on. */
void _web_gfx_poll(void);

#endif
