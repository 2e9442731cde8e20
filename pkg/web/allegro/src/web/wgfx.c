/*
 *      The browser port's graphics driver: a windowed screen in memory that
 *      reaches the page's <canvas> at the browser's next frame after it was
 *      drawn on, at most once a frame, and only the rectangle that changed.
 *      Drawing marks the lines of the screen through its line hook
 *      (write_bank), so a screen left alone costs the page nothing, and only
 *      the lines drawn on are compared with what the canvas shows.
 *      The pointer is the browser's own.
 *
 *      See readme.txt for copyright information.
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
/* What the canvas shows, or will at the browser's next frame. */
static unsigned char *web_screen_shown = NULL;
static volatile int web_screen_drawn = FALSE;
static int web_screen_w, web_screen_h;
/* The lines drawn on since the last look for changes (first > last: none). */
static int web_lines_first, web_lines_last;
/* The rectangle web_gfx_changed found: x, y, width, height. */
static int web_changed[4];

/* Every drawing function reaches a screen line through this hook. */
static uintptr_t web_write_line(BITMAP *bmp, int line)
{
   web_screen_drawn = TRUE;
   if (line < web_lines_first)
      web_lines_first = line;
   if (line > web_lines_last)
      web_lines_last = line;
   return (uintptr_t)bmp->line[line];
}

static int web_same_line(const uint32_t *a, const uint32_t *b, int n)
{
   int i = 0;
   /* Two pixels at a time where both lines allow it: twice as fast. */
   if ((((uintptr_t)a | (uintptr_t)b) & 7) == 0) {
      const uint64_t *a2 = (const uint64_t *)a, *b2 = (const uint64_t *)b;
      for (; i + 1 < n; i += 2)
         if (a2[i / 2] != b2[i / 2])
            return FALSE;
   }
   for (; i < n; i++)
      if (a[i] != b[i])
         return FALSE;
   return TRUE;
}

/* Called by the page at its frame: finds the smallest rectangle holding every
 * pixel of the lines drawn on that differs from what the canvas shows, takes
 * it into what the canvas shows and leaves it in web_changed; FALSE when
 * nothing differs. */
EMSCRIPTEN_KEEPALIVE int web_gfx_changed(void)
{
   const uint32_t *now = (const uint32_t *)web_screen_memory;
   uint32_t *shown = (uint32_t *)web_screen_shown;
   int w = web_screen_w, x0 = w, x1 = -1, y0 = -1, y1 = -1, y, i, j;

   if (!now)
      return FALSE;
   for (y = web_lines_first; y <= web_lines_last; y++) {
      const uint32_t *a = now + y * w, *b = shown + y * w;
      if (web_same_line(a, b, w))
         continue;
      for (i = 0; a[i] == b[i]; i++)
         ;
      for (j = w - 1; a[j] == b[j]; j--)
         ;
      x0 = MIN(x0, i);
      x1 = MAX(x1, j);
      if (y0 < 0)
         y0 = y;
      y1 = y;
   }
   web_lines_first = web_screen_h;
   web_lines_last = -1;
   if (y0 < 0)
      return FALSE;
   for (y = y0; y <= y1; y++)
      memcpy(shown + y * w + x0, now + y * w + x0, (x1 - x0 + 1) * 4);
   web_changed[0] = x0;
   web_changed[1] = y0;
   web_changed[2] = x1 - x0 + 1;
   web_changed[3] = y1 - y0 + 1;
   return TRUE;
}

/* The canvas takes the screen's size; the screen's pixels are kept as
 * red, green, blue bytes (the shifts below), opaque on the canvas. The page
 * learns through Module.onAllegroFrame that the program's own first frame is
 * on the canvas: the first one shown with anything on the black screen the
 * graphics mode starts with (which a vsync may show before the program
 * has drawn). al.frames and al.pixels count the rectangles put on the
 * canvas and their pixels. */
EM_JS(int, web_js_canvas_start, (int w, int h, unsigned char *memory, unsigned char *shown), {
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
   /* Signed views keep the copy in small integers: a third faster. */
   al.to = new Int32Array(al.image.data.buffer);
   al.w = w;
   al.screen = memory;  /* for the tests, which compare the canvas with it */
   al.shown = shown;
   al.pending = false;
   al.frames = al.pixels = 0;
   al.told = false;
   return 0;
});

/* At the browser's frame, the rectangle of the screen that differs from the
 * canvas (web_gfx_changed) is put on it alone, made opaque on the way: the
 * game draws every pass, but what it draws changes in a few small places. */
EM_JS(void, web_js_canvas_show, (int *changed), {
   var al = Module["__allegro"];
   if (al.pending)
      return;
   al.pending = true;
   if (!al.show) {
      al.show = function() {
         al.pending = false;
         if (!al.image || !_web_gfx_changed())
            return;
         var r = al.changed >> 2, x = HEAP32[r], y = HEAP32[r + 1];
         var w = HEAP32[r + 2], h = HEAP32[r + 3], n = al.w;
         var from = HEAP32, to = al.to, s = al.shown >> 2, i, j, b, e;
         for (j = y; j < y + h; j++) {
            b = j * n;
            for (i = b + x, e = b + x + w; i < e; i++)
               to[i] = from[s + i] | -16777216;
         }
         al.context.putImageData(al.image, 0, 0, x, y, w, h);
         al.frames++;
         al.pixels += w * h;
         if (!al.told) {
            for (j = y; j < y + h && !al.told; j++)
               for (i = j * n + x, e = j * n + x + w; i < e && !al.told; i++)
                  al.told = (to[i] & 16777215) !== 0;
            if (al.told && Module["onAllegroFrame"])
               Module["onAllegroFrame"]();
         }
      };
   }
   al.changed = changed;
   requestAnimationFrame(al.show);
});

EM_JS(void, web_js_canvas_stop, (void), {
   var al = Module["__allegro"];
   if (al)
      al.image = al.to = null;
});

EM_JS(void, web_js_cursor, (int shown), {
   var canvas = Module["canvas"] || document.querySelector("canvas");
   if (canvas)
      canvas.style.cursor = shown ? "" : "none";
});

static void web_gfx_free(void)
{
   _AL_FREE(web_screen_memory);
   _AL_FREE(web_screen_shown);
   web_screen_memory = web_screen_shown = NULL;
}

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
   web_screen_memory = _AL_MALLOC_ATOMIC(w * h * 4);
   web_screen_shown = _AL_MALLOC_ATOMIC(w * h * 4);
   if (!web_screen_memory || !web_screen_shown) {
      web_gfx_free();
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   memset(web_screen_memory, 0, w * h * 4);
   /* Unlike any screen (all opaque on the canvas), so the first frame is put whole. */
   memset(web_screen_shown, 0xff, w * h * 4);
   if (web_js_canvas_start(w, h, web_screen_memory, web_screen_shown) != 0) {
      web_gfx_free();
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("The page has no canvas"));
      return NULL;
   }

   _rgb_r_shift_32 = 0;
   _rgb_g_shift_32 = 8;
   _rgb_b_shift_32 = 16;
   _rgb_a_shift_32 = 24;

   gfx_web.w = w;
   gfx_web.h = h;
   gfx_web.vid_mem = w * h * 4;
   b = _make_bitmap(w, h, (uintptr_t)web_screen_memory, &gfx_web, 32, w * 4);
   if (!b) {
      web_js_canvas_stop();
      web_gfx_free();
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   b->write_bank = web_write_line;
   web_screen_w = w;
   web_screen_h = h;
   web_screen_drawn = TRUE;
   web_lines_first = 0;
   web_lines_last = h - 1;
   return b;
}

static void web_gfx_exit(BITMAP *b)
{
   (void)b;
   web_js_canvas_stop();
   web_gfx_free();
}

void _web_gfx_poll(void)
{
   if (web_screen_memory && web_screen_drawn) {
      web_screen_drawn = FALSE;
      web_js_canvas_show(web_changed);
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
