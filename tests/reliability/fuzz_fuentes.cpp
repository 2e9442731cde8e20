// libFuzzer target for the guarded font loading: every input is written to a file named
// fuente.pcx and loaded through cargarFuenteSegura, as the game does at start-up; a font that
// gets through is then drawn with, as the game draws its texts.

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "presentation/fuentes.h"

namespace {

BITMAP* lienzo = nullptr;
PALETTE paleta;
unsigned long entradas = 0;
unsigned long aceptadas = 0;

void resumen() {
    std::fprintf(stderr, "fuzz_fuentes: %lu inputs, %lu accepted as fonts\n", entradas, aceptadas);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::abort();
    }
    set_color_depth(32);
    std::atexit(resumen);
    lienzo = create_bitmap(680, 480);
    // The loader opens the file by name, in the folder the caller made current for it.
    if (lienzo == nullptr) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    FILE* f = std::fopen("fuente.pcx", "wb");
    if (f == nullptr) {
        std::abort();
    }
    if (tamano > 0 && std::fwrite(datos, 1, tamano, f) != tamano) {
        std::abort();
    }
    std::fclose(f);
    FONT* fuente = cargarFuenteSegura("fuente.pcx", paleta);
    entradas++;
    if (fuente != nullptr) {
        aceptadas++;
        textout_ex(lienzo, fuente, "Score: 0123456789 Game Over, KEYS ~", 40, 100,
                   makecol(100, 70, 70), -1);
        textout_centre_ex(lienzo, fuente, "Your score is 1234", 340, 200, makecol(155, 150, 175),
                          -1);
        destroy_font(fuente);
    }
    return 0;
}
