// Sideways moves and the clockwise turn of the falling piece. A move or turn
// either fits and takes effect or is refused whole, silently.
#pragma once

#include "rules/estado.h"

void moverFichaEjeX(int dx);
void rotarFicha();
void noDejarPasarALaDerecha();
void modificarPiezaMover(pieza& p, int direccion);
