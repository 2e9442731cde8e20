/*
 *      The browser port's mouse driver: the pointer over the canvas, in the
 *      screen's own pixels however large the page shows it.
 *
 *      Allegro's giftware licence, as the rest of the library: its text is in
 *      pkg/debian/copyright (License: Allegro-gift-ware) and the library's readme.txt.
 */

#include <emscripten.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "aintweb.h"

/* Browser listeners record the pointer's position and buttons in a JavaScript object, and
   _web_mouse_poll collects that state packed into one int. It clamps the position, adds up the
   movement and hands the result to Allegro through its _mouse_ globals. The driver's own poll
   entries are NULL, so nothing reaches the library until _web_poll runs after a sleep. */
static int web_mouse_init(void);
static void web_mouse_exit(void);
static void web_mouse_position(int x, int y);
static void web_mouse_set_range(int x1, int y1, int x2, int y2);
static void web_mouse_get_mickeys(int *mickeyx, int *mickeyy);

MOUSE_DRIVER mouse_web =
{
   MOUSE_WEB,
   empty_string,
   empty_string,
   "Browser mouse",
   web_mouse_init,
   web_mouse_exit,
   NULL,   /* poll */
   NULL,   /* timer_poll */
   web_mouse_position,
   web_mouse_set_range,
   NULL,   /* set_speed */
   web_mouse_get_mickeys,
   NULL,   /* analyse_data */
   NULL,   /* enable_hardware_cursor */
   NULL    /* select_system_cursor */
};

static int mouse_on = FALSE;
/* Until a range is set, the upper limits exceed the 14-bit maximum of 16383, so they clamp
   nothing. */
static int range_x1, range_y1, range_x2 = 0x7fff, range_y2 = 0x7fff;
static int last_x, last_y, mickey_x, mickey_y;

/* The listeners keep the last position and buttons; each poll takes them. */
EM_JS(void, web_js_mouse_start, (void), {
   var al = Module["__allegro"] = Module["__allegro"] || {};
   var canvas = Module["canvas"] || document.querySelector("canvas");
   al.mouse = { x: 0, y: 0, b: 0, changed: false };
   var place = function(e) {
      var r = canvas.getBoundingClientRect();
      /* A canvas with no displayed size would mean dividing by zero, so the last position is kept. */
      if (r.width > 0 && r.height > 0) {
         /* Page pixels become canvas pixels: on a 640-wide canvas shown 1280 wide, an offset of
            301 gives 150. */
         al.mouse.x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
         al.mouse.y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
      }
      al.mouse.changed = true;
   };
   var bit = function(e) { return e.button == 0 ? 1 : e.button == 2 ? 2 : e.button == 1 ? 4 : 0; };
   al.mousemove = function(e) { place(e); };
   al.mousedown = function(e) { place(e); al.mouse.b |= bit(e); };
   al.mouseup = function(e) { place(e); al.mouse.b &= ~bit(e); };
   al.contextmenu = function(e) { e.preventDefault(); };
   canvas.addEventListener("mousemove", al.mousemove);
   canvas.addEventListener("mousedown", al.mousedown);
   window.addEventListener("mouseup", al.mouseup);
   canvas.addEventListener("contextmenu", al.contextmenu);
});

/* Removal needs the same function objects that were added, so web_js_mouse_start must have run
   first. */
EM_JS(void, web_js_mouse_stop, (void), {
   var al = Module["__allegro"];
   var canvas = Module["canvas"] || document.querySelector("canvas");
   canvas.removeEventListener("mousemove", al.mousemove);
   canvas.removeEventListener("mousedown", al.mousedown);
   window.removeEventListener("mouseup", al.mouseup);
   canvas.removeEventListener("contextmenu", al.contextmenu);
});

/* x | y << 14 | buttons << 28 when something changed, else -1. */
EM_JS(int, web_js_mouse_take, (void), {
   var m = Module["__allegro"] && Module["__allegro"].mouse;
   if (!m || !m.changed)
      return -1;
   m.changed = false;
   var x = Math.max(0, Math.min(16383, m.x)), y = Math.max(0, Math.min(16383, m.y));
   return x | (y << 14) | ((m.b & 7) << 28);
});

static int web_mouse_init(void)
{
   web_js_mouse_start();
   mouse_on = TRUE;
   /* The number of buttons, matching the three bits that bit() can set. */
   return 3;
}

static void web_mouse_exit(void)
{
   /* An untaken change stays in al.mouse after the listeners go; this flag stops a later poll from
      taking it. */
   mouse_on = FALSE;
   web_js_mouse_stop();
}

static void web_mouse_position(int x, int y)
{
   /* Moving last_x and last_y too keeps this jump out of the next poll's mickeys. */
   _mouse_x = last_x = x;
   _mouse_y = last_y = y;
   mickey_x = mickey_y = 0;
}

static void web_mouse_set_range(int x1, int y1, int x2, int y2)
{
   range_x1 = x1;
   range_y1 = y1;
   range_x2 = x2;
   range_y2 = y2;
}

static void web_mouse_get_mickeys(int *mickeyx, int *mickeyy)
{
   *mickeyx = mickey_x;
   *mickeyy = mickey_y;
   /* Reading consumes the movement, which otherwise accumulates over several polls. */
   mickey_x = mickey_y = 0;
}

void _web_mouse_poll(void)
{
   int m, x, y;
   /* Buttons end at bit 30, so a packed state is never negative and cannot be confused with -1. */
   if (!mouse_on || (m = web_js_mouse_take()) < 0)
      return;
   x = MID(range_x1, m & 16383, range_x2);
   y = MID(range_y1, (m >> 14) & 16383, range_y2);
   /* Measured between clamped positions, so pushing past the range's edge adds nothing. */
   mickey_x += x - last_x;
   mickey_y += y - last_y;
   _mouse_x = last_x = x;
   _mouse_y = last_y = y;
   _mouse_b = (m >> 28) & 7;
   /* Comes last because it works from the _mouse_ values set above. */
   _handle_mouse_input();
}
