// The descent step: moving down, settling, row removal, the award, the queue
// and the blocked entry; the random kind and the score's ceiling.
#include <climits>
#include <cstdlib>

#include "entorno.h"
#include "presentation/pantalla.h"
#include "presentation/recursos.h"
#include "rules/caida.h"
#include "shell/juego.h"

namespace {

using Filas = std::vector<std::string>;

// Grid rows written with one letter per tile, so that a test sees where each
// settled block went: R red, A blue, V green, P pink, M yellow, N orange,
// I violet, '.' a free cell.
const std::pair<char, BITMAP**> LETRAS[] = {
    {'R', &fichaRoja},     {'A', &fichaAzul},    {'V', &fichaVerde},  {'P', &fichaRosada},
    {'M', &fichaAmarilla}, {'N', &fichaNaranja}, {'I', &fichaVioleta}};

// Characters without an entry in LETRAS, '.' included, leave the cell as it was, so this adds
// blocks to a grid and clears nothing. Each row needs wTablero characters, because the inner loop
// indexes all of them.
void ponerConLetras(int primeraFila, const Filas& filas) {
    for (std::size_t k = 0; k < filas.size(); k++) {
        for (int x = 0; x < wTablero; x++) {
            for (auto [letra, ficha] : LETRAS) {
                if (filas[k][x] == letra) {
                    // LETRAS holds the addresses of the tile pointers, so the bitmap is looked up
                    // here, at the time of the call, and not when the table was initialised.
                    ocuparPosicionTablero(x, primeraFila + static_cast<int>(k), *ficha);
                }
            }
        }
    }
}

// The whole grid in letters; '?' marks a cell whose two fields disagree.
Filas grillaConLetras() {
    // Every cell starts as '?', so whatever the loops below do not recognise stays marked. The
    // grid is indexed column first and the text row first, hence grilla[x][y] against filas[y][x].
    Filas filas(hTablero, std::string(wTablero, '?'));
    for (int x = 0; x < wTablero; x++) {
        for (int y = 0; y < hTablero; y++) {
            const celda& c = grilla[x][y];
            if (!c.ocupada) {
                // A free cell must also hold fichaVacia. One that was freed but kept its old tile
                // reads '?' and breaks the comparison with the expected rows.
                filas[y][x] = c.ficha == fichaVacia ? '.' : '?';
                continue;
            }
            // An occupied cell whose tile matches no letter, fichaVacia for instance, keeps its
            // '?'.
            for (auto [letra, ficha] : LETRAS) {
                if (c.ficha == *ficha) {
                    filas[y][x] = letra;
                }
            }
        }
    }
    return filas;
}

// A whole grid from the rows given from `primeraFila` on, free elsewhere.
Filas grillaCon(int primeraFila, const Filas& filas) {
    // The rows given must fit: primeraFila plus their number may not pass 22. Both this and
    // grillaConLetras() give full-height grids, so one comparison also catches a stray block far
    // from the rows under test.
    Filas todas(22, "..........");
    for (std::size_t k = 0; k < filas.size(); k++) {
        todas[primeraFila + k] = filas[k];
    }
    return todas;
}

// Fixture for the descent tests. The base SetUp() restores the known game state first; the fixed
// seed then makes the random next pieces the same on each run.
class Caida : public PruebaJuego {
  protected:
    void SetUp() override {
        PruebaJuego::SetUp();
        std::srand(7);
    }

    // Paints the next-piece panel over, so that a redraw shows.
    void ensuciarPanel() {
        // The painted area reaches 5 pixels beyond the one esperarPanelCon() searches for this
        // colour, on each side. A redraw that misses any part of the searched area therefore
        // leaves pixels to be counted.
        rectfill(buffer, 505, 95, 595, 225, makecol(255, 0, 255));
    }

    // The panel in buffer shows the piece: its tiles on its blocks, the
    // background elsewhere in the box, nothing left of the old picture.
    void esperarPanelCon(const pieza& p) {
        // The box starts at (510, 140) with 20-pixel cells, column index first: cell 1,3 is drawn
        // at (530, 200). A cell without a block must be background in all 20 x 20 = 400 pixels.
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 4; j++) {
                const int x = 510 + 20 * i;
                const int y = 140 + 20 * j;
                if (p.forma[i][j]) {
                    EXPECT_TRUE(muestraFicha(buffer, x, y, p.ficha))
                        << "box cell " << i << "," << j;
                } else {
                    EXPECT_EQ(contarColor(buffer, x, y, x + 19, y + 19, COLOR_FONDO), 400)
                        << "box cell " << i << "," << j;
                }
            }
        }
        EXPECT_EQ(contarColor(buffer, 510, 100, 590, 220, makecol(255, 0, 255)), 0);
    }

    // Used where the next piece is drawn at random: the test asks only that it equals some
    // catalogue entry, not which one.
    static bool esDelCatalogo(const pieza& p) {
        for (const pieza& entrada : arrayPiezas) {
            if (mismaPieza(entrada, p)) {
                return true;
            }
        }
        return false;
    }
};

// The step does not look at perdio: after a loss it acts like any other call.
TEST_F(Caida, UnPasoQueBajaSoloSumaUnaFilaYCincoPuntos) {
    for (bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "after the game was lost" : "during play");
        // The first pass moves the piece and adds to the score, so the second needs the known
        // state again. This also makes the square the next piece, which is checked below.
        reiniciarEstado();
        perdio = perdida;
        piezaActual = arrayPiezas[TE];
        posicXPieza = 3;
        posicYPieza = 5;
        // The previous position is set apart from the current one, (2, 4) against (3, 5), so that
        // a plain descent which overwrote it would show.
        posicAntXPieza = 2;
        posicAntYPieza = 4;
        puntos = 100;
        // Both rows have a gap and lie well below the T, so the step has neither a row to remove
        // nor a reason to settle.
        ponerConLetras(20, {"AA..AAAAAA", "R.RRRRRRRR"});
        const Filas antes = grillaConLetras();
        bajarPieza();
        EXPECT_EQ(posicYPieza, 6);
        EXPECT_EQ(posicXPieza, 3);
        EXPECT_EQ(posicAntXPieza, 2);
        EXPECT_EQ(posicAntYPieza, 4);
        EXPECT_EQ(puntos, 105);
        EXPECT_EQ(grillaConLetras(), antes);
        EXPECT_TRUE(mismaPieza(piezaActual, arrayPiezas[TE]));
        EXPECT_TRUE(mismaPieza(piezaSiguiente, arrayPiezas[CUADRADO]));
        EXPECT_EQ(perdio, perdida);
    }
}

// The square's blocks are in box rows 2 and 3, so at height 18 they already rest on the last grid
// rows, 20 and 21. One call must settle it, add the plain 5 points (40 to 45), and bring in the
// next piece with its current and previous positions both at the entry (4, 0).
TEST_F(Caida, UnAsientoSinFilasTraeLaSiguientePiezaALaEntrada) {
    piezaActual = arrayPiezas[CUADRADO];
    piezaSiguiente = arrayPiezas[ZETA];
    posicXPieza = 0;
    posicYPieza = 18;
    posicAntXPieza = 0;
    posicAntYPieza = 17;
    puntos = 40;
    ensuciarPanel();
    bajarPieza();
    EXPECT_EQ(puntos, 45);
    EXPECT_EQ(grillaConLetras(), grillaCon(20, {"MM........", "MM........"}));
    EXPECT_TRUE(mismaPieza(piezaActual, arrayPiezas[ZETA]));
    EXPECT_EQ(posicXPieza, 4);
    EXPECT_EQ(posicYPieza, 0);
    EXPECT_EQ(posicAntXPieza, 4);
    EXPECT_EQ(posicAntYPieza, 0);
    EXPECT_TRUE(esDelCatalogo(piezaSiguiente));
    esperarPanelCon(piezaSiguiente);
    EXPECT_FALSE(perdio);
}

// One settle of the bar with the grid and score expected from it. The expected award is 100 x rows
// squared x (1000 - periodo), plus 5 for the step: four rows at 600 give 100 x 16 x 400 + 5 =
// 640005, which takes 1000 to 641005.
struct CasoFilas {
    const char* caso;
    int periodo;
    Filas antes;    // rows 14 to 21; the bar then falls into column 0, rows 18 to 21
    Filas despues;  // rows 14 to 21 after the step
    int filaOculta; // where the block of hidden row 0 ends up
    int puntosAntes;
    int puntosDespues;
};

class FilasLlenas : public Caida, public ::testing::WithParamInterface<CasoFilas> {};

// The bar stands on the floor from the start, so a single bajarPieza() must settle it, remove the
// full rows and move down what was above them. Letters per tile show that each block kept its own
// tile on the way.
TEST_P(FilasLlenas, SeQuitanEnUnPasoYLasDeArribaBajan) {
    const CasoFilas& c = GetParam();
    periodo = c.periodo;
    ponerConLetras(14, c.antes);
    // A lone block at the very top shows that the shift reaches row 0. It must fall by as many
    // rows as were removed: to row 4 after four, row 2 after two, row 1 after one.
    ocuparPosicionTablero(3, 0, fichaVioleta);
    piezaActual = arrayPiezas[BARRA];
    posicXPieza = 0;
    posicYPieza = 18;
    puntos = c.puntosAntes;
    bajarPieza();
    EXPECT_EQ(puntos, c.puntosDespues);
    Filas esperado = grillaCon(14, c.despues);
    esperado[c.filaOculta][3] = 'I';
    EXPECT_EQ(grillaConLetras(), esperado);
    EXPECT_FALSE(perdio);
}

// The bar fills column 0 of rows 18 to 21, so all four go and rows 14 to 17 land on 18 to 21 in
// the same order.
const Filas CUATRO_ANTES = {"..........", "...R......", "..AA....A.", ".V...V....",
                            ".PPPPPPPPP", ".MMMMMMMMM", ".RRRRRRRRR", ".AAAAAAAAA"};
const Filas CUATRO_DESPUES = {"..........", "..........", "..........", "..........",
                              "..........", "...R......", "..AA....A.", ".V...V...."};
// Rows 19 and 21 fill up; row 20 between them does not.
const Filas DOS_ANTES = {"..........", "..........", "...R......", "..AA....A.",
                         ".V...V....", ".PPPPPPPPP", "...MM.....", ".RRRRRRRRR"};
// Rows fall by the number of removed rows beneath them: row 18 passes two and ends at 20, while
// row 20 passes only one and ends at 21. Both keep the N the bar left in column 0.
const Filas DOS_DESPUES = {"..........", "..........", "..........", "..........",
                           "...R......", "..AA....A.", "NV...V....", "N..MM....."};
// Rows of nine blocks stay, a free cell at either wall: only row 19 fills.
const Filas NUEVE_ANTES = {"..........", "..........", ".AAAAAAAAA", "..........",
                           ".PPPPPPPP.", ".MMMMMMMMM", "..........", ".RRRRRRRR."};
// Old rows 16 and 18 move down one, to 17 and 19. Rows 20 and 21 lie below the removed row and
// stay where they are, with the bar's block added.
const Filas NUEVE_DESPUES = {"..........", "..........", "..........", ".AAAAAAAAA",
                             "..........", "NPPPPPPPP.", "N.........", "NRRRRRRRR."};

// At period 60 four rows and the step are worth 1504005. Starting from INT_MAX - 1504005 the sum
// lands exactly on INT_MAX; starting one point higher it would pass it and must stop there. The
// case names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Casos, FilasLlenas,
    ::testing::Values(CasoFilas{"CuatroFilasA600", 600, CUATRO_ANTES, CUATRO_DESPUES, 4, 1000,
                                641005},
                      CasoFilas{"CuatroFilasA60", 60, CUATRO_ANTES, CUATRO_DESPUES, 4, 1000, 1505005},
                      CasoFilas{"CuatroFilasA60ParanEnElMayorScore", 60, CUATRO_ANTES,
                                CUATRO_DESPUES, 4, INT_MAX - 1504004, INT_MAX},
                      CasoFilas{"CuatroFilasA60LleganAlMayorScore", 60, CUATRO_ANTES,
                                CUATRO_DESPUES, 4, INT_MAX - 1504005, INT_MAX},
                      CasoFilas{"DosFilasEnTornoAUnaParcialA600", 600, DOS_ANTES, DOS_DESPUES, 2, 0,
                                100 * 4 * (1000 - 600) + 5},
                      CasoFilas{"DosFilasEnTornoAUnaParcialA546", 546, DOS_ANTES, DOS_DESPUES, 2, 0,
                                100 * 4 * (1000 - 546) + 5},
                      CasoFilas{"NueveBloquesNoSonUnaFila", 600, NUEVE_ANTES, NUEVE_DESPUES, 1, 0,
                                100 * (1000 - 600) + 5}),
    [](const auto& info) { return std::string(info.param.caso); });

// Cases for the rows at the very top, where there is little or nothing above to move down. The V
// in column 0 of row 4 is what holds the bar at rows 0 to 3.
struct CasoOcultas {
    const char* caso;
    Filas antes;   // rows 0 to 4; the bar stands in column 0, rows 0 to 3, and cannot descend
    Filas despues; // rows 0 to 4 after the step
    int puntosMas;
};

class FilasOcultas : public Caida, public ::testing::WithParamInterface<CasoOcultas> {};

// Removing row 0 must leave it empty, and removing row 1 must bring row 0 down into it. The game
// goes on, since the square that enters covers columns 4 and 5 of rows 2 and 3, which are free in
// each case.
TEST_P(FilasOcultas, SeQuitanComoCualquierOtra) {
    const CasoOcultas& c = GetParam();
    ponerConLetras(0, c.antes);
    piezaActual = arrayPiezas[BARRA];
    piezaSiguiente = arrayPiezas[CUADRADO];
    posicXPieza = 0;
    posicYPieza = 0;
    bajarPieza();
    EXPECT_EQ(grillaConLetras(), grillaCon(0, c.despues));
    EXPECT_EQ(puntos, c.puntosMas);
    EXPECT_FALSE(perdio);
    EXPECT_TRUE(mismaPieza(piezaActual, arrayPiezas[CUADRADO]));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FilasOcultas,
    ::testing::Values(
        CasoOcultas{"LaFila1BajaLaFila0",
                    {".....R....", ".AAAAAAAAA", "..........", "..........", "V........."},
                    {"..........", "N....R....", "N.........", "N.........", "V........."},
                    40005},
        CasoOcultas{"LaFila0SoloSeVacia",
                    {".AAAAAAAAA", ".....R....", "..........", "..........", "V........."},
                    {"..........", "N....R....", "N.........", "N.........", "V........."},
                    40005},
        CasoOcultas{"Filas0Y1",
                    {".AAAAAAAAA", ".RRRRRRRRR", ".......M..", "..........", "V........."},
                    {"..........", "..........", "N......M..", "N.........", "V........."},
                    160005}),
    [](const auto& info) { return std::string(info.param.caso); });

// The T cannot descend even once: it settles at the entry, completes row 3,
// and the square that comes next overlaps the T's stem, moved down into row 3.
TEST_F(Caida, UnaEntradaBloqueadaPierdeDespuesDeContarElAsiento) {
    // The T fills columns 4 to 6 of row 3, and the V in row 4 stops it from descending. Once row 3
    // is removed, the stem in column 5 drops from row 2 to row 3, one of the cells the entering
    // square needs.
    ponerConLetras(3, {"AAAA...AAA", ".....V...."});
    piezaActual = arrayPiezas[TE];
    piezaSiguiente = arrayPiezas[CUADRADO];
    reiniciarPosicion();
    puntos = 10;
    ensuciarPanel();
    bajarPieza();
    EXPECT_TRUE(perdio);
    // The row award, 100 x 1 x (1000 - 600) = 40000, and the 5 points of the step count even
    // though this same step loses the game.
    EXPECT_EQ(puntos, 10 + 40000 + 5);
    EXPECT_EQ(grillaConLetras(), grillaCon(3, {".....P....", ".....V...."}));
    EXPECT_TRUE(mismaPieza(piezaActual, arrayPiezas[CUADRADO]));
    EXPECT_EQ(posicXPieza, 4);
    EXPECT_EQ(posicYPieza, 0);
    EXPECT_TRUE(esDelCatalogo(piezaSiguiente));
    esperarPanelCon(piezaSiguiente);
}

// Replaying the seed predicts both kinds, which holds only while each new piece takes exactly one
// std::rand() and reduces it modulo 7. An extra draw in either function would break the
// expectations.
TEST_F(Caida, LaColaCopiaEntradasDelCatalogoEnOrden) {
    std::srand(11);
    const int primera = std::rand() % 7;
    const int segunda = std::rand() % 7;
    std::srand(11);
    piezaActual = arrayPiezas[ESE];
    const auto panelAntes = copiaDe(buffer);
    crearNuevaPiezaInicio();
    EXPECT_TRUE(mismaPieza(piezaSiguiente, arrayPiezas[primera]));
    EXPECT_TRUE(mismaPieza(piezaActual, arrayPiezas[ESE]));
    // crearNuevaPiezaInicio() only fills the queue: the whole buffer must stay as it was, and the
    // falling piece too. Drawing the panel belongs to crearNuevaPiezaDibujar().
    EXPECT_EQ(pixelesDistintos(buffer, 0, 0, panelAntes.get(), 0, 0, 680, 480), 0);
    ensuciarPanel();
    crearNuevaPiezaDibujar();
    EXPECT_TRUE(mismaPieza(piezaActual, arrayPiezas[primera]));
    EXPECT_TRUE(mismaPieza(piezaSiguiente, arrayPiezas[segunda]));
    esperarPanelCon(piezaSiguiente);
}

// With 7000 draws each kind is expected about 1000 times, so a missing one means it cannot come
// out. The starting value -1 matches no kind, so the first draw does not count as a repetition.
TEST(NumAleatorio, DaCadaClaseDe0A6YPuedeRepetir) {
    std::srand(3);
    int vistas[7] = {};
    bool repetida = false;
    int anterior = -1;
    for (int n = 0; n < 7000; n++) {
        const int k = numAleatorio();
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 6);
        vistas[k]++;
        repetida = repetida || k == anterior;
        anterior = k;
    }
    for (int k = 0; k < 7; k++) {
        EXPECT_GT(vistas[k], 0) << "kind " << k;
    }
    EXPECT_TRUE(repetida);
}

// A score, the amount added to it and the score expected afterwards.
struct CasoSuma {
    int antes;
    int cantidad;
    int despues;
};

// The pairs sit on both sides of the limit: INT_MAX - 5 plus 5 reaches it exactly, INT_MAX - 4
// plus 5 would exceed it by one, and the last row stops one short and must not be clamped.
TEST(SumarPuntos, SeDetieneEnElMayorInt) {
    const CasoSuma tabla[] = {
        {0, 5, 5},
        {0, 0, 0},
        {2000000000, 147483647, INT_MAX},
        {INT_MAX - 5, 5, INT_MAX},
        {INT_MAX - 4, 5, INT_MAX},
        {INT_MAX, 5, INT_MAX},
        {INT_MAX, 1504005, INT_MAX},
        {INT_MAX - 1504005, 1504005, INT_MAX},
        {INT_MAX - 1504005, 1504004, INT_MAX - 1},
    };
    for (const CasoSuma& c : tabla) {
        puntos = c.antes;
        sumarPuntos(c.cantidad);
        EXPECT_EQ(puntos, c.despues) << c.antes << " + " << c.cantidad;
    }
}

// The ceiling must hold back only the score. From INT_MAX - 3 the 5 points do not fit, yet the
// piece still moves down; the second step starts at the ceiling itself and must not wrap round.
TEST_F(Caida, UnPasoJuntoAlMayorIntSeDetieneAhi) {
    piezaActual = arrayPiezas[TE];
    posicXPieza = 3;
    posicYPieza = 5;
    puntos = INT_MAX - 3;
    bajarPieza();
    EXPECT_EQ(puntos, INT_MAX);
    EXPECT_EQ(posicYPieza, 6);
    bajarPieza();
    EXPECT_EQ(puntos, INT_MAX);
}

} // namespace
