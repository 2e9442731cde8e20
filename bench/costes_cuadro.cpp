// What the work inside one pass of the game costs, on a memory screen: the
// frame, a descent step (a plain one and one that settles the piece), the row
// removal with four full rows, and the turn of each of the seven pieces.
#include <benchmark/benchmark.h>

#include "pantalla_en_memoria.h"
#include "presentation/pantalla.h"
#include "rules/movimiento.h"

namespace {

// A mid-game picture: a few settled rows and a piece in the middle.
void tableroDeMitadDePartida() {
    vaciarGrilla();
    llenarFilas(16, 21, 3);
    piezaActual = arrayPiezas[2];
    posicXPieza = posicAntXPieza = 4;
    posicYPieza = posicAntYPieza = 6;
    puntos = 123456;
}

void BM_dibujar(benchmark::State& state) {
    tableroDeMitadDePartida();
    for (auto _ : state) {
        dibujar();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_dibujar);

// One row down through open space; the piece goes back up before the floor.
void BM_bajarPieza(benchmark::State& state) {
    vaciarGrilla();
    piezaActual = arrayPiezas[2];
    reiniciarPosicion();
    for (auto _ : state) {
        bajarPieza();
        if (posicYPieza >= 16) {
            posicYPieza = 0;
        }
    }
    benchmark::DoNotOptimize(puntos);
}
BENCHMARK(BM_bajarPieza);

// The step that settles a piece on the floor: into the grid, the row check,
// the next piece and its panel. Emptying the grid again is in the figure.
void BM_bajarPiezaAsentando(benchmark::State& state) {
    for (auto _ : state) {
        vaciarGrilla();
        piezaActual = arrayPiezas[2];
        posicXPieza = 4;
        posicYPieza = hTablero - 4;
        bajarPieza();
        perdio = false;
    }
    benchmark::DoNotOptimize(puntos);
}
BENCHMARK(BM_bajarPiezaAsentando);

// Four full rows at the bottom under a half-full one; refilling them is in
// the figure (40 cell writes).
void BM_borrarLineasCompletas(benchmark::State& state) {
    vaciarGrilla();
    int filas = 0;
    for (auto _ : state) {
        llenarFilas(hTablero - 5, hTablero - 5, 5);
        llenarFilas(hTablero - 4, hTablero - 1, -1);
        filas = borrarLineasCompletas();
        benchmark::DoNotOptimize(filas);
    }
    state.counters["rows"] = filas;
}
BENCHMARK(BM_borrarLineasCompletas);

// A successful quarter turn of catalogue piece N in open space.
void BM_rotarFicha(benchmark::State& state) {
    vaciarGrilla();
    piezaActual = arrayPiezas[state.range(0)];
    posicXPieza = 4;
    posicYPieza = 8;
    for (auto _ : state) {
        rotarFicha();
        posicXPieza = 4;
        benchmark::DoNotOptimize(piezaActual);
    }
}
BENCHMARK(BM_rotarFicha)->DenseRange(0, 6);

} // namespace

int main(int argc, char** argv) {
    if (!prepararPantallaEnMemoria()) {
        std::fprintf(stderr, "costes_cuadro: cannot start the resources\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
