// Draws the game's desktop icon from its own bevelled tiles and saves it as a
// BMP: icono SIZE FILE.bmp. At 48 pixels it is a square of 2 x 2 blocks, at 64
// a 3 x 3 piece; 128 and 256 are the 64-pixel drawing enlarged two and four
// times, pixel for pixel, so the large icons keep the tiles' exact look (and
// 192 and 512, three and eight times, for the browser page's installers). The
// small sizes (16, 22, 24, 32) are the 2 x 2 square with smaller tiles,
// bevelled the same way, since a shrunken 48 would blur them.
// "icono adaptable FILE.bmp" is the page's maskable icon: 512 pixels of the
// game's background, the 64-pixel drawing four times over in its middle,
// well inside the circle a launcher may cut it to.
// "icono svg FILE.svg" writes the 64-pixel drawing as a scalable SVG, one
// rectangle per run of same-coloured pixels in a row, so it scales without blur.
// "icono asistente FILE.bmp" draws the Windows installer's side picture
// instead: a slice of the playfield with landed blocks and a falling piece.
// It needs no display: the library runs without drivers and the tiles are
// painted into memory bitmaps with the game's own pintarFicha.
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "presentation/recursos.h"

namespace {

// The game's own tile colours (recursos.h).
using Color = colorRGB;
const Color ROJA = RGB_ROJA;
const Color AZUL = RGB_AZUL;
const Color VERDE = RGB_VERDE;
const Color AMARILLA = RGB_AMARILLA;
const Color NARANJA = RGB_NARANJA;
const Color VIOLETA = RGB_VIOLETA;
const Color ROSADA = RGB_ROSADA;
const Color NADA{-1, 0, 0};

// Blocks of each drawing, row by row; NADA leaves the cell transparent.
const Color CUADRO_2[2][2] = {{ROJA, AZUL}, {AMARILLA, VERDE}};
const Color CUADRO_3[3][3] = {
    {NADA, VIOLETA, NADA},
    {VIOLETA, VIOLETA, VIOLETA},
    {NARANJA, AZUL, ROJA},
};

// Every size the tool draws: its blocks across, the edge of a tile, how many
// times the drawing is enlarged, and the edge of the drawing before that
// (the icon's own, else the drawing lies on the game's background).
struct Tamano {
    const char* nombre;
    int lado, bloques, ficha, aumento, base;
};
const Tamano TAMANOS[] = {
    {"16", 16, 2, 8, 1, 16},    {"22", 22, 2, 10, 1, 22},        {"24", 24, 2, 11, 1, 24},
    {"32", 32, 2, 15, 1, 32},   {"48", 48, 2, 20, 1, 48},        {"64", 64, 3, 20, 1, 64},
    {"128", 128, 3, 20, 2, 64}, {"192", 192, 3, 20, 3, 64},      {"256", 256, 3, 20, 4, 64},
    {"512", 512, 3, 20, 8, 64}, {"adaptable", 512, 3, 20, 4, 64}};
// The scalable icon is the 64-pixel drawing.
const Tamano SVG = {"svg", 64, 3, 20, 1, 64};

// The installer's side picture: 164 x 314 pixels, the size its welcome and
// finish pages show; a playfield of 7 x 14 cells on the game's background.
const int ANCHO_ASISTENTE = 164;
const int ALTO_ASISTENTE = 314;
const int COLUMNAS_ASISTENTE = 7;
const int FILAS_ASISTENTE = 14;
// Its blocks, row by row from the top: a piece falling, and the landed ones,
// each row with a hole, as a game in progress looks.
const char* const CELDAS_ASISTENTE[FILAS_ASISTENTE] = {
    ".......", ".......", ".......", "..PPP..", "...P...", ".......", ".......",
    ".......", ".......", ".......", ".......", "V....AN", "VV.MMAN", "VRRMM.N"};

Color colorDeCelda(char celda) {
    switch (celda) {
    case 'R':
        return ROJA;
    case 'A':
        return AZUL;
    case 'M':
        return AMARILLA;
    case 'N':
        return NARANJA;
    case 'V':
        return VIOLETA;
    case 'P':
        return ROSADA;
    default:
        return NADA;
    }
}

int fallar(const char* texto) {
    std::fprintf(stderr, "icono: %s\n", texto);
    return 1;
}

const Tamano* buscarTamano(const char* nombre) {
    for (const Tamano& t : TAMANOS) {
        if (std::strcmp(t.nombre, nombre) == 0) {
            return &t;
        }
    }
    return nullptr;
}

// The blocks stand edge to edge, centred in a square of `lado` pixels.
void dibujarBloques(BITMAP* dibujo, BITMAP* ficha, int lado, int bloques) {
    clear_to_color(dibujo, bitmap_mask_color(dibujo)); // the PNG's transparent background
    const int margen = (lado - bloques * tamanoFicha) / 2;
    for (int fila = 0; fila < bloques; fila++) {
        for (int columna = 0; columna < bloques; columna++) {
            const Color c = bloques == 2 ? CUADRO_2[fila][columna] : CUADRO_3[fila][columna];
            if (c.r < 0) {
                continue;
            }
            pintarFicha(ficha, c.r, c.g, c.b);
            blit(ficha, dibujo, 0, 0, margen + columna * tamanoFicha, margen + fila * tamanoFicha,
                 tamanoFicha, tamanoFicha);
        }
    }
}

// The game's background, free cells and playfield frame, in its colours.
void dibujarAsistente(BITMAP* dibujo, BITMAP* ficha) {
    clear_to_color(dibujo, colorDe(RGB_FONDO));
    const int x0 = (ANCHO_ASISTENTE - COLUMNAS_ASISTENTE * tamanoFicha) / 2;
    const int y0 = (ALTO_ASISTENTE - FILAS_ASISTENTE * tamanoFicha) / 2;
    rect(dibujo, x0 - 1, y0 - 1, x0 + COLUMNAS_ASISTENTE * tamanoFicha,
         y0 + FILAS_ASISTENTE * tamanoFicha, colorDe(RGB_RECUADRO));
    for (int fila = 0; fila < FILAS_ASISTENTE; fila++) {
        for (int columna = 0; columna < COLUMNAS_ASISTENTE; columna++) {
            const Color c = colorDeCelda(CELDAS_ASISTENTE[fila][columna]);
            if (c.r < 0) {
                clear_to_color(ficha, colorDe(RGB_VACIA));
            } else {
                pintarFicha(ficha, c.r, c.g, c.b);
            }
            blit(ficha, dibujo, 0, 0, x0 + columna * tamanoFicha, y0 + fila * tamanoFicha,
                 tamanoFicha, tamanoFicha);
        }
    }
}

// One row's runs of same-coloured opaque pixels, as SVG rectangles.
void escribirFilaSvg(std::FILE* f, BITMAP* dibujo, int y) {
    const int transparente = bitmap_mask_color(dibujo);
    int x = 0;
    while (x < dibujo->w) {
        const int c = getpixel(dibujo, x, y);
        int fin = x + 1;
        while (fin < dibujo->w && getpixel(dibujo, fin, y) == c) {
            fin++;
        }
        if (c != transparente) {
            std::fprintf(
                f, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%02x%02x%02x\"/>\n",
                x, y, fin - x, getr(c), getg(c), getb(c));
        }
        x = fin;
    }
}

int guardarSvg(BITMAP* dibujo, const char* archivo) {
    std::FILE* f = std::fopen(archivo, "w");
    if (f == nullptr) {
        return fallar("unable to write the image");
    }
    std::fprintf(f,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                 "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n",
                 dibujo->w, dibujo->h, dibujo->w, dibujo->h);
    for (int y = 0; y < dibujo->h; y++) {
        escribirFilaSvg(f, dibujo, y);
    }
    std::fprintf(f, "</svg>\n");
    if (std::fclose(f) != 0) {
        return fallar("unable to write the image");
    }
    return 0;
}

int guardarAsistente(const char* archivo) {
    BITMAP* dibujo = create_bitmap(ANCHO_ASISTENTE, ALTO_ASISTENTE);
    BITMAP* ficha = create_bitmap(tamanoFicha, tamanoFicha);
    if (dibujo == nullptr || ficha == nullptr) {
        return fallar("not enough memory");
    }
    dibujarAsistente(dibujo, ficha);
    if (save_bmp(archivo, dibujo, nullptr) != 0) {
        return fallar("unable to write the image");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool asistente = argc == 3 && std::strcmp(argv[1], "asistente") == 0;
    const bool svg = argc == 3 && std::strcmp(argv[1], "svg") == 0;
    const Tamano* tamano = argc == 3 ? (svg ? &SVG : buscarTamano(argv[1])) : nullptr;
    if (tamano == nullptr && !asistente) {
        return fallar(
            "usage: icono 16|22|24|32|48|64|128|192|256|512|adaptable|asistente FILE.bmp, "
            "icono svg FILE.svg");
    }
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        return fallar("unable to start the library");
    }
    set_color_depth(32);
    if (asistente) {
        return guardarAsistente(argv[2]);
    }
    // pintarFicha bevels a tile of tamanoFicha pixels: the game's 20, or the
    // small icons' own.
    tamanoFicha = tamano->ficha;

    const int base = tamano->base;
    BITMAP* dibujo = create_bitmap(base, base);
    BITMAP* icono = create_bitmap(tamano->lado, tamano->lado);
    BITMAP* ficha = create_bitmap(tamanoFicha, tamanoFicha);
    if (dibujo == nullptr || icono == nullptr || ficha == nullptr) {
        return fallar("not enough memory");
    }
    dibujarBloques(dibujo, ficha, base, tamano->bloques);
    if (svg) {
        return guardarSvg(dibujo, argv[2]);
    }
    // A whole-number enlargement copies every pixel into a square of pixels.
    const int grande = base * tamano->aumento;
    if (grande == tamano->lado) {
        stretch_blit(dibujo, icono, 0, 0, base, base, 0, 0, grande, grande);
    } else {
        clear_to_color(icono, colorDe(RGB_FONDO));
        const int margen = (tamano->lado - grande) / 2;
        masked_stretch_blit(dibujo, icono, 0, 0, base, base, margen, margen, grande, grande);
    }

    if (save_bmp(argv[2], icono, nullptr) != 0) {
        return fallar("unable to write the image");
    }
    return 0;
}
END_OF_MAIN()
