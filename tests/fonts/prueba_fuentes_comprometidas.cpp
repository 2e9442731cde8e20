// Loads the committed fonts the way the game does and checks that they hold every printable
// character in order, draw in exactly the colour asked for, and fit where the game puts its texts.

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "presentation/recursos.h"

namespace {

#include "glifos_grandes.inc"
#include "glifos_pequenos.inc"

struct Fuentes {
    FONT* grande = nullptr;
    FONT* pequena = nullptr;
};

// Loaded once for the whole run: Allegro is started only once per process.
const Fuentes& fuentes() {
    static const Fuentes cargadas = [] {
        Fuentes f;
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
            return f;
        }
        // The game draws on a true-colour screen; the fonts must still load as 8-bit images.
        set_color_depth(32);
        f.grande = load_bitmap_font(CARPETA_FUENTES "/fuente.pcx", nullptr, nullptr);
        f.pequena = load_bitmap_font(CARPETA_FUENTES "/fuente2.pcx", nullptr, nullptr);
        return f;
    }();
    return cargadas;
}

FONT* fuente(bool grande) {
    return grande ? fuentes().grande : fuentes().pequena;
}

const char* nombre(bool grande) {
    return grande ? "fuente.pcx" : "fuente2.pcx";
}

TEST(Fuentes, SonMonocromasYCubrenDelEspacioALaTilde) {
    for (bool grande : {true, false}) {
        SCOPED_TRACE(nombre(grande));
        FONT* f = fuente(grande);
        ASSERT_NE(f, nullptr);
        // Monochrome fonts take their colour from textout_ex; colour fonts would ignore it.
        EXPECT_TRUE(is_mono_font(f));
        ASSERT_EQ(get_font_ranges(f), 1);
        EXPECT_EQ(get_font_range_begin(f, 0), ' ');
        EXPECT_EQ(get_font_range_end(f, 0), '~');
        EXPECT_EQ(get_font_range_begin(f, -1), ' ');
        EXPECT_EQ(get_font_range_end(f, -1), '~');
    }
}

// Draws each character alone over the game's background and compares it pixel by pixel with the
// generator's glyph table: this catches glyphs that are shifted, missing, clipped or recoloured
// on their way through the image and the library's loader.
template <int Alto>
void comprobar_glifos(FONT* f, const char* const (&glifos)[95][Alto], int tinta) {
    const int ancho = static_cast<int>(std::strlen(glifos[0][0]));
    const int fondo = colorDe(RGB_FONDO);
    ASSERT_EQ(text_height(f), Alto);
    BITMAP* lienzo = create_bitmap_ex(32, ancho + 4, Alto + 4);
    ASSERT_NE(lienzo, nullptr);
    for (int c = ' '; c <= '~'; ++c) {
        const char texto[2] = {static_cast<char>(c), '\0'};
        SCOPED_TRACE(std::string("character '") + texto + "'");
        EXPECT_EQ(text_length(f, texto), ancho);
        clear_to_color(lienzo, fondo);
        textout_ex(lienzo, f, texto, 2, 2, tinta, -1);
        int distintos = 0;
        for (int y = 0; y < lienzo->h; ++y) {
            for (int x = 0; x < lienzo->w; ++x) {
                const int gx = x - 2, gy = y - 2;
                const bool dentro = gx >= 0 && gx < ancho && gy >= 0 && gy < Alto;
                const bool tinta_esperada = dentro && glifos[c - ' '][gy][gx] == '#';
                if (getpixel(lienzo, x, y) != (tinta_esperada ? tinta : fondo)) {
                    ++distintos;
                }
            }
        }
        EXPECT_EQ(distintos, 0);
    }
    destroy_bitmap(lienzo);
}

TEST(Fuentes, CadaCaracterDibujaSuGlifoEnElColorPedido) {
    ASSERT_NE(fuentes().grande, nullptr);
    ASSERT_NE(fuentes().pequena, nullptr);
    {
        SCOPED_TRACE("fuente.pcx");
        comprobar_glifos(fuentes().grande, kGlifosGrandes, colorDe(RGB_SCORE));
    }
    {
        SCOPED_TRACE("fuente2.pcx");
        comprobar_glifos(fuentes().pequena, kGlifosPequenos, colorDe(RGB_TECLAS));
    }
}

// The game stacks lines 20 px apart in the large font and 15 px apart in the small one.
TEST(Fuentes, CabenEnLaAlturaDeSusLineas) {
    ASSERT_NE(fuentes().grande, nullptr);
    ASSERT_NE(fuentes().pequena, nullptr);
    EXPECT_LE(text_height(fuentes().grande), 20);
    EXPECT_LE(text_height(fuentes().pequena), 15);
}

// The score is shown as ten digits in a 181 px wide panel, each digit in an 18 px slot.
TEST(Fuentes, LosDigitosCabenEnElMarcador) {
    FONT* f = fuentes().grande;
    ASSERT_NE(f, nullptr);
    int mas_ancho = 0;
    for (char d = '0'; d <= '9'; ++d) {
        const char digito[2] = {d, '\0'};
        EXPECT_LE(text_length(f, digito), 18) << "digit " << d;
        mas_ancho = std::max(mas_ancho, text_length(f, digito));
    }
    EXPECT_LE(10 * mas_ancho, 181);
    EXPECT_LE(text_length(f, "2147483647"), 181);
}

struct Texto {
    bool grande;
    const char* texto;
    int izquierda; // x where the game draws its left edge
    int derecha;   // x it must not pass
};

TEST(Fuentes, LosTextosCabenDondeLosDibujaElJuego) {
    const Texto casos[] = {
        {true, "Paused", 0, 91},
        {true, "Game Over", 278, 480},
        {false, "Left, Right, Down: Move", 0, 205},
        {false, "Press enter to continue", 254, 480},
    };
    for (const Texto& caso : casos) {
        SCOPED_TRACE(caso.texto);
        FONT* f = fuente(caso.grande);
        ASSERT_NE(f, nullptr);
        EXPECT_LE(caso.izquierda + text_length(f, caso.texto), caso.derecha);
    }
    // The final score line is centred on x = 340 inside the game-over box, x 200 to 480.
    FONT* f = fuentes().pequena;
    ASSERT_NE(f, nullptr);
    const int largo = text_length(f, "Your score is 2147483647");
    const int izquierda = 340 - largo / 2; // as textout_centre_ex places it
    EXPECT_GE(izquierda, 200);
    EXPECT_LE(izquierda + largo, 480);
}

} // namespace
