/*
 * Composes each frame in the off-screen buffer and copies it to the screen in one blit, so
 * half-drawn steps are not shown. The board and the falling piece both go through one helper that
 * turns a grid cell into pixels, with the two top rows of the grid hidden. The previous position
 * and the rotation flag are shared with the game rules and tell a frame what to wipe. The score is
 * redrawn with every frame, while the next-piece panel stays in the buffer until its own function
 * is called again.
 */
#include "presentation/pantalla.h"

#include "presentation/recursos.h"

int wPantalla = 680;
int hPantalla = 480;
int separaWTablero = 240;
int separaHTablero = 40;
int separaWScore = 40;
int separaHScore = 100;
int POSIC_X_SIG_PIEZA = 510;
int POSIC_Y_SIG_PIEZA = 100;

namespace {

// Copies a whole tile onto the square of grid cell (x, y).
void copiarFichaACelda(BITMAP* ficha, int x, int y) {
    // Row 2 is the first one shown, hence y - 2. With 20-pixel tiles, cell (3, 5) lands at 240 +
    // 60 = 300 across and 40 + 60 = 100 down.
    blit(ficha, buffer, 0, 0, separaWTablero + x * tamanoFicha,
         separaHTablero + (y - 2) * tamanoFicha, tamanoFicha, tamanoFicha);
}

// Paints `ficha` over every block of p at box (x, y) that falls on a visible
// cell; the hidden rows and anything outside the columns are skipped.
void pintarBloquesVisibles(const pieza& p, int x, int y, BITMAP* ficha) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (!p.forma[i][j]) {
                continue;
            }
            // The first index of forma runs across and the second down.
            const int cx = x + i;
            const int cy = y + j;
            if (cx >= 0 && cx < wTablero && cy > 1 && cy < hTablero) {
                copiarFichaACelda(ficha, cx, cy);
            }
        }
    }
}

} // namespace

void dibujar() {
    dibujarScoreABuffer();
    dibujarTableroABUffer();
    // After a rotation the shape to wipe is the one in piezaAnterior, not piezaActual. Clearing
    // the flag makes the next frame wipe piezaActual again.
    if (rotacion) {
        borrarPiezaDeBuffer(piezaAnterior, posicAntXPieza, posicAntYPieza);
        rotacion = false;
    } else {
        borrarPiezaDeBuffer(piezaActual, posicAntXPieza, posicAntYPieza);
    }
    // Drawn after the wipe because the old and new boxes can overlap; the position is then kept as
    // the one the next frame wipes.
    dibujarPiezaABuffer(piezaActual, posicXPieza, posicYPieza);
    posicAntXPieza = posicXPieza;
    posicAntYPieza = posicYPieza;
    blit(buffer, screen, 0, 0, 0, 0, wPantalla, hPantalla);
}

void dibujarTableroABUffer() {
    for (int x = 0; x < wTablero; x++) {
        for (int y = 2; y < hTablero; y++) {
            copiarFichaACelda(grilla[x][y].ocupada ? grilla[x][y].ficha : fichaVacia, x, y);
        }
    }
}

void borrarPiezaDeBuffer(pieza p, int x, int y) {
    pintarBloquesVisibles(p, x, y, fichaVacia);
}

void dibujarPiezaABuffer(pieza p, int x, int y) {
    pintarBloquesVisibles(p, x, y, p.ficha);
}

std::string textoDelScore(int valor) {
    std::string texto = std::to_string(valor);
    const int largo = static_cast<int>(texto.size());
    // 1234 has four digits, so six zeros go in front: "0000001234". The largest 32-bit int already
    // has ten digits and is left as it is.
    if (largo < 10) {
        texto.insert(0, static_cast<std::size_t>(10 - largo), '0');
    }
    return texto;
}

void dibujarScoreABuffer() {
    const std::string texto = textoDelScore(puntos);
    // The texts are drawn with background -1, which is transparent, so the old digits would show
    // through if the panel were not filled first.
    rectfill(buffer, separaWScore, separaHScore, separaWScore + 180, separaHScore + 100,
             COLOR_FONDO);
    textout_ex(buffer, fuenteScore, "Score:", separaWScore, separaHScore, COLOR_SCORE, -1);
    textout_ex(buffer, fuenteScore, texto.c_str(), separaWScore, separaHScore + 20, COLOR_SCORE,
               -1);
}

void dibujarSiguientePieza() {
    // The area cleared covers the heading and, 40 pixels below it, a box of four by four tiles:
    // from y 100 down to 100 + 80 + 40 = 220.
    rectfill(buffer, POSIC_X_SIG_PIEZA, POSIC_Y_SIG_PIEZA, POSIC_X_SIG_PIEZA + 4 * tamanoFicha,
             POSIC_Y_SIG_PIEZA + 4 * tamanoFicha + 40, COLOR_FONDO);
    textout_ex(buffer, fuenteScore, "Next", POSIC_X_SIG_PIEZA, POSIC_Y_SIG_PIEZA, COLOR_SCORE, -1);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (piezaSiguiente.forma[i][j]) {
                blit(piezaSiguiente.ficha, buffer, 0, 0, POSIC_X_SIG_PIEZA + i * tamanoFicha,
                     POSIC_Y_SIG_PIEZA + 40 + j * tamanoFicha, tamanoFicha, tamanoFicha);
            }
        }
    }
}
