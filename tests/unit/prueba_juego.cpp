// The pieces of the game loop: the set-up of a game, the speed schedule, one
// pass, and the outer loop's exits.
#include <cstdlib>

#include "entorno.h"
#include "presentation/pantalla.h"
#include "presentation/recursos.h"
#include "rules/caida.h"
#include "shell/juego.h"

namespace {

// Marks screen pixels that nothing has drawn on. The value is the same with red and blue swapped.
const int MAGENTA = 0xFF00FF;

class Bucle : public PruebaJuego {
  protected:
    void SetUp() override {
        // The base set-up goes first; then the buffer gets its initial picture and the screen is
        // flooded, so whatever a pass draws shows against the magenta.
        PruebaJuego::SetUp();
        blit(bufferInicial(), buffer, 0, 0, 0, 0, 680, 480);
        clear_to_color(screen, MAGENTA);
    }
};

TEST_F(Bucle, PrepararPartidaEmpiezaDeCeroYBajaLasBanderas) {
    // Leaves the state of a finished game behind: both end rows filled, a score, the shortest
    // period, a moved piece and both flags raised.
    for (int x = 0; x < wTablero; x++) {
        ocuparPosicionTablero(x, 0, fichaRoja);
        ocuparPosicionTablero(x, 21, fichaAzul);
    }
    puntos = 123456;
    periodo = 60;
    posicXPieza = posicAntXPieza = 7;
    posicYPieza = posicAntYPieza = 15;
    bajarPiezaPeriodo = true;
    flagAumentarVelocidad = true;
    // Seeding twice with the same value replays the sequence, so these two draws predict the
    // current and the next piece. An extra rand() call before them in prepararPartida, or a
    // swapped order, would break the match.
    std::srand(5);
    const int primera = std::rand() % 7;
    const int segunda = std::rand() % 7;
    std::srand(5);
    prepararPartida();
    EXPECT_EQ(puntos, 0);
    EXPECT_EQ(periodo, 600);
    EXPECT_EQ(dibujoDeGrilla(), std::vector<std::string>(22, ".........."));
    for (int x = 0; x < wTablero; x++) {
        EXPECT_EQ(grilla[x][0].ficha, fichaVacia);
        EXPECT_EQ(grilla[x][21].ficha, fichaVacia);
    }
    EXPECT_TRUE(mismaPieza(piezaActual, arrayPiezas[primera]));
    EXPECT_TRUE(mismaPieza(piezaSiguiente, arrayPiezas[segunda]));
    for (auto [i, j] : bloquesDe(piezaSiguiente)) {
        // The preview uses 20 pixels per box cell from 510,140, so block {1,3} is looked for at
        // 530,200.
        EXPECT_TRUE(muestraFicha(buffer, 510 + 20 * i, 140 + 20 * j, piezaSiguiente.ficha));
    }
    EXPECT_EQ(posicXPieza, 4);
    EXPECT_EQ(posicYPieza, 0);
    EXPECT_EQ(posicAntXPieza, 4);
    EXPECT_EQ(posicAntYPieza, 0);
    EXPECT_FALSE(bajarPiezaPeriodo) << "a tick of the last game carried into this one";
    EXPECT_FALSE(flagAumentarVelocidad) << "a speed-up of the last game carried into this one";
    // The flag was just seen lowered, so it can rise only if the timer fires.
    EXPECT_TRUE(esperarHasta([] { return bajarPiezaPeriodo.load(); }))
        << "the gravity timer is not running";
}

TEST_F(Bucle, CadaAumentoQuita18HastaElMinimoDe60) {
    for (int k = 1; k <= 40; k++) {
        aplicarAumentoVelocidad();
        // The first speed-up gives 582 and the thirtieth 600 - 540 = 60. The last ten must stay
        // there.
        ASSERT_EQ(periodo, std::max(60, 600 - 18 * k)) << "speed-up " << k;
    }
    EXPECT_EQ(periodo, 60);
}

TEST_F(Bucle, UnAumentoEnElMinimoVuelveAArmarLaGravedad) {
    periodo = 60;
    aplicarAumentoVelocidad();
    EXPECT_EQ(periodo, 60);
    // Lowered after the call, so only a later tick can satisfy the wait.
    bajarPiezaPeriodo = false;
    EXPECT_TRUE(esperarHasta([] { return bajarPiezaPeriodo.load(); }))
        << "the gravity timer is not running";
}

TEST_F(Bucle, UnaPasadaSinMarcoPendienteNoDibuja) {
    piezaActual = arrayPiezas[TE];
    posicXPieza = 3;
    posicYPieza = 10;
    pasadaDelJuego();
    // The corners are inclusive, so the count covers the whole screen: no pixel was touched. The
    // pass still leaves actualizado true, the state in which the next test's pass does draw.
    EXPECT_EQ(contarColor(screen, 0, 0, 679, 479, MAGENTA), 680 * 480);
    EXPECT_TRUE(actualizado);
    EXPECT_EQ(posicYPieza, 10);
    EXPECT_EQ(puntos, 0);
    EXPECT_EQ(periodo, 600);
}

// The frame comes first: it shows the piece where it was before Down moved it.
TEST_F(Bucle, UnaPasadaDibujaAntesDeLasTeclas) {
    piezaActual = arrayPiezas[TE];
    posicXPieza = 3;
    posicYPieza = 10;
    actualizado = true;
    key[KEY_DOWN] = 1;
    pasadaDelJuego();
    EXPECT_TRUE(actualizado);
    EXPECT_EQ(posicYPieza, 11);
    // The T's left block is in box row 3: row 13 with the box at 10, row 14 after the move. The
    // tile on 13 and the empty cell on 14 show that the frame used the old position.
    EXPECT_TRUE(muestraFicha(screen, pantallaX(3), pantallaY(13), fichaRosada));
    EXPECT_TRUE(muestraFicha(screen, pantallaX(3), pantallaY(14), fichaVacia));
    EXPECT_EQ(posicAntYPieza, 10);
}

// The first three flags are inputs; filas and periodo are the expected rows fallen and the
// resulting period.
struct CasoBanderas {
    const char* caso;
    bool gravedad;
    bool aumento;
    bool abajo;
    int filas;
    int periodo;
};

class Banderas : public Bucle, public ::testing::WithParamInterface<CasoBanderas> {};

// Each row gives 5 points. With all three inputs, Down and gravity each move the piece once, for 2
// rows and 10 points, and the speed-up takes 600 to 582.
TEST_P(Banderas, UnaPasadaAtiendeLasBanderasYLasBaja) {
    const CasoBanderas& c = GetParam();
    piezaActual = arrayPiezas[TE];
    posicXPieza = 3;
    posicYPieza = 10;
    bajarPiezaPeriodo = c.gravedad;
    flagAumentarVelocidad = c.aumento;
    key[KEY_DOWN] = c.abajo;
    pasadaDelJuego();
    EXPECT_EQ(posicYPieza, 10 + c.filas);
    EXPECT_EQ(puntos, 5 * c.filas);
    EXPECT_EQ(periodo, c.periodo);
    EXPECT_FALSE(bajarPiezaPeriodo);
    EXPECT_FALSE(flagAumentarVelocidad);
}

INSTANTIATE_TEST_SUITE_P(Casos, Banderas,
                         ::testing::Values(CasoBanderas{"Gravedad", true, false, false, 1, 600},
                                           CasoBanderas{"Aceleracion", false, true, false, 0, 582},
                                           CasoBanderas{"LasTres", true, true, true, 2, 582}),
                         [](const auto& info) { return std::string(info.param.caso); });

// The pass goes on after Down has lost the game: a pending gravity tick still
// runs its step, and its 5 points count.
TEST_F(Bucle, UnaPasadaQuePierdeSigueHastaElFinal) {
    // The T enters with a block at {5,3}, so this cell stops it at once. Down settles it there,
    // and the square, which needs {4,3}, {5,2} and {5,3}, has no room. Both steps score, which
    // makes 10.
    ocuparPosicionTablero(5, 4, fichaVerde);
    piezaActual = arrayPiezas[TE];
    piezaSiguiente = arrayPiezas[CUADRADO];
    reiniciarPosicion();
    key[KEY_DOWN] = 1;
    bajarPiezaPeriodo = true;
    pasadaDelJuego();
    EXPECT_TRUE(perdio);
    EXPECT_EQ(puntos, 10);
    EXPECT_FALSE(bajarPiezaPeriodo);
}

TEST_F(Bucle, UnaSalidaPedidaAntesDelBucleNoPreparaPartida) {
    // Setting up a game would zero the score, so 77 surviving proves that none was prepared.
    puntos = 77;
    salirPrograma = true;
    jugarPartidas();
    EXPECT_EQ(puntos, 77);
    EXPECT_TRUE(salirPrograma);
}

// Esc during play: the game is set up, its pass asks to quit, and the loop
// ends at the top of the next pass without a game-over screen.
TEST_F(Bucle, EscDuranteElJuegoTerminaElBucle) {
    // Here the score must fall to 0, which shows that the set-up ran before Esc was handled.
    // perdio staying false tells this exit from a lost game.
    puntos = 77;
    perdio = false;
    key[KEY_ESC] = 1;
    jugarPartidas();
    EXPECT_EQ(puntos, 0);
    EXPECT_TRUE(salirPrograma);
    EXPECT_FALSE(perdio);
}

} // namespace
