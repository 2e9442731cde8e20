// The browser (Emscripten). The page puts the fonts in the in-memory file
// system before the game starts, read as on Linux (archivo_posix.cpp); the
// library's browser drivers do the rest.
#include "shell/mando.h"
#include "shell/plataforma.h"

#include <emscripten.h>
#include <allegro.h>

// The page writes the fonts into the working folder, the file system's root.
void irALaCarpetaDelPrograma() {}

// The browser's allocator gives nothing back to a system; nothing to set.
void fijarUmbralDeMapeo() {}

// The page is the window; its title is set by the library.
void prepararVentanaDelSistema() {}

// The page scales the canvas itself.
int abrirVentana(int ancho, int alto) {
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, ancho, alto, 0, 0);
}

// A hidden tab shows no frame, but the browser then wakes the game only once
// a second, so a frame drawn there costs nothing worth saving.
bool ventanaMinimizada() {
    return false;
}

// A hidden page (another tab, a minimised window, a phone gone to another
// app) is woken about once a second: the game could not keep its clock, so
// it pauses, as P pauses it, and P ends the pause once the page is back.
// The page may hold the game in its pause too: Module.gravanePausa(), when
// the page gives one, is asked instead.
EM_JS(int, paginaPidePausa, (), {
    var pide = Module["gravanePausa"];
    return (pide ? pide() : document.hidden) ? 1 : 0;
});

bool pausaDelSistema() {
    return paginaPidePausa() != 0 || pausaPedidaPorMando.exchange(false);
}

// The page hears of each change only (a pass of play changes nothing most of
// the time): Module.gravaneEstado(estado, puntos), when the page gives one.
EM_JS(void, paginaOyeEstado, (int estado, int puntos), {
    var oye = Module["gravaneEstado"];
    if (oye) {
        oye([ "jugando", "enPausa", "partidaPerdida", "saliendo" ][estado], puntos);
    }
});

void contarEstadoDelJuego(EstadoDelJuego estado, int puntos) {
    static int ultimoEstado = -1;
    static int ultimosPuntos = -1;
    const int numero = static_cast<int>(estado);
    if (numero != ultimoEstado || puntos != ultimosPuntos) {
        ultimoEstado = numero;
        ultimosPuntos = puntos;
        paginaOyeEstado(numero, puntos);
    }
}
