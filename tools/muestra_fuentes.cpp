// Draws the texts the game shows, in the game's colours, with the fonts found in FONTDIR and
// saves the picture as a BMP, so a change to the glyphs can be looked at before it is committed:
//     muestra_fuentes FONTDIR OUT.bmp [SCALE]

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "presentation/recursos.h"

namespace {

struct Linea {
    bool grande;
    int color;
    const char* texto;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s FONTDIR OUT.bmp [SCALE]\n", argv[0]);
        return 2;
    }
    const int escala = argc == 4 ? std::atoi(argv[3]) : 2;
    if (escala < 1 || escala > 8) {
        std::fprintf(stderr, "SCALE must be 1 to 8\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::fprintf(stderr, "cannot start Allegro: %s\n", allegro_error);
        return 1;
    }
    set_color_depth(32);
    const std::string carpeta = argv[1];
    FONT* grande = load_bitmap_font((carpeta + "/fuente.pcx").c_str(), nullptr, nullptr);
    FONT* pequena = load_bitmap_font((carpeta + "/fuente2.pcx").c_str(), nullptr, nullptr);
    if (!grande || !pequena) {
        std::fprintf(stderr, "cannot load the fonts from %s\n", carpeta.c_str());
        return 1;
    }

    const int fondo = colorDe(RGB_FONDO);
    const int puntos = colorDe(RGB_SCORE);
    const int teclas = colorDe(RGB_TECLAS);
    const int caja = colorDe(RGB_FONDO_FIN_PARTIDO);
    const int aviso = colorDe(RGB_TEXTO_FIN_PARTIDO);

    // Lines stacked 20 px apart in the large font and 15 px apart in the small one, as on screen.
    const Linea lineas[] = {
        {true, puntos, "Score:"},
        {true, puntos, "0000012345"},
        {true, puntos, "Next"},
        {true, teclas, "KEYS"},
        {false, teclas, "Left, Right, Down: Move"},
        {false, teclas, "Up or space: Rotate"},
        {false, teclas, "P: Pause"},
        {false, teclas, "Esc: Quit"},
        {true, puntos, "Paused"},
        {true, puntos, "!\"#$%&'()*+,-./0123456789:;<=>?@"},
        {true, puntos, "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"},
        {true, puntos, "abcdefghijklmnopqrstuvwxyz{|}~"},
        {false, puntos, "!\"#$%&'()*+,-./0123456789:;<=>?@"},
        {false, puntos, "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"},
        {false, puntos, "abcdefghijklmnopqrstuvwxyz{|}~"},
    };
    BITMAP* lienzo = create_bitmap(480, 420);
    clear_to_color(lienzo, fondo);
    int y = 10;
    for (const Linea& l : lineas) {
        textout_ex(lienzo, l.grande ? grande : pequena, l.texto, 10, y, l.color, -1);
        y += l.grande ? 20 : 15;
    }

    // The game-over box, with its texts placed where the game puts them.
    rectfill(lienzo, 200, y + 5, 479, y + 5 + 75, caja);
    textout_ex(lienzo, grande, "Game Over", 278, y + 10, aviso, -1);
    textout_centre_ex(lienzo, pequena, "Your score is 2147483647", 340, y + 35, aviso, -1);
    textout_ex(lienzo, pequena, "Press enter to continue", 254, y + 55, aviso, -1);

    BITMAP* salida = create_bitmap(lienzo->w * escala, lienzo->h * escala);
    stretch_blit(lienzo, salida, 0, 0, lienzo->w, lienzo->h, 0, 0, salida->w, salida->h);
    const bool bien = save_bmp(argv[2], salida, nullptr) == 0;
    destroy_bitmap(salida);
    destroy_bitmap(lienzo);
    destroy_font(grande);
    destroy_font(pequena);
    return bien ? 0 : 1;
}
