// Linux and the other POSIX systems with an X11 desktop.
#include "shell/plataforma.h"

#include <allegro.h>
#include <xalleg.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The launcher (pkg/linux/gravane.in) starts the game in the fonts' folder,
// and a developer starts it in assets/: the working folder is the one.
void irALaCarpetaDelPrograma() {}

// The game-over screen makes and frees a copy of the whole screen each time.
// glibc would raise its mapping threshold after the first free and keep later
// copies in the heap, holding their memory for the rest of the run; a fixed
// threshold keeps each copy in its own mapping, given back when it is freed.
void fijarUmbralDeMapeo() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

// The 48-pixel desktop icon in XPM, the form the library hands to libXpm.
#include "shell/icono_ventana.xpm"

// The library's icon hook, which its public headers do not declare.
extern "C" void* allegro_icon;

// When the display goes away mid-game, Xlib's own handler calls exit(1), and
// the library's shutdown then runs while its other threads still use the lost
// connection: now and then the process died of a segmentation fault instead.
// Ending at once keeps the status 1 that the README and the manual page give.
int perderPantalla(Display*) {
    static const char mensaje[] = "gravane: the connection to the X display was lost\n";
    if (write(STDERR_FILENO, mensaje, sizeof mensaje - 1) < 0) {
        // Nothing else can be told; the status says it.
    }
    _exit(1);
}

// The library made its window during allegro_init, already named "allegro"
// with the library's icon; its own window set-up is run again, so that the
// name, the class and the icon below are on the window before it is mapped.
// The name and class tie the window to gravane.desktop (StartupWMClass).
void prepararVentanaDelSistema() {
    XSetIOErrorHandler(perderPantalla);
    allegro_icon = const_cast<char**>(icono_ventana);
    xwin_set_window_name("gravane", "Gravane");
    XLOCK();
    _xwin_window_defaultor();
    XUNLOCK();
}

// A frame costs an X11 desktop little whether it is seen or not; the window
// is drawn as always.
bool ventanaMinimizada() {
    return false;
}

bool pausaDelSistema() {
    return false;
}
