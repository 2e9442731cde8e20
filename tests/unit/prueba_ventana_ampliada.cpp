// The window enlarged on a scaled desktop, headless: set_gfx_mode is answered
// by a memory bitmap of the size asked, standing for the window's screen, so
// a test sees what the window would show after each of the game's drawings.
#include <set>
#include <thread>
#include <utility>

#include "entorno.h"
#include "presentation/pantalla.h"
#include "presentation/recursos.h"
#include "shell/juego.h"
#include "shell/teclado.h"
#include "shell/ventana_ampliada.h"

namespace {

const int MAGENTA = 0xFF00FF;

class VentanaAmpliada : public PruebaJuego {
  protected:
    BITMAP* pantallaDelEntorno = nullptr;
    BITMAP* ventana = nullptr;             // the stand-in window's screen, as the last mode left it
    std::set<std::pair<int, int>> negados; // the sizes the stand-in refuses
    std::vector<std::pair<int, int>> pedidos;

    void SetUp() override {
        PruebaJuego::SetUp();
        blit(bufferInicial(), buffer, 0, 0, 0, 0, 680, 480);
        pantallaDelEntorno = screen;
        // As the library does, a new mode ends the old one: its screen is gone.
        responderModoGrafico([this](int ancho, int alto) {
            pedidos.emplace_back(ancho, alto);
            if (ventana != nullptr) {
                destroy_bitmap(ventana);
                ventana = nullptr;
            }
            screen = nullptr;
            if (negados.count({ancho, alto}) != 0) {
                return -1;
            }
            ventana = create_bitmap(ancho, alto);
            clear_to_color(ventana, MAGENTA);
            screen = ventana;
            return 0;
        });
    }

    void TearDown() override {
        negados.clear();
        cambiarEscala(1); // back to the plain screen, so that the next test starts alike
        responderModoGrafico(nullptr);
        if (ventana != nullptr) {
            destroy_bitmap(ventana);
        }
        screen = pantallaDelEntorno;
        set_color_depth(32);
        PruebaJuego::TearDown();
    }

    // The window's pixels that are not the game's picture (`screen`) enlarged
    // n times; the first one's place in `donde`.
    int distintos(int n, std::string* donde = nullptr) const {
        int cuantos = 0;
        for (int y = 0; y < ventana->h; ++y) {
            for (int x = 0; x < ventana->w; ++x) {
                if (getpixel(ventana, x, y) != getpixel(screen, x / n, y / n)) {
                    if (cuantos++ == 0 && donde != nullptr) {
                        *donde = "first at (" + std::to_string(x) + ", " + std::to_string(y) +
                                 "): " + rgbDe(getpixel(ventana, x, y)) + " on the window, " +
                                 rgbDe(getpixel(screen, x / n, y / n)) + " in the picture";
                    }
                }
            }
        }
        return cuantos;
    }

    void esperarAmpliada(int n, const char* que) {
        std::string donde;
        EXPECT_EQ(distintos(n, &donde), 0) << "at " << n << " x, after " << que << ": " << donde;
    }
};

// Every drawing the game makes on `screen`: the frame, a frame after a move,
// the game-over box (a fill, a border, three texts) and the screen put back.
TEST_F(VentanaAmpliada, CadaDibujoDelJuegoSeVeAmpliado) {
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(abrirVentanaAmpliada(680, 480, n), 0);
        ASSERT_EQ(ventana->w, 680 * n);
        ASSERT_NE(screen, ventana) << "the game draws on the window's own screen";
        ASSERT_EQ(screen->w, 680);
        ocuparPosicionTablero(2, 12, fichaRoja);
        dibujar();
        esperarAmpliada(n, "the first frame");
        ocuparPosicionTablero(3, 12, fichaAzul);
        puntos = 120;
        dibujar();
        esperarAmpliada(n, "a frame with a new block and score");

        bool vista = false;
        alLlamar([&](const std::string& llamada) {
            if (llamada == "rest(10)" && !key[KEY_ENTER]) {
                vista = contarColor(screen, 200, 150, 480, 320, COLOR_TEXTO_FIN_PARTIDO) > 0;
                esperarAmpliada(n, "the game-over box");
                key[KEY_ENTER] = 1;
            }
        });
        mensajeFinJuego();
        alLlamar(nullptr);
        EXPECT_TRUE(vista) << "the game-over box's wait never polled with the box drawn";
        esperarAmpliada(n, "the screen put back after the box");
        remove_int(pasoUnPeriodo);
        remove_int(aumentarVelocidad);
        reiniciarEstado();
        blit(bufferInicial(), buffer, 0, 0, 0, 0, 680, 480);
        ASSERT_TRUE(cambiarEscala(1));
    }
}

// A frame that moves one block copies that block's place alone: the rest of
// the window, painted over here, is left as it was.
TEST_F(VentanaAmpliada, SoloSeCopiaLoQueCambio) {
    const int n = 2;
    ASSERT_EQ(abrirVentanaAmpliada(680, 480, n), 0);
    dibujar();
    clear_to_color(ventana, MAGENTA);
    ocuparPosicionTablero(4, 10, fichaVerde);
    dibujar();
    const int x = pantallaX(4) * n, y = pantallaY(10) * n, lado = tamanoFicha * n;
    EXPECT_EQ(contarColor(ventana, 0, 0, ventana->w - 1, ventana->h - 1, MAGENTA),
              ventana->w * ventana->h - lado * lado)
        << "more than the new block's place was copied to the window";
    for (int j = 0; j < lado; ++j) {
        for (int i = 0; i < lado; ++i) {
            ASSERT_EQ(getpixel(ventana, x + i, y + j), getpixel(fichaVerde, i / n, j / n))
                << "the new block on the window at (" << x + i << ", " << y + j << ")";
        }
    }
}

// At 1 x, a larger scale refused and 1 x taken again, the game goes on on the
// plain screen with its picture; at 2 x, 3 x refused and 2 x taken again, it
// stays enlarged. Each then draws as before.
TEST_F(VentanaAmpliada, UnaEscalaNegadaDejaLaVentanaComoEstaba) {
    struct Caso {
        int desde, hacia;
    };
    for (const Caso c : {Caso{1, 2}, Caso{2, 3}}) {
        SCOPED_TRACE(std::to_string(c.desde) + " x to " + std::to_string(c.hacia) + " x");
        ASSERT_EQ(abrirVentanaAmpliada(680, 480, c.desde), 0);
        ocuparPosicionTablero(2, 12, fichaRoja);
        dibujar();
        const auto cuadro = copiaDe(buffer);
        negados = {{680 * c.hacia, 480 * c.hacia}};
        EXPECT_FALSE(cambiarEscala(c.hacia));
        ASSERT_EQ(ventana->w, 680 * c.desde) << "the old mode was not taken again";
        EXPECT_EQ(screen->w, 680);
        EXPECT_EQ(screen == ventana, c.desde == 1) << "at 1 x the game draws on the plain screen";
        EXPECT_EQ(pixelesDistintos(screen, 0, 0, cuadro.get(), 0, 0, 680, 480), 0)
            << "the picture was lost";
        esperarAmpliada(c.desde, "the refused change");
        ocuparPosicionTablero(3, 12, fichaAzul);
        dibujar();
        esperarAmpliada(c.desde, "a frame after the refused change");
        negados.clear();
        ASSERT_TRUE(cambiarEscala(1));
        reiniciarEstado();
        blit(bufferInicial(), buffer, 0, 0, 0, 0, 680, 480);
    }
}

// The library's other threads (its timer thread draws the pointer where it
// has to draw one itself) change neither the game's picture nor the window.
TEST_F(VentanaAmpliada, OtroHiloNoDibujaEnLaVentana) {
    ASSERT_EQ(abrirVentanaAmpliada(680, 480, 2), 0);
    dibujar();
    const auto antes = copiaDe(screen);
    const auto ventanaAntes = copiaDe(ventana);
    const auto bloque = nuevaImagen(30, 30, MAGENTA);
    std::thread([&] {
        blit(bloque.get(), screen, 0, 0, 100, 100, 30, 30);
        rectfill(screen, 10, 10, 50, 50, MAGENTA);
        rect(screen, 10, 10, 50, 50, MAGENTA);
        textout_ex(screen, fuenteChica, "x", 300, 300, MAGENTA, -1);
    }).join();
    EXPECT_EQ(pixelesDistintos(screen, 0, 0, antes.get(), 0, 0, 680, 480), 0);
    EXPECT_EQ(pixelesDistintos(ventana, 0, 0, ventanaAntes.get(), 0, 0, 1360, 960), 0);
}

// The copy of what changed, at every pixel size the library draws in: a
// pattern, then a few of its pixels changed, far apart.
TEST_F(VentanaAmpliada, CadaProfundidadDeColor) {
    for (int bits : {8, 15, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        set_color_depth(bits);
        const int n = 2;
        ASSERT_EQ(abrirVentanaAmpliada(680, 480, n), 0);
        ASSERT_EQ(bitmap_color_depth(screen), bits);
        const int mascara = bits == 32 ? 0xFFFFFF : (1 << bits) - 1;
        BITMAP* dibujo = create_bitmap_ex(bits, 680, 480);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 680; ++x) {
                putpixel(dibujo, x, y, (x * 7919 + y * 104729) & mascara);
            }
        }
        blit(dibujo, screen, 0, 0, 0, 0, 680, 480);
        esperarAmpliada(n, "a whole picture");
        for (auto [x, y] :
             {std::pair{0, 0}, {679, 0}, {340, 240}, {0, 479}, {679, 479}, {341, 240}}) {
            putpixel(dibujo, x, y, (getpixel(dibujo, x, y) + 1) & mascara);
        }
        blit(dibujo, screen, 0, 0, 0, 0, 680, 480);
        esperarAmpliada(n, "six pixels changed");
        blit(dibujo, screen, 100, 50, 90, 40, 200, 100);
        esperarAmpliada(n, "a part copied elsewhere");
        destroy_bitmap(dibujo);
        ASSERT_TRUE(cambiarEscala(1));
    }
}

} // namespace
