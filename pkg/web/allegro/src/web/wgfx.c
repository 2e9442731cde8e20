/*
 *      The browser port's graphics driver: a windowed screen in memory that
 *      reaches the page's <canvas> at the browser's next frame after it was
 *      changed, at most once a frame, and only the rectangle that changed.
 *      Drawing marks the lines it reaches through the screen's line hook
 *      (write_bank); a blit from memory, the game's copy of its picture,
 *      copies and marks only the pixels that differ. A screen left alone, or
 *      drawn the same, costs the page no frame.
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
static int web_screen_w, web_screen_h;
/* What changed on the screen since the canvas last showed it: x0, y0, x1, y1
 * (x1, y1 past the end); empty when x0 >= x1. The page empties it when it
 * puts that rectangle on the canvas. */
static int web_changed[4];
/* The screen's drawing functions: the 32-bit ones, but for blits from memory. */
static GFX_VTABLE web_screen_vtable;

static void web_no_change(void)
{
   web_changed[0] = web_screen_w;
   web_changed[1] = web_screen_h;
   web_changed[2] = web_changed[3] = 0;
}

static void web_mark(int x0, int y0, int x1, int y1)
{
   web_changed[0] = MIN(web_changed[0], x0);
   web_changed[1] = MIN(web_changed[1], y0);
   web_changed[2] = MAX(web_changed[2], x1);
   web_changed[3] = MAX(web_changed[3], y1);
}

/* Every drawing function but the blit below reaches a screen line through
 * this hook: the whole line counts as changed. A sub-bitmap of the screen
 * counts its lines from its own top (y_ofs). */
static uintptr_t web_write_line(BITMAP *bmp, int line)
{
   web_mark(0, line + bmp->y_ofs, web_screen_w, line + bmp->y_ofs + 1);
   return (uintptr_t)bmp->line[line];
}

/* The first pixel from i on where a and b differ, n if none; two at a time
 * where both lines allow it. */
static int web_first_difference(const uint32_t *a, const uint32_t *b, int i, int n)
{
   if ((((uintptr_t)(a + i) | (uintptr_t)(b + i)) & 7) == 0) {
      const uint64_t *a2 = (const uint64_t *)(a + i), *b2 = (const uint64_t *)(b + i);
      int k = 0;
      while (i + 1 < n && a2[k] == b2[k]) {
         i += 2;
         k++;
      }
   }
   while (i < n && a[i] == b[i])
      i++;
   return i;
}

/* The game copies its whole picture to the screen every pass, and most of
 * it is what the screen already holds: only the pixels that differ are
 * copied and marked, so a pass that changed nothing costs the page no frame. */
static void web_blit_from_memory(BITMAP *source, BITMAP *dest, int source_x, int source_y,
                                 int dest_x, int dest_y, int width, int height)
{
   int y;

   for (y = 0; y < height; y++) {
      const uint32_t *a = (const uint32_t *)source->line[source_y + y] + source_x;
      uint32_t *b = (uint32_t *)dest->line[dest_y + y] + dest_x;
      int i = web_first_difference(a, b, 0, width), j = width - 1;
      if (i == width)
         continue;
      while (a[j] == b[j])
         j--;
      memcpy(b + i, a + i, (j - i + 1) * 4);
      web_mark(dest->x_ofs + dest_x + i, dest->y_ofs + dest_y + y,
               dest->x_ofs + dest_x + j + 1, dest->y_ofs + dest_y + y + 1);
   }
}

/* The canvas takes the screen's size; the screen's pixels are kept as
 * red, green, blue bytes (the shifts below), opaque on the canvas. The page
 * learns through Module.onAllegroFrame that the program's own first frame is
 * on the canvas: the first one shown with anything on the black screen the
 * graphics mode starts with (which a vsync may show before the program
 * has drawn). al.frames and al.pixels count the rectangles put on the
 * canvas and their pixels. */
EM_JS(int, web_js_canvas_start, (int w, int h, unsigned char *memory, int *changed), {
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
   al.h = h;
   al.screen = memory;
   al.changed = changed;
   al.pending = false;
   al.frames = al.pixels = 0;
   al.told = false;
   return 0;
});

/* At the browser's frame the rectangle that changed is put on the canvas
 * alone, made opaque on the way, and the record of changes emptied. */
EM_JS(void, web_js_canvas_show, (void), {
   var al = Module["__allegro"];
   if (al.pending)
      return;
   al.pending = true;
   if (!al.show) {
      al.show = function() {
         al.pending = false;
         if (!al.image)
            return;
         var r = al.changed >> 2, x = HEAP32[r], y = HEAP32[r + 1];
         var w = HEAP32[r + 2] - x, h = HEAP32[r + 3] - y, n = al.w;
         if (w <= 0 || h <= 0)
            return;
         HEAP32[r] = n;
         HEAP32[r + 1] = al.h;
         HEAP32[r + 2] = HEAP32[r + 3] = 0;
         var from = HEAP32, to = al.to, s = al.screen >> 2, i, j, b, e;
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
   web_screen_memory = NULL;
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
   if (!web_screen_memory) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   memset(web_screen_memory, 0, w * h * 4);
   if (web_js_canvas_start(w, h, web_screen_memory, web_changed) != 0) {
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
   web_screen_vtable = *b->vtable;
   web_screen_vtable.blit_from_memory = web_blit_from_memory;
   b->vtable = &web_screen_vtable;
   web_screen_w = w;
   web_screen_h = h;
   /* The black screen the mode starts with, whole on the canvas. */
   web_no_change();
   web_mark(0, 0, w, h);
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
   if (web_screen_memory && web_changed[0] < web_changed[2])
      web_js_canvas_show();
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
