// Tiles, colours, the buffer's unchanging picture and start-up's font errors.
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "entorno.h"
#include "presentation/pantalla.h"
#include "presentation/recursos.h"
#include "shell/juego.h"

namespace fs = std::filesystem;

namespace {

struct RGB3 {
    int r, g, b;
};

std::string texto(RGB3 c) {
    return rgbDe(makecol(c.r, c.g, c.b));
}

// Ring of pixel (x, y) of a 20-pixel tile: 0 outermost, 3 for the inner square.
int anillo(int x, int y) {
    return std::min(std::min(x, y), std::min(19 - x, 19 - y));
}

TEST(Fichas, LaRojaTieneLosPixelesDelEjemplo) {
    const RGB3 claro[3] = {{238, 199, 199}, {222, 146, 146}, {206, 93, 93}};
    const RGB3 oscuro[3] = {{47, 10, 10}, {94, 20, 20}, {141, 30, 30}};
    const RGB3 base = {190, 40, 40};
    ASSERT_EQ(fichaRoja->w, 20);
    ASSERT_EQ(fichaRoja->h, 20);
    for (int y = 0; y < 20; y++) {
        for (int x = 0; x < 20; x++) {
            const int i = anillo(x, y);
            RGB3 esperado = base;
            if (i < 3) {
                const bool oscura = x == 19 - i || y == 19 - i;
                esperado = oscura ? oscuro[i] : claro[i];
            }
            EXPECT_EQ(rgbDe(getpixel(fichaRoja, x, y)), texto(esperado))
                << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(rgbDe(getpixel(fichaRoja, 0, 0)), "(238, 199, 199)");
    EXPECT_EQ(rgbDe(getpixel(fichaRoja, 1, 18)), "(94, 20, 20)");
    EXPECT_EQ(rgbDe(getpixel(fichaRoja, 10, 10)), "(190, 40, 40)");
}

struct Biselada {
    const char* nombre;
    BITMAP** ficha;
    RGB3 base;
};

const Biselada BISELADAS[] = {
    {"fichaRoja", &fichaRoja, {190, 40, 40}},
    {"fichaAzul", &fichaAzul, {60, 60, 190}},
    {"fichaVerde", &fichaVerde, {40, 160, 40}},
    {"fichaRosada", &fichaRosada, {180, 40, 180}},
    {"fichaAmarilla", &fichaAmarilla, {195, 195, 60}},
    {"fichaNaranja", &fichaNaranja, {220, 125, 30}},
    {"fichaVioleta", &fichaVioleta, {100, 20, 175}},
};

RGB3 claroDe(RGB3 c, int i) {
    return {c.r + (3 - i) * ((255 - c.r) / 4), c.g + (3 - i) * ((255 - c.g) / 4),
            c.b + (3 - i) * ((255 - c.b) / 4)};
}

RGB3 oscuroDe(RGB3 c, int i) {
    return {(i + 1) * (c.r / 4), (i + 1) * (c.g / 4), (i + 1) * (c.b / 4)};
}

// Of each ring's corners only the top-left is light; the inner square keeps the base.
void esperarBisel(BITMAP* ficha, RGB3 base) {
    ASSERT_NE(ficha, nullptr);
    ASSERT_EQ(ficha->w, 20);
    ASSERT_EQ(ficha->h, 20);
    for (int i = 0; i < 3; i++) {
        const int f = 19 - i;
        EXPECT_EQ(rgbDe(getpixel(ficha, i, i)), texto(claroDe(base, i))) << "ring " << i;
        EXPECT_EQ(rgbDe(getpixel(ficha, f, i)), texto(oscuroDe(base, i))) << "ring " << i;
        EXPECT_EQ(rgbDe(getpixel(ficha, i, f)), texto(oscuroDe(base, i))) << "ring " << i;
        EXPECT_EQ(rgbDe(getpixel(ficha, f, f)), texto(oscuroDe(base, i))) << "ring " << i;
    }
    EXPECT_EQ(contarColor(ficha, 3, 3, 16, 16, makecol(base.r, base.g, base.b)), 14 * 14);
}

TEST(Fichas, CadaBiseladaTieneSusEsquinasYSuCuadroDeBase) {
    for (const Biselada& b : BISELADAS) {
        SCOPED_TRACE(b.nombre);
        esperarBisel(*b.ficha, b.base);
    }
}

// A component of 255 stays 255 in every light ring; one below 4 is 0 in every dark ring.
TEST(Fichas, LosComponentesExtremosNoSeSalenDelRango) {
    const RGB3 bases[] = {{255, 3, 0}, {2, 255, 1}, {255, 255, 255}, {0, 0, 0}};
    for (RGB3 base : bases) {
        SCOPED_TRACE(texto(base));
        auto ficha = nuevaImagen(20, 20, 0);
        pintarFicha(ficha.get(), base.r, base.g, base.b);
        esperarBisel(ficha.get(), base);
        for (int i = 0; i < 3; i++) {
            const int claro = getpixel(ficha.get(), 10, i);
            const int oscuro = getpixel(ficha.get(), 10, 19 - i);
            const int componentes[3][3] = {{base.r, getr(claro), getr(oscuro)},
                                           {base.g, getg(claro), getg(oscuro)},
                                           {base.b, getb(claro), getb(oscuro)}};
            for (const auto& c : componentes) {
                if (c[0] == 255) {
                    EXPECT_EQ(c[1], 255) << "ring " << i;
                }
                if (c[0] < 4) {
                    EXPECT_EQ(c[2], 0) << "ring " << i;
                }
            }
        }
    }
}

TEST(Colores, SonLosSeisDeLaTablaYLaFichaVaciaEsLisa) {
    const std::pair<int*, RGB3> tabla[] = {
        {&COLOR_FONDO, {200, 150, 80}}, {&COLOR_SCORE, {100, 70, 70}},
        {&COLOR_TECLAS, {80, 90, 0}},   {&COLOR_FONDO_FIN_PARTIDO, {70, 95, 60}},
        {&COLOR_RECUADRO, {0, 0, 0}},   {&COLOR_TEXTO_FIN_PARTIDO, {155, 150, 175}},
    };
    for (auto [color, rgb] : tabla) {
        EXPECT_EQ(rgbDe(*color), texto(rgb));
        EXPECT_EQ(*color, makecol(rgb.r, rgb.g, rgb.b));
    }
    ASSERT_EQ(fichaVacia->w, 20);
    ASSERT_EQ(fichaVacia->h, 20);
    EXPECT_EQ(contarColor(fichaVacia, 0, 0, 19, 19, makecol(140, 70, 70)), 400);
}

bool enElMarco(int x, int y) {
    return ((x == 239 || x == 440) && y >= 39 && y <= 440) ||
           ((y == 39 || y == 440) && x >= 239 && x <= 440);
}

// Before the first frame: the background everywhere, the black outline at x
// 239 and 440, y 39 and 440, and the legend in its own colour inside its area.
TEST(BufferInicial, TieneFondoMarcoYLeyendaYNadaMas) {
    BITMAP* b = bufferInicial();
    ASSERT_EQ(b->w, 680);
    ASSERT_EQ(b->h, 480);
    int fueraDeLugar = 0;
    int enLeyenda = 0;
    for (int y = 0; y < 480; y++) {
        for (int x = 0; x < 680; x++) {
            const int c = getpixel(b, x, y);
            if (enElMarco(x, y)) {
                EXPECT_EQ(c, COLOR_RECUADRO) << "frame pixel " << x << "," << y;
            } else if (c == COLOR_TECLAS && x >= 475 && y >= 350 && y <= 440) {
                enLeyenda++;
            } else if (c != COLOR_FONDO) {
                fueraDeLugar++;
            }
        }
    }
    EXPECT_EQ(fueraDeLugar, 0) << "pixels that are neither background, frame nor legend";
    // Each of the five lines of the legend has ink in its own band of rows.
    const std::pair<int, int> bandas[] = {
        {350, 379}, {380, 394}, {395, 409}, {410, 424}, {425, 440}};
    for (auto [desde, hasta] : bandas) {
        EXPECT_GT(contarColor(b, 475, desde, 679, hasta, COLOR_TECLAS), 0) << "line at y " << desde;
    }
    EXPECT_GT(enLeyenda, 0);
}

// The legend is exactly its five texts in their fonts at their places.
TEST(BufferInicial, LaLeyendaSonSusCincoTextos) {
    auto esperado = nuevaImagen(680, 480, COLOR_FONDO);
    textout_ex(esperado.get(), fuenteScore, "KEYS", 475, 350, COLOR_TECLAS, -1);
    textout_ex(esperado.get(), fuenteChica, "Left, Right, Down: Move", 475, 380, COLOR_TECLAS, -1);
    textout_ex(esperado.get(), fuenteChica, "Up or space: Rotate", 475, 395, COLOR_TECLAS, -1);
    textout_ex(esperado.get(), fuenteChica, "P: Pause", 475, 410, COLOR_TECLAS, -1);
    textout_ex(esperado.get(), fuenteChica, "Esc: Quit", 475, 425, COLOR_TECLAS, -1);
    EXPECT_EQ(pixelesDistintos(bufferInicial(), 441, 0, esperado.get(), 441, 0, 239, 480), 0);
}

} // namespace

// The fonts of the test's own start-up, kept where the leak check at exit
// still finds them. A plain array, not a container: some toolchains run that
// check after exit() has destroyed the static objects. Outside the unnamed
// namespace, so that the compiler keeps the stores into it although nothing
// here reads it.
FONT* fuentesAnteriores[2];

namespace {

// Start-up in a folder of the test's own; the fonts given are copied in, a
// name mapped to "" is left missing.
void arrancarEn(const std::string& nombre,
                const std::vector<std::pair<std::string, std::string>>& archivos) {
    const fs::path sub = fs::path(carpetaDePrueba()) / nombre;
    fs::create_directory(sub);
    for (const auto& [destino, origen] : archivos) {
        if (origen == "fifo") {
            mkfifo((sub / destino).c_str(), 0600);
        } else if (origen == "truncated") {
            auto datos = leerBytes(std::string(CARPETA_ASSETS) + "/" + destino);
            datos.resize(datos.size() / 2);
            escribirBytes((sub / destino).string(), datos);
        } else {
            fs::copy_file(fs::path(CARPETA_ASSETS) / origen, sub / destino);
        }
    }
    fs::current_path(sub);
    // The fonts of the test's own start-up stay reachable, not leaked, when
    // the failed start-up overwrites their handles.
    fuentesAnteriores[0] = fuenteScore;
    fuentesAnteriores[1] = fuenteChica;
    incializarVariables();
}

const char* const SIN_FUENTES = "\\[message box\\] Unable to load the game's fonts";

TEST(ArranqueDeathTest, SinFuenteGrandeTerminaConElMensaje) {
    EXPECT_EXIT(arrancarEn("sin_grande", {{"fuente2.pcx", "fuente2.pcx"}}),
                ::testing::ExitedWithCode(255), SIN_FUENTES);
}

TEST(ArranqueDeathTest, SinFuenteChicaTerminaConElMensaje) {
    EXPECT_EXIT(arrancarEn("sin_chica", {{"fuente.pcx", "fuente.pcx"}}),
                ::testing::ExitedWithCode(255), SIN_FUENTES);
}

TEST(ArranqueDeathTest, UnaFuenteCortadaTerminaConElMensaje) {
    EXPECT_EXIT(arrancarEn("cortada", {{"fuente.pcx", "fuente.pcx"}, {"fuente2.pcx", "truncated"}}),
                ::testing::ExitedWithCode(255), SIN_FUENTES);
}

// With the large font missing the small one is never opened: opening the pipe
// would block until the alarm kills the process, which is not exit status -1.
TEST(ArranqueDeathTest, SinFuenteGrandeNoAbreLaChica) {
    EXPECT_EXIT(
        {
            alarm(20);
            arrancarEn("tuberia", {{"fuente2.pcx", "fifo"}});
        },
        ::testing::ExitedWithCode(255), SIN_FUENTES);
}

TEST(ErrorDeathTest, MuestraElMensajeYTerminaConMenosUno) {
    EXPECT_EXIT(error("The test's own message"), ::testing::ExitedWithCode(255),
                "\\[message box\\] The test's own message");
}

} // namespace
