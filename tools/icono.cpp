// Draws the game's desktop icon from its own bevelled tiles and saves it as a
// BMP: icono SIZE FILE.bmp, SIZE 48 (a square of 2 x 2 blocks) or 64 (3 x 3).
// It needs no display: the library runs without drivers and the tiles are
// painted into memory bitmaps with the game's own pintarFicha.
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "presentation/recursos.h"

namespace {

struct Color {
    int r, g, b;
};

// Base colours of the game's tiles, as the board shows them.
const Color ROJA{190, 40, 40};
const Color AZUL{60, 60, 190};
const Color VERDE{40, 160, 40};
const Color AMARILLA{195, 195, 60};
const Color NARANJA{220, 125, 30};
const Color VIOLETA{100, 20, 175};
const Color NADA{-1, 0, 0};

// Blocks of each icon, row by row; NADA leaves the cell transparent.
const Color CUADRO_2[2][2] = {{ROJA, AZUL}, {AMARILLA, VERDE}};
const Color CUADRO_3[3][3] = {
    {NADA, VIOLETA, NADA},
    {VIOLETA, VIOLETA, VIOLETA},
    {NARANJA, AZUL, ROJA},
};

int fallar(const char* texto) {
    std::fprintf(stderr, "icono: %s\n", texto);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "48") != 0 && std::strcmp(argv[1], "64") != 0)) {
        return fallar("usage: icono 48|64 FILE.bmp");
    }
    const int lado = std::atoi(argv[1]);
    const int bloques = lado == 48 ? 2 : 3;

    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        return fallar("unable to start the library");
    }
    set_color_depth(32);

    BITMAP* icono = create_bitmap(lado, lado);
    BITMAP* ficha = create_bitmap(tamanoFicha, tamanoFicha);
    if (icono == nullptr || ficha == nullptr) {
        return fallar("not enough memory");
    }
    // The mask colour becomes the transparent background of the PNG.
    clear_to_color(icono, bitmap_mask_color(icono));

    // The blocks stand edge to edge, centred in the icon.
    const int margen = (lado - bloques * tamanoFicha) / 2;
    for (int fila = 0; fila < bloques; fila++) {
        for (int columna = 0; columna < bloques; columna++) {
            const Color c = bloques == 2 ? CUADRO_2[fila][columna] : CUADRO_3[fila][columna];
            if (c.r < 0) {
                continue;
            }
            pintarFicha(ficha, c.r, c.g, c.b);
            blit(ficha, icono, 0, 0, margen + columna * tamanoFicha, margen + fila * tamanoFicha,
                 tamanoFicha, tamanoFicha);
        }
    }

    if (save_bmp(argv[2], icono, nullptr) != 0) {
        return fallar("unable to write the image");
    }
    return 0;
}
END_OF_MAIN()
