// Screen layout and frame composition: every frame is drawn into the buffer
// and then copied whole to the screen.
#pragma once

#include <string>

#include "rules/estado.h"

extern int wPantalla;         // width of the window's client area and of the buffer (680)
extern int hPantalla;         // height of the same (480)
extern int separaWTablero;    // x of the playfield's left edge (240)
extern int separaHTablero;    // y of the playfield's top edge, where row 2 shows (40)
extern int separaWScore;      // x of the score panel (40)
extern int separaHScore;      // y of the score panel (100)
extern int POSIC_X_SIG_PIEZA; // x of the next-piece panel (510)
extern int POSIC_Y_SIG_PIEZA; // y of the next-piece panel (100)

void dibujar();
void dibujarTableroABUffer();
void borrarPiezaDeBuffer(pieza p, int x, int y);
void dibujarPiezaABuffer(pieza p, int x, int y);
void dibujarScoreABuffer();
void dibujarSiguientePieza();

// The score as shown in the panel: at least ten digits, zero-padded.
std::string textoDelScore(int valor);
