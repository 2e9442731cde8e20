#include "shell/teclado.h"

#include <allegro.h>

#include "presentation/pantalla.h"
#include "presentation/recursos.h"
#include "rules/caida.h"
#include "rules/estado.h"
#include "rules/movimiento.h"
#include "shell/juego.h"
#include "shell/mando.h"
#include "shell/plataforma.h"

namespace {

// Both waits take the timers away so that no tick piles up while play stops.
void quitarTemporizadores() {
    remove_int(aumentarVelocidad);
    remove_int(pasoUnPeriodo);
}

// Polls two keys every 10 ms; nothing else, not even the close button, ends it.
// The pad's buttons mean the wait's keys meanwhile. The window is asked too,
// as before each frame: on Windows that is where a change of DPI reopens it
// at the new scale, the picture kept.
void esperarTecla(int tecla1, int tecla2, int contexto) {
    contextoDelMando = contexto;
    while (!key[tecla1] && !key[tecla2]) {
        ventanaMinimizada();
        rest(10);
    }
    contextoDelMando = MANDO_JUGANDO;
}

} // namespace

// Each check is independent, so several commands can act in one call. Esc and
// Enter are never lowered here: the library lowers them on release.
void teclas() {
    if (key[KEY_LEFT]) {
        moverFichaEjeX(-1);
        key[KEY_LEFT] = 0;
    }
    if (key[KEY_RIGHT]) {
        moverFichaEjeX(1);
        key[KEY_RIGHT] = 0;
    }
    if (key[KEY_SPACE] || key[KEY_UP]) {
        rotarFicha();
        key[KEY_SPACE] = 0;
        key[KEY_UP] = 0;
    }
    if (key[KEY_DOWN]) {
        bajarPieza();
        key[KEY_DOWN] = 0;
    }
    if (key[KEY_P] || pausaDelSistema()) {
        key[KEY_P] = 0;
        pausa();
    }
    if (key[KEY_ESC]) {
        salida();
    }
    actualizado = true;
}

void pausa() {
    const int x = separaWTablero + 60;
    const int y = separaHTablero + 405;
    textout_ex(buffer, fuenteScore, "Paused", x, y, COLOR_SCORE, -1);
    dibujar();
    contarEstadoDelJuego(EstadoDelJuego::enPausa, puntos);
    quitarTemporizadores();
    esperarTecla(KEY_P, KEY_ESC, MANDO_EN_PAUSA);
    key[KEY_P] = 0;
    rectfill(buffer, x, y, separaWTablero + 150, separaHTablero + 432, COLOR_FONDO);
    dibujar();
    instalarTemporizadores();
}

std::string lineaDelScore(int valor) {
    return "Your score is " + std::to_string(valor);
}

namespace {

void dibujarCuadroFinJuego() {
    const std::string linea = lineaDelScore(puntos);
    rectfill(screen, 200, 150, 480, 320, COLOR_FONDO_FIN_PARTIDO);
    rect(screen, 199, 149, 481, 321, COLOR_RECUADRO);
    textout_ex(screen, fuenteScore, "Game Over", 278, 160, COLOR_TEXTO_FIN_PARTIDO, -1);
    textout_centre_ex(screen, fuenteChica, linea.c_str(), 340, 200, COLOR_TEXTO_FIN_PARTIDO, -1);
    textout_ex(screen, fuenteChica, "Press enter to continue", 254, 292, COLOR_TEXTO_FIN_PARTIDO,
               -1);
}

} // namespace

// When no copy of the screen can be made, the last frame, still whole in the
// buffer, puts the screen back as it was.
void mensajeFinJuego() {
    dibujar();
    BITMAP* copia = create_bitmap(wPantalla, hPantalla);
    if (copia != nullptr) {
        blit(screen, copia, 0, 0, 0, 0, wPantalla, hPantalla);
    }
    dibujarCuadroFinJuego();
    contarEstadoDelJuego(EstadoDelJuego::partidaPerdida, puntos);
    quitarTemporizadores();
    esperarTecla(KEY_ENTER, KEY_ESC, MANDO_FIN_JUEGO);
    instalarTemporizadores();
    blit(copia != nullptr ? copia : buffer, screen, 0, 0, 0, 0, wPantalla, hPantalla);
    if (copia != nullptr) {
        destroy_bitmap(copia);
    }
}
