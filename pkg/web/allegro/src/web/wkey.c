/*
 *      The browser port's keyboard driver: the page's key events become the
 *      library's scancodes, the letters by what the key says under the
 *      keyboard's layout (KeyboardEvent.key, as the desktops read a layout),
 *      every other key by its place (KeyboardEvent.code).
 *      The browser's own repeated keydowns are ignored; the library repeats
 *      the key pressed last itself (autorepeat), as on the other desktops.
 *
 *      Module.allegroKey(code, pressed) presses and releases a key for
 *      other parts of the page, such as on-screen buttons.
 *
 *      Allegro's giftware licence, as the rest of the library: its text is in
 *      pkg/debian/copyright (License: Allegro-gift-ware) and the library's readme.txt.
 */

#include <emscripten.h>
#include <string.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "aintweb.h"

static int web_keyboard_init(void);
static void web_keyboard_exit(void);

KEYBOARD_DRIVER keyboard_web =
{
   KEYBOARD_WEB,
   empty_string,
   empty_string,
   "Browser keyboard",
   TRUE,   /* the library repeats the keys */
   web_keyboard_init,
   web_keyboard_exit,
   NULL,   /* poll */
   NULL,   /* set_leds */
   NULL,   /* set_rate */
   NULL,   /* wait_for_input */
   NULL,   /* stop_waiting_for_input */
   NULL,   /* scancode_to_ascii */
   NULL    /* scancode_to_name */
};

static const struct { const char *code; int scancode; } web_keys[] =
{
   { "KeyA", KEY_A }, { "KeyB", KEY_B }, { "KeyC", KEY_C }, { "KeyD", KEY_D },
   { "KeyE", KEY_E }, { "KeyF", KEY_F }, { "KeyG", KEY_G }, { "KeyH", KEY_H },
   { "KeyI", KEY_I }, { "KeyJ", KEY_J }, { "KeyK", KEY_K }, { "KeyL", KEY_L },
   { "KeyM", KEY_M }, { "KeyN", KEY_N }, { "KeyO", KEY_O }, { "KeyP", KEY_P },
   { "KeyQ", KEY_Q }, { "KeyR", KEY_R }, { "KeyS", KEY_S }, { "KeyT", KEY_T },
   { "KeyU", KEY_U }, { "KeyV", KEY_V }, { "KeyW", KEY_W }, { "KeyX", KEY_X },
   { "KeyY", KEY_Y }, { "KeyZ", KEY_Z },
   { "Digit0", KEY_0 }, { "Digit1", KEY_1 }, { "Digit2", KEY_2 }, { "Digit3", KEY_3 },
   { "Digit4", KEY_4 }, { "Digit5", KEY_5 }, { "Digit6", KEY_6 }, { "Digit7", KEY_7 },
   { "Digit8", KEY_8 }, { "Digit9", KEY_9 },
   { "Numpad0", KEY_0_PAD }, { "Numpad1", KEY_1_PAD }, { "Numpad2", KEY_2_PAD },
   { "Numpad3", KEY_3_PAD }, { "Numpad4", KEY_4_PAD }, { "Numpad5", KEY_5_PAD },
   { "Numpad6", KEY_6_PAD }, { "Numpad7", KEY_7_PAD }, { "Numpad8", KEY_8_PAD },
   { "Numpad9", KEY_9_PAD },
   { "F1", KEY_F1 }, { "F2", KEY_F2 }, { "F3", KEY_F3 }, { "F4", KEY_F4 },
   { "F5", KEY_F5 }, { "F6", KEY_F6 }, { "F7", KEY_F7 }, { "F8", KEY_F8 },
   { "F9", KEY_F9 }, { "F10", KEY_F10 }, { "F11", KEY_F11 }, { "F12", KEY_F12 },
   { "Escape", KEY_ESC }, { "Backquote", KEY_TILDE }, { "Minus", KEY_MINUS },
   { "Equal", KEY_EQUALS }, { "Backspace", KEY_BACKSPACE }, { "Tab", KEY_TAB },
   { "BracketLeft", KEY_OPENBRACE }, { "BracketRight", KEY_CLOSEBRACE },
   { "Enter", KEY_ENTER }, { "Semicolon", KEY_COLON }, { "Quote", KEY_QUOTE },
   { "Backslash", KEY_BACKSLASH }, { "IntlBackslash", KEY_BACKSLASH2 },
   { "Comma", KEY_COMMA }, { "Period", KEY_STOP }, { "Slash", KEY_SLASH },
   { "Space", KEY_SPACE }, { "Insert", KEY_INSERT }, { "Delete", KEY_DEL },
   { "Home", KEY_HOME }, { "End", KEY_END }, { "PageUp", KEY_PGUP },
   { "PageDown", KEY_PGDN }, { "ArrowLeft", KEY_LEFT }, { "ArrowRight", KEY_RIGHT },
   { "ArrowUp", KEY_UP }, { "ArrowDown", KEY_DOWN }, { "NumpadDivide", KEY_SLASH_PAD },
   { "NumpadMultiply", KEY_ASTERISK }, { "NumpadSubtract", KEY_MINUS_PAD },
   { "NumpadAdd", KEY_PLUS_PAD }, { "NumpadDecimal", KEY_DEL_PAD },
   { "NumpadEnter", KEY_ENTER_PAD }, { "PrintScreen", KEY_PRTSCR },
   { "Pause", KEY_PAUSE }, { "IntlRo", KEY_ABNT_C1 }, { "IntlYen", KEY_YEN },
   { "NumpadEqual", KEY_EQUALS_PAD }, { "ShiftLeft", KEY_LSHIFT },
   { "ShiftRight", KEY_RSHIFT }, { "ControlLeft", KEY_LCONTROL },
   { "ControlRight", KEY_RCONTROL }, { "AltLeft", KEY_ALT }, { "AltRight", KEY_ALTGR },
   { "MetaLeft", KEY_LWIN }, { "MetaRight", KEY_RWIN }, { "ContextMenu", KEY_MENU },
   { "ScrollLock", KEY_SCRLOCK }, { "NumLock", KEY_NUMLOCK }, { "CapsLock", KEY_CAPSLOCK }
};

/* The listeners queue each change as scancode | pressed << 8 | character << 9;
 * a key held is pressed once however long it is held, released as the
 * scancode it was pressed as (the layout or Shift may change meanwhile), and
 * every key held is released when the page loses the focus, which would hide
 * the release. al.key(code, pressed, character, scancode) takes a key by its
 * KeyboardEvent.code, as the scancode given or else the code's own. */
EM_JS(void, web_js_keyboard_start, (void), {
   var al = Module["__allegro"] = Module["__allegro"] || {};
   al.codes = al.codes || {};
   al.keys = [];
   al.held = {};
   al.key = function(code, pressed, character, scancode) {
      scancode = scancode || al.codes[code];
      if (!al.keyboard)
         return false;
      if (pressed) {
         if (!scancode)
            return false;
         if (al.held[code])
            return true;
         al.held[code] = scancode;
      }
      else {
         if (!al.held[code])
            return !!scancode;
         scancode = al.held[code];
         delete al.held[code];
      }
      al.keys.push(scancode | (pressed ? 256 : 0) | ((character || 0) << 9));
      return true;
   };
   /* A letter of the layout's alphabet is that letter's key. */
   var letter = function(e) {
      return /^[a-zA-Z]$/.test(e.key) ? al.codes["Key" + e.key.toUpperCase()] : 0;
   };
   var character = function(e) {
      if (e.key.length == 1) return e.key.charCodeAt(0);
      return { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 }[e.key] || 0;
   };
   var quiet = function(e) {
      return !e.ctrlKey && !e.altKey && !e.metaKey && !/^F[0-9]+$/.test(e.code);
   };
   al.keydown = function(e) {
      if (al.key(e.code, true, character(e), letter(e)) && quiet(e))
         e.preventDefault();
   };
   al.keyup = function(e) {
      if (al.key(e.code, false, 0, letter(e)) && quiet(e))
         e.preventDefault();
   };
   al.blur = function() {
      for (var code in al.held)
         al.key(code, false, 0);
   };
   al.keyboard = true;
   window.addEventListener("keydown", al.keydown, true);
   window.addEventListener("keyup", al.keyup, true);
   window.addEventListener("blur", al.blur);
   Module["allegroKey"] = function(code, pressed) {
      return al.key(code, pressed, 0);
   };
});

EM_JS(void, web_js_keyboard_code, (const char *code, int scancode), {
   var al = Module["__allegro"] = Module["__allegro"] || {};
   al.codes = al.codes || {};
   al.codes[UTF8ToString(code)] = scancode;
});

EM_JS(void, web_js_keyboard_stop, (void), {
   var al = Module["__allegro"];
   al.keyboard = false;
   window.removeEventListener("keydown", al.keydown, true);
   window.removeEventListener("keyup", al.keyup, true);
   window.removeEventListener("blur", al.blur);
   al.keys = [];
   al.held = {};
});

EM_JS(int, web_js_keyboard_next, (void), {
   var al = Module["__allegro"];
   return al && al.keys && al.keys.length ? al.keys.shift() : -1;
});

EM_JS(void, web_js_keyboard_keep, (int e), {
   Module["__allegro"].keys.unshift(e);
});

static int web_keyboard_on = FALSE;

static int web_keyboard_init(void)
{
   unsigned int i;
   for (i = 0; i < sizeof(web_keys) / sizeof(web_keys[0]); i++)
      web_js_keyboard_code(web_keys[i].code, web_keys[i].scancode);
   web_js_keyboard_start();
   web_keyboard_on = TRUE;
   return 0;
}

static void web_keyboard_exit(void)
{
   web_keyboard_on = FALSE;
   web_js_keyboard_stop();
}

static int web_shift_flag(int scancode)
{
   switch (scancode) {
      case KEY_LSHIFT: case KEY_RSHIFT: return KB_SHIFT_FLAG;
      case KEY_LCONTROL: case KEY_RCONTROL: return KB_CTRL_FLAG;
      case KEY_ALT: return KB_ALT_FLAG;
      case KEY_ALTGR: return KB_ALT_FLAG;
      case KEY_LWIN: return KB_LWIN_FLAG;
      case KEY_RWIN: return KB_RWIN_FLAG;
      case KEY_MENU: return KB_MENU_FLAG;
   }
   return 0;
}

/* The keys pressed since the last rest began. */
static unsigned char web_pressed_in_rest[KEY_MAX];

void _web_keyboard_rest(void)
{
   memset(web_pressed_in_rest, 0, sizeof(web_pressed_in_rest));
}

/* A key pressed and released while the program slept would be down for no
 * time at all, or only between two wake-ups of one rest: its release, and
 * every change after it, waits for a poll of the next rest, so the program,
 * which reads the keys between its rests, sees each press once, however short
 * the tap and however close to the one before. */
void _web_keyboard_poll(void)
{
   int e;
   if (!web_keyboard_on)
      return;
   while ((e = web_js_keyboard_next()) >= 0) {
      int scancode = e & 255;
      int flag = web_shift_flag(scancode);
      if (scancode >= KEY_MAX)
         continue;
      if (!(e & 256) && web_pressed_in_rest[scancode]) {
         web_js_keyboard_keep(e);
         break;
      }
      if (e & 256) {
         web_pressed_in_rest[scancode] = 1;
         if (flag) {
            _key_shifts |= flag;
            _handle_key_press(-1, scancode);
         }
         else
            _handle_key_press(e >> 9, scancode);
      }
      else {
         _key_shifts &= ~flag;
         _handle_key_release(scancode);
      }
   }
}
