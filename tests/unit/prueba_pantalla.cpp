// Frame composition into the buffer and the copy to a memory screen; the
// score panel and the next-piece panel.
#include <climits>

#include "entorno.h"
#include "presentation/pantalla.h"
#include "presentation/recursos.h"

namespace {

using Celdas = std::vector<std::pair<int, int>>;
// Painted over areas before drawing, so that any pixel the code under test fails to repaint shows
// up in the comparison.
const int MAGENTA = 0xFF00FF;

// The table covers both ends of the padding: 0 is all padding, 999999999 needs a single zero, and
// INT_MAX already fills the ten digits.
TEST(TextoDelScore, TieneDiezDigitosConCerosDelante) {
    const std::pair<int, const char*> tabla[] = {
        {0, "0000000000"},         {5, "0000000005"},          {12345, "0000012345"},
        {999999999, "0999999999"}, {1000000000, "1000000000"}, {INT_MAX, "2147483647"},
    };
    for (auto [valor, texto] : tabla) {
        EXPECT_EQ(textoDelScore(valor), texto);
    }
}

// Each case starts from the unchanging picture in the buffer and a screen filled with the marker
// colour, so what earlier cases drew can't hide a missing draw or copy.
class Marco : public PruebaJuego {
  protected:
    void SetUp() override {
        PruebaJuego::SetUp();
        blit(bufferInicial(), buffer, 0, 0, 0, 0, 680, 480);
        clear_to_color(screen, MAGENTA);
    }
};

// The parameter pairs a score with the ten digits the panel must show for it.
class PanelDelScore : public Marco,
                      public ::testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(PanelDelScore, MuestraElRotuloYLosDiezDigitos) {
    puntos = GetParam().first;
    // The corners of rectfill are inclusive, so this covers 181 by 101 pixels, the size compared
    // below. The panel must clear its whole area, or digits of an earlier score would show under
    // the new ones.
    rectfill(buffer, 40, 100, 220, 200, MAGENTA);
    dibujar();
    // The expected panel has its own origin: its (0, 0) is (40, 100) of the buffer, with the
    // digits 20 pixels below the label.
    auto esperado = nuevaImagen(181, 101, COLOR_FONDO);
    textout_ex(esperado.get(), fuenteScore, "Score:", 0, 0, COLOR_SCORE, -1);
    textout_ex(esperado.get(), fuenteScore, GetParam().second, 0, 20, COLOR_SCORE, -1);
    EXPECT_EQ(pixelesDistintos(buffer, 40, 100, esperado.get(), 0, 0, 181, 101), 0);
    EXPECT_EQ(pixelesDistintos(screen, 40, 100, esperado.get(), 0, 0, 181, 101), 0);
}

INSTANTIATE_TEST_SUITE_P(Valores, PanelDelScore,
                         ::testing::Values(std::make_pair(0, "0000000000"),
                                           std::make_pair(12345, "0000012345"),
                                           std::make_pair(INT_MAX, "2147483647")),
                         [](const auto& info) {
                             return "Puntos" + std::to_string(info.param.first);
                         });

// The bar at the entry has two blocks in the hidden rows and two on screen.
TEST_F(Marco, LasFilasOcultasNuncaSeDibujan) {
    // Fills both hidden rows across the whole width, so that drawing any settled block there would
    // mark the picture above the board.
    for (int x = 0; x < wTablero; x++) {
        ocuparPosicionTablero(x, 0, fichaVerde);
        ocuparPosicionTablero(x, 1, fichaAzul);
    }
    piezaActual = arrayPiezas[BARRA];
    reiniciarPosicion();
    const auto antes = copiaDe(buffer);
    dibujar();
    // Compares y 0 to 38, everything above the outline at y 39. Row 2 of the grid is the first one
    // shown, at y 40.
    EXPECT_EQ(pixelesDistintos(buffer, 0, 0, antes.get(), 0, 0, 680, 39), 0);
    EXPECT_TRUE(muestraFicha(buffer, 320, 40, fichaNaranja));
    EXPECT_TRUE(muestraFicha(buffer, 320, 60, fichaNaranja));
    EXPECT_TRUE(muestraFicha(buffer, 340, 40, fichaVacia));
}

// Every visible cell shows its settled tile or fichaVacia, and the frame stays.
TEST_F(Marco, ElTableroMuestraLaGrilla) {
    ocuparPosicionTablero(0, 2, fichaRoja);
    ocuparPosicionTablero(9, 21, fichaAzul);
    ocuparPosicionTablero(5, 11, fichaVioleta);
    piezaActual = arrayPiezas[CUADRADO];
    // With the old and the current place equal, the erase and the draw fall on the same cells, so
    // the square is seen only if the erase comes first.
    posicXPieza = posicAntXPieza = 2;
    posicYPieza = posicAntYPieza = 14;
    dibujar();
    for (int x = 0; x < 10; x++) {
        for (int y = 2; y < 22; y++) {
            BITMAP* esperada = grilla[x][y].ocupada ? grilla[x][y].ficha : fichaVacia;
            // The square fills the lower left of its box, so with the box at (2, 14) its blocks
            // are in columns 2 and 3, rows 16 and 17.
            if ((x == 2 || x == 3) && (y == 16 || y == 17)) {
                esperada = fichaAmarilla;
            }
            EXPECT_TRUE(muestraFicha(buffer, pantallaX(x), pantallaY(y), esperada))
                << x << "," << y;
        }
    }
    // Outside the board and the score panel, the two areas left out here, a frame must leave each
    // pixel as it was, the outline included. ASSERT stops at the first wrong pixel instead of
    // reporting thousands.
    for (int y = 0; y < 480; y++) {
        for (int x = 0; x < 680; x++) {
            if (x < 240 || x > 439 || y < 40 || y > 439) {
                if (x < 40 || x > 220 || y < 100 || y > 200) {
                    ASSERT_EQ(getpixel(buffer, x, y), getpixel(bufferInicial(), x, y))
                        << x << "," << y;
                }
            }
        }
    }
}

// A shape with its box at (x, y), partly or wholly on the board, and the grid cells of its blocks
// that must still be painted.
struct CasoFuera {
    const char* caso;
    const char* forma;
    int x, y;
    Celdas visibles;
};

class FueraDelTablero : public Marco, public ::testing::WithParamInterface<CasoFuera> {};

TEST_P(FueraDelTablero, LosBloquesFueraSeSaltan) {
    const CasoFuera& c = GetParam();
    const pieza p = piezaDeFilas(c.forma, fichaRosada);
    // Drawing and erasing must skip the same blocks. An erase shows on the fresh picture because
    // fichaVacia differs from the background that fills the board there.
    for (bool borrar : {false, true}) {
        SCOPED_TRACE(borrar ? "erase" : "draw");
        blit(bufferInicial(), buffer, 0, 0, 0, 0, 680, 480);
        auto esperado = copiaDe(buffer);
        for (auto [x, y] : c.visibles) {
            blit(borrar ? fichaVacia : p.ficha, esperado.get(), 0, 0, pantallaX(x), pantallaY(y),
                 20, 20);
        }
        if (borrar) {
            borrarPiezaDeBuffer(p, c.x, c.y);
        } else {
            dibujarPiezaABuffer(p, c.x, c.y);
        }
        // Comparing the whole picture also catches a block painted over the outline or elsewhere
        // outside the board.
        EXPECT_EQ(pixelesDistintos(buffer, 0, 0, esperado.get(), 0, 0, 680, 480), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FueraDelTablero,
    ::testing::Values(
        CasoFuera{"PasadoElBordeDerecho", ".... / .... / .... / XXXX", 8, 10, {{8, 13}, {9, 13}}},
        CasoFuera{"PasadoElBordeIzquierdo", ".... / .... / .... / XXXX", -2, 10, {{0, 13}, {1, 13}}},
        CasoFuera{"BajoLaUltimaFila", "X... / X... / X... / X...", 0, 20, {{0, 20}, {0, 21}}},
        CasoFuera{"EnLasFilasOcultas", "X... / X... / X... / X...", 3, -1, {{3, 2}}},
        CasoFuera{"DentroEnTodo",
                  ".... / .X.. / XX.. / X...",
                  0,
                  18,
                  {{0, 20}, {0, 21}, {1, 19}, {1, 20}}}),
    [](const auto& info) { return std::string(info.param.caso); });

// The upright bar was drawn at (3, 10) before a turn, the lying bar is what
// falls now; settled blocks at (3, 10) and (4, 13) tell which shape was erased.
TEST_F(Marco, ElBorradoTrasUnGiroUsaLaPiezaAnterior) {
    for (bool girada : {true, false}) {
        SCOPED_TRACE(girada ? "after a turn" : "without a turn");
        vaciarGrilla();
        ocuparPosicionTablero(3, 10, fichaVerde);
        ocuparPosicionTablero(4, 13, fichaVerde);
        piezaAnterior = arrayPiezas[BARRA];
        // From (3, 10) the upright bar covers column 3, rows 10 to 13, and the lying one covers
        // row 13, columns 3 to 6. Only the first reaches the block at (3, 10) and only the second
        // the one at (4, 13).
        piezaActual = piezaDeFilas(".... / .... / .... / XXXX", fichaNaranja);
        posicAntXPieza = 3;
        posicAntYPieza = 10;
        posicXPieza = 5;
        posicYPieza = 16;
        rotacion = girada;
        dibujar();
        // dibujar lowers the flag once it has used it, so the next frame erases with the current
        // shape again.
        EXPECT_FALSE(rotacion);
        // A settled block under the erased shape shows as empty, since the erase comes after the
        // settled blocks are painted.
        EXPECT_TRUE(
            muestraFicha(buffer, pantallaX(3), pantallaY(10), girada ? fichaVacia : fichaVerde));
        EXPECT_TRUE(
            muestraFicha(buffer, pantallaX(4), pantallaY(13), girada ? fichaVerde : fichaVacia));
        for (int x = 5; x <= 8; x++) {
            EXPECT_TRUE(muestraFicha(buffer, pantallaX(x), pantallaY(19), fichaNaranja)) << x;
        }
        // The place just drawn becomes the one that the next frame erases.
        EXPECT_EQ(posicAntXPieza, 5);
        EXPECT_EQ(posicAntYPieza, 16);
    }
}

TEST_F(Marco, CadaMarcoCopiaTodoElBufferALaPantalla) {
    piezaActual = arrayPiezas[ESE];
    posicXPieza = 6;
    posicYPieza = 9;
    puntos = 777;
    rectfill(buffer, 600, 10, 670, 60, makecol(1, 2, 3)); // something drawn elsewhere stays
    dibujar();
    EXPECT_EQ(pixelesDistintos(buffer, 0, 0, screen, 0, 0, 680, 480), 0);
    // Both corners count, hence 71 by 51 pixels for 600 to 670 and 10 to 60.
    EXPECT_EQ(contarColor(buffer, 600, 10, 670, 60, makecol(1, 2, 3)), 71 * 51);
    EXPECT_EQ(posicAntXPieza, 6);
    EXPECT_EQ(posicAntYPieza, 9);
}

class PanelSiguiente : public Marco, public ::testing::WithParamInterface<int> {};

TEST_P(PanelSiguiente, MuestraLaCajaEnteraDeLaSiguientePieza) {
    const pieza p = arrayPiezas[GetParam()];
    piezaSiguiente = p;
    // Reaches five pixels past the panel on each side, so the comparison finds both a part of the
    // panel left uncleared and a fill that runs over its edge.
    rectfill(buffer, 505, 95, 595, 225, MAGENTA);
    dibujarSiguientePieza();
    auto esperado = copiaDe(buffer);
    rectfill(esperado.get(), 505, 95, 595, 225, MAGENTA);
    rectfill(esperado.get(), 510, 100, 590, 220, COLOR_FONDO);
    textout_ex(esperado.get(), fuenteScore, "Next", 510, 100, COLOR_SCORE, -1);
    for (auto [i, j] : bloquesDe(p)) {
        // The box starts 40 pixels below the title. Its four cells of 20 pixels end at x 589 and y
        // 219, inside the cleared area.
        blit(p.ficha, esperado.get(), 0, 0, 510 + 20 * i, 140 + 20 * j, 20, 20);
    }
    EXPECT_EQ(pixelesDistintos(buffer, 0, 0, esperado.get(), 0, 0, 680, 480), 0);

    // A frame leaves the panel alone, even when the next piece changes.
    const auto panel = copiaDe(buffer);
    // The remainder wraps the last piece, 6, to 0, so the next piece differs in every case and a
    // redraw of the panel by dibujar would show.
    piezaSiguiente = arrayPiezas[(GetParam() + 1) % 7];
    dibujar();
    EXPECT_EQ(pixelesDistintos(buffer, 500, 90, panel.get(), 500, 90, 100, 140), 0);
}

INSTANTIATE_TEST_SUITE_P(TodasLasPiezas, PanelSiguiente, ::testing::Range(0, 7));

} // namespace
