#include "shell/juego.h"

#include <allegro.h>
#include <cstdio>
#include <cstdlib>

#include "presentation/pantalla.h"
#include "presentation/recursos.h"
#include "rules/caida.h"
#include "rules/estado.h"
#include "shell/mando.h"
#include "shell/plataforma.h"
#include "shell/teclado.h"

int periodo = 600;
int MINIMA_VEL = 60;
int periodoAumentoVelocidad = 12;
int incrementoDeVelocidad = 18;

std::atomic<bool> bajarPiezaPeriodo{false};
std::atomic<bool> flagAumentarVelocidad{false};
bool actualizado = false;
std::atomic<bool> salirPrograma{false};

// The library's threads raise these; a flag that needed a lock could stall them.
static_assert(std::atomic<bool>::is_always_lock_free, "timer and window flags must be lock-free");

// ---- Callbacks: each only raises its flag ----

void salida() {
    salirPrograma = true;
}

void pasoUnPeriodo() {
    bajarPiezaPeriodo = true;
}

void aumentarVelocidad() {
    flagAumentarVelocidad = true;
}

// ---- Start-up and shutdown ----

[[noreturn]] void error(const char* mensaje) {
    std::fprintf(stderr, "gravane: %s\n", mensaje);
    allegro_message("%s", mensaje);
    std::exit(-1);
}

namespace {

// Without a display the library does not start, and any further call into it
// would crash; the message box is not available either, so say it on stderr.
void iniciarBiblioteca() {
    if (allegro_init() != 0) {
        std::fprintf(stderr, "gravane: unable to start the graphics library: %s\n",
                     allegro_error[0] != '\0' ? allegro_error : "no display available");
        std::exit(-1);
    }
}

// An 8-bit desktop shows the colours of a palette; the library's default one
// has none near the game's (the background would show grey, the empty cell
// and the score text the same entry). A palette of eight levels of red and
// green and four of blue spans the whole colour range, and makecol then picks
// the nearest entry of it for each of the game's colours.
void fijarPaletaDeOchoBits() {
    PALETTE paleta;
    generate_332_palette(paleta);
    set_palette(paleta);
}

// The desktop's depth, or 32 bits when the library cannot tell it.
void iniciarModoGrafico() {
    int profundidad = desktop_color_depth();
    if (profundidad == 0) {
        profundidad = 32;
    }
    set_color_depth(profundidad);
    if (abrirVentana(wPantalla, hPantalla) != 0) {
        error(allegro_error);
    }
    if (profundidad == 8) {
        fijarPaletaDeOchoBits();
    }
}

} // namespace

void init() {
    irALaCarpetaDelPrograma();
    fijarUmbralDeMapeo();
    iniciarBiblioteca();
    prepararVentanaDelSistema();
    iniciarModoGrafico();
    install_timer();
    install_keyboard();
    iniciarMandos();
    install_mouse();
    incializarVariables();
    set_close_button_callback(salida);
    // GRAVANE_VERSION is project()'s version, defined for this file alone.
    set_window_title("Orvel's Gravane Remake " GRAVANE_VERSION);
    enable_hardware_cursor();
    show_mouse(screen);
    set_display_switch_mode(SWITCH_BACKGROUND);
}

void deinit() {
    clear_keybuf();
}

// ---- The game loop ----

void instalarTemporizadores() {
    install_int(aumentarVelocidad, periodoAumentoVelocidad * 1000);
    install_int(pasoUnPeriodo, periodo);
}

void prepararPartida() {
    crearNuevaPiezaInicio();
    crearNuevaPiezaDibujar();
    reiniciarPosicion();
    puntos = 0;
    periodo = 600;
    vaciarGrilla();
    install_int(pasoUnPeriodo, periodo);
    // A tick or a speed-up raised as the last game ended belongs to that game.
    // Lowered after the re-arming, which puts the next tick most of a period away.
    bajarPiezaPeriodo = false;
    flagAumentarVelocidad = false;
}

// A speed-up at the floor still re-arms the gravity timer, unchanged.
void aplicarAumentoVelocidad() {
    periodo -= incrementoDeVelocidad;
    if (periodo < MINIMA_VEL) {
        periodo = MINIMA_VEL;
    }
    install_int(pasoUnPeriodo, periodo);
}

// The flags are lowered after their work, so a tick arriving meanwhile is
// absorbed. No frame while the window is minimised: the first pass after it
// is restored draws the whole frame again.
void pasadaDelJuego() {
    if (actualizado && !ventanaMinimizada()) {
        actualizado = false;
        dibujar();
    }
    teclas();
    rest(7);
    if (flagAumentarVelocidad) {
        aplicarAumentoVelocidad();
        flagAumentarVelocidad = false;
    }
    if (bajarPiezaPeriodo) {
        bajarPieza();
        bajarPiezaPeriodo = false;
    }
    // Esc in this pass ends the program: a game set up after the game-over
    // screen is never reported as being played.
    contarEstadoDelJuego(salirPrograma ? EstadoDelJuego::saliendo : EstadoDelJuego::jugando,
                         puntos);
}

// The lost and quit flags are tested only at the top of a pass.
void jugarPartidas() {
    while (!salirPrograma) {
        prepararPartida();
        while (!perdio && !salirPrograma) {
            pasadaDelJuego();
        }
        if (!salirPrograma) {
            mensajeFinJuego();
        }
        perdio = false;
    }
}
