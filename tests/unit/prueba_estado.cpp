// The board grid, the catalogue, the entry position, the two overlap tests and
// the settling copy.
#include <set>

#include "entorno.h"
#include "presentation/recursos.h"
#include "rules/estado.h"

namespace {

using Celdas = std::vector<std::pair<int, int>>;

// Shared fixture for the tests that read or change the global grid. The derived fixtures add only
// a parameter, so each case can use these two helpers.
class Grilla : public PruebaJuego {
  protected:
    // Every one of the 220 cells, hidden rows included, is free and shows fichaVacia.
    void esperarGrillaVacia() {
        // The sizes are asserted before any indexing, because a short grid would be read past its
        // end. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(static_cast<int>(grilla.size()), 10);
        for (int x = 0; x < 10; x++) {
            ASSERT_EQ(static_cast<int>(grilla[x].size()), 22);
            for (int y = 0; y < 22; y++) {
                EXPECT_FALSE(grilla[x][y].ocupada) << "cell " << x << "," << y;
                EXPECT_EQ(grilla[x][y].ficha, fichaVacia) << "cell " << x << "," << y;
            }
        }
    }
    // Dirties every cell first, so that a reset which skips a row or a column leaves an occupied
    // cell for esperarGrillaVacia to find.
    void llenarTodo() {
        for (int x = 0; x < wTablero; x++) {
            for (int y = 0; y < hTablero; y++) {
                ocuparPosicionTablero(x, y, fichaVerde);
            }
        }
    }
};

TEST_F(Grilla, InicializarGrillaDejaLas220CeldasLibres) {
    llenarTodo();
    inicializarGrilla();
    esperarGrillaVacia();
}

TEST_F(Grilla, VaciarGrillaLiberaTodoSinReubicarLasCeldas) {
    llenarTodo();
    // Addresses of the two opposite corners, taken before the call. They are only compared, never
    // read through, so a grid rebuilt elsewhere shows up as a changed address even when its
    // contents are right.
    const celda* primera = &grilla[0][0];
    const celda* ultima = &grilla[9][21];
    vaciarGrilla();
    esperarGrillaVacia();
    EXPECT_EQ(&grilla[0][0], primera);
    EXPECT_EQ(&grilla[9][21], ultima);
}

// One catalogue row. Blocks are {column, row} pairs inside the 4x4 box, and ficha points at the
// global tile variable, which is read only when the row is checked.
struct Entrada {
    const char* nombre;
    Celdas bloques;
    BITMAP** ficha;
};

TEST(Catalogo, CadaPiezaTieneLosBloquesYLaFichaDeSuFila) {
    // Row k describes arrayPiezas[k], so the order of the catalogue is part of what is tested. The
    // block lists are compared as vectors, so their order counts too: column by column, rows
    // rising. The T is {0,3}, then {1,2} and {1,3}, then {2,3}.
    const Entrada tabla[] = {
        {"bar", {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, &fichaNaranja},
        {"square", {{0, 2}, {0, 3}, {1, 2}, {1, 3}}, &fichaAmarilla},
        {"T", {{0, 3}, {1, 2}, {1, 3}, {2, 3}}, &fichaRosada},
        {"L", {{0, 1}, {0, 2}, {0, 3}, {1, 3}}, &fichaVerde},
        {"J", {{0, 3}, {1, 1}, {1, 2}, {1, 3}}, &fichaVioleta},
        {"Z", {{0, 2}, {1, 2}, {1, 3}, {2, 3}}, &fichaRoja},
        {"S", {{0, 3}, {1, 2}, {1, 3}, {2, 2}}, &fichaAzul},
    };
    ASSERT_EQ(static_cast<int>(arrayPiezas.size()), 7);
    std::set<BITMAP*> fichas;
    for (int k = 0; k < 7; k++) {
        const pieza& p = arrayPiezas[k];
        SCOPED_TRACE(tabla[k].nombre);
        EXPECT_EQ(bloquesDe(p), tabla[k].bloques);
        EXPECT_EQ(p.ficha, *tabla[k].ficha);
        // Each piece must touch the left column and the bottom row of its box. The bottom row
        // matters for landing: with the box at row 18, a block in box row 3 lies on board row 21,
        // the last one.
        bool columna0 = false;
        bool fila3 = false;
        for (int n = 0; n < 4; n++) {
            columna0 = columna0 || p.forma[0][n];
            fila3 = fila3 || p.forma[n][3];
        }
        EXPECT_TRUE(columna0);
        EXPECT_TRUE(fila3);
        fichas.insert(p.ficha);
    }
    // The set drops duplicates, so seven entries mean seven different tiles.
    EXPECT_EQ(fichas.size(), 7u) << "two pieces share a tile";
    EXPECT_EQ(fichas.count(nullptr), 0u);
    EXPECT_EQ(fichas.count(fichaVacia), 0u);
}

TEST_F(Grilla, ReiniciarPosicionPoneLaEntradaYLaPosicionAnterior) {
    // None of the four starting values equals its expected result, so a field that is left
    // untouched fails.
    posicXPieza = 7;
    posicYPieza = 12;
    posicAntXPieza = 2;
    posicAntYPieza = 9;
    reiniciarPosicion();
    EXPECT_EQ(posicXPieza, 4);
    EXPECT_EQ(posicYPieza, 0);
    EXPECT_EQ(posicAntXPieza, 4);
    EXPECT_EQ(posicAntYPieza, 0);
}

// Case type shared by both overlap suites: esperado is the answer of whichever function the suite
// calls. x and y place the box's top left corner, while ocupadas holds board cells, not box cells.
struct CasoSuperpone {
    const char* caso;
    int pieza;
    int x, y;
    Celdas ocupadas;
    bool esperado;
};

// Puts the case's piece at its box position over a grid holding its occupied cells.
void colocar(const CasoSuperpone& c) {
    piezaActual = arrayPiezas[c.pieza];
    posicXPieza = c.x;
    posicYPieza = c.y;
    for (auto [x, y] : c.ocupadas) {
        ocuparPosicionTablero(x, y, fichaVerde);
    }
}

class Superpone : public Grilla, public ::testing::WithParamInterface<CasoSuperpone> {};

// Tests the overlap at the piece's present position, without looking one row down.
TEST_P(Superpone, SoloCuentanLosBloques) {
    const CasoSuperpone& c = GetParam();
    colocar(c);
    EXPECT_EQ(seSuperpone(), c.esperado);
}

// Block cells are box position plus box cell. The square at 4,0 covers {4,2}, {4,3}, {5,2} and
// {5,3}, so {5,3} collides while {4,0} or {6,2} only lies in its box. The Z at 7,10 covers {7,12},
// {8,12}, {8,13} and {9,13}, which leaves {9,12} and {7,13} free to be occupied.
INSTANTIATE_TEST_SUITE_P(
    Casos, Superpone,
    ::testing::Values(CasoSuperpone{"RejillaVacia", TE, 4, 0, {}, false},
                      CasoSuperpone{"BarraEnLaFilaOculta0", BARRA, 4, 0, {{4, 0}}, true},
                      CasoSuperpone{"BarraEnLaFilaOculta1", BARRA, 4, 0, {{4, 1}}, true},
                      CasoSuperpone{"BarraJuntoASuColumna", BARRA, 4, 0, {{5, 0}, {3, 3}}, false},
                      CasoSuperpone{"CuadradoSoloSobreCeldasVaciasDeSuCaja",
                                    CUADRADO,
                                    4,
                                    0,
                                    {{4, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 3}, {6, 3}},
                                    false},
                      CasoSuperpone{"CuadradoSobreUnBloque", CUADRADO, 4, 0, {{5, 3}}, true},
                      CasoSuperpone{"TEnLaUltimaFila", TE, 0, 18, {{0, 21}}, true},
                      CasoSuperpone{"TSobreSuEsquinaVacia", TE, 0, 18, {{0, 20}, {2, 20}}, false},
                      CasoSuperpone{"ZEnLaParedDerecha", ZETA, 7, 10, {{9, 13}}, true},
                      CasoSuperpone{"ZBajoSuCeldaVacia", ZETA, 7, 10, {{9, 12}, {7, 13}}, false}),
    [](const auto& info) { return std::string(info.param.caso); });

TEST_F(Grilla, SobreGrillaVaciaCadaPiezaBajaHastaQueLaCajaTocaLaFila21) {
    for (int k = 0; k < 7; k++) {
        piezaActual = arrayPiezas[k];
        posicXPieza = 4;
        // At box row 17 the lowest blocks are on row 20 and can still drop to 21. At 18 they are
        // on 21 and the floor stops them, whatever the shape.
        for (int y = 0; y <= 17; y++) {
            posicYPieza = y;
            EXPECT_FALSE(seSuperponeEnSigPosic()) << "piece " << k << " at row " << y;
        }
        posicYPieza = 18;
        EXPECT_TRUE(seSuperponeEnSigPosic()) << "piece " << k << " at row 18";
    }
}

class Debajo : public Grilla, public ::testing::WithParamInterface<CasoSuperpone> {};

// Same set-up as the other suite, but the question is whether a move of one row down would
// collide.
TEST_P(Debajo, SoloBloqueaUnaCeldaDirectamenteBajoUnBloque) {
    const CasoSuperpone& c = GetParam();
    colocar(c);
    EXPECT_EQ(seSuperponeEnSigPosic(), c.esperado);
}

// The square at 4,10 has its lowest blocks on row 13 in columns 4 and 5, so only {4,14} or {5,14}
// stops it; {6,14} is beside its path and row 15 is still one row away. The S at 3,5 has a block
// at {5,7}, which {5,8} stops. The last bar fills rows 18 to 21 and is stopped by the floor alone.
INSTANTIATE_TEST_SUITE_P(
    Casos, Debajo,
    ::testing::Values(
        CasoSuperpone{"CuadradoJuntoAUnaCeldaOcupada", CUADRADO, 4, 10, {{6, 14}}, false},
        CasoSuperpone{"CuadradoSobreSuColumnaIzquierda", CUADRADO, 4, 10, {{4, 14}}, true},
        CasoSuperpone{"CuadradoSobreSuColumnaDerecha", CUADRADO, 4, 10, {{5, 14}}, true},
        CasoSuperpone{"CuadradoConUnaCeldaDosMasAbajo", CUADRADO, 4, 10, {{4, 15}, {5, 15}}, false},
        // The S's right block sits in box row 2 over an empty box cell.
        CasoSuperpone{"SBajoSuBloqueAlto", ESE, 3, 5, {{5, 8}}, true},
        CasoSuperpone{"TConCeldasJuntoASuPie", TE, 3, 5, {{3, 7}, {5, 7}}, false},
        CasoSuperpone{"LEnLasFilasOcultas", ELE, 4, 0, {{4, 4}}, true},
        CasoSuperpone{"BarraEnLasFilasOcultas", BARRA, 4, 0, {{4, 4}}, true},
        CasoSuperpone{"BarraEnLaUltimaFilaSobreRejillaVacia", BARRA, 9, 18, {}, true}),
    [](const auto& info) { return std::string(info.param.caso); });

// The parameter is an index into arrayPiezas.
class Copia : public Grilla, public ::testing::WithParamInterface<int> {};

TEST_P(Copia, CambiaExactamenteLasCuatroCeldasDeLosBloques) {
    piezaActual = arrayPiezas[GetParam()];
    posicXPieza = 3;
    posicYPieza = 7;
    // The box's empty cells hold settled blocks of another tile; they must stay.
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            // The checkerboard leaves some empty box cells occupied and others free, so a copy
            // that writes the whole box is caught whether it fills or clears them. Cells under the
            // piece's own blocks are left alone.
            if (!piezaActual.forma[i][j] && (i + j) % 2 == 0) {
                ocuparPosicionTablero(3 + i, 7 + j, fichaVerde);
            }
        }
    }
    // Copies by value, taken after the pattern is placed and before the call, so the comparison
    // below sees only what the call changed.
    const auto antes = grilla;
    const pieza piezaAntes = piezaActual;
    copiarPiezaActualAGrilla();
    int cambiadas = 0;
    for (int x = 0; x < wTablero; x++) {
        for (int y = 0; y < hTablero; y++) {
            // The range checks come first and short-circuit, which keeps both indexes within 0 to
            // 3. Cell 5,10 reads forma[2][3].
            const bool esBloque =
                x >= 3 && x < 7 && y >= 7 && y < 11 && piezaAntes.forma[x - 3][y - 7];
            if (esBloque) {
                cambiadas++;
                EXPECT_TRUE(grilla[x][y].ocupada);
                EXPECT_EQ(grilla[x][y].ficha, piezaAntes.ficha);
            } else {
                EXPECT_EQ(grilla[x][y].ocupada, antes[x][y].ocupada) << x << "," << y;
                EXPECT_EQ(grilla[x][y].ficha, antes[x][y].ficha) << x << "," << y;
            }
        }
    }
    // Confirms that the loop met four block cells, so the block checks cannot pass by never
    // running.
    EXPECT_EQ(cambiadas, 4);
    EXPECT_EQ(posicXPieza, 3);
    EXPECT_EQ(posicYPieza, 7);
    EXPECT_TRUE(mismaPieza(piezaActual, piezaAntes));
}

// Range excludes its end, so this gives indexes 0 to 6.
INSTANTIATE_TEST_SUITE_P(TodasLasPiezas, Copia, ::testing::Range(0, 7));

} // namespace
