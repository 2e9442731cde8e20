// LD_PRELOAD shim that makes start-up fail on purpose, to see the game end with its message
// and status -1 instead of crashing. Only the resource set-up is affected: allocations fail
// on the main thread between the return of install_mouse and the close-button set-up that
// follows it (or the message box of an error), so the library and X start normally.
//   GRAVANE_FALLAR_TAMANO=S   every allocation of S bytes or more fails (the 680x480 buffer)
//   GRAVANE_FALLAR_DESDE=N    the N-th allocation and every later one fail (memory exhausted),
//                             except inside the library's font grabber
//   GRAVANE_FALLAR_XIMAGE=1   XCreateImage fails, so the library refuses the graphics mode
//   GRAVANE_CONTAR=1          writes on stderr how many allocations the set-up made

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}

namespace {

std::atomic<bool> armado{false};
// Only the main thread's allocations fail: the library's input and timer threads keep
// running X calls meanwhile, and a failure there would test the X library, not the game.
std::atomic<pid_t> hiloPrincipal{0};
std::atomic<long> cuenta{0};

long numero(const char* nombre) {
    const char* v = std::getenv(nombre);
    return v != nullptr ? std::atol(v) : 0;
}

// The library's font grabber writes through its allocations unchecked, so failing one inside
// grab_font_from_bitmap only shows that library fault; those are left alone. The PCX loader
// before it checks its allocations, so those fail like the game's own.
thread_local bool enElCargador = false;

bool debeFallar(std::size_t tamano) {
    if (!armado.load() || enElCargador || gettid() != hiloPrincipal.load()) {
        return false;
    }
    const long n = ++cuenta;
    static const long tamanoMinimo = numero("GRAVANE_FALLAR_TAMANO");
    static const long desde = numero("GRAVANE_FALLAR_DESDE");
    return (tamanoMinimo > 0 && tamano >= static_cast<std::size_t>(tamanoMinimo)) ||
           (desde > 0 && n >= desde);
}

template <typename F> F siguiente(const char* nombre) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nombre));
}

void desarmar() {
    if (armado.exchange(false) && numero("GRAVANE_CONTAR") > 0) {
        std::fprintf(stderr, "fallar_memoria: %ld allocations during the set-up\n", cuenta.load());
    }
}

} // namespace

extern "C" {

void* malloc(std::size_t tamano) {
    if (debeFallar(tamano)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(tamano);
}

void* calloc(std::size_t n, std::size_t tamano) {
    if (debeFallar(n * tamano)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(n, tamano);
}

void* realloc(void* p, std::size_t tamano) {
    if (debeFallar(tamano)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, tamano);
}

// The set-up runs right after the mouse is installed and ends before the close button is set.
int install_mouse() {
    const int r = siguiente<int (*)()>("install_mouse")();
    hiloPrincipal = gettid();
    armado = true;
    return r;
}

void set_close_button_callback(void (*f)()) {
    desarmar();
    siguiente<void (*)(void (*)())>("set_close_button_callback")(f);
}

void allegro_message(const char* formato, ...) {
    desarmar();
    // The game always passes "%s" and one string.
    va_list args;
    va_start(args, formato);
    const char* texto = va_arg(args, const char*);
    va_end(args);
    siguiente<void (*)(const char*, ...)>("allegro_message")("%s", texto);
}

struct FONT;
struct BITMAP;

FONT* grab_font_from_bitmap(BITMAP* imagen) {
    enElCargador = true;
    FONT* f = siguiente<FONT* (*)(BITMAP*)>("grab_font_from_bitmap")(imagen);
    enElCargador = false;
    return f;
}

void* XCreateImage(void* d, void* v, unsigned depth, int format, int offset, char* data, unsigned w,
                   unsigned h, int pad, int bpl) {
    if (numero("GRAVANE_FALLAR_XIMAGE") > 0) {
        return nullptr;
    }
    return siguiente<void* (*)(void*, void*, unsigned, int, int, char*, unsigned, unsigned, int,
                               int)>("XCreateImage")(d, v, depth, format, offset, data, w, h, pad,
                                                     bpl);
}

// The library asks for shared-memory images first; without them it falls back to XCreateImage.
int XShmQueryExtension(void* d) {
    if (numero("GRAVANE_FALLAR_XIMAGE") > 0) {
        return 0;
    }
    return siguiente<int (*)(void*)>("XShmQueryExtension")(d);
}
}
