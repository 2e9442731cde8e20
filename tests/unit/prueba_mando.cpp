// The gamepad's layer: its mapping, its repeat as a function of time, the keys
// it presses and lets go of in key[], and the moments the two waits give it.
// The reader of each system only feeds actualizarMando; these cases drive it
// as a reader would, with the state at each poll and the time.
#include <string>

#include "entorno.h"
#include "shell/mando.h"
#include "shell/plataforma.h"
#include "shell/teclado.h"

namespace {

class Mando : public PruebaJuego {
  protected:
    void SetUp() override {
        PruebaJuego::SetUp();
        soltarMando();
        contextoDelMando = MANDO_JUGANDO;
        pausaPedidaPorMando = false;
        for (int& tecla : teclas) {
            key[tecla] = 0;
        }
    }
    void TearDown() override {
        soltarMando();
        contextoDelMando = MANDO_JUGANDO;
        PruebaJuego::TearDown();
    }
    // One poll; then what it pressed, as the game would read and lower it.
    std::string poll(unsigned botones, long ms, int x = 0, int y = 0) {
        actualizarMando({botones, x, y}, ms);
        return leer();
    }
    std::string leer() {
        std::string pulsadas;
        for (int tecla : teclas) {
            if (key[tecla]) {
                pulsadas += std::string(pulsadas.empty() ? "" : " ") + nombre(tecla);
                if (tecla != KEY_ENTER && tecla != KEY_ESC) {
                    key[tecla] = 0; // the game lowers every key it reads but these two
                }
            }
        }
        return pulsadas;
    }
    static const char* nombre(int tecla) {
        switch (tecla) {
        case KEY_LEFT:
            return "Left";
        case KEY_RIGHT:
            return "Right";
        case KEY_DOWN:
            return "Down";
        case KEY_UP:
            return "Up";
        case KEY_P:
            return "P";
        case KEY_ENTER:
            return "Enter";
        default:
            return "Esc";
        }
    }
    int teclas[7] = {KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_UP, KEY_P, KEY_ENTER, KEY_ESC};
};

// The whole mapping, one row per button: its key in play, in the pause and in
// the game-over box (0 for none).
TEST_F(Mando, CadaBotonEsLaTeclaDelMomento) {
    const struct {
        unsigned boton;
        int jugando, enPausa, enCuadro;
    } filas[] = {
        {MANDO_IZQUIERDA, KEY_LEFT, 0, 0},
        {MANDO_DERECHA, KEY_RIGHT, 0, 0},
        {MANDO_ABAJO, KEY_DOWN, 0, 0},
        {MANDO_ARRIBA, KEY_UP, 0, 0},
        {MANDO_A, KEY_UP, 0, KEY_ENTER},
        {MANDO_B, 0, 0, KEY_ESC},
        {MANDO_BACK, 0, KEY_ESC, KEY_ESC},
        {MANDO_START, KEY_P, KEY_P, KEY_ENTER},
        {1u << 8, 0, 0, 0}, // any other button
    };
    for (const auto& fila : filas) {
        EXPECT_EQ(teclaDelMando(fila.boton, MANDO_JUGANDO), fila.jugando) << fila.boton;
        EXPECT_EQ(teclaDelMando(fila.boton, MANDO_EN_PAUSA), fila.enPausa) << fila.boton;
        EXPECT_EQ(teclaDelMando(fila.boton, MANDO_FIN_JUEGO), fila.enCuadro) << fila.boton;
    }
}

TEST_F(Mando, LaRepeticionEsFuncionDelTiempoSostenido) {
    const std::pair<long, int> casos[] = {
        {-5, 0},
        {0, 1},
        {249, 1},
        {250, 2},
        {282, 2},
        {283, 3},
        {316, 4},
        {250 + 33 * 30, 32},
        {3600L * 1000, 2 + (3600L * 1000 - 250) / 33}, // an hour held: no overflow
    };
    for (auto [ms, pulsaciones] : casos) {
        EXPECT_EQ(pulsacionesDeSostener(ms), pulsaciones) << ms << " ms held";
    }
}

// A direction held from 1000 ms, polled every 10 ms as the Linux reader does,
// and every 16 ms as a browser would: one press at once, the next at 250 ms,
// then every 33 ms, each press made once however the polls fall.
TEST_F(Mando, UnaDireccionSostenidaRepiteALos250YCada33) {
    for (int paso : {10, 16, 1}) {
        SetUp();
        int pulsaciones = 0;
        for (long ms = 1000; ms <= 1000 + 600; ms += paso) {
            const std::string tecla = poll(MANDO_DERECHA, ms);
            if (!tecla.empty()) {
                EXPECT_EQ(tecla, "Right");
                pulsaciones++;
                EXPECT_EQ(pulsaciones, pulsacionesDeSostener(ms - 1000))
                    << "press " << pulsaciones << " at " << ms - 1000 << " ms, polls every " << paso
                    << " ms";
            }
        }
        EXPECT_EQ(pulsaciones, pulsacionesDeSostener(600 - 600 % paso)) << paso;
        EXPECT_EQ(poll(0, 1700), "");
        EXPECT_EQ(poll(MANDO_DERECHA, 1710), "Right") << "a new press after a release";
    }
}

TEST_F(Mando, ElStickPasadaLaMitadConHisteresis) {
    // (x, y, key pressed at that poll): on past half-way, off below a third;
    // in between it keeps what it was, so no chatter at the threshold.
    const struct {
        int x, y;
        const char* tecla;
    } pasos[] = {
        {16000, 0, ""},
        {16384, 0, "Right"},
        {12000, 0, ""},
        {16500, 0, ""},
        {10000, 0, ""},
        {16500, 0, "Right"},
        {0, 0, ""},
        {-32768, 0, "Left"},
        {32767, 0, "Right"},
        {0, 0, ""},
        {0, 20000, "Down"},
        {0, -20000, "Up"},
        {-20000, -20000, "Left"}, // up still held, left newly pressed
        {0, 0, ""},
    };
    long ms = 1000;
    for (const auto& paso : pasos) {
        EXPECT_EQ(poll(0, ms, paso.x, paso.y), paso.tecla) << paso.x << ", " << paso.y;
        ms += 10; // well before any repeat
    }
}

TEST_F(Mando, LosBotonesSoloAlBajarYBYBackNadaAlJugar) {
    EXPECT_EQ(poll(MANDO_A, 0), "Up");
    EXPECT_EQ(poll(MANDO_A | MANDO_B | MANDO_BACK, 10), "");
    EXPECT_EQ(poll(MANDO_A | MANDO_B | MANDO_BACK | MANDO_START, 20), "P");
    EXPECT_EQ(poll(MANDO_START, 30), "");
    // A d-pad direction and the stick the same way are one held direction.
    EXPECT_EQ(poll(MANDO_IZQUIERDA, 40), "Left");
    EXPECT_EQ(poll(MANDO_IZQUIERDA, 50, -30000), "");
    EXPECT_EQ(poll(0, 60, -30000), "");
}

// Start pauses and resumes, Back quits from the pause; in the box A or Start is
// Enter and B or Back is Esc, each let go when its button is.
TEST_F(Mando, EnLaPausaYEnElCuadro) {
    contextoDelMando = MANDO_EN_PAUSA;
    EXPECT_EQ(poll(MANDO_IZQUIERDA | MANDO_A | MANDO_B, 0), "") << "nothing else in the pause";
    EXPECT_EQ(poll(MANDO_START, 10), "P");
    EXPECT_EQ(poll(MANDO_BACK, 20), "Esc");
    EXPECT_EQ(poll(0, 30), "") << "Esc let go with Back";
    EXPECT_EQ(key[KEY_ESC], 0);

    contextoDelMando = MANDO_FIN_JUEGO;
    const std::pair<unsigned, const char*> casos[] = {
        {MANDO_A, "Enter"}, {MANDO_START, "Enter"}, {MANDO_B, "Esc"}, {MANDO_BACK, "Esc"}};
    long ms = 100;
    for (auto [boton, tecla] : casos) {
        EXPECT_EQ(poll(boton, ms), tecla);
        EXPECT_EQ(leer(), tecla) << "held while the button is";
        EXPECT_EQ(poll(0, ms + 10), "") << tecla << " let go with its button";
        ms += 20;
    }
}

// A ends the box and the new game starts with A still held: A neither turns
// the new piece nor leaves Enter down for the next box; its release lets Enter
// go, and the next press of A turns.
TEST_F(Mando, UnaPulsacionQueAcabaUnaEsperaSeSueltaConSuBoton) {
    contextoDelMando = MANDO_FIN_JUEGO;
    EXPECT_EQ(poll(MANDO_A, 0), "Enter");
    contextoDelMando = MANDO_JUGANDO;
    for (long ms = 10; ms < 1000; ms += 10) {
        EXPECT_EQ(poll(MANDO_A, ms), "Enter") << "A held into the new game, at " << ms;
    }
    EXPECT_EQ(poll(0, 1000), "");
    EXPECT_EQ(key[KEY_ENTER], 0);
    EXPECT_EQ(poll(MANDO_A, 1010), "Up");
}

TEST_F(Mando, UnaDireccionNoRepiteEnLasEsperas) {
    EXPECT_EQ(poll(MANDO_ABAJO, 0), "Down");
    contextoDelMando = MANDO_EN_PAUSA;
    for (long ms = 10; ms < 1000; ms += 10) {
        EXPECT_EQ(poll(MANDO_ABAJO, ms), "") << ms;
    }
}

TEST_F(Mando, UnMandoQuitadoAlJugarPideLaPausa) {
    const std::pair<int, bool> casos[] = {
        {MANDO_JUGANDO, true}, {MANDO_EN_PAUSA, false}, {MANDO_FIN_JUEGO, false}};
    for (auto [contexto, pide] : casos) {
        pausaPedidaPorMando = false;
        contextoDelMando = contexto;
        mandoQuitado();
        EXPECT_EQ(pausaDelSistema(), pide) << contexto;
        EXPECT_FALSE(pausaDelSistema()) << "the request is taken once";
    }
}

// The two waits tell the pad where it is, and put play back as they end.
TEST_F(Mando, LasEsperasDicenElMomento) {
    int visto = -1;
    alLlamar([&](const std::string& llamada) {
        if (llamada == "rest(10)") {
            visto = contextoDelMando;
            key[KEY_ESC] = 1;
        }
    });
    pausa();
    EXPECT_EQ(visto, MANDO_EN_PAUSA);
    EXPECT_EQ(contextoDelMando, MANDO_JUGANDO);
    visto = -1;
    key[KEY_ESC] = 0;
    mensajeFinJuego();
    EXPECT_EQ(visto, MANDO_FIN_JUEGO);
    EXPECT_EQ(contextoDelMando, MANDO_JUGANDO);
    key[KEY_ESC] = 0;
}

} // namespace
