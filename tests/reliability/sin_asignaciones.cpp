// Play must not touch the free store: every frame, descent, move, turn, row
// removal and new piece runs on memory made at start-up. This program counts
// every allocation made while a long stretch of play runs on a memory screen,
// through both doors: the global operator new, and malloc itself (replaced
// here, so calls from the graphics library are counted too). It fails, and
// prints the call stack of the first allocation, when the count is not zero.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <new>
#include <unistd.h>

#include "pantalla_en_memoria.h"
#include "presentation/pantalla.h"
#include "rules/movimiento.h"
#include "shell/juego.h"
#include "shell/teclado.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<bool> contando{false};
std::atomic<long> asignaciones{0};
void* pilaPrimera[32];
int largoPilaPrimera = 0;
thread_local bool dentro = false;

void anotar() {
    if (!contando.load(std::memory_order_relaxed) || dentro) {
        return;
    }
    dentro = true;
    if (asignaciones.fetch_add(1) == 0) {
        largoPilaPrimera = backtrace(pilaPrimera, 32);
    }
    dentro = false;
}

} // namespace

extern "C" {
void* malloc(std::size_t n) {
    anotar();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t t) {
    anotar();
    return __libc_calloc(n, t);
}
void* realloc(void* p, std::size_t n) {
    anotar();
    return __libc_realloc(p, n);
}
void* memalign(std::size_t a, std::size_t n) {
    anotar();
    return __libc_memalign(a, n);
}
void* aligned_alloc(std::size_t a, std::size_t n) {
    anotar();
    return __libc_memalign(a, n);
}
int posix_memalign(void** p, std::size_t a, std::size_t n) {
    anotar();
    *p = __libc_memalign(a, n);
    return *p != nullptr ? 0 : ENOMEM;
}
void free(void* p) {
    __libc_free(p);
}
}

// operator new goes straight to the C allocator so that one allocation is
// counted once.
void* operator new(std::size_t n) {
    anotar();
    void* p = __libc_malloc(n != 0 ? n : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    __libc_free(p);
}
void operator delete[](void* p) noexcept {
    __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    __libc_free(p);
}

namespace {

// A new game without the timer re-arm, which needs the timer service that a
// memory screen does not have.
void nuevaPartida() {
    crearNuevaPiezaInicio();
    crearNuevaPiezaDibujar();
    reiniciarPosicion();
    puntos = 0;
    vaciarGrilla();
    perdio = false;
}

// A bar dropped into the free column of four nearly full rows: a settle that
// removes four rows through the real descent step.
void limpiarCuatroFilas() {
    vaciarGrilla();
    llenarFilas(hTablero - 4, hTablero - 1, 0);
    piezaActual = arrayPiezas[0];
    posicXPieza = 0;
    posicYPieza = hTablero - 4;
    bajarPieza();
}

// Pass n of the game loop with one command held: the frame, the keys, the
// gravity step every fourth pass; a lost game starts the next one.
void pasada(int n) {
    static const int comandos[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_SPACE, KEY_DOWN, 0};
    const int tecla = comandos[n % 6];
    if (tecla != 0) {
        key[tecla] = 1;
    }
    dibujar();
    teclas();
    if (n % 4 == 0) {
        bajarPieza();
    }
    if (n % 97 == 0) {
        limpiarCuatroFilas();
        puntos = 2147483000; // the widest score text
    }
    if (perdio) {
        nuevaPartida();
    }
}

long jugar(int pasadas) {
    asignaciones = 0;
    contando = true;
    for (int n = 0; n < pasadas; n++) {
        pasada(n);
    }
    contando = false;
    return asignaciones.load();
}

} // namespace

int main() {
    if (!prepararPantallaEnMemoria()) {
        std::fprintf(stderr, "sin_asignaciones: cannot start the resources\n");
        return 1;
    }
    // Loads the unwinder now, so that recording a stack later allocates nothing.
    void* calentar[4];
    backtrace(calentar, 4);

    // The counter must see both doors, or a zero below would prove nothing.
    asignaciones = 0;
    contando = true;
    int* prueba = new int(1);
    void* volatile prueba2 = std::malloc(16);
    contando = false;
    delete prueba;
    std::free(prueba2);
    const long propias = asignaciones.exchange(0);
    contando = true;
    destroy_bitmap(create_bitmap(8, 8)); // allocates inside the shared library
    contando = false;
    if (propias != 2 || asignaciones == 0) {
        std::printf("the counter saw %ld of 2 test allocations and %ld in the library\n", propias,
                    asignaciones.load());
        return 1;
    }

    // The first passes may meet one-off set-up inside the library; they are
    // shown but not judged.
    const long primeras = jugar(50);
    std::printf("allocations in the first 50 passes: %ld\n", primeras);
    const long enJuego = jugar(20000);
    std::printf("allocations in the next 20000 passes: %ld\n", enJuego);
    if (enJuego != 0 || primeras != 0) {
        std::printf("stack of the first one:\n");
        std::fflush(stdout);
        backtrace_symbols_fd(pilaPrimera, largoPilaPrimera, STDOUT_FILENO);
    }
    if (enJuego != 0) {
        return 1;
    }
    return 0;
}
