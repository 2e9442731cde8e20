// Game state: the board grid, the piece record, the catalogue of the seven
// pieces, the falling/next piece slots, the score and the lost flag, with the
// primitive operations the other rule modules are built from.
#pragma once

#include <vector>

struct BITMAP; // the library's image; the rules only ever hold tile handles

// A piece: its blocks inside a 4 x 4 box, indexed [column][row], and its tile.
struct pieza {
    bool forma[4][4]; // true where the piece has a block: [box column][box row]
    BITMAP* ficha;    // tile drawn for each block (a copy of the handle)
};

// A board cell.
struct celda {
    BITMAP* ficha; // fichaVacia while empty, else the tile of the settled piece
    bool ocupada;  // true while the cell holds a settled block
};

extern int wTablero;   // grid columns (10), also the right wall
extern int hTablero;   // grid rows (22), the two hidden top rows included
extern int cantPiezas; // catalogue entries (7)

extern std::vector<std::vector<celda>> grilla; // the board, grilla[column][row], row 0 on top
extern std::vector<pieza> arrayPiezas;         // the catalogue, filled once, never changed

extern pieza piezaActual;    // the falling piece in its present orientation
extern pieza piezaSiguiente; // the next piece, shown in the next-piece panel
extern pieza piezaAnterior;  // the falling piece as it was before its last turn

extern int posicXPieza;    // grid column of box column 0
extern int posicYPieza;    // grid row of box row 0
extern int posicAntXPieza; // box column where the falling piece was last drawn
extern int posicAntYPieza; // box row where the falling piece was last drawn
extern bool rotacion;      // the piece has been turned since it was last drawn
extern int puntos;         // the score
extern bool perdio;        // the current game is lost

// Building and emptying the board.
void inicializarGrilla();
void vaciarGrilla();
void vaciarPosicionTablero(int x, int y);
void ocuparPosicionTablero(int x, int y, BITMAP* ficha);

// The catalogue.
void inicializarPiezas();
pieza inicializarArrayEnFalse();

// The falling piece against the board.
void reiniciarPosicion();
bool seSuperpone();
bool seSuperponeEnSigPosic();
void copiarPiezaActualAGrilla();
