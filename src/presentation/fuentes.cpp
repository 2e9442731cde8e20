#include "presentation/fuentes.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "shell/plataforma.h"

const std::size_t TAMANO_MAXIMO_FUENTE = 1 << 20;
const int LADO_MAXIMO_FUENTE = 4096;

namespace {

const std::size_t TAMANO_CABECERA_PCX = 128;

int leer16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

// Decodes the run-length data row by row the way the loader reads it (a run
// never carries into the next row, bytes past the width are dropped) and tells
// whether every row is complete.
bool decodificar(const unsigned char* datos, std::size_t tamano, int ancho, int alto,
                 int bytesPorFila, std::vector<unsigned char>& pixeles) {
    pixeles.assign(static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto), 0);
    std::size_t pos = TAMANO_CABECERA_PCX;
    for (int y = 0; y < alto; y++) {
        int x = 0;
        while (x < bytesPorFila) {
            if (pos >= tamano) {
                return false;
            }
            unsigned char c = datos[pos++];
            int cuenta = 1;
            if ((c & 0xC0) == 0xC0) {
                cuenta = c & 0x3F;
                if (pos >= tamano) {
                    return false;
                }
                c = datos[pos++];
            }
            for (; cuenta > 0; cuenta--, x++) {
                if (x < ancho) {
                    pixeles[static_cast<std::size_t>(y) * ancho + x] = c;
                }
            }
        }
    }
    return true;
}

// The glyph search of the library's font grabber: in an 8-bit image the glyph
// boxes are bounded by colour 255, and a box starts where a border pixel has
// border to its right and below and none diagonally. The grabber sizes its
// glyph table by this count and reads the first entry without looking, so an
// image in which it finds no glyph crashes it.
struct Imagen {
    const std::vector<unsigned char>& p;
    int w, h;
    int pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return -1;
        }
        return p[static_cast<std::size_t>(y) * w + x];
    }
};

int contarGlifos(const Imagen& img, int hasta) {
    const int borde = 255;
    int x = 0;
    int y = 0;
    int cuenta = 0;
    while (cuenta < hasta) {
        while (img.pixel(x, y) != borde || img.pixel(x + 1, y) != borde ||
               img.pixel(x, y + 1) != borde || img.pixel(x + 1, y + 1) == borde) {
            if (++x >= img.w) {
                x = 0;
                if (++y >= img.h) {
                    return cuenta;
                }
            }
        }
        int w = 0;
        while (img.pixel(x + w + 1, y) == borde && img.pixel(x + w + 1, y + 1) != borde &&
               x + w + 1 <= img.w) {
            w++;
        }
        int h = 0;
        while (img.pixel(x, y + h + 1) == borde && img.pixel(x + 1, y + h + 1) != borde &&
               y + h + 1 <= img.h) {
            h++;
        }
        if (w <= 0 || h <= 0) {
            return cuenta;
        }
        cuenta++;
        x += w;
    }
    return cuenta;
}

// Glyphs the game's texts need: the printable ASCII characters, 32 to 126.
const int GLIFOS_NECESARIOS = 95;

// A read-only PACKFILE over bytes already in memory, so that the library's
// loader reads the very bytes that were checked and the file is never opened
// a second time (it could have been replaced in between).
struct Memoria {
    const unsigned char* datos;
    long tamano;
    long pos;
    int devuelto; // the byte given back by ungetc, or EOF
};

Memoria& memoria(void* m) {
    return *static_cast<Memoria*>(m);
}

int memoriaCerrar(void*) {
    return 0;
}

int memoriaLeerByte(void* m) {
    Memoria& mem = memoria(m);
    if (mem.devuelto != EOF) {
        const int c = mem.devuelto;
        mem.devuelto = EOF;
        return c;
    }
    return mem.pos < mem.tamano ? mem.datos[mem.pos++] : EOF;
}

int memoriaDevolverByte(int c, void* m) {
    Memoria& mem = memoria(m);
    if (c == EOF || mem.devuelto != EOF) {
        return EOF;
    }
    mem.devuelto = c & 0xFF;
    return mem.devuelto;
}

long memoriaLeer(void* destino, long n, void* m) {
    unsigned char* p = static_cast<unsigned char*>(destino);
    long leidos = 0;
    for (int c; leidos < n && (c = memoriaLeerByte(m)) != EOF; leidos++) {
        p[leidos] = static_cast<unsigned char>(c);
    }
    return leidos;
}

int memoriaEscribirByte(int, void*) {
    return EOF;
}

long memoriaEscribir(const void*, long, void*) {
    return 0;
}

// The library's seek only skips forward, and stops at the end like its own files.
int memoriaSaltar(void* m, int cuenta) {
    Memoria& mem = memoria(m);
    if (cuenta < 0) {
        return -1;
    }
    if (cuenta > 0 && mem.devuelto != EOF) {
        mem.devuelto = EOF;
        cuenta--;
    }
    mem.pos += std::min(static_cast<long>(cuenta), mem.tamano - mem.pos);
    return 0;
}

int memoriaTerminada(void* m) {
    const Memoria& mem = memoria(m);
    return mem.devuelto == EOF && mem.pos >= mem.tamano;
}

int memoriaConError(void*) {
    return 0;
}

const PACKFILE_VTABLE VTABLE_MEMORIA = {
    memoriaCerrar,   memoriaLeerByte, memoriaDevolverByte, memoriaLeer,     memoriaEscribirByte,
    memoriaEscribir, memoriaSaltar,   memoriaTerminada,    memoriaConError,
};

// What load_bitmap_font does with a file, done on the bytes: the PCX loader
// under the colour conversion that keeps an 8-bit image at 8 bits, then the
// font grabber on that image.
FONT* cargarFuenteDeBytes(const std::vector<unsigned char>& datos, RGB* paleta) {
    Memoria mem{datos.data(), static_cast<long>(datos.size()), 0, EOF};
    PACKFILE* archivo = pack_fopen_vtable(&VTABLE_MEMORIA, &mem);
    if (archivo == nullptr) {
        return nullptr;
    }
    const int conversion = get_color_conversion();
    set_color_conversion(COLORCONV_MOST | COLORCONV_KEEP_TRANS);
    BITMAP* imagen = load_pcx_pf(archivo, paleta);
    set_color_conversion(conversion);
    pack_fclose(archivo);
    if (imagen == nullptr) {
        return nullptr;
    }
    FONT* fuente = grab_font_from_bitmap(imagen);
    destroy_bitmap(imagen);
    return fuente;
}

} // namespace

bool imagenDeFuenteValida(const unsigned char* datos, std::size_t tamano) {
    if (datos == nullptr || tamano < TAMANO_CABECERA_PCX) {
        return false;
    }
    const bool formato = datos[0] == 10 && datos[2] == 1 && datos[3] == 8 && datos[65] == 1;
    if (!formato) {
        return false;
    }
    const int ancho = leer16(datos + 8) - leer16(datos + 4) + 1;
    const int alto = leer16(datos + 10) - leer16(datos + 6) + 1;
    const int bytesPorFila = leer16(datos + 66);
    if (ancho < 1 || alto < 1 || ancho > LADO_MAXIMO_FUENTE || alto > LADO_MAXIMO_FUENTE) {
        return false;
    }
    // Rows are padded to an even length; anything much longer is not ours.
    if (bytesPorFila < ancho || bytesPorFila > ancho + 2) {
        return false;
    }
    std::vector<unsigned char> pixeles;
    if (!decodificar(datos, tamano, ancho, alto, bytesPorFila, pixeles)) {
        return false;
    }
    return contarGlifos(Imagen{pixeles, ancho, alto}, GLIFOS_NECESARIOS) >= GLIFOS_NECESARIOS;
}

bool fuenteCompleta(FONT* fuente) {
    if (fuente == nullptr || get_font_ranges(fuente) < 1) {
        return false;
    }
    const int alto = text_height(fuente);
    return get_font_range_begin(fuente, -1) <= ' ' && get_font_range_end(fuente, -1) >= '~' &&
           alto > 0 && alto <= LADO_MAXIMO_FUENTE;
}

FONT* cargarFuenteSegura(const char* nombre, RGB* paleta) {
    FONT* fuente = nullptr;
    // Without memory for the check the font cannot be trusted: refuse it, do not abort.
    try {
        std::vector<unsigned char> datos;
        if (leerArchivoRegular(nombre, TAMANO_MAXIMO_FUENTE, datos) &&
            imagenDeFuenteValida(datos.data(), datos.size())) {
            fuente = cargarFuenteDeBytes(datos, paleta);
        }
        // The bytes are freed here, once the font is made.
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (fuente != nullptr && !fuenteCompleta(fuente)) {
        destroy_font(fuente);
        fuente = nullptr;
    }
    return fuente;
}
