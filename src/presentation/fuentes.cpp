#include "presentation/fuentes.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

const std::size_t TAMANO_MAXIMO_FUENTE = 1 << 20;
const int LADO_MAXIMO_FUENTE = 4096;

namespace {

const std::size_t TAMANO_CABECERA_PCX = 128;

int leer16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

// Walks the run-length data row by row the way the loader reads it (a run
// never carries into the next row) and tells whether every row is complete.
bool datosCompletos(const unsigned char* datos, std::size_t tamano, int alto, int bytesPorFila) {
    std::size_t pos = TAMANO_CABECERA_PCX;
    for (int y = 0; y < alto; y++) {
        int x = 0;
        while (x < bytesPorFila) {
            if (pos >= tamano) {
                return false;
            }
            const unsigned char c = datos[pos++];
            int cuenta = 1;
            if ((c & 0xC0) == 0xC0) {
                cuenta = c & 0x3F;
                if (pos >= tamano) {
                    return false;
                }
                pos++;
            }
            x += cuenta;
        }
    }
    return true;
}

bool leerArchivo(const char* nombre, std::vector<unsigned char>& datos) {
    FILE* f = std::fopen(nombre, "rb");
    if (f == nullptr) {
        return false;
    }
    struct stat info;
    bool bien = fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                static_cast<std::size_t>(info.st_size) <= TAMANO_MAXIMO_FUENTE;
    if (bien) {
        datos.resize(static_cast<std::size_t>(info.st_size));
        bien = std::fread(datos.data(), 1, datos.size(), f) == datos.size();
    }
    std::fclose(f);
    return bien;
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
    return datosCompletos(datos, tamano, alto, bytesPorFila);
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
    std::vector<unsigned char> datos;
    if (!leerArchivo(nombre, datos) || !imagenDeFuenteValida(datos.data(), datos.size())) {
        return nullptr;
    }
    FONT* fuente = load_bitmap_font(nombre, paleta, nullptr);
    if (fuente != nullptr && !fuenteCompleta(fuente)) {
        destroy_font(fuente);
        fuente = nullptr;
    }
    return fuente;
}
