/*
 *      The browser port's system driver: rest() yields to the browser, the
 *      window title is the page's title, messages go to the page.
 *
 *      Allegro's giftware licence, as the rest of the library: its text is in
 *      pkg/debian/copyright (License: Allegro-gift-ware) and the library's readme.txt.
 */

#include <emscripten.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "aintweb.h"

static int web_sys_init(void);
static void web_sys_exit(void);
static void web_set_window_title(AL_CONST char *name);
static int web_set_close_button_callback(void (*proc)(void));
static void web_message(AL_CONST char *msg);
static int web_desktop_color_depth(void);
static int web_get_desktop_resolution(int *width, int *height);
static void web_yield_timeslice(void);

SYSTEM_DRIVER system_web =
{
   SYSTEM_WEB,
   empty_string,
   empty_string,
   "Browser",
   web_sys_init,
   web_sys_exit,
   NULL,  /* get_executable_name */
   NULL,  /* find_resource */
   web_set_window_title,
   web_set_close_button_callback,
   web_message,
   NULL,  /* assert */
   NULL,  /* save_console_state */
   NULL,  /* restore_console_state */
   NULL,  /* create_bitmap */
   NULL,  /* created_bitmap */
   NULL,  /* create_sub_bitmap */
   NULL,  /* created_sub_bitmap */
   NULL,  /* destroy_bitmap */
   NULL,  /* read_hardware_palette */
   NULL,  /* set_palette_range */
   NULL,  /* get_vtable */
   NULL,  /* set_display_switch_mode */
   NULL,  /* display_switch_lock */
   web_desktop_color_depth,
   web_get_desktop_resolution,
   NULL,  /* get_gfx_safe_mode */
   web_yield_timeslice,
   NULL,  /* create_mutex */
   NULL,  /* destroy_mutex */
   NULL,  /* lock_mutex */
   NULL,  /* unlock_mutex */
   NULL,  /* gfx_drivers */
   NULL,  /* digi_drivers */
   NULL,  /* midi_drivers */
   NULL,  /* keyboard_drivers */
   NULL,  /* mouse_drivers */
   NULL,  /* joystick_drivers */
   NULL   /* timer_drivers */
};

static int web_sys_init(void)
{
   os_type = OSTYPE_UNIX;
   return 0;
}

static void web_sys_exit(void)
{
}

EM_JS(void, web_js_set_title, (const char *name), {
   document.title = UTF8ToString(name);
});

static void web_set_window_title(AL_CONST char *name)
{
   char tmp[1024];
   web_js_set_title(uconvert(name, U_CURRENT, tmp, U_UTF8, sizeof(tmp)));
}

/* A page has no close button of its own; the callback is kept and never called. */
static int web_set_close_button_callback(void (*proc)(void))
{
   (void)proc;
   return 0;
}

/* The page shows the text through Module.allegroMessage when it has one,
 * else in the console: an alert would stop the page. */
EM_JS(void, web_js_message, (const char *msg), {
   var texto = UTF8ToString(msg);
   if (Module["allegroMessage"])
      Module["allegroMessage"](texto);
   else
      console.log(texto);
});

static void web_message(AL_CONST char *msg)
{
   char tmp[ALLEGRO_MESSAGE_SIZE];
   web_js_message(uconvert(msg, U_CURRENT, tmp, U_UTF8, sizeof(tmp)));
}

static int web_desktop_color_depth(void)
{
   return 32;
}

EM_JS(int, web_js_screen_width, (void), { return screen.width | 0; });
EM_JS(int, web_js_screen_height, (void), { return screen.height | 0; });

static int web_get_desktop_resolution(int *width, int *height)
{
   *width = web_js_screen_width();
   *height = web_js_screen_height();
   return 0;
}

static void web_yield_timeslice(void)
{
   _web_rest_callback(0, NULL);
}

void _web_poll(void)
{
   _web_timer_poll();
   _web_keyboard_poll();
   _web_mouse_poll();
   _web_gfx_poll();
}
