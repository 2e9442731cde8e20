#include "shell/ventana_ampliada.h"

#include "shell/juego.h"

#include <algorithm>
#include <allegro.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// On a desktop scaled to 200 % the game's 680 x 480 picture would be a small
// window; it is shown enlarged a whole number of times, each pixel a square
// block, and the game goes on drawing at its own size. The library's screen
// becomes the window's enlarged screen, and `screen` a memory bitmap of the
// game's size whose drawing functions also copy what they drew, enlarged,
// onto the window: the game's code, which draws on and reads from `screen`,
// does not know.

namespace {

BITMAP* pantallaVentana = nullptr; // the library's screen, the picture enlarged
BITMAP* ampliada = nullptr;        // in memory, what goes onto it
int escala = 1;
int anidado = 0;           // depth of drawing calls, one inside another
GFX_VTABLE vtablaMemoria;  // the memory bitmap's own drawing functions
GFX_VTABLE vtablaAmpliada; // the same, each also showing what it drew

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
void mostrarAmpliado(BITMAP* bmp, int x0, int y0, int x1, int y1) {
    if (anidado != 0 || bmp != screen) {
        return;
    }
    if (x1 < x0) {
        std::swap(x0, x1);
    }
    if (y1 < y0) {
        std::swap(y0, y1);
    }
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, bmp->w - 1);
    y1 = std::min(y1, bmp->h - 1);
    if (x1 < x0 || y1 < y0) {
        return;
    }
    switch (bitmap_color_depth(bmp)) {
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

// Each drawing function of `screen` runs the memory bitmap's own, then shows
// the rectangle it may have touched; one called from within another (a
// rectangle's lines) leaves it to the outer one.
#define LLAMAR_MEMORIA(metodo, ...)                                                                \
    do {                                                                                           \
        ++anidado;                                                                                 \
        vtablaMemoria.metodo(__VA_ARGS__);                                                         \
        --anidado;                                                                                 \
    } while (0)

void ponerPixel(BITMAP* bmp, int x, int y, int color) {
    LLAMAR_MEMORIA(putpixel, bmp, x, y, color);
    mostrarAmpliado(bmp, x, y, x, y);
}

void lineaVertical(BITMAP* bmp, int x, int y1, int y2, int color) {
    LLAMAR_MEMORIA(vline, bmp, x, y1, y2, color);
    mostrarAmpliado(bmp, x, y1, x, y2);
}

void lineaHorizontal(BITMAP* bmp, int x1, int y, int x2, int color) {
    LLAMAR_MEMORIA(hline, bmp, x1, y, x2, color);
    mostrarAmpliado(bmp, x1, y, x2, y);
}

void rellenoHorizontal(BITMAP* bmp, int x1, int y, int x2, int color) {
    LLAMAR_MEMORIA(hfill, bmp, x1, y, x2, color);
    mostrarAmpliado(bmp, x1, y, x2, y);
}

void linea(BITMAP* bmp, int x1, int y1, int x2, int y2, int color) {
    LLAMAR_MEMORIA(line, bmp, x1, y1, x2, y2, color);
    mostrarAmpliado(bmp, x1, y1, x2, y2);
}

void lineaRapida(BITMAP* bmp, int x1, int y1, int x2, int y2, int color) {
    LLAMAR_MEMORIA(fastline, bmp, x1, y1, x2, y2, color);
    mostrarAmpliado(bmp, x1, y1, x2, y2);
}

void rectanguloLleno(BITMAP* bmp, int x1, int y1, int x2, int y2, int color) {
    LLAMAR_MEMORIA(rectfill, bmp, x1, y1, x2, y2, color);
    mostrarAmpliado(bmp, x1, y1, x2, y2);
}

void rectangulo(BITMAP* bmp, int x1, int y1, int x2, int y2, int color) {
    LLAMAR_MEMORIA(rect, bmp, x1, y1, x2, y2, color);
    mostrarAmpliado(bmp, x1, y1, x2, y2);
}

// A sprite, a glyph or a block of another bitmap of w x h drawn at (x, y).
void mostrarBloque(BITMAP* bmp, int x, int y, int w, int h) {
    if (w > 0 && h > 0) {
        mostrarAmpliado(bmp, x, y, x + w - 1, y + h - 1);
    }
}

void dibujarSprite(BITMAP* bmp, BITMAP* sprite, int x, int y) {
    LLAMAR_MEMORIA(draw_sprite, bmp, sprite, x, y);
    mostrarBloque(bmp, x, y, sprite->w, sprite->h);
}

void dibujarSprite256(BITMAP* bmp, BITMAP* sprite, int x, int y) {
    LLAMAR_MEMORIA(draw_256_sprite, bmp, sprite, x, y);
    mostrarBloque(bmp, x, y, sprite->w, sprite->h);
}

void dibujarSpriteEx(BITMAP* bmp, BITMAP* sprite, int x, int y, int modo, int volteo) {
    LLAMAR_MEMORIA(draw_sprite_ex, bmp, sprite, x, y, modo, volteo);
    mostrarBloque(bmp, x, y, sprite->w, sprite->h);
}

void dibujarCaracter(BITMAP* bmp, BITMAP* sprite, int x, int y, int color, int fondo) {
    LLAMAR_MEMORIA(draw_character, bmp, sprite, x, y, color, fondo);
    mostrarBloque(bmp, x, y, sprite->w, sprite->h);
}

void dibujarGlifo(BITMAP* bmp, const FONT_GLYPH* glifo, int x, int y, int color, int fondo) {
    LLAMAR_MEMORIA(draw_glyph, bmp, glifo, x, y, color, fondo);
    mostrarBloque(bmp, x, y, glifo->w, glifo->h);
}

void copiarBloque(BITMAP* origen, BITMAP* bmp, int sx, int sy, int dx, int dy, int w, int h) {
    LLAMAR_MEMORIA(blit_to_self, origen, bmp, sx, sy, dx, dy, w, h);
    mostrarBloque(bmp, dx, dy, w, h);
}

void copiarBloqueAdelante(BITMAP* origen, BITMAP* bmp, int sx, int sy, int dx, int dy, int w,
                          int h) {
    LLAMAR_MEMORIA(blit_to_self_forward, origen, bmp, sx, sy, dx, dy, w, h);
    mostrarBloque(bmp, dx, dy, w, h);
}

void copiarBloqueAtras(BITMAP* origen, BITMAP* bmp, int sx, int sy, int dx, int dy, int w, int h) {
    LLAMAR_MEMORIA(blit_to_self_backward, origen, bmp, sx, sy, dx, dy, w, h);
    mostrarBloque(bmp, dx, dy, w, h);
}

void copiarBloqueEnmascarado(BITMAP* origen, BITMAP* bmp, int sx, int sy, int dx, int dy, int w,
                             int h) {
    LLAMAR_MEMORIA(masked_blit, origen, bmp, sx, sy, dx, dy, w, h);
    mostrarBloque(bmp, dx, dy, w, h);
}

void copiarEntreFormatos(BITMAP* origen, BITMAP* bmp, int sx, int sy, int dx, int dy, int w,
                         int h) {
    LLAMAR_MEMORIA(blit_between_formats, origen, bmp, sx, sy, dx, dy, w, h);
    mostrarBloque(bmp, dx, dy, w, h);
}

void limpiarConColor(BITMAP* bmp, int color) {
    LLAMAR_MEMORIA(clear_to_color, bmp, color);
    mostrarBloque(bmp, 0, 0, bmp->w, bmp->h);
}

// The drawing functions the game, the library's text output and its mouse
// pointer use; the others (polygons, circles, 3-D) stay the memory
// bitmap's own, and what they draw shows with the next frame.
void envolverDibujo() {
    vtablaAmpliada = vtablaMemoria;
    vtablaAmpliada.putpixel = ponerPixel;
    vtablaAmpliada.vline = lineaVertical;
    vtablaAmpliada.hline = lineaHorizontal;
    vtablaAmpliada.hfill = rellenoHorizontal;
    vtablaAmpliada.line = linea;
    vtablaAmpliada.fastline = lineaRapida;
    vtablaAmpliada.rectfill = rectanguloLleno;
    vtablaAmpliada.rect = rectangulo;
    vtablaAmpliada.draw_sprite = dibujarSprite;
    vtablaAmpliada.draw_256_sprite = dibujarSprite256;
    vtablaAmpliada.draw_sprite_ex = dibujarSpriteEx;
    vtablaAmpliada.draw_character = dibujarCaracter;
    vtablaAmpliada.draw_glyph = dibujarGlifo;
    vtablaAmpliada.blit_from_memory = copiarBloque;
    vtablaAmpliada.blit_from_system = copiarBloque;
    vtablaAmpliada.blit_to_self = copiarBloque;
    vtablaAmpliada.blit_to_self_forward = copiarBloqueAdelante;
    vtablaAmpliada.blit_to_self_backward = copiarBloqueAtras;
    vtablaAmpliada.masked_blit = copiarBloqueEnmascarado;
    vtablaAmpliada.blit_between_formats = copiarEntreFormatos;
    vtablaAmpliada.clear_to_color = limpiarConColor;
}

// The library shuts its graphics driver down with the screen it made.
void devolverPantalla() {
    if (pantallaVentana != nullptr) {
        screen = pantallaVentana;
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
    return leerEscala(std::getenv("GRAVANE_ESCALA"));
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
    screen = juego;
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
        std::atexit(devolverPantalla);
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
// screen if it was at 1 x), shown again whole at the new size; the library
// hides the mouse pointer as it changes the mode, and it is shown again.
bool cambiarEscala(int n) {
    if (n == escala || anchoJuego == 0) {
        return true;
    }
    const int profundidad = get_color_depth();
    const bool ampliadaYa = pantallaVentana != nullptr;
    BITMAP* juego = ampliadaYa ? screen : create_bitmap_ex(profundidad, anchoJuego, altoJuego);
    BITMAP* nueva =
        juego != nullptr ? create_bitmap_ex(profundidad, anchoJuego * n, altoJuego * n) : nullptr;
    if (nueva == nullptr) {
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
    if (screen->w == anchoJuego * n) {
        if (ampliada != nullptr) {
            destroy_bitmap(ampliada);
        }
        ampliada = nueva;
        escala = n;
    } else {
        destroy_bitmap(nueva);
    }
    if (!ampliadaYa) {
        std::atexit(devolverPantalla);
    }
    pantallaVentana = screen;
    ponerPantallaDelJuego(juego);
    mostrarAmpliado(screen, 0, 0, anchoJuego - 1, altoJuego - 1);
    show_mouse(screen);
    return escala == n;
}
