// The guard in front of the library's font loader: good images pass, damaged
// ones are refused before the loader sees them, and odd paths give null.
#include <filesystem>
#include <functional>

#include "entorno.h"
#include "presentation/fuentes.h"
#include "presentation/recursos.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes fuenteOriginal(const char* nombre) {
    return leerBytes(std::string(CARPETA_ASSETS) + "/" + nombre);
}

// Writes a 16-bit value low byte first, the order PCX headers use: 60000 is 0xEA60 and becomes
// 0x60, 0xEA. The caller must make sure that pos + 1 is inside the buffer.
void poner16(Bytes& d, std::size_t pos, int valor) {
    d[pos] = static_cast<unsigned char>(valor & 0xFF);
    d[pos + 1] = static_cast<unsigned char>((valor >> 8) & 0xFF);
}

// Offset of the 256-colour palette that ends an 8-bit image: the image data ends there.
std::size_t finDeLosDatos(const Bytes& d) {
    // The 769 bytes are one marker byte and 256 colours of three bytes. A buffer of 10000 bytes
    // gives 9231. A shorter buffer than 769 would wrap the unsigned subtraction, so check the size
    // first.
    return d.size() - 769;
}

// One way to damage an image. aplicar edits the bytes in place and may shorten them; caso becomes
// part of the test name, so it has to be unique and alphanumeric.
struct Danio {
    const char* caso;
    std::function<void(Bytes&)> aplicar;
};

// The first cases cut the file; the rest change one property of the 128-byte PCX header and leave
// the data whole. Offsets 4 to 11 hold the minimum and maximum x and y, 65 the planes and 66 the
// bytes per row. Halving works on the data alone: data ending at 1128 is cut at 128 + 500 = 628.
const Danio DANIOS[] = {
    {"Vacio", [](Bytes& d) { d.clear(); }},
    {"SoloCabecera", [](Bytes& d) { d.resize(128); }},
    {"UnByteDeDatos", [](Bytes& d) { d.resize(129); }},
    {"LaMitadDeLosDatos", [](Bytes& d) { d.resize(128 + (finDeLosDatos(d) - 128) / 2); }},
    {"FaltaElUltimoByte", [](Bytes& d) { d.resize(finDeLosDatos(d) - 1); }},
    {"AnchoAbsurdo", [](Bytes& d) { poner16(d, 8, 60000); }},
    {"AltoAbsurdo", [](Bytes& d) { poner16(d, 10, 60000); }},
    {"SinAncho",
     [](Bytes& d) {
         // Width is maximum minus minimum plus one, so a zero maximum alone could still mean one
         // pixel. Raising the minimum to 5 gives 0 - 5 + 1 = -4.
         poner16(d, 8, 0);
         poner16(d, 4, 5);
     }},
    {"SinAlto",
     [](Bytes& d) {
         // The same for the height, through the vertical limits.
         poner16(d, 10, 0);
         poner16(d, 6, 5);
     }},
    {"FilaMasCortaQueElAncho", [](Bytes& d) { poner16(d, 66, 1); }},
    {"FilaMuchoMasLargaQueElAncho", [](Bytes& d) { poner16(d, 66, 30000); }},
    {"UnBitPorPixel", [](Bytes& d) { d[3] = 1; }},
    {"VeinticuatroBitsPorPixel", [](Bytes& d) { d[3] = 24; }},
    {"TresPlanos", [](Bytes& d) { d[65] = 3; }},
    {"SinPlanos", [](Bytes& d) { d[65] = 0; }},
    {"FabricanteErroneo", [](Bytes& d) { d[0] = 0x0B; }},
    {"SinCodificarPorTramos", [](Bytes& d) { d[2] = 0; }},
};

class FuenteDaniada : public ::testing::TestWithParam<std::tuple<const char*, Danio>> {};

TEST_P(FuenteDaniada, SeRechazaAntesDeCargarla) {
    const auto& [nombre, danio] = GetParam();
    Bytes datos = fuenteOriginal(nombre);
    // Guarantees a full header, a palette and some data between them, which the offsets used by
    // the damage functions depend on.
    ASSERT_GT(datos.size(), 128u + 769u);
    // 0x0C is the marker that precedes a PCX palette. Finding it shows that the computed end of
    // the data is right for this file.
    ASSERT_EQ(datos[finDeLosDatos(datos)], 0x0C) << "the image ends in its palette";
    danio.aplicar(datos);
    // The damage is checked twice: first on the bytes in memory, then through a file, which shows
    // that the loader applies the guard.
    EXPECT_FALSE(imagenDeFuenteValida(datos.data(), datos.size()));
    const std::string copia = carpetaDePrueba() + "/daniada.pcx";
    escribirBytes(copia, datos);
    PALETTE paleta;
    EXPECT_EQ(cargarFuenteSegura(copia.c_str(), paleta), nullptr);
}

// Pairs both fonts with every damage, one test for each pair.
INSTANTIATE_TEST_SUITE_P(Casos, FuenteDaniada,
                         ::testing::Combine(::testing::Values("fuente.pcx", "fuente2.pcx"),
                                            ::testing::ValuesIn(DANIOS)),
                         [](const auto& info) {
                             // Character 6 is '2' in fuente2.pcx and '.' in fuente.pcx. The prefix
                             // keeps the names unique, as in PequenaVacio and GrandeVacio.
                             return std::string(std::get<0>(info.param)[6] == '2' ? "Pequena"
                                                                                  : "Grande") +
                                    std::get<1>(info.param).caso;
                         });

TEST(Fuentes, LasDelJuegoSonValidasYCompletas) {
    for (const char* nombre : {"fuente.pcx", "fuente2.pcx"}) {
        SCOPED_TRACE(nombre);
        const Bytes datos = fuenteOriginal(nombre);
        EXPECT_TRUE(imagenDeFuenteValida(datos.data(), datos.size()));
        PALETTE paleta;
        FONT* f = cargarFuenteSegura((std::string(CARPETA_ASSETS) + "/" + nombre).c_str(), paleta);
        // Stops here on null, since the font is used and destroyed next.
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(fuenteCompleta(f));
        destroy_font(f);
    }
    EXPECT_TRUE(fuenteCompleta(fuenteScore));
    EXPECT_TRUE(fuenteCompleta(fuenteChica));
}

// The game's loader reads the checked bytes from memory; what it makes must be
// what the library's own loader makes of the same file, to the pixel.
TEST(Fuentes, CargadaDeLosBytesIgualQueLaDeLaBiblioteca) {
    for (const char* nombre : {"fuente.pcx", "fuente2.pcx"}) {
        SCOPED_TRACE(nombre);
        const std::string ruta = std::string(CARPETA_ASSETS) + "/" + nombre;
        PALETTE paletaBiblioteca;
        PALETTE paletaJuego;
        // The reference font. Both fonts belong to this test and are destroyed at the end of each
        // turn.
        FONT* biblioteca = load_bitmap_font(ruta.c_str(), paletaBiblioteca, nullptr);
        FONT* juego = cargarFuenteSegura(ruta.c_str(), paletaJuego);
        ASSERT_NE(biblioteca, nullptr);
        ASSERT_NE(juego, nullptr);
        EXPECT_EQ(is_color_font(juego), is_color_font(biblioteca));
        EXPECT_EQ(get_font_ranges(juego), get_font_ranges(biblioteca));
        // Range -1 asks for the limits of the whole font rather than of one range.
        const int desde = get_font_range_begin(biblioteca, -1);
        const int hasta = get_font_range_end(biblioteca, -1);
        EXPECT_EQ(get_font_range_begin(juego, -1), desde);
        EXPECT_EQ(get_font_range_end(juego, -1), hasta);
        EXPECT_EQ(text_height(juego), text_height(biblioteca));
        for (int i = 0; i < PAL_SIZE; i++) {
            // Compared by component because RGB also has a filler byte, which carries no colour.
            const RGB& a = paletaJuego[i];
            const RGB& b = paletaBiblioteca[i];
            EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << "palette entry " << i;
        }
        const int alto = text_height(biblioteca);
        int dibujados = 0;
        for (int c = desde; c <= hasta; c++) {
            char texto[8] = {};
            // usetc writes the character in the current text encoding, perhaps as several bytes;
            // the zeroed rest of the array ends the string.
            usetc(texto, c);
            const int ancho = text_length(biblioteca, texto);
            // Must hold before drawing, because both images below are sized from this one width.
            ASSERT_EQ(text_length(juego, texto), ancho) << "glyph " << c;
            // Over the background and on a filled box, as the game draws its texts.
            for (int fondo : {-1, colorDe(RGB_FONDO_FIN_PARTIDO)}) {
                Imagen a = nuevaImagen(ancho, alto, colorDe(RGB_FONDO));
                Imagen b = nuevaImagen(ancho, alto, colorDe(RGB_FONDO));
                textout_ex(a.get(), juego, texto, 0, 0, colorDe(RGB_SCORE), fondo);
                textout_ex(b.get(), biblioteca, texto, 0, 0, colorDe(RGB_SCORE), fondo);
                EXPECT_EQ(pixelesDistintos(a.get(), 0, 0, b.get(), 0, 0, ancho, alto), 0)
                    << "glyph " << c << ", background " << fondo;
                // Counts the text pixels so that two blank drawings, which would also be equal,
                // cannot pass.
                dibujados += contarColor(a.get(), 0, 0, ancho - 1, alto - 1, colorDe(RGB_SCORE));
            }
        }
        EXPECT_GT(dibujados, 1000) << "the glyphs were drawn";
        destroy_font(juego);
        destroy_font(biblioteca);
    }
}

TEST(Fuentes, SinDatosNoHayImagen) {
    EXPECT_FALSE(imagenDeFuenteValida(nullptr, 0));
    // A size other than zero must not lead the check to read through a null pointer.
    EXPECT_FALSE(imagenDeFuenteValida(nullptr, 1000));
}

TEST(Fuentes, UnaFuenteSinTodosLosCaracteresNoEstaCompleta) {
    EXPECT_FALSE(fuenteCompleta(nullptr));
    // Each range lacks some printable character. The last two miss just one end, '~' and then the
    // space, so a check that looks at only one limit fails.
    for (auto [desde, hasta] :
         std::vector<std::pair<int, int>>{{'A', 'Z'}, {' ', '}'}, {'!', '~'}}) {
        // The extracted range is a new font that the test must destroy; fuenteScore stays as it
        // was.
        FONT* parte = extract_font_range(fuenteScore, desde, hasta);
        ASSERT_NE(parte, nullptr);
        EXPECT_FALSE(fuenteCompleta(parte)) << desde << " to " << hasta;
        destroy_font(parte);
    }
}

TEST(Fuentes, CargarSinArchivoUsableDaNulo) {
    const fs::path carpeta = fs::path(carpetaDePrueba()) / "rutas";
    // A folder with an image's name: the path exists but cannot be read as a file.
    fs::create_directories(carpeta / "una_carpeta.pcx");
    escribirBytes((carpeta / "vacio.pcx").string(), {});
    PALETTE paleta;
    for (const char* nombre : {"no_existe.pcx", "una_carpeta.pcx", "vacio.pcx"}) {
        EXPECT_EQ(cargarFuenteSegura((carpeta / nombre).c_str(), paleta), nullptr) << nombre;
    }
}

} // namespace
