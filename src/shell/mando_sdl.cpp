// The pads on Linux, read by SDL2's game controller API: its mapping database
// knows the layout of most pads sold, and SDL_GAMECONTROLLERCONFIG adds a
// player's own. Input only, no SDL window, sound or signal handlers. The
// library's own background thread, which already wakes every millisecond and
// every 10 ms reads the keyboard's and the window's events, reads the pads
// then as well, so a pad costs no wake-up of its own and its presses reach
// key[] as the keys' do.
#include "shell/mando.h"

#include <SDL.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int MAXIMO_MANDOS = 8; // pads open at once; any further one is left aside

SDL_GameController* mandos[MAXIMO_MANDOS];

void abrirMando(int indice) {
    if (!SDL_IsGameController(indice)) {
        return;
    }
    for (SDL_GameController*& mando : mandos) {
        if (mando == nullptr) {
            mando = SDL_GameControllerOpen(indice);
            return;
        }
    }
}

void cerrarMando(SDL_JoystickID id) {
    for (SDL_GameController*& mando : mandos) {
        if (mando != nullptr &&
            SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(mando)) == id) {
            SDL_GameControllerClose(mando);
            mando = nullptr;
            mandoQuitado();
        }
    }
}

const struct {
    SDL_GameControllerButton boton;
    unsigned bit;
} BOTONES[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, MANDO_IZQUIERDA},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, MANDO_DERECHA},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, MANDO_ABAJO},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, MANDO_ARRIBA},
    {SDL_CONTROLLER_BUTTON_A, MANDO_A},
    {SDL_CONTROLLER_BUTTON_B, MANDO_B},
    {SDL_CONTROLLER_BUTTON_BACK, MANDO_BACK},
    {SDL_CONTROLLER_BUTTON_START, MANDO_START},
};

// The MANDO_* bits of the buttons that went down since the last poll, and of
// those held at it.
unsigned pulsadosEntreLecturas = 0;
unsigned estadoAnterior = 0;

void anotarPulsacion(Uint8 boton) {
    for (const auto& entrada : BOTONES) {
        if (entrada.boton == boton) {
            pulsadosEntreLecturas |= entrada.bit;
        }
    }
}

// Pads plugged in and pulled out since the last poll, and the buttons pressed;
// every other event is read off the queue and dropped, so that it never fills.
void atenderEventos() {
    SDL_Event eventos[16];
    int cuantos;
    while ((cuantos = SDL_PeepEvents(eventos, 16, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) >
           0) {
        for (int i = 0; i < cuantos; i++) {
            if (eventos[i].type == SDL_CONTROLLERDEVICEADDED) {
                abrirMando(eventos[i].cdevice.which);
            } else if (eventos[i].type == SDL_CONTROLLERDEVICEREMOVED) {
                cerrarMando(eventos[i].cdevice.which);
            } else if (eventos[i].type == SDL_CONTROLLERBUTTONDOWN) {
                anotarPulsacion(eventos[i].cbutton.button);
            }
        }
    }
}

// The push furthest from the centre, of two.
int masLejos(int a, int b) {
    return std::abs(b) > std::abs(a) ? b : a;
}

estadoMando estadoDeLosMandos() {
    estadoMando estado{0, 0, 0};
    for (SDL_GameController* mando : mandos) {
        if (mando == nullptr) {
            continue;
        }
        for (const auto& boton : BOTONES) {
            if (SDL_GameControllerGetButton(mando, boton.boton)) {
                estado.botones |= boton.bit;
            }
        }
        estado.ejeX =
            masLejos(estado.ejeX, SDL_GameControllerGetAxis(mando, SDL_CONTROLLER_AXIS_LEFTX));
        estado.ejeY =
            masLejos(estado.ejeY, SDL_GameControllerGetAxis(mando, SDL_CONTROLLER_AXIS_LEFTY));
    }
    return estado;
}

// A button pressed since the last poll and held at both, or pressed and let go
// in between, went through a state the polls did not see: the core is given
// it first, so that the press counts.
estadoMando estadoIntermedio(const estadoMando& ahora) {
    estadoMando entre = ahora;
    entre.botones = estadoAnterior;
    for (const auto& entrada : BOTONES) {
        const unsigned bit = entrada.bit;
        if (!(pulsadosEntreLecturas & bit)) {
            continue;
        }
        const bool antes = estadoAnterior & bit;
        if (antes && (ahora.botones & bit)) {
            entre.botones &= ~bit;
        } else if (!antes && !(ahora.botones & bit)) {
            entre.botones |= bit;
        }
    }
    return entre;
}

// The background thread's call, every 10 ms.
void leerMandos(int) {
    SDL_GameControllerUpdate();
    atenderEventos();
    const estadoMando estado = estadoDeLosMandos();
    const long ahoraMs = static_cast<long>(SDL_GetTicks64());
    const estadoMando entre = estadoIntermedio(estado);
    if (entre.botones != estadoAnterior) {
        actualizarMando(entre, ahoraMs);
    }
    actualizarMando(estado, ahoraMs);
    estadoAnterior = estado.botones;
    pulsadosEntreLecturas = 0;
}

void terminarMandos() {
    _unix_bg_man->unregister_func(leerMandos);
    for (SDL_GameController*& mando : mandos) {
        if (mando != nullptr) {
            SDL_GameControllerClose(mando);
            mando = nullptr;
        }
    }
    SDL_Quit();
}

// The motion events are many and never read: SDL keeps the pads' state
// without them. Only a button's going down is read, which SDL makes from the
// joystick's button and hat events.
void ignorarMovimientos() {
    const Uint32 tipos[] = {SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_CONTROLLERAXISMOTION,
                            SDL_CONTROLLERBUTTONUP, SDL_CONTROLLERSENSORUPDATE};
    for (Uint32 tipo : tipos) {
        SDL_EventState(tipo, SDL_IGNORE);
    }
}

// SDL_Init connects to the session's D-Bus, which no pad needs (and under X,
// with no session bus, would start one): an address that cannot be reached
// makes it give up at once. The game's environment is put back afterwards.
bool iniciarSdlSinDbus() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string guardada = bus != nullptr ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);
    const bool iniciado = SDL_Init(SDL_INIT_GAMECONTROLLER) == 0;
    if (bus != nullptr) {
        setenv("DBUS_SESSION_BUS_ADDRESS", guardada.c_str(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    return iniciado;
}

} // namespace

void iniciarMandos() {
    if (_unix_bg_man == nullptr || !_unix_bg_man->multi_threaded) {
        return;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    if (!iniciarSdlSinDbus()) {
        std::fprintf(stderr, "gravane: no gamepad: %s\n", SDL_GetError());
        return;
    }
    ignorarMovimientos();
    if (_unix_bg_man->register_func(leerMandos) != 0) {
        SDL_Quit();
        return;
    }
    std::atexit(terminarMandos);
}
