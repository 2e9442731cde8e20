/*
 * Builds the environment the unit tests run in and the helpers they use to set up boards, read
 * state back and compare images. main registers the environment, whose SetUp makes a temporary
 * folder, starts the library without a display and loads the game's resources before the first
 * test. The tests then share the game's global state, which reiniciarEstado returns to a known
 * start. The text helpers write rows from top to bottom, while pieces and grid are indexed by
 * column first.
 */
#include "entorno.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "presentation/pantalla.h"
#include "presentation/recursos.h"
#include "shell/juego.h"
#include "sin_pantalla.h"

namespace fs = std::filesystem;

namespace {

std::string carpeta;
BITMAP* copiaInicial = nullptr;

// Runs from TearDown and again at exit, which covers processes that call exit before TearDown. The
// second call finds nothing to remove, and the error_code overload reports failures without
// throwing.
void borrarCarpeta() {
    std::error_code ec;
    if (!carpeta.empty()) {
        fs::remove_all(carpeta, ec);
    }
}

// The message box, as the death tests see it: one tagged line on stderr.
void cajaDeMensaje(const char* mensaje) {
    std::fprintf(stderr, "[message box] %s\n", mensaje);
}

// A "threadsafe" death test runs the program again in its child, so the child passes through SetUp
// too and gets a folder of its own.
class EntornoBiblioteca : public ::testing::Environment {
  public:
    void SetUp() override {
        char plantilla[] = "/tmp/gravane-unit-XXXXXX";
        ASSERT_NE(mkdtemp(plantilla), nullptr);
        carpeta = plantilla;
        std::atexit(borrarCarpeta);
        for (const char* nombre : {"fuente.pcx", "fuente2.pcx"}) {
            fs::copy_file(fs::path(CARPETA_ASSETS) / nombre, fs::path(carpeta) / nombre);
        }
        // Must come before incializarVariables, which loads the fonts by bare name from the
        // current folder.
        fs::current_path(carpeta);

        ASSERT_TRUE(iniciarBibliotecaSinPantalla());
        system_driver->message = cajaDeMensaje;

        incializarVariables();
        // Keeps the buffer as start-up left it, copied before any test can draw over it.
        copiaInicial = create_bitmap(wPantalla, hPantalla);
        blit(buffer, copiaInicial, 0, 0, 0, 0, wPantalla, hPantalla);
        screen = create_bitmap(wPantalla, hPantalla);
        clear_to_color(screen, makecol(0, 0, 0));
    }
    void TearDown() override {
        borrarCarpeta();
    }
};

} // namespace

const std::string& carpetaDePrueba() {
    return carpeta;
}

BITMAP* bufferInicial() {
    return copiaInicial;
}

std::vector<unsigned char> leerBytes(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

void escribirBytes(const std::string& ruta, const std::vector<unsigned char>& datos) {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(datos.data()),
            static_cast<std::streamsize>(datos.size()));
}

// Only 'X' and '.' advance the cell, so spaces and slashes are free separators. In "XX.. / .X..",
// the sixth cell is column 1 of row 1 and sets forma[1][1]. The text may hold at most 16 cells.
pieza piezaDeFilas(const std::string& filas, BITMAP* ficha) {
    pieza p = inicializarArrayEnFalse();
    p.ficha = ficha;
    int fila = 0;
    int columna = 0;
    for (char c : filas) {
        if (c == 'X' || c == '.') {
            p.forma[columna][fila] = c == 'X';
            if (++columna == 4) {
                columna = 0;
                fila++;
            }
        }
    }
    return p;
}

std::string filasDe(const pieza& p) {
    std::string texto;
    for (int j = 0; j < 4; j++) {
        if (j > 0) {
            texto += " / ";
        }
        for (int i = 0; i < 4; i++) {
            texto += p.forma[i][j] ? 'X' : '.';
        }
    }
    return texto;
}

// Tiles are compared by pointer, so two bitmaps with equal pixels still count as different.
bool mismaPieza(const pieza& a, const pieza& b) {
    return filasDe(a) == filasDe(b) && a.ficha == b.ficha;
}

// Pairs are (column, row), ordered by column and then row: a square in the bottom-left corner
// gives (0,2), (0,3), (1,2), (1,3).
std::vector<std::pair<int, int>> bloquesDe(const pieza& p) {
    std::vector<std::pair<int, int>> bloques;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (p.forma[i][j]) {
                bloques.emplace_back(i, j);
            }
        }
    }
    return bloques;
}

std::vector<std::string> dibujoDeGrilla() {
    std::vector<std::string> filas(hTablero, std::string(wTablero, '.'));
    for (int x = 0; x < wTablero; x++) {
        for (int y = 0; y < hTablero; y++) {
            if (grilla[x][y].ocupada) {
                filas[y][x] = '#';
            }
        }
    }
    return filas;
}

// Cells not marked '#' keep what they held. Each string needs at least wTablero characters, and
// the last row must stay below hTablero.
void ponerFilas(int primeraFila, const std::vector<std::string>& filas, BITMAP* ficha) {
    for (std::size_t k = 0; k < filas.size(); k++) {
        for (int x = 0; x < wTablero; x++) {
            if (filas[k][x] == '#') {
                ocuparPosicionTablero(x, primeraFila + static_cast<int>(k), ficha);
            }
        }
    }
}

Imagen nuevaImagen(int w, int h, int color) {
    Imagen img(create_bitmap(w, h), destroy_bitmap);
    clear_to_color(img.get(), color);
    return img;
}

Imagen copiaDe(BITMAP* origen) {
    Imagen img(create_bitmap(origen->w, origen->h), destroy_bitmap);
    blit(origen, img.get(), 0, 0, 0, 0, origen->w, origen->h);
    return img;
}

std::string rgbDe(int color) {
    return "(" + std::to_string(getr(color)) + ", " + std::to_string(getg(color)) + ", " +
           std::to_string(getb(color)) + ")";
}

int pixelesDistintos(BITMAP* a, int ax, int ay, BITMAP* b, int bx, int by, int w, int h) {
    int distintos = 0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            if (getpixel(a, ax + x, ay + y) != getpixel(b, bx + x, by + y)) {
                distintos++;
            }
        }
    }
    return distintos;
}

// Both corners are included: x0 = 0 with x1 = 9 covers ten columns.
int contarColor(BITMAP* bmp, int x0, int y0, int x1, int y1, int color) {
    int cuenta = 0;
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            if (getpixel(bmp, x, y) == color) {
                cuenta++;
            }
        }
    }
    return cuenta;
}

bool muestraFicha(BITMAP* bmp, int x, int y, BITMAP* ficha) {
    return pixelesDistintos(bmp, x, y, ficha, 0, 0, tamanoFicha, tamanoFicha) == 0;
}

int pantallaX(int x) {
    return separaWTablero + x * tamanoFicha;
}

// Grid row 2 is the first one drawn at the board's top edge; rows 0 and 1 map above it.
int pantallaY(int y) {
    return separaHTablero + (y - 2) * tamanoFicha;
}

// The condition is tested before the clock, so even a limit of 0 gives it one try.
bool esperarHasta(const std::function<bool()>& condicion, int limiteMs) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(limiteMs);
    while (!condicion()) {
        if (std::chrono::steady_clock::now() > limite) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void reiniciarEstado() {
    // The timers go first, or a tick arriving midway could change state that has just been reset.
    remove_int(aumentarVelocidad);
    remove_int(pasoUnPeriodo);
    for (int k = 0; k < KEY_MAX; k++) {
        key[k] = 0;
    }
    bajarPiezaPeriodo = false;
    flagAumentarVelocidad = false;
    actualizado = false;
    salirPrograma = false;
    vaciarGrilla();
    puntos = 0;
    periodo = 600;
    perdio = false;
    rotacion = false;
    piezaActual = arrayPiezas[BARRA];
    piezaSiguiente = arrayPiezas[CUADRADO];
    piezaAnterior = arrayPiezas[BARRA];
    reiniciarPosicion();
}

// Stops timers and releases keys that a test left active, so they can't act on whatever runs next.
void PruebaJuego::TearDown() {
    remove_int(aumentarVelocidad);
    remove_int(pasoUnPeriodo);
    for (int k = 0; k < KEY_MAX; k++) {
        key[k] = 0;
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The library's timer thread runs in every test process, so a death test
    // starts its child afresh instead of forking a threaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::AddGlobalTestEnvironment(new EntornoBiblioteca);
    vigilarCadaPrueba();
    return RUN_ALL_TESTS();
}
