// The keyboard commands, the pause and the game-over screen. The waits are
// ended from a second thread, which also looks at the screen while they hold.
#include <atomic>
#include <climits>
#include <thread>

#include "entorno.h"
#include "presentation/pantalla.h"
#include "presentation/recursos.h"
#include "shell/juego.h"
#include "shell/teclado.h"

namespace {

const int MAGENTA = 0xFF00FF;

class Teclas : public PruebaJuego {
  protected:
    void SetUp() override {
        PruebaJuego::SetUp();
        blit(bufferInicial(), buffer, 0, 0, 0, 0, 680, 480);
    }
};

TEST_F(Teclas, IzquierdaYDerechaActuanAmbasPrimeroLaIzquierda) {
    // At column 0 Left does nothing, so left first ends one column right; at
    // the right wall Right does nothing, so left first ends where it began.
    const std::pair<int, int> casos[] = {{0, 1}, {8, 8}};
    for (auto [desde, hasta] : casos) {
        piezaActual = arrayPiezas[CUADRADO];
        posicXPieza = desde;
        posicYPieza = 10;
        key[KEY_LEFT] = 1;
        key[KEY_RIGHT] = 1;
        teclas();
        EXPECT_EQ(posicXPieza, hasta) << "from column " << desde;
        EXPECT_EQ(key[KEY_LEFT], 0);
        EXPECT_EQ(key[KEY_RIGHT], 0);
    }
}

TEST_F(Teclas, ArribaYEspacioJuntosGiranUnaSolaVez) {
    const std::pair<bool, bool> casos[] = {{true, true}, {true, false}, {false, true}};
    for (auto [arriba, espacio] : casos) {
        piezaActual = arrayPiezas[TE];
        posicXPieza = 3;
        posicYPieza = 10;
        rotacion = false;
        key[KEY_UP] = arriba;
        key[KEY_SPACE] = espacio;
        teclas();
        EXPECT_EQ(filasDe(piezaActual), ".... / X... / XX.. / X...");
        EXPECT_TRUE(rotacion);
        EXPECT_EQ(key[KEY_UP], 0);
        EXPECT_EQ(key[KEY_SPACE], 0);
    }
}

TEST_F(Teclas, AbajoEsUnPasoDeDescensoDeCincoPuntos) {
    piezaActual = arrayPiezas[TE];
    posicXPieza = 3;
    posicYPieza = 10;
    key[KEY_DOWN] = 1;
    teclas();
    EXPECT_EQ(posicYPieza, 11);
    EXPECT_EQ(puntos, 5);
    EXPECT_EQ(key[KEY_DOWN], 0);
}

// Esc asks to quit and stays raised; Enter means nothing during play; every
// call ends by asking for a frame.
TEST_F(Teclas, EscYEnterNoSeBajan) {
    const auto grillaAntes = dibujoDeGrilla();
    key[KEY_ESC] = 1;
    key[KEY_ENTER] = 1;
    teclas();
    EXPECT_TRUE(salirPrograma);
    EXPECT_EQ(key[KEY_ESC], 1);
    EXPECT_EQ(key[KEY_ENTER], 1);
    EXPECT_TRUE(actualizado);
    EXPECT_EQ(posicXPieza, 4);
    EXPECT_EQ(posicYPieza, 0);
    EXPECT_EQ(puntos, 0);
}

TEST_F(Teclas, SinTeclasSoloPideUnMarco) {
    posicXPieza = 3;
    posicYPieza = 10;
    teclas();
    EXPECT_TRUE(actualizado);
    EXPECT_EQ(posicXPieza, 3);
    EXPECT_EQ(posicYPieza, 10);
    EXPECT_FALSE(salirPrograma);
    EXPECT_FALSE(rotacion);
}

TEST_F(Teclas, TodasJuntasActuanEnOrden) {
    piezaActual = arrayPiezas[TE];
    posicXPieza = 3;
    posicYPieza = 10;
    for (int k : {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_SPACE, KEY_DOWN, KEY_ESC}) {
        key[k] = 1;
    }
    teclas();
    EXPECT_EQ(posicXPieza, 3);
    EXPECT_EQ(posicYPieza, 11);
    EXPECT_EQ(filasDe(piezaActual), ".... / X... / XX.. / X...");
    EXPECT_EQ(puntos, 5);
    EXPECT_TRUE(salirPrograma);
    EXPECT_TRUE(actualizado);
}

bool hayColor(BITMAP* bmp, int x0, int y0, int x1, int y1, int color) {
    return contarColor(bmp, x0, y0, x1, y1, color) > 0;
}

// P with Esc held: the pause ends at once, its label is erased, the frame is
// shown, and Esc then asks to quit; the gravity timer runs again afterwards. A
// speed-up due before the pause is still due after it (only a new game drops it).
TEST_F(Teclas, PConEscPausaYSale) {
    periodo = 20;
    flagAumentarVelocidad = true;
    key[KEY_P] = 1;
    key[KEY_ESC] = 1;
    teclas();
    EXPECT_TRUE(flagAumentarVelocidad) << "the pause dropped a pending speed-up";
    EXPECT_EQ(key[KEY_P], 0);
    EXPECT_EQ(key[KEY_ESC], 1);
    EXPECT_TRUE(salirPrograma);
    EXPECT_EQ(contarColor(buffer, 300, 445, 390, 472, COLOR_FONDO), 91 * 28);
    EXPECT_EQ(pixelesDistintos(buffer, 0, 0, screen, 0, 0, 680, 480), 0);
    bajarPiezaPeriodo = false;
    EXPECT_TRUE(esperarHasta([] { return bajarPiezaPeriodo.load(); }));
}

// P is lowered before the pause waits, so the pause holds until P comes again.
TEST_F(Teclas, LaPausaEsperaOtraPYBorraSuRotulo) {
    clear_to_color(screen, MAGENTA);
    auto rotulo = nuevaImagen(91, 28, COLOR_FONDO);
    textout_ex(rotulo.get(), fuenteScore, "Paused", 0, 0, COLOR_SCORE, -1);
    std::atomic<bool> visto{false};
    std::atomic<bool> pBajadaAlEsperar{false};
    std::thread otro([&] {
        visto = esperarHasta([] { return hayColor(screen, 300, 445, 390, 472, COLOR_SCORE); });
        pBajadaAlEsperar = key[KEY_P] == 0;
        if (visto) {
            // The label is on the screen; wait until it is the whole word.
            visto = esperarHasta([&] {
                return pixelesDistintos(screen, 300, 445, rotulo.get(), 0, 0, 91, 28) == 0;
            });
        }
        key[KEY_P] = 1;
    });
    key[KEY_P] = 1;
    teclas();
    otro.join();
    EXPECT_TRUE(visto) << "the label never showed while the pause held";
    EXPECT_TRUE(pBajadaAlEsperar);
    EXPECT_EQ(key[KEY_P], 0);
    EXPECT_FALSE(salirPrograma);
    EXPECT_EQ(contarColor(buffer, 300, 445, 390, 472, COLOR_FONDO), 91 * 28);
    EXPECT_EQ(pixelesDistintos(buffer, 0, 0, screen, 0, 0, 680, 480), 0);
    EXPECT_TRUE(actualizado);
}

TEST(LineaDelScore, EsElScoreSinCeros) {
    EXPECT_EQ(lineaDelScore(0), "Your score is 0");
    EXPECT_EQ(lineaDelScore(1234), "Your score is 1234");
    EXPECT_EQ(lineaDelScore(INT_MAX), "Your score is 2147483647");
}

class FinDeJuego : public Teclas {
  protected:
    // The box as it should stand on the screen, over the given last frame.
    Imagen cajaEsperada(BITMAP* marco) {
        auto img = copiaDe(marco);
        rectfill(img.get(), 200, 150, 480, 320, COLOR_FONDO_FIN_PARTIDO);
        rect(img.get(), 199, 149, 481, 321, COLOR_RECUADRO);
        textout_ex(img.get(), fuenteScore, "Game Over", 278, 160, COLOR_TEXTO_FIN_PARTIDO, -1);
        textout_centre_ex(img.get(), fuenteChica, lineaDelScore(puntos).c_str(), 340, 200,
                          COLOR_TEXTO_FIN_PARTIDO, -1);
        textout_ex(img.get(), fuenteChica, "Press enter to continue", 254, 292,
                   COLOR_TEXTO_FIN_PARTIDO, -1);
        return img;
    }
};

TEST_F(FinDeJuego, MuestraLaCajaEnLaPantallaYLaQuitaAlTerminar) {
    for (int tecla : {KEY_ENTER, KEY_ESC}) {
        SCOPED_TRACE(tecla == KEY_ENTER ? "Enter" : "Esc");
        reiniciarEstado();
        blit(bufferInicial(), buffer, 0, 0, 0, 0, 680, 480);
        puntos = 98765;
        periodo = 20;
        ocuparPosicionTablero(2, 12, fichaRoja);
        dibujar();
        const auto marco = copiaDe(buffer);
        const auto esperado = cajaEsperada(marco.get());
        clear_to_color(screen, MAGENTA);

        std::atomic<bool> visto{false};
        std::atomic<bool> pixelesFijos{false};
        std::thread otro([&] {
            visto = esperarHasta([&] {
                return pixelesDistintos(screen, 0, 0, esperado.get(), 0, 0, 680, 480) == 0;
            });
            // A few pixels at the box's fixed places: fill corners and border.
            pixelesFijos = getpixel(screen, 200, 150) == COLOR_FONDO_FIN_PARTIDO &&
                           getpixel(screen, 480, 320) == COLOR_FONDO_FIN_PARTIDO &&
                           getpixel(screen, 199, 149) == COLOR_RECUADRO &&
                           getpixel(screen, 481, 321) == COLOR_RECUADRO &&
                           getpixel(screen, 340, 149) == COLOR_RECUADRO &&
                           getpixel(screen, 198, 148) == getpixel(marco.get(), 198, 148) &&
                           hayColor(screen, 200, 200, 480, 220, COLOR_TEXTO_FIN_PARTIDO);
            key[tecla] = 1;
        });
        mensajeFinJuego();
        otro.join();
        EXPECT_TRUE(visto) << "the box never showed as expected while the screen waited";
        EXPECT_TRUE(pixelesFijos);
        EXPECT_EQ(pixelesDistintos(screen, 0, 0, marco.get(), 0, 0, 680, 480), 0)
            << "the screen is not as it was before the box";
        EXPECT_EQ(pixelesDistintos(buffer, 0, 0, marco.get(), 0, 0, 680, 480), 0)
            << "the buffer changed";
        EXPECT_EQ(key[tecla], 1) << "the key that ended the wait was lowered";
        bajarPiezaPeriodo = false;
        EXPECT_TRUE(esperarHasta([] { return bajarPiezaPeriodo.load(); }))
            << "the gravity timer was not installed again";
        EXPECT_FALSE(salirPrograma);
        EXPECT_FALSE(perdio);
        remove_int(pasoUnPeriodo);
        remove_int(aumentarVelocidad);
    }
}

} // namespace
