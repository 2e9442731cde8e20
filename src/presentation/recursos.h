// Drawing resources made once at start-up: fonts, colours, tiles and the
// off-screen buffer with its unchanging picture (background, frame, legend).
#pragma once

#include <allegro.h>

extern int tamanoFicha; // edge of every tile and board cell, in pixels (20)

// A colour as red, green and blue, 0 to 255 each.
struct colorRGB {
    int r, g, b;
};

// The game's colours, the one table of them: crearColores and crearFichas
// make them into colour values at start-up, and the icons, the benchmarks'
// floors and the tests take them from here (the Python ones read these lines).
constexpr colorRGB RGB_FONDO{200, 150, 80};
constexpr colorRGB RGB_SCORE{100, 70, 70};
constexpr colorRGB RGB_TECLAS{80, 90, 0};
constexpr colorRGB RGB_FONDO_FIN_PARTIDO{70, 95, 60};
constexpr colorRGB RGB_RECUADRO{0, 0, 0};
constexpr colorRGB RGB_TEXTO_FIN_PARTIDO{155, 150, 175};
constexpr colorRGB RGB_VACIA{140, 70, 70}; // a free board cell
// The seven block tiles' colours, inside their bevels.
constexpr colorRGB RGB_ROJA{190, 40, 40};
constexpr colorRGB RGB_AZUL{60, 60, 190};
constexpr colorRGB RGB_VERDE{40, 160, 40};
constexpr colorRGB RGB_ROSADA{180, 40, 180};
constexpr colorRGB RGB_AMARILLA{195, 195, 60};
constexpr colorRGB RGB_NARANJA{220, 125, 30};
constexpr colorRGB RGB_VIOLETA{100, 20, 175};

// The colour value of one of the table's colours at the screen's depth.
inline int colorDe(const colorRGB& c) {
    return makecol(c.r, c.g, c.b);
}

extern int COLOR_FONDO;             // window background; clears the panels and the pause label
extern int COLOR_SCORE;             // "Score:", the digits, "Next" and the pause label
extern int COLOR_TECLAS;            // the keys legend
extern int COLOR_FONDO_FIN_PARTIDO; // fill of the game-over box
extern int COLOR_RECUADRO;          // playfield frame and game-over box border
extern int COLOR_TEXTO_FIN_PARTIDO; // texts of the game-over box

extern BITMAP* fichaVacia; // a free board cell, also used to erase the piece
extern BITMAP* fichaRoja;  // bevelled block tiles, one per piece kind
extern BITMAP* fichaAzul;
extern BITMAP* fichaVerde;
extern BITMAP* fichaRosada;
extern BITMAP* fichaAmarilla;
extern BITMAP* fichaNaranja;
extern BITMAP* fichaVioleta;

extern FONT* fuenteScore; // large font, from "fuente.pcx"
extern FONT* fuenteChica; // small font, from "fuente2.pcx"

extern int separaWTeclas; // x of every line of the keys legend (475)
extern int separaHTeclas; // y of the legend's heading (350)

extern BITMAP* buffer; // every frame is composed here, then copied whole to the screen

// Message shown when start-up cannot get the memory it needs.
extern const char* const MENSAJE_SIN_MEMORIA;

void incializarVariables();
void pintarFicha(BITMAP* ficha, int r, int g, int b);
void pintarFicha(BITMAP* ficha, const colorRGB& c);
void dibujarTeclas();
