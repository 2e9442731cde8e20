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
#include <X11/extensions/Xrandr.h>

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

// A rectangle of the root window.
struct Rectangulo {
    long x, y, ancho, alto;
};

// The monitor the window opens on, as RandR (1.5) lists the monitors: the
// one under the pointer, where desktops open a new window, else the primary
// one, else the first; false without RandR's monitors (one screen then).
bool monitorDeLaVentana(Rectangulo& monitor) {
    Display* d = _xwin.display;
    const Window raiz = RootWindow(d, _xwin.screen);
    int evento = 0, error = 0, mayor = 0, menor = 0;
    if (!XRRQueryExtension(d, &evento, &error) || !XRRQueryVersion(d, &mayor, &menor) ||
        mayor * 100 + menor < 105) {
        return false;
    }
    int cuantos = 0;
    XRRMonitorInfo* monitores = XRRGetMonitors(d, raiz, True, &cuantos);
    if (monitores == nullptr) {
        return false;
    }
    Window r = None, hijo = None;
    int px = 0, py = 0, wx = 0, wy = 0;
    unsigned botones = 0;
    const bool puntero = XQueryPointer(d, raiz, &r, &hijo, &px, &py, &wx, &wy, &botones);
    int elegido = -1;
    for (int i = 0; i < cuantos && elegido < 0; ++i) {
        const XRRMonitorInfo& m = monitores[i];
        if (puntero && px >= m.x && px < m.x + m.width && py >= m.y && py < m.y + m.height) {
            elegido = i;
        }
    }
    for (int i = 0; i < cuantos && elegido < 0; ++i) {
        if (monitores[i].primary) {
            elegido = i;
        }
    }
    if (elegido < 0 && cuantos > 0) {
        elegido = 0;
    }
    if (elegido >= 0) {
        const XRRMonitorInfo& m = monitores[elegido];
        monitor = {m.x, m.y, m.width, m.height};
    }
    XRRFreeMonitors(monitores);
    return elegido >= 0;
}

// The work area, the screen less the panels, as the window manager gives it
// (_NET_WORKAREA, one rectangle over every monitor), or the whole screen;
// within the monitor the window opens on.
void areaDeTrabajo(long& ancho, long& alto) {
    Rectangulo area = {0, 0, DisplayWidth(_xwin.display, _xwin.screen),
                       DisplayHeight(_xwin.display, _xwin.screen)};
    const Atom nombre = XInternAtom(_xwin.display, "_NET_WORKAREA", True);
    Atom tipo = None;
    int formato = 0;
    unsigned long cuantos = 0, quedan = 0;
    unsigned char* datos = nullptr;
    if (nombre != None &&
        XGetWindowProperty(_xwin.display, RootWindow(_xwin.display, _xwin.screen), nombre, 0, 4,
                           False, XA_CARDINAL, &tipo, &formato, &cuantos, &quedan,
                           &datos) == Success &&
        tipo == XA_CARDINAL && formato == 32 && cuantos == 4) {
        const long* valores = reinterpret_cast<const long*>(datos);
        area = {valores[0], valores[1], valores[2], valores[3]};
    }
    if (datos != nullptr) {
        XFree(datos);
    }
    Rectangulo monitor = area;
    if (monitorDeLaVentana(monitor)) {
        const long x0 = std::max(area.x, monitor.x), y0 = std::max(area.y, monitor.y);
        const long x1 = std::min(area.x + area.ancho, monitor.x + monitor.ancho);
        const long y1 = std::min(area.y + area.alto, monitor.y + monitor.alto);
        // A work area that misses the monitor says nothing of it: the monitor whole.
        area = x1 > x0 && y1 > y0 ? Rectangulo{x0, y0, x1 - x0, y1 - y0} : monitor;
    }
    ancho = area.ancho;
    alto = area.alto;
}

// The frame the window manager puts around the window is not known before
// the window is shown: a title bar of 30 pixels and borders of 4, at the
// desktop's scale, stand for it.
bool cabe(int n, int ancho, int alto, long anchoArea, long altoArea) {
    return ancho * n + 2 * 4 * n <= anchoArea && alto * n + (30 + 4) * n <= altoArea;
}

// GRAVANE_ESCALA as the player fixed it, otherwise GDK_SCALE or Xft.dpi,
// lowered until the window fits the work area of its monitor.
int escalaDelEscritorio(int ancho, int alto) {
    const int fijada = escalaFijada();
    int n = fijada != 0 ? fijada : leerEscala(std::getenv("GDK_SCALE"));
    XLOCK();
    if (n == 0) {
        n = std::min(escalaDeLosRecursos(), escalaMaxima);
    }
    long anchoArea = 0, altoArea = 0;
    if (n > 1) {
        areaDeTrabajo(anchoArea, altoArea);
    }
    XUNLOCK();
    return escalaQueCabe(n, fijada != 0,
                         [&](int k) { return cabe(k, ancho, alto, anchoArea, altoArea); });
}

} // namespace

int abrirVentana(int ancho, int alto) {
    return abrirVentanaAmpliada(ancho, alto, escalaDelEscritorio(ancho, alto));
}
