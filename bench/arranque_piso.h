// The library start of the two floor programs: the same calls, in the same
// order and with the same colour depth rule, as the game's own start-up, so
// that whatever the library costs by itself is in the floor too.
#pragma once

#include <allegro.h>
#include <cstdio>
#include <cstdlib>

// The window's enlargement, GRAVANE_ESCALA as the game reads it (1 when unset):
// an enlarged floor opens its window that many times the game's size.
inline int escalaPiso() {
    const char* texto = std::getenv("GRAVANE_ESCALA");
    const int n = texto != nullptr ? std::atoi(texto) : 1;
    return n >= 1 && n <= 8 ? n : 1;
}

inline void arrancarBibliotecaComoElJuego() {
    if (allegro_init() != 0) {
        std::fprintf(stderr, "floor: the library does not start (no display?)\n");
        std::exit(-1);
    }
    int profundidad = desktop_color_depth();
    if (profundidad == 0) {
        profundidad = 32;
    }
    set_color_depth(profundidad);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 680 * escalaPiso(), 480 * escalaPiso(), 0, 0) != 0) {
        std::fprintf(stderr, "floor: %s\n", allegro_error);
        std::exit(-1);
    }
    install_timer();
    install_keyboard();
    install_mouse();
}

// With an argument N the loop stops after N passes (the smoke test); without
// one it runs until killed.
inline long pasadasPedidas(int argc, char** argv) {
    return argc > 1 ? std::atol(argv[1]) : -1;
}
