// Linux and the other POSIX systems with an X11 desktop.
#include "shell/mando.h"
#include "shell/plataforma.h"
#include "shell/ventana_ampliada.h"

#include <algorithm>
#include <allegro.h>
#include <cstdlib>
#include <cstring>
#include <xalleg.h>

#include <X11/Xatom.h>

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
    return pausaPedidaPorMando.exchange(false);
}

void contarEstadoDelJuego(EstadoDelJuego, int) {}

// ---- The window at the desktop's scale ----

namespace {

// Xft.dpi from the X resources the desktop set (96 per 100 %), rounded to the
// nearest whole scale, 150 % up; 0 when it is not set. The string was read
// with the display; nothing is allocated here.
int escalaDeLosRecursos() {
    const char* recursos = XResourceManagerString(_xwin.display);
    static const char nombre[] = "Xft.dpi:";
    for (const char* linea = recursos; linea != nullptr && *linea != '\0';) {
        if (std::strncmp(linea, nombre, sizeof nombre - 1) == 0) {
            const double dpi = std::strtod(linea + sizeof nombre - 1, nullptr);
            return dpi >= 1 ? std::max(1, static_cast<int>(dpi / 96 + 0.5)) : 0;
        }
        linea = std::strchr(linea, '\n');
        linea = linea != nullptr ? linea + 1 : nullptr;
    }
    return 0;
}

// The work area, the screen less the panels, as the window manager gives it
// (_NET_WORKAREA), or the whole screen.
void areaDeTrabajo(long& ancho, long& alto) {
    ancho = DisplayWidth(_xwin.display, _xwin.screen);
    alto = DisplayHeight(_xwin.display, _xwin.screen);
    const Atom area = XInternAtom(_xwin.display, "_NET_WORKAREA", True);
    Atom tipo = None;
    int formato = 0;
    unsigned long cuantos = 0, quedan = 0;
    unsigned char* datos = nullptr;
    if (area != None &&
        XGetWindowProperty(_xwin.display, RootWindow(_xwin.display, _xwin.screen), area, 0, 4,
                           False, XA_CARDINAL, &tipo, &formato, &cuantos, &quedan,
                           &datos) == Success &&
        tipo == XA_CARDINAL && formato == 32 && cuantos == 4) {
        const long* valores = reinterpret_cast<const long*>(datos);
        ancho = valores[2];
        alto = valores[3];
    }
    if (datos != nullptr) {
        XFree(datos);
    }
}

// The frame the window manager puts around the window is not known before
// the window is shown: a title bar of 30 pixels and borders of 4, at the
// desktop's scale, stand for it.
bool cabe(int n, int ancho, int alto, long anchoArea, long altoArea) {
    return ancho * n + 2 * 4 * n <= anchoArea && alto * n + (30 + 4) * n <= altoArea;
}

// GRAVANE_ESCALA as the player fixed it; otherwise GDK_SCALE or Xft.dpi,
// lowered until the window fits the work area.
int escalaDelEscritorio(int ancho, int alto) {
    const int fijada = escalaFijada();
    if (fijada != 0) {
        return fijada;
    }
    int n = leerEscala(std::getenv("GDK_SCALE"));
    XLOCK();
    if (n == 0) {
        n = std::min(escalaDeLosRecursos(), escalaMaxima);
    }
    long anchoArea = 0, altoArea = 0;
    if (n > 1) {
        areaDeTrabajo(anchoArea, altoArea);
    }
    XUNLOCK();
    while (n > 1 && !cabe(n, ancho, alto, anchoArea, altoArea)) {
        --n;
    }
    return std::max(n, 1);
}

} // namespace

int abrirVentana(int ancho, int alto) {
    return abrirVentanaAmpliada(ancho, alto, escalaDelEscritorio(ancho, alto));
}
