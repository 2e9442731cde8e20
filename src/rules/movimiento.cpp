#include "rules/movimiento.h"

// Step back from the column actually reached (after the clamp and push-back),
// which leaves the piece either one column further or where it was.
void moverFichaEjeX(int dx) {
    posicXPieza += dx;
    if (posicXPieza < 0) {
        posicXPieza = 0;
    }
    noDejarPasarALaDerecha();
    if (seSuperpone()) {
        posicXPieza -= dx;
    }
}

// One column back for each box column that sticks out past the right wall;
// each test sees the column as already pushed back.
void noDejarPasarALaDerecha() {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (piezaActual.forma[i][j] && posicXPieza + i >= wTablero) {
                posicXPieza--;
            }
        }
    }
}

// Direction 0 shifts the shape one box column left, 1 one box row down.
void modificarPiezaMover(pieza& p, int direccion) {
    if (direccion == 0) {
        for (int i = 1; i < 4; i++) {
            for (int j = 0; j < 4; j++) {
                p.forma[i - 1][j] = p.forma[i][j];
            }
        }
        for (int j = 0; j < 4; j++) {
            p.forma[3][j] = false;
        }
    } else {
        for (int i = 0; i < 4; i++) {
            for (int n = 2; n >= 0; n--) {
                p.forma[i][n + 1] = p.forma[i][n];
            }
        }
        for (int i = 0; i < 4; i++) {
            p.forma[i][0] = false;
        }
    }
}

namespace {

// Slides the turned shape back into the bottom-left corner of its box.
void normalizarEnLaCaja() {
    bool banderaColumna0 = true;
    bool banderaFila3 = true;
    while (banderaColumna0 || banderaFila3) {
        for (int k = 0; k < 4; k++) {
            if (piezaActual.forma[k][3]) {
                banderaFila3 = false;
            }
        }
        for (int k = 0; k < 4; k++) {
            if (piezaActual.forma[0][k]) {
                banderaColumna0 = false;
            }
        }
        if (banderaColumna0) {
            modificarPiezaMover(piezaActual, 0);
        }
        if (banderaFila3) {
            modificarPiezaMover(piezaActual, 1);
        }
    }
}

} // namespace

void rotarFicha() {
    const int columnaGuardada = posicXPieza;
    piezaAnterior = piezaActual;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            piezaActual.forma[3 - j][i] = piezaAnterior.forma[i][j];
        }
    }
    normalizarEnLaCaja();
    noDejarPasarALaDerecha();
    if (!seSuperpone()) {
        rotacion = true;
    } else {
        piezaActual = piezaAnterior;
        posicXPieza = columnaGuardada;
    }
}
