#include "rules/caida.h"

#include <climits>
#include <cstdlib>

#include "presentation/pantalla.h"
#include "rules/estado.h"
#include "shell/juego.h"

void sumarPuntos(int cantidad) {
    if (puntos > INT_MAX - cantidad) {
        puntos = INT_MAX;
    } else {
        puntos += cantidad;
    }
}

// Every call is worth 5, the settling call and one that loses the game included.
void bajarPieza() {
    if (!seSuperponeEnSigPosic()) {
        posicYPieza++;
    } else {
        copiarPiezaActualAGrilla();
        const int n = borrarLineasCompletas();
        sumarPuntos(100 * n * n * (1000 - periodo));
        crearNuevaPiezaDibujar();
        reiniciarPosicion();
        if (seSuperpone()) {
            gameOver();
        }
    }
    sumarPuntos(5);
}

// One downward pass finds every full row: removing row y only moves the rows
// above it, which have already been found not full.
int borrarLineasCompletas() {
    int cuenta = 0;
    for (int y = 0; y < hTablero; y++) {
        bool llena = true;
        for (int x = 0; x < wTablero; x++) {
            if (!grilla[x][y].ocupada) {
                llena = false;
            }
        }
        if (llena) {
            cuenta++;
            for (int x = 0; x < wTablero; x++) {
                vaciarPosicionTablero(x, y);
            }
            bajarFichas(y);
        }
    }
    return cuenta;
}

// Rows above `fila` move one down, copied bottom-up so the shift works in place.
void bajarFichas(int fila) {
    for (int j = fila - 1; j >= 0; j--) {
        for (int x = 0; x < wTablero; x++) {
            grilla[x][j + 1] = grilla[x][j];
        }
    }
    for (int x = 0; x < wTablero; x++) {
        vaciarPosicionTablero(x, 0);
    }
}

int numAleatorio() {
    return rand() % 7;
}

void crearNuevaPiezaInicio() {
    piezaSiguiente = arrayPiezas[numAleatorio()];
}

void crearNuevaPiezaDibujar() {
    piezaActual = piezaSiguiente;
    piezaSiguiente = arrayPiezas[numAleatorio()];
    dibujarSiguientePieza();
}

void gameOver() {
    perdio = true;
}
