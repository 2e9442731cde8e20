// Shared set-up of the unit tests: the library started without a display, the
// game's resources made from copies of the committed fonts, and helpers to
// write pieces and grids as text and to compare pixels.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <allegro.h>
#include <gtest/gtest.h>

#include "rules/estado.h"

// Catalogue indices, in catalogue order.
enum { BARRA = 0, CUADRADO, TE, ELE, JOTA, ZETA, ESE };

// Folder holding copies of the fonts; every test runs in it.
const std::string& carpetaDePrueba();

// The buffer as start-up left it, before any frame was composed.
BITMAP* bufferInicial();

std::vector<unsigned char> leerBytes(const std::string& ruta);
void escribirBytes(const std::string& ruta, const std::vector<unsigned char>& datos);

// A piece written as its four box rows, top first, separated by " / ", each
// row four characters for box columns 0 to 3, X for a block.
pieza piezaDeFilas(const std::string& filas, BITMAP* ficha);
std::string filasDe(const pieza& p);
bool mismaPieza(const pieza& a, const pieza& b);
// The (column, row) box cells that hold blocks.
std::vector<std::pair<int, int>> bloquesDe(const pieza& p);

// The grid as 22 strings of 10 characters, '#' for an occupied cell.
std::vector<std::string> dibujoDeGrilla();
// Occupies the '#' cells of the given rows, starting at grid row `primeraFila`.
void ponerFilas(int primeraFila, const std::vector<std::string>& filas, BITMAP* ficha);

// Images.
using Imagen = std::unique_ptr<BITMAP, void (*)(BITMAP*)>;
Imagen nuevaImagen(int w, int h, int color);
Imagen copiaDe(BITMAP* origen);
std::string rgbDe(int color);
// Pixels that differ between the w x h rectangles at (ax, ay) in a and (bx, by) in b.
int pixelesDistintos(BITMAP* a, int ax, int ay, BITMAP* b, int bx, int by, int w, int h);
// Pixels of the given colour in the rectangle (x0, y0)-(x1, y1), corners included.
int contarColor(BITMAP* bmp, int x0, int y0, int x1, int y1, int color);
// Whether the tile-sized square at (x, y) shows exactly the tile.
bool muestraFicha(BITMAP* bmp, int x, int y, BITMAP* ficha);
// Top-left pixel of grid cell (x, y) on screen.
int pantallaX(int x);
int pantallaY(int y);

// Polls the condition every few milliseconds until it holds or the generous
// limit passes; the machines are shared, so no test relies on exact times.
bool esperarHasta(const std::function<bool()>& condicion, int limiteMs = 10000);

// What the game's code asked of the library's timers, caught by this build's
// link-time wrappers (envolturas.cpp), which then make the real call: each
// call as its line of code, "install_int(pasoUnPeriodo, 600)", and main()'s
// "init()" and "jugarPartidas()". Emptied before every test.
std::vector<std::string> llamadasRegistradas();
void borrarLlamadas();
// The timers installed and not removed since, each with its period in ms.
std::map<std::string, long> temporizadoresActivos();
// Runs at each wrapped call, rest() of the game's code included, as it is
// made ("rest(10)", "install_int(pasoUnPeriodo, 600)"): a test acts there as
// the player would while the game runs (a key pressed as a wait sleeps).
// Cleared before every test.
void alLlamar(std::function<void(const std::string&)> accion);
// How the game's set_gfx_mode calls are answered (a link-time wrapper too):
// unset, by the library, which has no display here; set, by the function,
// given the size asked, returning the status and standing for the graphics
// driver (it sets `screen`). Cleared before every test.
void responderModoGrafico(std::function<int(int ancho, int alto)> respuesta);
// Before every test: the above emptied, and a limit of 30 s on the game's
// calls to them, after which the test process ends as failed.
void vigilarCadaPrueba();

// Puts the game state back to a known start: empty grid, score 0, period 600,
// flags and keys lowered, timers removed, the bar falling and the square next.
void reiniciarEstado();

class PruebaJuego : public ::testing::Test {
  protected:
    void SetUp() override {
        reiniciarEstado();
    }
    void TearDown() override;
};
