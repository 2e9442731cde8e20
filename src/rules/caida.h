// Descent, settling, row removal, scoring and the two-piece queue.
#pragma once

void bajarPieza();
int borrarLineasCompletas();
void bajarFichas(int fila);
int numAleatorio();
void crearNuevaPiezaInicio();
void crearNuevaPiezaDibujar();
void gameOver();

// Adds to the score, stopping at the largest int instead of overflowing.
void sumarPuntos(int cantidad);
