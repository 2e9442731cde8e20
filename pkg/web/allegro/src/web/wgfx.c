/*
 *      The browser port's graphics driver: a windowed screen in memory that
 *      reaches the page's <canvas> at the browser's next frame after it was
 *      drawn on, at most once a frame, and only when what it shows changed.
 *      Drawing marks the screen through its line hook (write_bank), so a
 *      screen left alone costs the page nothing.
 *      The pointer is the browser's own.
 *
 *      Allegro's giftware licence, as the rest of the library: its text is in
 *      pkg/debian/copyright (License: Allegro-gift-ware) and the library's readme.txt.
 */

#include <emscripten.h>
#include <stdint.h>
#include <string.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "aintweb.h"

static BITMAP *web_gfx_init(int w, int h, int v_w, int v_h, int color_depth);
static void web_gfx_exit(BITMAP *b);
static void web_gfx_vsync(void);
static int web_set_mouse_sprite(BITMAP *sprite, int xfocus, int yfocus);
static int web_show_mouse(BITMAP *bmp, int x, int y);
static void web_hide_mouse(void);
static void web_move_mouse(int x, int y);

GFX_DRIVER gfx_web =
{
   GFX_WEB,
   empty_string,
   empty_string,
   "Browser canvas",
   web_gfx_init,
   web_gfx_exit,
   NULL,   /* scroll */
   web_gfx_vsync,
   NULL,   /* set_palette */
   NULL,   /* request_scroll */
   NULL,   /* poll_scroll */
   NULL,   /* enable_triple_buffer */
   NULL,   /* create_video_bitmap */
   NULL,   /* destroy_video_bitmap */
   NULL,   /* show_video_bitmap */
   NULL,   /* request_video_bitmap */
   NULL,   /* create_system_bitmap */
   NULL,   /* destroy_system_bitmap */
   web_set_mouse_sprite,
   web_show_mouse,
   web_hide_mouse,
   web_move_mouse,
   NULL,   /* drawing_mode */
   NULL,   /* save_video_state */
   NULL,   /* restore_video_state */
   NULL,   /* set_blender_mode */
   NULL,   /* fetch_mode_list */
   0, 0,   /* physical size */
   TRUE,   /* linear */
   0, 0,   /* bank size and granularity */
   0,      /* video memory */
   0,      /* its physical address */
   TRUE    /* windowed */
};

static unsigned char *web_screen_memory = NULL;
static volatile int web_screen_drawn = FALSE;
static int web_screen_w, web_screen_h;

/* Every drawing function reaches a screen line through this hook. */
static uintptr_t web_write_line(BITMAP *bmp, int line)
{
   web_screen_drawn = TRUE;
   return (uintptr_t)bmp->line[line];
}

/* The canvas takes the screen's size; the screen's pixels are kept as
 * red, green, blue bytes (the shifts below), opaque on the canvas. The page
 * learns through Module.onAllegroFrame that the program's own first frame is
 * on the canvas: the first one shown with anything on the black screen the
 * graphics mode starts with (which a vsync may show before the program
 * has drawn). */
EM_JS(int, web_js_canvas_start, (int w, int h), {
   var al = Module["__allegro"] = Module["__allegro"] || {};
   var canvas = Module["canvas"] || document.querySelector("canvas");
   if (!canvas)
      return -1;
   canvas.width = w;
   canvas.height = h;
   al.canvas = canvas;
   al.context = canvas.getContext("2d");
   if (!al.context)
      return -1;
   al.image = al.context.createImageData(w, h);
   al.from = al.to = null;
   al.pending = false;
   al.frames = 0;
   al.told = false;
   return 0;
});

EM_JS(void, web_js_canvas_show, (unsigned char *memory, int w, int h), {
   var al = Module["__allegro"];
   if (al.pending)
      return;
   al.pending = true;
   if (!al.show) {
      al.show = function() {
         al.pending = false;
         if (!al.image)
            return;
         var n = al.n;
         /* Signed views keep the loop in small integers: a third faster. */
         if (!al.from || al.from.buffer !== HEAPU8.buffer)
            al.from = new Int32Array(HEAPU8.buffer, al.memory, n);
         if (!al.to)
            al.to = new Int32Array(al.image.data.buffer);
         /* A frame the same as the one shown is not put again: the game
          * draws every pass, but what it draws changes a few times a second. */
         var from = al.from, to = al.to, i = 0;
         while (i < n && to[i] === (from[i] | -16777216))
            i++;
         if (i == n)
            return;
         for (; i < n; i++)
            to[i] = from[i] | -16777216;
         al.context.putImageData(al.image, 0, 0);
         al.frames++;
         if (!al.told) {
            for (i = 0; i < n && (to[i] & 16777215) === 0; i++)
               ;
            if (i < n) {
               al.told = true;
               if (Module["onAllegroFrame"])
                  Module["onAllegroFrame"]();
            }
         }
      };
   }
   al.memory = memory;
   al.n = w * h;
   requestAnimationFrame(al.show);
});

EM_JS(void, web_js_canvas_stop, (void), {
   var al = Module["__allegro"];
   if (al)
      al.image = al.from = al.to = null;
});

EM_JS(void, web_js_cursor, (int shown), {
   var canvas = Module["canvas"] || document.querySelector("canvas");
   if (canvas)
      canvas.style.cursor = shown ? "" : "none";
});

static BITMAP *web_gfx_init(int w, int h, int v_w, int v_h, int color_depth)
{
   BITMAP *b;

   if (color_depth != 32) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("The browser's screen is 32 bits deep only"));
      return NULL;
   }
   if ((v_w != 0 && v_w != w) || (v_h != 0 && v_h != h)) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("No virtual screen in the browser"));
      return NULL;
   }
   if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported screen size"));
      return NULL;
   }
   if (web_js_canvas_start(w, h) != 0) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("The page has no canvas"));
      return NULL;
   }
   web_screen_memory = _AL_MALLOC_ATOMIC(w * h * 4);
   if (!web_screen_memory) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   memset(web_screen_memory, 0, w * h * 4);

   _rgb_r_shift_32 = 0;
   _rgb_g_shift_32 = 8;
   _rgb_b_shift_32 = 16;
   _rgb_a_shift_32 = 24;

   gfx_web.w = w;
   gfx_web.h = h;
   gfx_web.vid_mem = w * h * 4;
   b = _make_bitmap(w, h, (uintptr_t)web_screen_memory, &gfx_web, 32, w * 4);
   if (!b) {
      _AL_FREE(web_screen_memory);
      web_screen_memory = NULL;
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   b->write_bank = web_write_line;
   web_screen_w = w;
   web_screen_h = h;
   web_screen_drawn = TRUE;
   return b;
}

static void web_gfx_exit(BITMAP *b)
{
   (void)b;
   web_js_canvas_stop();
   _AL_FREE(web_screen_memory);
   web_screen_memory = NULL;
}

void _web_gfx_poll(void)
{
   if (web_screen_memory && web_screen_drawn) {
      web_screen_drawn = FALSE;
      web_js_canvas_show(web_screen_memory, web_screen_w, web_screen_h);
   }
}

/* The browser paces its frames itself. */
static void web_gfx_vsync(void)
{
   _web_poll();
}

static int web_set_mouse_sprite(BITMAP *sprite, int xfocus, int yfocus)
{
   (void)sprite;
   (void)xfocus;
   (void)yfocus;
   return 0;
}

static int web_show_mouse(BITMAP *bmp, int x, int y)
{
   (void)bmp;
   (void)x;
   (void)y;
   web_js_cursor(TRUE);
   return 0;
}

static void web_hide_mouse(void)
{
   web_js_cursor(FALSE);
}

static void web_move_mouse(int x, int y)
{
   (void)x;
   (void)y;
}
