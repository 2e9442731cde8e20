/*
 *      The browser port's driver lists.
 *
 *      Allegro's giftware licence, as the rest of the library: its text is in
 *      pkg/debian/copyright (License: Allegro-gift-ware) and the library's readme.txt.
 */

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "aintweb.h"

/* The library looks up a driver here by id or, when autodetecting, tries the TRUE entries in
   order; the zero id ends the search. SYSTEM_NONE is FALSE, so only a program naming it gets it. */
_DRIVER_INFO _system_driver_list[] =
{
   { SYSTEM_WEB,   &system_web,   TRUE  },
   { SYSTEM_NONE,  &system_none,  FALSE },
   { 0,            NULL,          0     }
};

_DRIVER_INFO _keyboard_driver_list[] =
{
   { KEYBOARD_WEB, &keyboard_web, TRUE  },
   { 0,            NULL,          0     }
};

_DRIVER_INFO _timer_driver_list[] =
{
   { TIMER_WEB,    &timer_web,    TRUE  },
   { 0,            NULL,          0     }
};

_DRIVER_INFO _mouse_driver_list[] =
{
   { MOUSE_WEB,    &mouse_web,    TRUE  },
   { 0,            NULL,          0     }
};

/* With a single entry, autodetection has no fallback once web_gfx_init refuses a mode, such as a
   16-bit one. */
_DRIVER_INFO _gfx_driver_list[] =
{
   { GFX_WEB,      &gfx_web,      TRUE  },
   { 0,            NULL,          0     }
};

/* No sound and no joystick in the browser. */
BEGIN_DIGI_DRIVER_LIST
END_DIGI_DRIVER_LIST

BEGIN_MIDI_DRIVER_LIST
END_MIDI_DRIVER_LIST

BEGIN_JOYSTICK_DRIVER_LIST
END_JOYSTICK_DRIVER_LIST
