"""The exe's window at the scale Windows gives it: the prefix's LogPixels
(96 per 100 %) rounded to a whole number, lowered until the framed window
fits the work area; GRAVANE_ESCALA fixes it. Run by ventana_wine.py, whose
prefix it changes and puts back."""

import ventana as v
import wine
from prueba_escala import JuegoAmpliado, sin_cambiantes


def otro_servidor():
    """Wine's server ended, so that the next program reads the screen's size
    anew: the server keeps the monitors of the screen it started on."""
    wine.prefijo.run(["wineserver", "-k"], check=False)
    wine.prefijo.run(["wineserver", "-w"], check=False)


def fijar_dpi(dpi):
    """LogPixels of the prefix, read by each Wine program as it starts."""
    wine.prefijo.wine(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                       "REG_DWORD", "/d", str(dpi), "/f"])


class EscalaWine(v.GameTestCase):
    """On a screen of 1920 x 1200, room for 2 x."""

    ancho, alto = 1920, 1200

    @classmethod
    def setUpClass(cls):
        cls.display_options = dict(v.GameTestCase.display_options, width=cls.ancho,
                                   height=cls.alto)
        super().setUpClass()
        otro_servidor()

    @classmethod
    def tearDownClass(cls):
        fijar_dpi(96)
        otro_servidor()
        super().tearDownClass()

    def ampliado(self, dpi, n, env=None):
        """The game at LogPixels `dpi`, its window n times the game's size and
        its first frame there, each pixel an n x n block."""
        fijar_dpi(dpi)
        game = JuegoAmpliado(n, self.display, self.binary, self.fonts, extra_env=env)
        self.addCleanup(game.close)
        game.wait_window()
        self.assertEqual(game.geometry(), (v.WIDTH * n, v.HEIGHT * n))
        game.focus()
        game.wait_screen(v.is_game_frame, what="the first frame")
        return game

    def test_192_dpi_enlarges_the_1x_picture_and_plays(self):
        chico = self.ampliado(96, 1)
        referencia = chico.screenshot()
        self.assertEqual(chico.esc_until_exit(), 0)
        game = self.ampliado(192, 2)
        shot = game.screenshot()
        self.assertEqual(sin_cambiantes(shot), sin_cambiantes(referencia))
        columna = v.leftmost(shot.board())
        game.press_until("Left", lambda s: v.leftmost(s.board()) == columna - 1,
                         what="the piece one column left")
        game.press_until("p", v.is_paused, what="the pause label")
        self.assertEqual(game.esc_until_exit(), 0)

    def test_144_dpi_and_the_override(self):
        for dpi, env, n in ((144, None, 2), (192, {"GRAVANE_ESCALA": "1"}, 1),
                            (96, {"GRAVANE_ESCALA": "2"}, 2)):
            with self.subTest(dpi=dpi, env=env):
                game = self.ampliado(dpi, n, env)
                self.assertEqual(game.esc_until_exit(), 0)


    def test_a_monitor_of_another_dpi_rescales_the_window(self):
        """WM_DPICHANGED, as Windows sends it when the window moves to a
        monitor of another DPI: 1 x to 2 x and back, playing on."""
        self.assertIsNotNone(wine.sonda, "no sonda.exe beside the exe (target sonda)")
        game = self.ampliado(96, 1)
        for dpi, n in ((192, 2), (96, 1)):
            with self.subTest(dpi=dpi):
                wine.prefijo.wine([wine.sonda, "dpi", str(dpi)])
                v.wait_for(lambda: game.geometry() == (v.WIDTH * n, v.HEIGHT * n),
                           what="the window at %d x" % n)
                game.n = n
                game.origin = game.display.origin_of(game.window)
                shot = game.wait_screen(v.is_game_frame, what="the frame at %d x" % n)
                columna = v.leftmost(shot.board())
                game.focus()
                game.press_until("Left", lambda s: v.leftmost(s.board()) == columna - 1,
                                 what="the piece one column left")
        self.assertEqual(game.esc_until_exit(), 0)


class EscalaWineSinSitio(EscalaWine):
    """A screen of 1280 x 1024 has no room for 2 x."""

    ancho, alto = 1280, 1024
    test_192_dpi_enlarges_the_1x_picture_and_plays = None
    test_144_dpi_and_the_override = None
    test_a_monitor_of_another_dpi_rescales_the_window = None

    def test_192_dpi_on_too_small_a_screen_gives_1x(self):
        self.assertEqual(self.ampliado(192, 1).esc_until_exit(), 0)
