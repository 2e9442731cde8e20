/*
 * Builds at start-up what the drawing code uses: fonts, colour values, bevelled tiles and the
 * off-screen buffer with its fixed picture. One function runs the steps in order, because later
 * ones read the globals that earlier ones fill. Fonts or bitmaps that cannot be had are reported
 * through error. The results stay in globals that the frame drawing then reads.
 */
#include "presentation/recursos.h"

#include <new>

#include "presentation/fuentes.h"
#include "presentation/pantalla.h"
#include "rules/estado.h"
#include "shell/juego.h"

int tamanoFicha = 20;

// Zero is only a placeholder until crearColores runs. A makecol value fits one colour depth, so
// these must be made once the depth in use is set.
int COLOR_FONDO = 0;
int COLOR_SCORE = 0;
int COLOR_TECLAS = 0;
int COLOR_FONDO_FIN_PARTIDO = 0;
int COLOR_RECUADRO = 0;
int COLOR_TEXTO_FIN_PARTIDO = 0;

BITMAP* fichaVacia = nullptr;
BITMAP* fichaRoja = nullptr;
BITMAP* fichaAzul = nullptr;
BITMAP* fichaVerde = nullptr;
BITMAP* fichaRosada = nullptr;
BITMAP* fichaAmarilla = nullptr;
BITMAP* fichaNaranja = nullptr;
BITMAP* fichaVioleta = nullptr;

FONT* fuenteScore = nullptr;
FONT* fuenteChica = nullptr;

int separaWTeclas = 475;
int separaHTeclas = 350;

BITMAP* buffer = nullptr;

const char* const MENSAJE_SIN_MEMORIA = "Not enough memory to start the game";

namespace {

const char* const MENSAJE_FUENTES = "Unable to load the game's fonts";

// Receives the font images' palette; the game never sets a palette.
PALETTE paletaFuentes;

// Start-up cannot go on without its images, so a refused bitmap ends it.
BITMAP* crearBitmap(int w, int h) {
    BITMAP* bmp = create_bitmap(w, h);
    // create_bitmap answers null when it fails, and the callers draw on the result without
    // checking it.
    if (bmp == nullptr) {
        error(MENSAJE_SIN_MEMORIA);
    }
    return bmp;
}

void cargarFuentes() {
    fuenteScore = cargarFuenteSegura("fuente.pcx", paletaFuentes);
    if (fuenteScore == nullptr) {
        error(MENSAJE_FUENTES);
    }
    fuenteChica = cargarFuenteSegura("fuente2.pcx", paletaFuentes);
    if (fuenteChica == nullptr) {
        error(MENSAJE_FUENTES);
    }
}

void crearColores() {
    COLOR_FONDO = colorDe(RGB_FONDO);
    COLOR_SCORE = colorDe(RGB_SCORE);
    COLOR_TECLAS = colorDe(RGB_TECLAS);
    COLOR_FONDO_FIN_PARTIDO = colorDe(RGB_FONDO_FIN_PARTIDO);
    COLOR_RECUADRO = colorDe(RGB_RECUADRO);
    COLOR_TEXTO_FIN_PARTIDO = colorDe(RGB_TEXTO_FIN_PARTIDO);
}

BITMAP* crearFichaBiselada(const colorRGB& c) {
    BITMAP* ficha = crearBitmap(tamanoFicha, tamanoFicha);
    pintarFicha(ficha, c);
    return ficha;
}

void crearFichas() {
    // The free cell is flat, with no bevel, and doubles as the tile that wipes the falling piece.
    fichaVacia = crearBitmap(tamanoFicha, tamanoFicha);
    clear_to_color(fichaVacia, colorDe(RGB_VACIA));
    fichaRoja = crearFichaBiselada(RGB_ROJA);
    fichaAzul = crearFichaBiselada(RGB_AZUL);
    fichaVerde = crearFichaBiselada(RGB_VERDE);
    fichaRosada = crearFichaBiselada(RGB_ROSADA);
    fichaAmarilla = crearFichaBiselada(RGB_AMARILLA);
    fichaNaranja = crearFichaBiselada(RGB_NARANJA);
    fichaVioleta = crearFichaBiselada(RGB_VIOLETA);
}

void crearBufferConMarco() {
    buffer = crearBitmap(wPantalla, hPantalla);
    clear_to_color(buffer, COLOR_FONDO);
    // rect includes both corners, so the frame lies one pixel outside the cells on every side. For
    // a grid 10 cells wide the right edge would be at 240 + 200 = 440, just past the last cell's
    // pixel 439. The two hidden rows are left out of the height.
    rect(buffer, separaWTablero - 1, separaHTablero - 1, separaWTablero + wTablero * tamanoFicha,
         separaHTablero + (hTablero - 2) * tamanoFicha, COLOR_RECUADRO);
}

} // namespace

void incializarVariables() {
    cargarFuentes();
    try {
        arrayPiezas.assign(cantPiezas, pieza{});
    } catch (const std::bad_alloc&) {
        error(MENSAJE_SIN_MEMORIA);
    }
    // The order from here matters: the buffer is cleared and framed with the colours just made,
    // and the legend needs the fonts, its colour and the buffer.
    crearColores();
    crearFichas();
    crearBufferConMarco();
    dibujarTeclas();
    inicializarGrilla();
    inicializarPiezas();
}

// Ring i, from the outside in: light top and left edges, then dark right and
// bottom edges, so three of each ring's corners end up dark.
void pintarFicha(BITMAP* ficha, int r, int g, int b) {
    const int t = tamanoFicha;
    clear_to_color(ficha, makecol(r, g, b));
    for (int i = 0; i < 3; i++) {
        // Each ring inward moves a quarter step closer to the face colour. A red of 190 has a
        // light step of 65 / 4 = 16, giving 238, 222 and 206, and a dark step of 47, giving 47, 94
        // and 141. Integer division rounds the steps down, so a component from 0 to 255 stays in
        // that range.
        const int claro = makecol(r + (3 - i) * ((255 - r) / 4), g + (3 - i) * ((255 - g) / 4),
                                  b + (3 - i) * ((255 - b) / 4));
        // line draws both end points, so ring i runs from i to t - 1 - i: 1 to 18 for the second
        // ring of a 20-pixel tile.
        line(ficha, i, i, t - 1 - i, i, claro);
        line(ficha, i, i, i, t - 1 - i, claro);
        const int oscuro = makecol((i + 1) * (r / 4), (i + 1) * (g / 4), (i + 1) * (b / 4));
        line(ficha, t - 1 - i, i, t - 1 - i, t - 1 - i, oscuro);
        line(ficha, i, t - 1 - i, t - 1 - i, t - 1 - i, oscuro);
    }
}

void pintarFicha(BITMAP* ficha, const colorRGB& c) {
    pintarFicha(ficha, c.r, c.g, c.b);
}

// Drawn into the buffer once at start-up; dibujar does not redraw it. The first line sits 30
// pixels below the heading and the rest follow 15 apart, at y 380, 395, 410 and 425.
void dibujarTeclas() {
    textout_ex(buffer, fuenteScore, "KEYS", separaWTeclas, separaHTeclas, COLOR_TECLAS, -1);
    textout_ex(buffer, fuenteChica, "Left, Right, Down: Move", separaWTeclas, separaHTeclas + 30,
               COLOR_TECLAS, -1);
    textout_ex(buffer, fuenteChica, "Up or space: Rotate", separaWTeclas, separaHTeclas + 45,
               COLOR_TECLAS, -1);
    textout_ex(buffer, fuenteChica, "P: Pause", separaWTeclas, separaHTeclas + 60, COLOR_TECLAS,
               -1);
    textout_ex(buffer, fuenteChica, "Esc: Quit", separaWTeclas, separaHTeclas + 75, COLOR_TECLAS,
               -1);
}
