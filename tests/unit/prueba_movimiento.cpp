// Sideways moves, the right-wall push-back and the clockwise turn.
#include "entorno.h"
#include "presentation/recursos.h"
#include "rules/movimiento.h"

namespace {

using Celdas = std::vector<std::pair<int, int>>;

// The four orientations of each piece, one turn apart, catalogue orientation first.
const char* const ORIENTACIONES[7][4] = {
    {"X... / X... / X... / X...", ".... / .... / .... / XXXX", "X... / X... / X... / X...",
     ".... / .... / .... / XXXX"},
    {".... / .... / XX.. / XX..", ".... / .... / XX.. / XX..", ".... / .... / XX.. / XX..",
     ".... / .... / XX.. / XX.."},
    {".... / .... / .X.. / XXX.", ".... / X... / XX.. / X...", ".... / .... / XXX. / .X..",
     ".... / .X.. / XX.. / .X.."},
    {".... / X... / X... / XX..", ".... / .... / XXX. / X...", ".... / XX.. / .X.. / .X..",
     ".... / .... / ..X. / XXX."},
    {".... / .X.. / .X.. / XX..", ".... / .... / X... / XXX.", ".... / XX.. / X... / X...",
     ".... / .... / XXX. / ..X."},
    {".... / .... / XX.. / .XX.", ".... / .X.. / XX.. / X...", ".... / .... / XX.. / .XX.",
     ".... / .X.. / XX.. / X..."},
    {".... / .... / .XX. / XX..", ".... / X... / XX.. / .X..", ".... / .... / .XX. / XX..",
     ".... / X... / XX.. / .X.."},
};

// The result is a column of the four-wide box, not of the grid, and a piece without blocks would
// give 0. The wall cases use 9 - c as the last box column that fits: the upright T gives c = 2, so
// its box stops at column 7.
int columnaMasALaDerecha(const pieza& p) {
    int c = 0;
    for (auto [i, j] : bloquesDe(p)) {
        c = std::max(c, i);
    }
    return c;
}

// Adds the box's place to each block of piezaActual. The tests compare the vectors with ==, so
// their expected lists must keep the order of bloquesDe: by column, then from top to bottom.
Celdas celdasEnGrilla() {
    Celdas celdas;
    for (auto [i, j] : bloquesDe(piezaActual)) {
        celdas.emplace_back(posicXPieza + i, posicYPieza + j);
    }
    return celdas;
}

// The parameter indexes both arrayPiezas and ORIENTACIONES, so the two must list the pieces in the
// same order.
class Giro : public PruebaJuego, public ::testing::WithParamInterface<int> {};

// In open space, at column 0 and in the hidden rows, every turn gives the next
// orientation of the table without moving the box, and four give the piece back.
TEST_P(Giro, CadaGiroDaLaOrientacionSiguienteSinMoverLaCaja) {
    const int k = GetParam();
    // None of these boxes is near the right wall: even the lying bar at column 4 ends at column 7,
    // so no push-back takes part.
    for (auto [x, y] : Celdas{{3, 8}, {0, 8}, {4, 0}}) {
        SCOPED_TRACE("box at " + std::to_string(x) + "," + std::to_string(y));
        piezaActual = arrayPiezas[k];
        posicXPieza = x;
        posicYPieza = y;
        for (int t = 1; t <= 4; t++) {
            const pieza antes = piezaActual;
            // Lowered before each turn, so that finding it raised below proves that this turn
            // raised it.
            rotacion = false;
            rotarFicha();
            // At t = 4 the index wraps to 0, the catalogue orientation.
            EXPECT_EQ(filasDe(piezaActual), ORIENTACIONES[k][t % 4]) << "turn " << t;
            EXPECT_EQ(piezaActual.ficha, arrayPiezas[k].ficha);
            EXPECT_TRUE(mismaPieza(piezaAnterior, antes));
            EXPECT_TRUE(rotacion);
            EXPECT_EQ(posicXPieza, x);
            EXPECT_EQ(posicYPieza, y);
        }
        EXPECT_TRUE(mismaPieza(piezaActual, arrayPiezas[k]));
    }
}

TEST_P(Giro, MuchosGirosNoCambianElCatalogo) {
    // A copy taken before the turns, to compare with the live catalogue afterwards. With 101 turns
    // a piece ends one turn past its first orientation (101 % 4 = 1), so a turn that wrote into
    // arrayPiezas would show for every piece but the square, which looks the same at each turn.
    const std::vector<pieza> catalogo = arrayPiezas;
    piezaActual = arrayPiezas[GetParam()];
    posicXPieza = 3;
    posicYPieza = 8;
    for (int n = 0; n < 101; n++) {
        rotarFicha();
    }
    for (int k = 0; k < 7; k++) {
        EXPECT_TRUE(mismaPieza(arrayPiezas[k], catalogo[k])) << "entry " << k;
    }
}

// Right at the right wall and Left at the left wall leave the column as it is,
// for every orientation; a move that fits changes the column by exactly one.
TEST_P(Giro, LasParedesDetienenCadaOrientacion) {
    const int k = GetParam();
    for (int t = 0; t < 4; t++) {
        SCOPED_TRACE(ORIENTACIONES[k][t]);
        // Built from its rows instead of by turning, so the wall cases don't depend on rotarFicha.
        const pieza forma = piezaDeFilas(ORIENTACIONES[k][t], arrayPiezas[k].ficha);
        const int c = columnaMasALaDerecha(forma);
        piezaActual = forma;
        posicYPieza = 8;

        // Puts the rightmost block in column 10, one past the last. The lying bar has c = 3, so
        // its box goes from 7 back to 6.
        posicXPieza = 10 - c;
        noDejarPasarALaDerecha();
        EXPECT_EQ(posicXPieza, 9 - c) << "push-back from one past the wall";

        posicXPieza = 9 - c;
        moverFichaEjeX(1);
        EXPECT_EQ(posicXPieza, 9 - c) << "Right at the right wall";
        moverFichaEjeX(-1);
        EXPECT_EQ(posicXPieza, 8 - c) << "Left away from the wall";

        // Every orientation in the table has a block in box column 0, so for all of them the box
        // at column 0 touches the left wall.
        posicXPieza = 0;
        moverFichaEjeX(-1);
        EXPECT_EQ(posicXPieza, 0) << "Left at the left wall";
        moverFichaEjeX(1);
        EXPECT_EQ(posicXPieza, 1) << "Right away from the wall";

        EXPECT_EQ(posicYPieza, 8);
        EXPECT_TRUE(mismaPieza(piezaActual, forma));
    }
}

INSTANTIATE_TEST_SUITE_P(TodasLasPiezas, Giro, ::testing::Range(0, 7));

// One sideways move with the box at row 10: the piece's catalogue index, its starting column, the
// grid cells settled beforehand, the step, and the column expected afterwards, equal to x when the
// move is refused.
struct CasoMovida {
    const char* caso;
    int pieza;
    int x;
    Celdas ocupadas;
    int dx;
    int esperado;
};

class Movida : public PruebaJuego, public ::testing::WithParamInterface<CasoMovida> {};

TEST_P(Movida, SoloUnBloqueSobreUnaCeldaOcupadaLaRechaza) {
    const CasoMovida& c = GetParam();
    piezaActual = arrayPiezas[c.pieza];
    posicXPieza = c.x;
    posicYPieza = 10;
    for (auto [x, y] : c.ocupadas) {
        ocuparPosicionTablero(x, y, fichaVerde);
    }
    // Taken after the cells are settled, to show that neither an accepted nor a refused move
    // writes to the grid.
    const auto grillaAntes = dibujoDeGrilla();
    moverFichaEjeX(c.dx);
    EXPECT_EQ(posicXPieza, c.esperado);
    EXPECT_EQ(posicYPieza, 10);
    EXPECT_TRUE(mismaPieza(piezaActual, arrayPiezas[c.pieza]));
    EXPECT_EQ(dibujoDeGrilla(), grillaAntes);
    EXPECT_FALSE(rotacion);
}

// The T at (4, 10) has blocks at (4, 13), (5, 12), (5, 13) and (6, 13).
INSTANTIATE_TEST_SUITE_P(
    Casos, Movida,
    ::testing::Values(
        CasoMovida{"IzquierdaContraUnBloque", TE, 4, {{3, 13}}, -1, 4},
        CasoMovida{"DerechaContraUnBloque", TE, 4, {{7, 13}}, 1, 4},
        CasoMovida{"IzquierdaJuntoAUnBloqueBajoCeldaVacia", TE, 4, {{3, 12}}, -1, 3},
        CasoMovida{
            "DerechaConBloquesSoloBajoCeldasVacias", CUADRADO, 4, {{6, 10}, {6, 11}, {8, 12}}, 1, 5},
        CasoMovida{"PieDeLaLEnLaPared", ELE, 8, {}, 1, 8},
        CasoMovida{"BarraEnLaPared", BARRA, 9, {}, 1, 9}),
    [](const auto& info) { return std::string(info.param.caso); });

// Turned at column 9 the bar would cover columns 9 to 12, so the box is pushed back three columns
// to 6.
TEST_F(PruebaJuego, LaBarraEnLaUltimaColumnaGiraEmpujadaHastaLaColumna6) {
    piezaActual = arrayPiezas[BARRA];
    posicXPieza = 9;
    posicYPieza = 10;
    rotarFicha();
    EXPECT_EQ(filasDe(piezaActual), ".... / .... / .... / XXXX");
    EXPECT_EQ(posicXPieza, 6);
    EXPECT_EQ(posicYPieza, 10);
    EXPECT_EQ(celdasEnGrilla(), (Celdas{{6, 13}, {7, 13}, {8, 13}, {9, 13}}));
    EXPECT_TRUE(rotacion);

    // The push-back is not undone by the next turn: the upright bar stands in box column 0, so it
    // stays in column 6 and doesn't return to 9.
    rotacion = false;
    rotarFicha();
    EXPECT_EQ(celdasEnGrilla(), (Celdas{{6, 10}, {6, 11}, {6, 12}, {6, 13}}));
    EXPECT_TRUE(rotacion);
}

// A refused turn puts back the saved column, not the pushed-back one, and
// leaves rotacion as it was, raised or not.
TEST_F(PruebaJuego, UnGiroRechazadoTrasElEmpujeDevuelveLaColumnaGuardada) {
    // These are the cells that the pushed-back lying bar would newly cover in row 13. Column 9 is
    // left out because the upright bar already stands there.
    for (int ocupada : {6, 7, 8}) {
        for (bool rotacionAntes : {false, true}) {
            SCOPED_TRACE("occupied (" + std::to_string(ocupada) + ", 13), rotacion " +
                         std::to_string(rotacionAntes));
            // Without this the block settled in the previous round would remain and could be the
            // one that refuses the turn.
            vaciarGrilla();
            ocuparPosicionTablero(ocupada, 13, fichaVerde);
            piezaActual = arrayPiezas[BARRA];
            posicXPieza = 9;
            posicYPieza = 10;
            // Both starting values are tried, since a refusal that always lowered or always raised
            // the flag would pass with one of them.
            rotacion = rotacionAntes;
            rotarFicha();
            EXPECT_EQ(posicXPieza, 9);
            EXPECT_EQ(posicYPieza, 10);
            EXPECT_TRUE(mismaPieza(piezaActual, arrayPiezas[BARRA]));
            EXPECT_TRUE(mismaPieza(piezaAnterior, arrayPiezas[BARRA]));
            EXPECT_EQ(rotacion, rotacionAntes);
        }
    }
}

TEST_F(PruebaJuego, LaTEnLaEntradaGiraSobreSuFilaMasBaja) {
    piezaActual = arrayPiezas[TE];
    reiniciarPosicion();
    // The cells place the entry box at (4, 0). The turned T is three rows high and still rests on
    // row 3, so it fits below the top without moving the box.
    ASSERT_EQ(celdasEnGrilla(), (Celdas{{4, 3}, {5, 2}, {5, 3}, {6, 3}}));
    rotarFicha();
    EXPECT_EQ(celdasEnGrilla(), (Celdas{{4, 1}, {4, 2}, {4, 3}, {5, 2}}));
    EXPECT_EQ(posicXPieza, 4);
    EXPECT_EQ(posicYPieza, 0);
}

// The turned T covers (4, 11), (4, 12), (4, 13) and (5, 12); the occupied cells
// lie under box cells that are empty before and after the turn.
TEST_F(PruebaJuego, UnGiroConCeldasOcupadasSoloBajoCeldasVaciasDeLaCajaSeHace) {
    piezaActual = arrayPiezas[TE];
    posicXPieza = 4;
    posicYPieza = 10;
    // Relative to the box these are (3, 0), (2, 2), (1, 1) and (3, 3). A check of the whole box
    // instead of its blocks would refuse this turn.
    for (auto [x, y] : Celdas{{7, 10}, {6, 12}, {5, 11}, {7, 13}}) {
        ocuparPosicionTablero(x, y, fichaVerde);
    }
    rotarFicha();
    EXPECT_TRUE(rotacion);
    EXPECT_EQ(filasDe(piezaActual), ORIENTACIONES[TE][1]);
}

TEST_F(PruebaJuego, UnGiroSobreUnaCeldaOcupadaSeRechazaSinEmpuje) {
    piezaActual = arrayPiezas[TE];
    posicXPieza = 4;
    posicYPieza = 10;
    // This is box cell (0, 1), empty in the T as it stands but covered once it turns. At column 4
    // the box needs no push-back, so the overlap alone refuses the turn.
    ocuparPosicionTablero(4, 11, fichaVerde);
    rotarFicha();
    EXPECT_FALSE(rotacion);
    EXPECT_TRUE(mismaPieza(piezaActual, arrayPiezas[TE]));
    EXPECT_EQ(posicXPieza, 4);
}

} // namespace
