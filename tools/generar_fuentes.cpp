// Writes the game's two bitmap fonts, fuente.pcx (large) and fuente2.pcx (small), into the folder
// given on the command line. The images follow the layout that Allegro's load_bitmap_font reads
// from an 8-bit image: glyph cells separated by colour 255, colour 0 as the transparent background
// of each cell and colour 1 for the glyph's pixels. With only one ink colour the library loads a
// monochrome font, which draws in whatever colour textout_ex is given.

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

#include "glifos_grandes.inc"
#include "glifos_pequenos.inc"

constexpr int kPrimerCaracter = 32;
constexpr int kNumGlifos = 126 - kPrimerCaracter + 1;
constexpr int kGlifosPorFila = 16;

constexpr int kFondo = 0;
constexpr int kTinta = 1;
constexpr int kSeparador = 255;

static_assert(sizeof(kGlifosGrandes) / sizeof(kGlifosGrandes[0]) == kNumGlifos,
              "the large font needs one glyph for each printable ASCII character");
static_assert(sizeof(kGlifosPequenos) / sizeof(kGlifosPequenos[0]) == kNumGlifos,
              "the small font needs one glyph for each printable ASCII character");

// Lays the glyphs out in rows of kGlifosPorFila cells; every cell is ancho x Alto pixels with a
// one-pixel separator line around it. Returns nullptr if a glyph row is malformed.
template <int Alto> BITMAP* dibujar_fuente(const char* const (&glifos)[kNumGlifos][Alto]) {
    const int ancho = static_cast<int>(std::strlen(glifos[0][0]));
    const int filas = (kNumGlifos + kGlifosPorFila - 1) / kGlifosPorFila;
    BITMAP* bmp = create_bitmap_ex(8, 1 + kGlifosPorFila * (ancho + 1), 1 + filas * (Alto + 1));
    if (!bmp) {
        return nullptr;
    }
    clear_to_color(bmp, kSeparador);
    for (int g = 0; g < kNumGlifos; ++g) {
        const int x0 = 1 + (g % kGlifosPorFila) * (ancho + 1);
        const int y0 = 1 + (g / kGlifosPorFila) * (Alto + 1);
        for (int y = 0; y < Alto; ++y) {
            const char* fila = glifos[g][y];
            if (static_cast<int>(std::strlen(fila)) != ancho) {
                std::fprintf(stderr, "glyph %d row %d is not %d pixels wide\n", g + kPrimerCaracter,
                             y, ancho);
                destroy_bitmap(bmp);
                return nullptr;
            }
            for (int x = 0; x < ancho; ++x) {
                if (fila[x] != '#' && fila[x] != '.') {
                    std::fprintf(stderr, "glyph %d row %d has a stray '%c'\n", g + kPrimerCaracter,
                                 y, fila[x]);
                    destroy_bitmap(bmp);
                    return nullptr;
                }
                putpixel(bmp, x0 + x, y0 + y, fila[x] == '#' ? kTinta : kFondo);
            }
        }
    }
    return bmp;
}

template <int Alto>
bool escribir_fuente(const char* const (&glifos)[kNumGlifos][Alto], const std::string& ruta,
                     const PALETTE paleta) {
    BITMAP* bmp = dibujar_fuente(glifos);
    if (!bmp) {
        return false;
    }
    const bool bien = save_pcx(ruta.c_str(), bmp, paleta) == 0;
    destroy_bitmap(bmp);
    if (!bien) {
        std::fprintf(stderr, "cannot write %s\n", ruta.c_str());
    }
    return bien;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::fprintf(stderr, "cannot start Allegro: %s\n", allegro_error);
        return 1;
    }
    set_color_depth(8);

    // Only the three colours in use are set, everything else stays black, so the files are the
    // same on every run. Allegro palettes hold 6-bit components.
    PALETTE paleta;
    std::memset(paleta, 0, sizeof(PALETTE));
    paleta[kTinta] = RGB{63, 63, 63, 0};
    paleta[kSeparador] = RGB{63, 0, 63, 0};

    const std::string carpeta = argv[1];
    const bool bien = escribir_fuente(kGlifosGrandes, carpeta + "/fuente.pcx", paleta) &&
                      escribir_fuente(kGlifosPequenos, carpeta + "/fuente2.pcx", paleta);
    return bien ? 0 : 1;
}
