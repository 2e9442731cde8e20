/*
 *      The browser port's timer driver. There are no threads: the timers
 *      advance by the time passed each time the program rests or yields,
 *      and their callbacks run there. rest() sleeps in the browser
 *      (emscripten_sleep).
 *
 *      Allegro's giftware licence, as the rest of the library: its text is in
 *      pkg/debian/copyright (License: Allegro-gift-ware) and the library's readme.txt.
 */

#include <emscripten.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "aintweb.h"

static int web_timer_init(void);
static void web_timer_exit(void);
static void web_rest(unsigned int time, void (*callback)(void));

TIMER_DRIVER timer_web =
{
   TIMER_WEB,
   empty_string,
   empty_string,
   "Browser timer",
   web_timer_init,
   web_timer_exit,
   NULL, NULL,   /* install_int, remove_int */
   NULL, NULL,   /* install_param_int, remove_param_int */
   NULL, NULL,   /* can_simulate_retrace, simulate_retrace */
   web_rest
};

static int timer_on = FALSE;
static double last_ms;        /* the time the timers have been advanced to */

static int web_timer_init(void)
{
   last_ms = emscripten_get_now();
   timer_on = TRUE;
   return 0;
}

static void web_timer_exit(void)
{
   timer_on = FALSE;
}

/* Whole timer ticks only; the remainder stays for the next call. */
void _web_timer_poll(void)
{
   double now, ticks;
   if (!timer_on)
      return;
   now = emscripten_get_now();
   ticks = (now - last_ms) * (TIMERS_PER_SECOND / 1000.0);
   if (ticks < 1.0)
      return;
   if (ticks > 0x7fffffff)
      ticks = 0x7fffffff;
   last_ms += (double)(long)ticks * (1000.0 / TIMERS_PER_SECOND);
   _handle_timer_tick((int)ticks);
}

/* A rest sleeps in one piece, its callbacks run as it ends: a program's
 * timers that only raise flags, read after the rest, lose nothing, and each
 * wake-up costs the page a task. A long rest wakes at least once a browser
 * frame, so that what its callbacks draw is shown meanwhile. What was drawn
 * before the rest goes to the page as it begins; the page's events are taken
 * only after a sleep, and a key pressed during a rest stays down until the
 * next one (_web_keyboard_rest), so that the program, which reads the keys
 * between its rests, sees every press once however short. */
#define WEB_LONGEST_SLEEP_MS 16

static void web_rest(unsigned int time, void (*callback)(void))
{
   double end = emscripten_get_now() + time;
   double left;
   _web_keyboard_rest();
   _web_gfx_poll();
   while ((left = end - emscripten_get_now()) > 0) {
      double step = left < WEB_LONGEST_SLEEP_MS ? left : WEB_LONGEST_SLEEP_MS;
      if (callback)
         callback();
      emscripten_sleep((unsigned int)(step + 0.999));
      _web_poll();
   }
}

/* Asyncify follows direct calls only; the library's rest() reaches this one
 * without going through the driver's table, so every function on the way
 * from main to a sleep is found and made able to unwind, with no list. */
void _web_rest_callback(unsigned int time, void (*callback)(void))
{
   if (time == 0) {
      _web_keyboard_rest();
      _web_gfx_poll();
      emscripten_sleep(0);
      _web_poll();
      return;
   }
   web_rest(time, callback);
}
