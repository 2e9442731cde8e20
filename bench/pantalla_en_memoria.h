// Starts the game's resources without a display: the library with no system
// driver, a 32-bit memory bitmap standing in for the screen, and
// incializarVariables run from the folder that holds the fonts.
#pragma once

#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "presentation/recursos.h"
#include "rules/caida.h"
#include "rules/estado.h"

inline bool prepararPantallaEnMemoria() {
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        return false;
    }
    set_color_depth(32);
    screen = create_bitmap(680, 480);
    char antes[4096];
    if (screen == nullptr || getcwd(antes, sizeof antes) == nullptr ||
        chdir(CARPETA_FUENTES) != 0) {
        return false;
    }
    incializarVariables();
    if (chdir(antes) != 0) {
        return false;
    }
    std::srand(1);
    crearNuevaPiezaInicio();
    crearNuevaPiezaDibujar();
    reiniciarPosicion();
    return true;
}

// Fills rows desde..hasta with settled blocks, leaving column `hueco` free
// (pass -1 for completely full rows).
inline void llenarFilas(int desde, int hasta, int hueco) {
    for (int y = desde; y <= hasta; y++) {
        for (int x = 0; x < wTablero; x++) {
            if (x != hueco) {
                ocuparPosicionTablero(x, y, fichaRoja);
            }
        }
    }
}
