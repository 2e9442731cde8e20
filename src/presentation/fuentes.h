// Guarded loading of the game's bitmap fonts. The library's PCX loader trusts
// the file's header, so a damaged file could crash it or make it allocate for a
// long time; every font image is checked here before the loader sees it.
#pragma once

#include <cstddef>

#include <allegro.h>

// Largest font file accepted, in bytes, and largest image edge, in pixels.
extern const std::size_t TAMANO_MAXIMO_FUENTE;
extern const int LADO_MAXIMO_FUENTE;

// True when the bytes are a complete 8-bit, single-plane, RLE PCX image of a
// sane size, laid out as the library's loader expects, in which the library's
// glyph search finds at least the 95 glyphs of the printable characters.
bool imagenDeFuenteValida(const unsigned char* datos, std::size_t tamano);

// True when the loaded font holds every printable ASCII character, 32 to 126.
bool fuenteCompleta(FONT* fuente);

// Loads a font only if its file is a regular file holding a valid image and the
// result is complete; otherwise returns null. The file is read once: the font
// is made from the bytes that were checked.
FONT* cargarFuenteSegura(const char* nombre, RGB* paleta);
