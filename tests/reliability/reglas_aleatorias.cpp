// Plays the real rule functions with random commands (left, right, turn, descent) over many
// games and checks after every command what must always hold between two steps: the piece
// inside the grid and off the settled blocks, its shape in the bottom-left corner of its box,
// no full row, the catalogue untouched, and the board and the score equal to what an
// independent model of settling, row removal and awards predicts.
//
//   reglas_aleatorias [seed [commands]]    defaults: seed 1, 1,000,000 commands

#include <allegro.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

#include "presentation/pantalla.h"
#include "presentation/recursos.h"
#include "rules/caida.h"
#include "rules/estado.h"
#include "rules/movimiento.h"
#include "shell/juego.h"
#include "sin_pantalla.h"

namespace {

const int W = 10;
const int H = 22;

// The catalogue as the game must hold it, (column, row) of each block.
const int CATALOGO[7][4][2] = {{{0, 0}, {0, 1}, {0, 2}, {0, 3}}, {{0, 2}, {0, 3}, {1, 2}, {1, 3}},
                               {{0, 3}, {1, 2}, {1, 3}, {2, 3}}, {{0, 1}, {0, 2}, {0, 3}, {1, 3}},
                               {{1, 1}, {1, 2}, {1, 3}, {0, 3}}, {{0, 2}, {1, 2}, {1, 3}, {2, 3}},
                               {{1, 2}, {2, 2}, {0, 3}, {1, 3}}};

// Independent model of the board and the score.
bool modelo[W][H];
std::int64_t puntosEsperados = 0;

std::vector<pieza> catalogoInicial;
unsigned long long paso = 0;
unsigned long long semilla = 1;

[[noreturn]] void fallo(const std::string& que) {
    std::fprintf(stderr,
                 "FAIL at command %llu (seed %llu): %s\n  piece at (%d, %d), score %d, expected "
                 "%lld, period %d\n",
                 paso, semilla, que.c_str(), posicXPieza, posicYPieza, puntos,
                 static_cast<long long>(puntosEsperados), periodo);
    std::exit(1);
}

bool mismaPieza(const pieza& a, const pieza& b) {
    return a.ficha == b.ficha && std::memcmp(a.forma, b.forma, sizeof a.forma) == 0;
}

void sumarEsperado(std::int64_t cantidad) {
    puntosEsperados += cantidad;
    if (puntosEsperados > INT_MAX) {
        puntosEsperados = INT_MAX;
    }
}

bool filaLlenaModelo(int y) {
    for (int x = 0; x < W; x++) {
        if (!modelo[x][y]) {
            return false;
        }
    }
    return true;
}

// Settles the piece into the model and removes its full rows; returns how many.
int asentarEnModelo() {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (piezaActual.forma[i][j]) {
                modelo[posicXPieza + i][posicYPieza + j] = true;
            }
        }
    }
    int n = 0;
    for (int y = 0; y < H; y++) {
        if (filaLlenaModelo(y)) {
            n++;
            for (int j = y; j > 0; j--) {
                for (int x = 0; x < W; x++) {
                    modelo[x][j] = modelo[x][j - 1];
                }
            }
            for (int x = 0; x < W; x++) {
                modelo[x][0] = false;
            }
        }
    }
    return n;
}

bool bloqueadoEnModelo() {
    if (posicYPieza + 4 >= H) {
        return true;
    }
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (piezaActual.forma[i][j] && modelo[posicXPieza + i][posicYPieza + j + 1]) {
                return true;
            }
        }
    }
    return false;
}

bool esFichaDePieza(BITMAP* f) {
    return f == fichaRoja || f == fichaAzul || f == fichaVerde || f == fichaRosada ||
           f == fichaAmarilla || f == fichaNaranja || f == fichaVioleta;
}

void comprobarCatalogo() {
    if (static_cast<int>(arrayPiezas.size()) != 7 || cantPiezas != 7) {
        fallo("catalogue size changed");
    }
    for (int k = 0; k < 7; k++) {
        if (!mismaPieza(arrayPiezas[k], catalogoInicial[k])) {
            fallo("catalogue entry " + std::to_string(k) + " changed");
        }
    }
}

// entradaPerdida: the piece has just entered onto settled blocks and lost the game.
void comprobarInvariantes(bool entradaPerdida) {
    if (posicXPieza < 0 || posicYPieza < 0 || posicYPieza + 3 > H - 1) {
        fallo("piece box outside the grid's rows or left of column 0");
    }
    int bloques = 0;
    bool col0 = false;
    bool fila3 = false;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (!piezaActual.forma[i][j]) {
                continue;
            }
            bloques++;
            col0 = col0 || i == 0;
            fila3 = fila3 || j == 3;
            const int x = posicXPieza + i;
            const int y = posicYPieza + j;
            if (x < 0 || x >= W || y < 0 || y >= H) {
                fallo("block outside the grid");
            }
            if (grilla[x][y].ocupada && !entradaPerdida) {
                fallo("block on an occupied cell");
            }
        }
    }
    if (bloques != 4) {
        fallo("piece has " + std::to_string(bloques) + " blocks");
    }
    if (!col0 || !fila3) {
        fallo("shape does not touch box column 0 and box row 3");
    }
    if (!esFichaDePieza(piezaActual.ficha) || !esFichaDePieza(piezaSiguiente.ficha)) {
        fallo("piece tile is not one of the seven block tiles");
    }
    if (static_cast<int>(grilla.size()) != W) {
        fallo("grid column count changed");
    }
    for (int x = 0; x < W; x++) {
        if (static_cast<int>(grilla[x].size()) != H) {
            fallo("grid row count changed");
        }
        for (int y = 0; y < H; y++) {
            const celda& c = grilla[x][y];
            if (c.ocupada != modelo[x][y]) {
                fallo("cell (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") differs from the model");
            }
            if (c.ocupada ? !esFichaDePieza(c.ficha) : c.ficha != fichaVacia) {
                fallo("cell (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") has a wrong tile");
            }
        }
    }
    for (int y = 0; y < H; y++) {
        bool llena = true;
        for (int x = 0; x < W; x++) {
            llena = llena && grilla[x][y].ocupada;
        }
        if (llena) {
            fallo("row " + std::to_string(y) + " is full between settles");
        }
    }
    if (static_cast<std::int64_t>(puntos) != puntosEsperados) {
        fallo("score differs from the awards counted");
    }
    comprobarCatalogo();
}

// ---- Where the commands steer the piece ----
// Pure random presses keep pieces near the middle and almost never complete a row, so most
// pieces follow a plan (turns, then a column) picked by trying placements on the real move
// and turn functions; a share of the commands stay random on top of it.

struct Plan {
    int giros = 0;
    int columna = 4;
};

struct Guardado {
    pieza actual, anterior;
    int x, y;
    bool rot;
};

Guardado guardar() {
    return {piezaActual, piezaAnterior, posicXPieza, posicYPieza, rotacion};
}

void restaurar(const Guardado& g) {
    piezaActual = g.actual;
    piezaAnterior = g.anterior;
    posicXPieza = g.x;
    posicYPieza = g.y;
    rotacion = g.rot;
}

// Drops the current piece straight down on a copy of the model and rates the result.
int valorarCaida() {
    bool copia[W][H];
    std::memcpy(copia, modelo, sizeof copia);
    int y = posicYPieza;
    auto bloqueado = [&](int yy) {
        if (yy + 4 >= H) {
            return true;
        }
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 4; j++) {
                if (piezaActual.forma[i][j] && copia[posicXPieza + i][yy + j + 1]) {
                    return true;
                }
            }
        }
        return false;
    };
    while (!bloqueado(y)) {
        y++;
    }
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            if (piezaActual.forma[i][j]) {
                copia[posicXPieza + i][y + j] = true;
            }
        }
    }
    int llenas = 0, huecos = 0, alto = 0;
    for (int yy = 0; yy < H; yy++) {
        bool llena = true;
        for (int x = 0; x < W; x++) {
            llena = llena && copia[x][yy];
        }
        llenas += llena;
    }
    for (int x = 0; x < W; x++) {
        bool techo = false;
        for (int yy = 0; yy < H; yy++) {
            if (copia[x][yy]) {
                if (!techo) {
                    alto += H - yy;
                }
                techo = true;
            } else if (techo) {
                huecos++;
            }
        }
    }
    return llenas * 40 - huecos * 12 - alto;
}

Plan planear(std::mt19937_64& gen) {
    Plan p;
    if (gen() % 10 == 0) {
        p.giros = static_cast<int>(gen() % 4);
        p.columna = static_cast<int>(gen() % W);
        return p;
    }
    const Guardado g = guardar();
    int mejor = INT_MIN;
    for (int giros = 0; giros < 4; giros++) {
        for (int col = 0; col < W; col++) {
            restaurar(g);
            for (int k = 0; k < giros; k++) {
                rotarFicha();
            }
            for (int k = 0; k < W && posicXPieza != col; k++) {
                const int antes = posicXPieza;
                moverFichaEjeX(col < posicXPieza ? -1 : 1);
                if (posicXPieza == antes) {
                    break;
                }
            }
            const int v = valorarCaida() * 16 + static_cast<int>(gen() % 16);
            if (v > mejor) {
                mejor = v;
                p.giros = giros;
                p.columna = posicXPieza;
            }
        }
    }
    restaurar(g);
    return p;
}

// The game's own new-game set-up; its gravity timer only raises a flag that this run never
// reads, since the run makes every descent itself. Some games start near the top of the
// score range to reach the saturation.
void nuevaPartida(std::mt19937_64& gen) {
    prepararPartida();
    perdio = false;
    std::memset(modelo, 0, sizeof modelo);
    if (gen() % 8 == 0) {
        puntos = INT_MAX - static_cast<int>(gen() % (gen() % 2 ? 5000 : 3000000));
    }
    puntosEsperados = puntos;
}

// Returns the rows the settle removed, or -1 for a free descent.
int descenso() {
    const pieza siguiente = piezaSiguiente;
    const int x = posicXPieza;
    const int y = posicYPieza;
    if (!bloqueadoEnModelo()) {
        bajarPieza();
        sumarEsperado(5);
        if (posicYPieza != y + 1 || posicXPieza != x || perdio) {
            fallo("a free descent did more than move one row down");
        }
        return -1;
    }
    const int periodoAhora = periodo;
    const int n = asentarEnModelo();
    bajarPieza();
    sumarEsperado(static_cast<std::int64_t>(100) * n * n * (1000 - periodoAhora) + 5);
    if (!mismaPieza(piezaActual, siguiente) || posicXPieza != 4 || posicYPieza != 0) {
        fallo("the next piece did not enter at column 4, row 0");
    }
    bool choca = false;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            choca = choca || (piezaActual.forma[i][j] && modelo[4 + i][j]);
        }
    }
    if (choca != perdio) {
        fallo(choca ? "entry overlaps but the game is not lost" : "game lost without an overlap");
    }
    return n;
}

void lado(int dx) {
    const pieza antes = piezaActual;
    const int x = posicXPieza;
    const int y = posicYPieza;
    moverFichaEjeX(dx);
    if (!mismaPieza(piezaActual, antes) || posicYPieza != y ||
        (posicXPieza != x && posicXPieza != x + dx)) {
        fallo("a sideways move changed more than one column");
    }
}

unsigned long long girosContraLaPared = 0;

void giro() {
    const pieza antes = piezaActual;
    const int x = posicXPieza;
    const int y = posicYPieza;
    rotarFicha();
    if (posicYPieza != y || piezaActual.ficha != antes.ficha) {
        fallo("a turn changed the row or the tile");
    }
    girosContraLaPared += posicXPieza < x;
}

} // namespace

int main(int argc, char** argv) {
    semilla = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    const unsigned long long total = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;

    if (!iniciarBibliotecaSinPantalla()) {
        std::fprintf(stderr, "cannot start the library\n");
        return 1;
    }
    screen = create_bitmap(wPantalla, hPantalla);

    // The game reads its fonts from the working directory.
    const std::string temporal = crearCarpetaTemporal("reglas_aleatorias");
    const char* carpeta = temporal.c_str();
    char previa[4096];
    if (temporal.empty() || getcwd(previa, sizeof previa) == nullptr) {
        std::perror("temp folder");
        return 1;
    }
    for (const char* nombre : {"fuente.pcx", "fuente2.pcx"}) {
        const std::string orig = std::string(CARPETA_FUENTES) + "/" + nombre;
        const std::string dest = std::string(carpeta) + "/" + nombre;
        if (std::system(("cp '" + orig + "' '" + dest + "'").c_str()) != 0) {
            std::fprintf(stderr, "cannot copy %s\n", orig.c_str());
            return 1;
        }
    }
    if (chdir(carpeta) != 0) {
        std::perror("chdir");
        return 1;
    }
    incializarVariables();
    if (chdir(previa) != 0) {
        std::perror("chdir");
    }
    std::system(("rm -rf '" + std::string(carpeta) + "'").c_str());

    for (int k = 0; k < 7; k++) {
        pieza p = inicializarArrayEnFalse();
        for (int b = 0; b < 4; b++) {
            p.forma[CATALOGO[k][b][0]][CATALOGO[k][b][1]] = true;
        }
        if (std::memcmp(p.forma, arrayPiezas[k].forma, sizeof p.forma) != 0) {
            fallo("catalogue entry " + std::to_string(k) + " is not the shape it should be");
        }
    }
    catalogoInicial = arrayPiezas;

    std::mt19937_64 gen(semilla);
    std::srand(static_cast<unsigned>(semilla));
    nuevaPartida(gen);
    comprobarInvariantes(false);
    Plan plan = planear(gen);

    unsigned long long partidas = 1, asentadas = 0, filas = 0, saturadas = 0;
    unsigned long long filasPorAsiento[5] = {};
    for (paso = 1; paso <= total; paso++) {
        const int antesPuntos = puntos;
        // r picks the command: below 25 left, below 50 right, below 75 turn, else descent.
        unsigned r = gen() % 100;
        const bool planeado = gen() % 100 < 94;
        if (planeado) {
            // Follow the plan: turns first, then the column, then down.
            r = plan.giros > 0               ? 50
                : posicXPieza > plan.columna ? 0
                : posicXPieza < plan.columna ? 25
                                             : 75;
            if (plan.giros > 0) {
                plan.giros--;
            }
        }
        const int xAntes = posicXPieza;
        bool nuevaPieza = false;
        if (r < 25) {
            lado(-1);
        } else if (r < 50) {
            lado(1);
        } else if (r < 75) {
            giro();
        } else {
            const int n = descenso();
            if (n >= 0) {
                nuevaPieza = true;
                asentadas++;
                filas += n;
                filasPorAsiento[n]++;
            }
        }
        if (nuevaPieza || (!planeado && r < 75)) {
            plan = planear(gen); // a new piece, or a random press that spoilt the plan
        } else if (r < 50 && posicXPieza == xAntes) {
            plan.columna = posicXPieza; // blocked on the way: go down from here
        }
        if (puntos == INT_MAX && antesPuntos != INT_MAX) {
            saturadas++;
        }
        comprobarInvariantes(perdio);
        // A sped-up game: the period the awards use drops as the real schedule does.
        if (gen() % 400 == 0 && periodo > MINIMA_VEL) {
            periodo = periodo - incrementoDeVelocidad < MINIMA_VEL
                          ? MINIMA_VEL
                          : periodo - incrementoDeVelocidad;
        }
        // Compose a frame now and then, as the game loop does between commands.
        if (paso % 997 == 0) {
            dibujar();
        }
        if (perdio) {
            // The rest of the pass may still run a gravity step on the lost game.
            if (gen() % 4 == 0) {
                const int periodoAhora = periodo;
                if (!bloqueadoEnModelo()) {
                    bajarPieza();
                    sumarEsperado(5);
                } else {
                    const int n = asentarEnModelo();
                    bajarPieza();
                    sumarEsperado(static_cast<std::int64_t>(100) * n * n * (1000 - periodoAhora) +
                                  5);
                }
                if (static_cast<std::int64_t>(puntos) != puntosEsperados) {
                    fallo("score after a step on the lost game differs");
                }
            }
            nuevaPartida(gen);
            comprobarInvariantes(false);
            plan = planear(gen);
            partidas++;
        }
    }
    std::printf("reglas_aleatorias: seed %llu, %llu commands, %llu games, %llu settles, %llu rows "
                "(1:%llu 2:%llu 3:%llu 4:%llu), %llu saturations, %llu turns pushed back from the "
                "right wall: all invariants "
                "held\n",
                semilla, total, partidas, asentadas, filas, filasPorAsiento[1], filasPorAsiento[2],
                filasPorAsiento[3], filasPorAsiento[4], saturadas, girosContraLaPared);
    return 0;
}
