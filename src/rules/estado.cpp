#include "rules/estado.h"

#include <new>

#include "presentation/recursos.h"
#include "shell/juego.h"

int wTablero = 10;
int hTablero = 22;
int cantPiezas = 7;

std::vector<std::vector<celda>> grilla;
std::vector<pieza> arrayPiezas;

pieza piezaActual = {};
pieza piezaSiguiente = {};
pieza piezaAnterior = {};

int posicXPieza = 0;
int posicYPieza = 0;
int posicAntXPieza = 0;
int posicAntYPieza = 0;
bool rotacion = false;
int puntos = 0;
bool perdio = false;

// ---- Board cells ----

void vaciarPosicionTablero(int x, int y) {
    grilla[x][y].ficha = fichaVacia;
    grilla[x][y].ocupada = false;
}

void ocuparPosicionTablero(int x, int y, BITMAP* ficha) {
    grilla[x][y].ficha = ficha;
    grilla[x][y].ocupada = true;
}

// The columns are allocated once here and never resized, so cell addresses stay put.
void inicializarGrilla() {
    try {
        grilla.assign(wTablero, std::vector<celda>(hTablero));
    } catch (const std::bad_alloc&) {
        error(MENSAJE_SIN_MEMORIA);
    }
    vaciarGrilla();
}

void vaciarGrilla() {
    for (int x = 0; x < wTablero; x++) {
        for (int y = 0; y < hTablero; y++) {
            vaciarPosicionTablero(x, y);
        }
    }
}

// ---- Catalogue ----

pieza inicializarArrayEnFalse() {
    pieza p;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            p.forma[i][j] = false;
        }
    }
    p.ficha = nullptr;
    return p;
}

namespace {

// Sets the four blocks of one catalogue entry, given as (column, row) pairs.
void ponerBloques(int indice, const int bloques[4][2], BITMAP* ficha) {
    for (int b = 0; b < 4; b++) {
        arrayPiezas[indice].forma[bloques[b][0]][bloques[b][1]] = true;
    }
    arrayPiezas[indice].ficha = ficha;
}

} // namespace

void inicializarPiezas() {
    for (int k = 0; k < cantPiezas; k++) {
        arrayPiezas[k] = inicializarArrayEnFalse();
    }
    const int barra[4][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    const int cuadrado[4][2] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}};
    const int te[4][2] = {{0, 3}, {1, 2}, {1, 3}, {2, 3}};
    const int ele[4][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 3}};
    const int jota[4][2] = {{1, 1}, {1, 2}, {1, 3}, {0, 3}};
    const int zeta[4][2] = {{0, 2}, {1, 2}, {1, 3}, {2, 3}};
    const int ese[4][2] = {{1, 2}, {2, 2}, {0, 3}, {1, 3}};
    ponerBloques(0, barra, fichaNaranja);
    ponerBloques(1, cuadrado, fichaAmarilla);
    ponerBloques(2, te, fichaRosada);
    ponerBloques(3, ele, fichaVerde);
    ponerBloques(4, jota, fichaVioleta);
    ponerBloques(5, zeta, fichaRoja);
    ponerBloques(6, ese, fichaAzul);
}

// ---- The falling piece against the board ----

// The entry column is a fixed 4, not centred on the board.
void reiniciarPosicion() {
    posicAntXPieza = 4;
    posicAntYPieza = 0;
    posicXPieza = 4;
    posicYPieza = 0;
}

// Only blocks are tested; the empty cells of the box may cover anything.
bool seSuperpone() {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (piezaActual.forma[i][j] && grilla[posicXPieza + i][posicYPieza + j].ocupada) {
                return true;
            }
        }
    }
    return false;
}

// Every shape touches box row 3, so the box reaching the last row means a
// block lies on it.
bool seSuperponeEnSigPosic() {
    if (posicYPieza + 4 >= hTablero) {
        return true;
    }
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (piezaActual.forma[i][j] && grilla[posicXPieza + i][posicYPieza + j + 1].ocupada) {
                return true;
            }
        }
    }
    return false;
}

void copiarPiezaActualAGrilla() {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (piezaActual.forma[i][j]) {
                ocuparPosicionTablero(posicXPieza + i, posicYPieza + j, piezaActual.ficha);
            }
        }
    }
}
