#include "shell/ventana_ampliada.h"

#include "shell/juego.h"

#include <algorithm>
#include <allegro.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// On a desktop scaled to 200 % the game's 680 x 480 picture would be a small
// window; it is shown enlarged a whole number of times, each pixel a square
// block, and the game goes on drawing at its own size. The library's screen
// becomes the window's enlarged screen, and `screen` a memory bitmap of the
// game's size whose drawing functions also copy what they changed, enlarged,
// onto the window: the game's code, which draws on and reads from `screen`,
// does not know. At 1 x the window is the library's plain screen.

namespace {

BITMAP* pantallaVentana = nullptr; // the library's screen, the picture enlarged; null at 1 x
BITMAP* ampliada = nullptr;        // in memory, what goes onto it; null at 1 x
int escala = 1;
GFX_VTABLE vtablaMemoria;  // the memory bitmap's own drawing functions
GFX_VTABLE vtablaAmpliada; // the same, each also showing what it drew
// Whether this thread opened the window: the game draws on that one alone.
thread_local bool hiloDelJuego = false;

// Rows x0..x1 of y0..y1 of `screen`, each pixel made an escala x escala
// block of `ampliada`, per pixel size.
template <typename Pixel> void ampliarFilas(int x0, int y0, int x1, int y1) {
    const std::size_t bytesFila = static_cast<std::size_t>(x1 - x0 + 1) * escala * sizeof(Pixel);
    for (int y = y0; y <= y1; ++y) {
        const Pixel* origen = reinterpret_cast<const Pixel*>(screen->line[y]) + x0;
        Pixel* destino = reinterpret_cast<Pixel*>(ampliada->line[y * escala]) + x0 * escala;
        for (int x = x0; x <= x1; ++x, ++origen) {
            for (int i = 0; i < escala; ++i) {
                *destino++ = *origen;
            }
        }
        const unsigned char* primera = ampliada->line[y * escala] + x0 * escala * sizeof(Pixel);
        for (int j = 1; j < escala; ++j) {
            std::memcpy(ampliada->line[y * escala + j] + x0 * escala * sizeof(Pixel), primera,
                        bytesFila);
        }
    }
}

// Three bytes a pixel.
struct Pixel24 {
    unsigned char b[3];
};

// The rectangle between corners (x0, y0) and (x1, y1) of `screen`, in either
// order, clipped to it, enlarged onto the window.
void mostrarAmpliado(int x0, int y0, int x1, int y1) {
    if (x1 < x0) {
        std::swap(x0, x1);
    }
    if (y1 < y0) {
        std::swap(y0, y1);
    }
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, screen->w - 1);
    y1 = std::min(y1, screen->h - 1);
    if (x1 < x0 || y1 < y0) {
        return;
    }
    switch (bitmap_color_depth(screen)) {
    case 8:
        ampliarFilas<std::uint8_t>(x0, y0, x1, y1);
        break;
    case 15:
    case 16:
        ampliarFilas<std::uint16_t>(x0, y0, x1, y1);
        break;
    case 24:
        ampliarFilas<Pixel24>(x0, y0, x1, y1);
        break;
    default:
        ampliarFilas<std::uint32_t>(x0, y0, x1, y1);
        break;
    }
    blit(ampliada, pantallaVentana, x0 * escala, y0 * escala, x0 * escala, y0 * escala,
         (x1 - x0 + 1) * escala, (y1 - y0 + 1) * escala);
}

// A frame differs from the one shown in a few rows and columns (a piece one
// row lower, a score): the rows a blit changes are gathered in bands, each
// the rows from y0 to y1 and the columns from x0 to x1 that changed in any of
// them, and only those are enlarged and copied. Rows alike up to
// filasDeHolgura apart join one band, so that a piece's rows make one copy.
struct Franja {
    int x0, y0, x1, y1;
};
constexpr int filasDeHolgura = 4;
constexpr int franjasMaximas = 64; // more bands than this: the last one grows
Franja franjas[franjasMaximas];
int cuantasFranjas = 0;

void anotarCambio(int x0, int x1, int y) {
    if (cuantasFranjas > 0) {
        Franja& ultima = franjas[cuantasFranjas - 1];
        if (y - ultima.y1 <= filasDeHolgura || cuantasFranjas == franjasMaximas) {
            ultima.x0 = std::min(ultima.x0, x0);
            ultima.x1 = std::max(ultima.x1, x1);
            ultima.y1 = y;
            return;
        }
    }
    franjas[cuantasFranjas++] = {x0, y, x1, y};
}

// The columns of `w` pixels from `a` on that differ from those from `b` on,
// first and last; false if none does.
template <typename Pixel>
bool columnasDistintas(const unsigned char* a, const unsigned char* b, int w, int& x0, int& x1) {
    const std::size_t ancho = sizeof(Pixel);
    if (std::memcmp(a, b, w * ancho) == 0) {
        return false;
    }
    x0 = 0;
    while (std::memcmp(a + x0 * ancho, b + x0 * ancho, ancho) == 0) {
        ++x0;
    }
    x1 = w - 1;
    while (std::memcmp(a + x1 * ancho, b + x1 * ancho, ancho) == 0) {
        --x1;
    }
    return true;
}

// The bands of `screen` that copying w x h of `origen` from (sx, sy) to (dx,
// dy) will change, taken before the copy (both already clipped by blit()).
template <typename Pixel>
void buscarCambios(BITMAP* origen, int sx, int sy, int dx, int dy, int w, int h) {
    for (int fila = 0; fila < h; ++fila) {
        int x0 = 0, x1 = 0;
        if (columnasDistintas<Pixel>(origen->line[sy + fila] + sx * sizeof(Pixel),
                                     screen->line[dy + fila] + dx * sizeof(Pixel), w, x0, x1)) {
            anotarCambio(dx + x0, dx + x1, dy + fila);
        }
    }
}

void buscarCambiosDelBloque(BITMAP* origen, int sx, int sy, int dx, int dy, int w, int h) {
    switch (bitmap_color_depth(screen)) {
    case 8:
        buscarCambios<std::uint8_t>(origen, sx, sy, dx, dy, w, h);
        break;
    case 15:
    case 16:
        buscarCambios<std::uint16_t>(origen, sx, sy, dx, dy, w, h);
        break;
    case 24:
        buscarCambios<Pixel24>(origen, sx, sy, dx, dy, w, h);
        break;
    default:
        buscarCambios<std::uint32_t>(origen, sx, sy, dx, dy, w, h);
        break;
    }
}

// The entries the game reaches on `screen` (blit() between two memory
// bitmaps of one depth calls blit_to_self; rectfill(), rect(); textout_ex()
// with the game's one-colour fonts calls draw_glyph) each run the memory
// bitmap's own function, then show what it changed. Only a call from the
// game's thread draws: the library's other threads (its timer thread, which
// would draw a pointer of its own) leave the game's picture alone, so no two
// threads ever reach the state above. Not wrapped, and so the memory bitmap's
// own: pixels, lines and hfill, sprites and characters, the other blits (from
// memory or system bitmaps, to self forward or backward, masked, between
// formats), clear, polygons, circles and 3-D. The game calls none of them on
// `screen` (a test runs each of its drawings at 2 x and 3 x and compares the
// window; rect() draws its sides with vline and hline inside the wrapped
// entry); what one drew would only be missing from the window until a frame
// copied over it. The pointer is the system's at every scale above 1, never
// drawn by the library (see elegirPuntero). Drawn on another bitmap than
// `screen` (the game's bitmap while cambiarEscala changes the mode), the
// wrapped entries only draw.
void copiarBloque(BITMAP* origen, BITMAP* bmp, int sx, int sy, int dx, int dy, int w, int h) {
    if (!hiloDelJuego) {
        return;
    }
    cuantasFranjas = 0;
    if (bmp == screen) {
        buscarCambiosDelBloque(origen, sx, sy, dx, dy, w, h);
    }
    vtablaMemoria.blit_to_self(origen, bmp, sx, sy, dx, dy, w, h);
    for (int i = 0; i < cuantasFranjas; ++i) {
        mostrarAmpliado(franjas[i].x0, franjas[i].y0, franjas[i].x1, franjas[i].y1);
    }
}

void rectanguloLleno(BITMAP* bmp, int x1, int y1, int x2, int y2, int color) {
    if (hiloDelJuego) {
        vtablaMemoria.rectfill(bmp, x1, y1, x2, y2, color);
        if (bmp == screen) {
            mostrarAmpliado(x1, y1, x2, y2);
        }
    }
}

void rectangulo(BITMAP* bmp, int x1, int y1, int x2, int y2, int color) {
    if (hiloDelJuego) {
        vtablaMemoria.rect(bmp, x1, y1, x2, y2, color);
        if (bmp != screen) {
            return;
        }
        // Its four sides, not what they enclose.
        mostrarAmpliado(x1, y1, x2, y1);
        mostrarAmpliado(x1, y2, x2, y2);
        mostrarAmpliado(x1, y1, x1, y2);
        mostrarAmpliado(x2, y1, x2, y2);
    }
}

void dibujarGlifo(BITMAP* bmp, const FONT_GLYPH* glifo, int x, int y, int color, int fondo) {
    if (hiloDelJuego) {
        vtablaMemoria.draw_glyph(bmp, glifo, x, y, color, fondo);
        if (bmp == screen) {
            mostrarAmpliado(x, y, x + glifo->w - 1, y + glifo->h - 1);
        }
    }
}

void envolverDibujo() {
    vtablaAmpliada = vtablaMemoria;
    vtablaAmpliada.blit_to_self = copiarBloque;
    vtablaAmpliada.rectfill = rectanguloLleno;
    vtablaAmpliada.rect = rectangulo;
    vtablaAmpliada.draw_glyph = dibujarGlifo;
}

// The library shuts its graphics driver down with the screen it made.
void devolverPantalla() {
    if (pantallaVentana != nullptr) {
        screen = pantallaVentana;
    }
}

void devolverAlSalir() {
    static bool registrada = false;
    if (!registrada) {
        std::atexit(devolverPantalla);
        registrada = true;
    }
}

} // namespace

int leerEscala(const char* texto) {
    if (texto == nullptr || *texto < '1' || *texto > '9' || texto[1] != '\0') {
        return 0;
    }
    const int n = *texto - '0';
    return n <= escalaMaxima ? n : 0;
}

int escalaFijada() {
    const char* texto = std::getenv("GRAVANE_ESCALA");
    const int n = leerEscala(texto);
    static bool dicho = false;
    if (texto != nullptr && n == 0 && !dicho) {
        std::fprintf(stderr,
                     "gravane: GRAVANE_ESCALA=\"%s\" is ignored: it takes a whole number from 1 "
                     "to %d\n",
                     texto, escalaMaxima);
        dicho = true;
    }
    return n;
}

int escalaQueCabe(int n, bool fijada, const std::function<bool(int)>& cabe) {
    const int pedida = n;
    while (n > 1 && !cabe(n)) {
        --n;
    }
    n = std::max(n, 1);
    if (fijada && n < pedida) {
        std::fprintf(stderr,
                     "gravane: GRAVANE_ESCALA=%d does not fit the screen's work area: the window "
                     "opens at %d x\n",
                     pedida, n);
    }
    return n;
}

// The two bitmaps are made before the window; if either cannot be, or the
// enlarged mode is refused, the window is opened at the game's own size.
namespace {

int anchoJuego = 0, altoJuego = 0; // the game's picture, as abrirVentanaAmpliada had it

// `juego` made the game's `screen`, drawn on it shown on the window.
void ponerPantallaDelJuego(BITMAP* juego) {
    if (juego->vtable != &vtablaAmpliada) {
        vtablaMemoria = *juego->vtable;
        envolverDibujo();
        juego->vtable = &vtablaAmpliada;
    }
    hiloDelJuego = true;
    screen = juego;
}

// The pointer the game's show_mouse() gets: at 1 x the library's own, as
// ever; above, the system's arrow, which the system draws at the desktop's
// size. The library's own would be drawn into the game's picture wherever it
// lacks a colour cursor (remote X, XCURSOR_CORE=1), at the window's
// coordinates, and so enlarged at twice its place and size.
void elegirPuntero() {
    select_mouse_cursor(escala > 1 ? MOUSE_CURSOR_ARROW : MOUSE_CURSOR_ALLEGRO);
}

// Back at 1 x: the picture put on the library's plain screen, the game's
// bitmap and the enlarged one freed.
void volverAPlana(BITMAP* juego) {
    blit(juego, screen, 0, 0, 0, 0, anchoJuego, altoJuego);
    destroy_bitmap(juego);
    if (ampliada != nullptr) {
        destroy_bitmap(ampliada);
        ampliada = nullptr;
    }
    pantallaVentana = nullptr;
}

} // namespace

int abrirVentanaAmpliada(int ancho, int alto, int n) {
    anchoJuego = ancho;
    altoJuego = alto;
    const int profundidad = get_color_depth();
    BITMAP* juego = n > 1 ? create_bitmap_ex(profundidad, ancho, alto) : nullptr;
    ampliada = juego != nullptr ? create_bitmap_ex(profundidad, ancho * n, alto * n) : nullptr;
    if (ampliada != nullptr &&
        set_gfx_mode(GFX_AUTODETECT_WINDOWED, ancho * n, alto * n, 0, 0) == 0) {
        escala = n;
        pantallaVentana = screen;
        clear_bitmap(juego);
        clear_bitmap(ampliada);
        ponerPantallaDelJuego(juego);
        elegirPuntero();
        devolverAlSalir();
        return 0;
    }
    if (ampliada != nullptr) {
        destroy_bitmap(ampliada);
        ampliada = nullptr;
    }
    if (juego != nullptr) {
        destroy_bitmap(juego);
    }
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, ancho, alto, 0, 0);
}

// The game's picture, kept in its bitmap (made now from the window's own
// screen if it was at 1 x), shown again whole at the new size; at 1 x, the
// old mode taken again when the new one is refused, it goes back onto the
// plain screen. The library hides the mouse pointer as it changes the mode,
// and it is shown again.
bool cambiarEscala(int n) {
    if (n == escala || anchoJuego == 0) {
        return true;
    }
    const int profundidad = get_color_depth();
    const bool ampliadaYa = pantallaVentana != nullptr;
    BITMAP* juego = ampliadaYa ? screen : create_bitmap_ex(profundidad, anchoJuego, altoJuego);
    BITMAP* nueva = juego != nullptr && n > 1
                        ? create_bitmap_ex(profundidad, anchoJuego * n, altoJuego * n)
                        : nullptr;
    if (juego == nullptr || (n > 1 && nueva == nullptr)) {
        if (!ampliadaYa && juego != nullptr) {
            destroy_bitmap(juego);
        }
        return false;
    }
    if (ampliadaYa) {
        screen = pantallaVentana;
    } else {
        blit(screen, juego, 0, 0, 0, 0, anchoJuego, altoJuego);
    }
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, anchoJuego * n, altoJuego * n, 0, 0) != 0 &&
        set_gfx_mode(GFX_AUTODETECT_WINDOWED, anchoJuego * escala, altoJuego * escala, 0, 0) != 0) {
        error(allegro_error);
    }
    const bool tomada = screen->w == anchoJuego * n;
    if (tomada) {
        escala = n;
    }
    if (escala == 1) {
        volverAPlana(juego);
        if (nueva != nullptr) {
            destroy_bitmap(nueva);
        }
    } else {
        if (tomada) {
            if (ampliada != nullptr) {
                destroy_bitmap(ampliada);
            }
            ampliada = nueva;
        } else if (nueva != nullptr) {
            destroy_bitmap(nueva);
        }
        devolverAlSalir();
        pantallaVentana = screen;
        ponerPantallaDelJuego(juego);
        mostrarAmpliado(0, 0, anchoJuego - 1, altoJuego - 1);
    }
    elegirPuntero();
    show_mouse(screen);
    return tomada;
}
