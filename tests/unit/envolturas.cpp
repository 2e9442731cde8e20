// The link-time wrappers of the unit tests (-Wl,--wrap in CMakeLists.txt): the
// game's calls to the library's timers and to rest(), and main()'s calls to
// the shell, are recorded here and then made as usual, so that a test sees
// which timers the code under test installs, with which periods, and when.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <type_traits>

#include "entorno.h"
#include "shell/juego.h"

namespace {

std::mutex cerrojo;
std::vector<std::string> registro;
std::map<std::string, long> activos;
std::function<void(const std::string&)> accionAlLlamar;
std::function<int(int, int)> respuestaModo;

// A wait that holds after its key came (a key it ignores), or a loop that no
// longer waits, would otherwise run to ctest's limit; 30 s after a test began,
// a game still calling the library's timers is stuck.
const auto LIMITE_DE_UNA_PRUEBA = std::chrono::seconds(30);
std::chrono::steady_clock::time_point finDeLaPrueba =
    std::chrono::steady_clock::now() + LIMITE_DE_UNA_PRUEBA;

std::string nombreDe(void (*rutina)()) {
    if (rutina == pasoUnPeriodo) {
        return "pasoUnPeriodo";
    }
    if (rutina == aumentarVelocidad) {
        return "aumentarVelocidad";
    }
    return "another callback";
}

void vigilar() {
    if (std::chrono::steady_clock::now() > finDeLaPrueba) {
        std::fprintf(stderr, "the game still runs 30 s after the test began: a wait or a loop "
                             "that should have ended holds (a key it ignores?)\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
}

// Every wrapped call but rest() is recorded; the test's action sees them all.
void llamar(const std::string& llamada, bool registrar = true) {
    vigilar();
    if (registrar) {
        std::lock_guard<std::mutex> l(cerrojo);
        registro.push_back(llamada);
    }
    if (accionAlLlamar) {
        accionAlLlamar(llamada);
    }
}

class Vigilancia : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        finDeLaPrueba = std::chrono::steady_clock::now() + LIMITE_DE_UNA_PRUEBA;
        accionAlLlamar = nullptr;
        respuestaModo = nullptr;
        borrarLlamadas();
    }
};

} // namespace

// init() and jugarPartidas() are wrapped by their mangled names
// (CMakeLists.txt): a function whose name no longer matches is silently left
// unwrapped by the linker, so each signature is checked here, and each real
// function is referred to, which fails the link if its name is gone.
static_assert(std::is_same_v<decltype(init), void()>,
              "init() is wrapped as _Z4initv in tests/unit/CMakeLists.txt: rename the wrap too");
static_assert(std::is_same_v<decltype(jugarPartidas), void()>,
              "jugarPartidas() is wrapped as _Z13jugarPartidasv in tests/unit/CMakeLists.txt: "
              "rename the wrap too");

extern "C" {

int __real_install_int(void (*rutina)(), long ms);
void __real_remove_int(void (*rutina)());
void __real_rest(unsigned ms);
void __real__Z13jugarPartidasv();
void __real__Z4initv();
int __real_set_gfx_mode(int tarjeta, int ancho, int alto, int anchoVirtual, int altoVirtual);

int __wrap_install_int(void (*rutina)(), long ms) {
    {
        std::lock_guard<std::mutex> l(cerrojo);
        activos[nombreDe(rutina)] = ms;
    }
    llamar("install_int(" + nombreDe(rutina) + ", " + std::to_string(ms) + ")");
    return __real_install_int(rutina, ms);
}

void __wrap_remove_int(void (*rutina)()) {
    {
        std::lock_guard<std::mutex> l(cerrojo);
        activos.erase(nombreDe(rutina));
    }
    llamar("remove_int(" + nombreDe(rutina) + ")");
    __real_remove_int(rutina);
}

void __wrap_rest(unsigned ms) {
    llamar("rest(" + std::to_string(ms) + ")", false);
    __real_rest(ms);
}

// main()'s start-up: the test environment has already started the library
// headless, and init() would open a window. The real one is only named, so
// that the link needs it (see the checks above).
void __wrap__Z4initv() {
    llamar("init()");
}

void (*inicioReal)() = __real__Z4initv;

void __wrap__Z13jugarPartidasv() {
    llamar("jugarPartidas()");
    __real__Z13jugarPartidasv();
}

// Headless there is no window to open: a test that sets an answer stands for
// the library's graphics driver.
int __wrap_set_gfx_mode(int tarjeta, int ancho, int alto, int anchoVirtual, int altoVirtual) {
    if (respuestaModo) {
        return respuestaModo(ancho, alto);
    }
    return __real_set_gfx_mode(tarjeta, ancho, alto, anchoVirtual, altoVirtual);
}

} // extern "C"

std::vector<std::string> llamadasRegistradas() {
    std::lock_guard<std::mutex> l(cerrojo);
    return registro;
}

void borrarLlamadas() {
    std::lock_guard<std::mutex> l(cerrojo);
    registro.clear();
}

std::map<std::string, long> temporizadoresActivos() {
    std::lock_guard<std::mutex> l(cerrojo);
    return activos;
}

void responderModoGrafico(std::function<int(int, int)> respuesta) {
    respuestaModo = std::move(respuesta);
}

void alLlamar(std::function<void(const std::string&)> accion) {
    accionAlLlamar = std::move(accion);
}

void vigilarCadaPrueba() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Vigilancia);
}
