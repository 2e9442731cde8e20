// Windows: the pads XInput knows, in its four slots. XInput is a system DLL
// loaded when the game starts, the newest there is; a Windows without any
// has no pads, and the game plays by its keys. The pads are read each time
// the game rests, on its own thread, so that a pad never wakes the game more
// often than it already wakes.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "shell/mando.h"

#include <allegro.h>
#include <winalleg.h>
#include <xinput.h>

#include <algorithm>

namespace {

using LeerEstado = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

const DWORD RANURAS = 4; // XInput's slots, one per pad
// How often an empty slot is asked whether a pad came: asking one costs
// Windows far more than reading a pad that is there.
const long MS_ENTRE_BUSQUEDAS = 250;

LeerEstado leerEstado = nullptr;
bool conectada[RANURAS] = {};
long ultimaBusqueda = -MS_ENTRE_BUSQUEDAS;
void (*descansoDeLaBiblioteca)(unsigned int, void (*)(void)) = nullptr;

// The DLL from the system's own folder only: one of the same name beside the
// exe or in the working folder is never loaded in its place.
HMODULE cargarDeSistema(const wchar_t* nombre) {
    wchar_t ruta[MAX_PATH];
    const UINT largo = GetSystemDirectoryW(ruta, MAX_PATH);
    if (largo == 0 || largo + 1 + wcslen(nombre) >= MAX_PATH) {
        return nullptr;
    }
    ruta[largo] = L'\\';
    wcscpy(ruta + largo + 1, nombre);
    return LoadLibraryW(ruta);
}

// xinput1_4 (Windows 8 on), xinput1_3 (the DirectX runtime), xinput9_1_0
// (Vista and 7): the first found.
LeerEstado cargarXInput() {
    for (const wchar_t* nombre : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
        const HMODULE dll = cargarDeSistema(nombre);
        if (dll == nullptr) {
            continue;
        }
        const auto leer = reinterpret_cast<LeerEstado>(
            reinterpret_cast<void*>(GetProcAddress(dll, "XInputGetState")));
        if (leer != nullptr) {
            return leer;
        }
        FreeLibrary(dll);
    }
    return nullptr;
}

// Milliseconds since the first call, on a clock that only goes forward and
// is finer than the 33 ms of the repeat (GetTickCount's steps are 16 ms).
// Counted from the game's start, since a long is 32 bits on Windows and the
// machine's uptime in ms outgrows it in 25 days.
long ahoraMs() {
    static LARGE_INTEGER frecuencia = {}, inicio = {};
    LARGE_INTEGER ahora;
    QueryPerformanceCounter(&ahora);
    if (frecuencia.QuadPart == 0) {
        QueryPerformanceFrequency(&frecuencia);
        inicio = ahora;
    }
    return static_cast<long>((ahora.QuadPart - inicio.QuadPart) * 1000 / frecuencia.QuadPart);
}

// XInput's stick is up for positive y, the game's down.
int haciaAbajo(SHORT y) {
    return std::min(-static_cast<int>(y), 32767);
}

// The pad's buttons as the game's MANDO_* bits.
unsigned botonesDe(WORD b) {
    unsigned r = 0;
    r |= (b & XINPUT_GAMEPAD_DPAD_LEFT) ? MANDO_IZQUIERDA : 0;
    r |= (b & XINPUT_GAMEPAD_DPAD_RIGHT) ? MANDO_DERECHA : 0;
    r |= (b & XINPUT_GAMEPAD_DPAD_DOWN) ? MANDO_ABAJO : 0;
    r |= (b & XINPUT_GAMEPAD_DPAD_UP) ? MANDO_ARRIBA : 0;
    r |= (b & XINPUT_GAMEPAD_A) ? MANDO_A : 0;
    r |= (b & XINPUT_GAMEPAD_B) ? MANDO_B : 0;
    r |= (b & XINPUT_GAMEPAD_BACK) ? MANDO_BACK : 0;
    r |= (b & XINPUT_GAMEPAD_START) ? MANDO_START : 0;
    return r;
}

// Of two pushes of one axis, the one further from the centre.
int masLejos(int a, int b) {
    return std::abs(b) > std::abs(a) ? b : a;
}

// One poll: the pads there, ORed; the empty slots asked now and then. A pad
// that went away puts play in its pause; with none left the pad lets go of
// every key it held.
void leerMandos() {
    const long ahora = ahoraMs();
    const bool buscar = ahora - ultimaBusqueda >= MS_ENTRE_BUSQUEDAS;
    if (buscar) {
        ultimaBusqueda = ahora;
    }
    estadoMando estado = {0, 0, 0};
    bool alguna = false, seFue = false;
    for (DWORD i = 0; i < RANURAS; i++) {
        if (!conectada[i] && !buscar) {
            continue;
        }
        XINPUT_STATE x = {};
        const bool ahi = leerEstado(i, &x) == ERROR_SUCCESS;
        seFue = seFue || (conectada[i] && !ahi);
        conectada[i] = ahi;
        if (!ahi) {
            continue;
        }
        alguna = true;
        estado.botones |= botonesDe(x.Gamepad.wButtons);
        estado.ejeX = masLejos(estado.ejeX, x.Gamepad.sThumbLX);
        estado.ejeY = masLejos(estado.ejeY, haciaAbajo(x.Gamepad.sThumbLY));
    }
    if (seFue) {
        mandoQuitado();
    }
    if (alguna) {
        actualizarMando(estado, ahora);
    } else if (seFue) {
        soltarMando();
    }
}

// The library's rest, with a poll of the pads before it.
void descansarLeyendo(unsigned int ms, void (*llamada)(void)) {
    leerMandos();
    descansoDeLaBiblioteca(ms, llamada);
}

} // namespace

// The pads are read where the game rests: the library's timer driver, which
// install_timer has chosen by now, gets a rest that polls them first.
void iniciarMandos() {
    leerEstado = cargarXInput();
    if (leerEstado == nullptr || timer_driver == nullptr || timer_driver->rest == nullptr) {
        return;
    }
    descansoDeLaBiblioteca = timer_driver->rest;
    timer_driver->rest = descansarLeyendo;
}
