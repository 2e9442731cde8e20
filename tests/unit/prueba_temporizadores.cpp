// The two timers as the game installs and removes them: main()'s start, each
// speed-up, the pause and the game-over box, and the seed of the draw. The
// calls are seen through the wrappers of envolturas.cpp; a wait is ended from
// its own sleep (alLlamar), as a player's key would end it.
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "entorno.h"
#include "presentation/recursos.h"
#include "rules/caida.h"
#include "shell/juego.h"
#include "shell/plataforma.h"
#include "shell/teclado.h"

int mainDelJuego();

namespace {

using Llamadas = std::vector<std::string>;
using Activos = std::map<std::string, long>;

class Temporizadores : public PruebaJuego {
  protected:
    void SetUp() override {
        PruebaJuego::SetUp();
        blit(bufferInicial(), buffer, 0, 0, 0, 0, 680, 480);
        unsetenv("GRAVANE_SEMILLA");
        borrarLlamadas();
    }
    void TearDown() override {
        unsetenv("GRAVANE_SEMILLA");
        PruebaJuego::TearDown();
    }
};

// main() with a quit already asked for: the start-up, both timers installed,
// gravity first, at 600 ms and 12 s, then the games.
TEST_F(Temporizadores, MainInstalaLaGravedadYElAumentoAntesDeLasPartidas) {
    salirPrograma = true;
    EXPECT_EQ(mainDelJuego(), 0);
    EXPECT_EQ(llamadasRegistradas(),
              (Llamadas{"init()", "install_int(pasoUnPeriodo, 600)",
                        "install_int(aumentarVelocidad, 12000)", "jugarPartidas()"}));
}

// GRAVANE_SEMILLA fixes the draw that main() starts; anything but a number
// leaves the clock's seed, the time of the call.
TEST_F(Temporizadores, MainSiembraElAzarConLaSemillaPedida) {
    setenv("GRAVANE_SEMILLA", "4242", 1);
    salirPrograma = true;
    mainDelJuego();
    const int primero = std::rand();
    std::srand(4242);
    EXPECT_EQ(primero, std::rand());
    EXPECT_EQ(semillaDelAzar(), 4242u);
    for (const char* texto : {"", "x", "12x", "-3", " 7"}) {
        setenv("GRAVANE_SEMILLA", texto, 1);
        const unsigned antes = static_cast<unsigned>(std::time(nullptr));
        const unsigned semilla = semillaDelAzar();
        EXPECT_GE(semilla, antes) << "GRAVANE_SEMILLA=\"" << texto << "\"";
        EXPECT_LE(semilla, static_cast<unsigned>(std::time(nullptr)))
            << "GRAVANE_SEMILLA=\"" << texto << "\"";
    }
}

// Each speed-up takes 18 ms off and arms gravity again with the new period,
// down to 60 ms, where it still arms it, unchanged.
TEST_F(Temporizadores, CadaAumentoVuelveAArmarLaGravedadConElPeriodoNuevo) {
    Llamadas esperadas;
    for (int k = 1; k <= 32; k++) {
        aplicarAumentoVelocidad();
        esperadas.push_back("install_int(pasoUnPeriodo, " +
                            std::to_string(std::max(60, 600 - 18 * k)) + ")");
    }
    EXPECT_EQ(llamadasRegistradas(), esperadas);
    EXPECT_EQ(periodo, 60);
}

struct CasoEspera {
    const char* caso;
    int tecla; // the key that ends the wait
    void (*entrar)();
};

void pausar() {
    key[KEY_P] = 1;
    teclas();
}

class Esperas : public Temporizadores, public ::testing::WithParamInterface<CasoEspera> {};

// While the pause or the game-over box waits, neither timer runs; as it ends
// both are armed again: the speed-up's 12 s counted anew, gravity at the period
// of the moment.
TEST_P(Esperas, QuitanAmbosTemporizadoresYLosVuelvenAArmar) {
    const CasoEspera& c = GetParam();
    periodo = 546;
    instalarTemporizadores();
    bool esperando = false;
    Activos durante;
    alLlamar([&](const std::string& llamada) {
        if (llamada == "rest(10)" && !esperando) {
            esperando = true;
            durante = temporizadoresActivos();
            key[c.tecla] = 1;
        }
    });
    c.entrar();
    alLlamar(nullptr);
    ASSERT_TRUE(esperando) << "the wait never slept";
    EXPECT_EQ(durante, Activos{}) << "timers left running while the game waited";
    EXPECT_EQ(temporizadoresActivos(),
              (Activos{{"aumentarVelocidad", 12000}, {"pasoUnPeriodo", 546}}));
    EXPECT_EQ(periodo, 546);
}

INSTANTIATE_TEST_SUITE_P(Casos, Esperas,
                         ::testing::Values(CasoEspera{"Pausa", KEY_P, pausar},
                                           CasoEspera{"FinDePartidaEnter", KEY_ENTER, mensajeFinJuego},
                                           CasoEspera{"FinDePartidaEsc", KEY_ESC, mensajeFinJuego}),
                         [](const auto& info) { return std::string(info.param.caso); });

// A lost game gives way to the next: after Enter on the game-over box (let go
// as the new game arms its gravity) the new game plays its passes, and the box
// shows again only once that game is lost.
TEST_F(Temporizadores, TrasUnaPartidaPerdidaLaSiguienteSeJuega) {
    int cajas = 0;
    int pasadasDeLaSegunda = 0;
    alLlamar([&](const std::string& llamada) {
        if (llamada == "rest(10)") { // the game-over box polls its keys
            cajas++;
            if (cajas == 1) {
                key[KEY_ENTER] = 1;
            } else {
                salirPrograma = true;
                key[KEY_ESC] = 1;
            }
        } else if (llamada == "install_int(pasoUnPeriodo, 600)") {
            key[KEY_ENTER] = 0;
        } else if (llamada == "rest(7)") { // a pass
            if (cajas == 0) {
                gameOver(); // the first game is lost at its first pass
            } else {
                pasadasDeLaSegunda++;
                salirPrograma = true;
            }
        }
    });
    jugarPartidas();
    alLlamar(nullptr);
    EXPECT_EQ(cajas, 1) << "the game-over box came back with no pass of the new game";
    EXPECT_EQ(pasadasDeLaSegunda, 1);
    EXPECT_FALSE(perdio);
}

} // namespace
