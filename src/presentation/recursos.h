// Drawing resources made once at start-up: fonts, colours, tiles and the
// off-screen buffer with its unchanging picture (background, frame, legend).
#pragma once

#include <allegro.h>

extern int tamanoFicha; // edge of every tile and board cell, in pixels (20)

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
void dibujarTeclas();
