"""The window at the desktop's scale: Xft.dpi in the X resources, GDK_SCALE
and GRAVANE_ESCALA give a whole number N, lowered until the window fits the
work area, and the window shows the 680 x 480 picture enlarged N times, each
game pixel an N x N block; at 100 % it is the window as ever."""

import array
import subprocess

import ventana as v


class BloquePartido(AssertionError):
    """A block of an enlarged picture not of one colour."""


def reducir(shot, n):
    """The game's picture in a shot of its window enlarged n times, one pixel
    of each block; fails unless every block is of one colour."""
    filas = []
    largo = v.WIDTH * n * 4
    for y in range(v.HEIGHT):
        bloque = shot.region(0, y * n, v.WIDTH * n - 1, y * n + n - 1)
        primera = bloque[:largo]
        for k in range(1, n):
            if bloque[k * largo:(k + 1) * largo] != primera:
                raise BloquePartido("rows %d and %d of a block differ" % (y * n, y * n + k))
        pixeles = array.array("I", primera)
        una = pixeles[0::n]
        for k in range(1, n):
            if pixeles[k::n] != una:
                raise BloquePartido("a block of row %d is not of one colour" % (y * n))
        filas.append(una.tobytes())
    return v.Shot(b"".join(filas), v.WIDTH * 4, v.WIDTH, v.HEIGHT, (0, 0), shot.levels)


def reducir_entera(tomar, n, timeout=10):
    """reducir() of the first shot tomar() gives whose blocks are whole. The
    game copies its picture to the window a few rows at a time, so a shot
    taken meanwhile may hold a block half old, half new; a window whose
    blocks stay split for the whole timeout fails with the last split."""
    ultimo = [None]

    def entera():
        try:
            return reducir(tomar(), n)
        except BloquePartido as e:
            ultimo[0] = e
            return None

    try:
        return v.wait_for(entera, timeout, what="a shot with every block whole")
    except v.TimeoutExpired:
        raise BloquePartido("for %d s every shot had a split block; the last: %s"
                            % (timeout, ultimo[0])) from None


def sin_cambiantes(shot):
    """The picture with the parts that differ from game to game (the board,
    the score, the next piece) blanked: what every first frame shares."""
    datos = bytearray(shot.region(0, 0, v.WIDTH - 1, v.HEIGHT - 1))
    for x0, y0, x1, y1 in v.CAMBIANTE:
        for y in range(y0, y1 + 1):
            datos[(y * v.WIDTH + x0) * 4:(y * v.WIDTH + x1 + 1) * 4] = bytes((x1 - x0 + 1) * 4)
    return bytes(datos)


class JuegoAmpliado(v.Game):
    """The game in a window enlarged n times, its screenshots brought back to
    the game's size, so that every check of the other window tests applies."""

    def __init__(self, n, *args, **kwargs):
        self.n = n
        super().__init__(*args, **kwargs)

    def screenshot(self):
        return reducir_entera(lambda: self.display.screenshot(self.origin), self.n)


class Escala(v.GameTestCase):
    """On a screen of 1920 x 1200, room for the window at 2 x but not at 3 x."""

    display_options = {"width": 1920, "height": 1200}

    def recursos(self, texto):
        """The X resources of the screen, as a desktop sets them; None removes them."""
        if texto is None:
            subprocess.run(["xrdb", "-remove"], env=self.display.env, check=True)
        else:
            subprocess.run(["xrdb", "-load", "-nocpp"], input=texto.encode(), env=self.display.env,
                           check=True)

    def area(self, ancho, alto):
        """The work area a window manager would publish, or none."""
        if ancho is None:
            subprocess.run(["xprop", "-root", "-remove", "_NET_WORKAREA"], env=self.display.env,
                           stderr=subprocess.DEVNULL, check=True)
        else:
            subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set",
                            "_NET_WORKAREA", "0,0,%d,%d" % (ancho, alto)],
                           env=self.display.env, check=True)

    def ampliado(self, n, env=None, first_frame=True):
        """The game started, its window checked to be n times the game's size,
        and (by default) its first frame on it, each pixel an n x n block."""
        game = JuegoAmpliado(n, self.display, self.binary, self.fonts, extra_env=env)
        self.addCleanup(game.close)
        game.wait_window()
        self.assertEqual(game.geometry(), (v.WIDTH * n, v.HEIGHT * n))
        game.focus()
        if first_frame:
            game.wait_screen(v.is_game_frame, what="the first frame")
        return game

    def setUp(self):
        self.recursos(None)
        self.area(None, None)

    def test_the_scale_taken_from_the_desktop(self):
        casos = [
            # Xft.dpi line, environment, work area, N
            (None, {}, None, 1),
            ("Xft.dpi: 96", {}, None, 1),
            ("Xft.dpi: 120", {}, None, 1),            # 125 % rounds down
            ("Xft.dpi:\t144", {}, None, 2),           # 150 % rounds up
            ("Xft.antialias: 1\nXft.dpi: 192.0\nXft.hinting: 1", {}, None, 2),
            ("Xft.dpi: 288", {}, None, 2),            # 3 x is 2040 wide: lowered to 2
            ("Xft.dpi: 192", {}, (1920, 1020), 1),    # a panel leaves no room for 2 x
            ("Xft.dpi: 192", {}, (1920, 1100), 2),
            (None, {"GDK_SCALE": "2"}, None, 2),
            ("Xft.dpi: 192", {"GDK_SCALE": "1"}, None, 1),
            ("Xft.dpi: 96", {"GRAVANE_ESCALA": "2"}, None, 2),
            ("Xft.dpi: 192", {"GRAVANE_ESCALA": "1"}, None, 1),
            (None, {"GDK_SCALE": "2", "GRAVANE_ESCALA": "1"}, None, 1),
            ("Xft.dpi: 96", {"GRAVANE_ESCALA": "3"}, None, 3),  # fixed, fitting or not
            ("Xft.dpi: 192", {"GRAVANE_ESCALA": "two"}, None, 2),  # not a number: the desktop's
            ("Xft.dpi: 192", {"GRAVANE_ESCALA": "0"}, None, 2),
        ]
        for recursos, env, area, n in casos:
            with self.subTest(recursos=recursos, env=env, area=area):
                self.recursos(recursos)
                self.area(*(area or (None, None)))
                self.ampliado(n, env, first_frame=False).close()

    def test_at_2x_the_first_frame_is_the_1x_one_enlarged(self):
        self.recursos("Xft.dpi: 96")
        chico = self.ampliado(1)
        referencia = chico.wait_screen(v.is_game_frame)
        self.assertEqual(chico.esc_until_exit(), 0)
        self.recursos("Xft.dpi: 192")
        grande = self.ampliado(2)
        shot = grande.wait_screen(v.is_game_frame)
        self.assertEqual(sin_cambiantes(shot), sin_cambiantes(referencia))

    def test_keys_pause_and_quit_at_2x(self):
        self.recursos("Xft.dpi: 192")
        game = self.ampliado(2)
        shot = game.wait_screen(v.is_game_frame)
        columna = v.leftmost(shot.board())
        shot = game.press_until("Left", lambda s: v.leftmost(s.board()) == columna - 1,
                                what="the piece one column left")
        shot = game.press_until("p", v.is_paused, what="the pause label")
        game.press_until("p", lambda s: not v.is_paused(s), what="the label erased")
        self.assertEqual(game.esc_until_exit(), 0)

    def test_game_over_box_and_the_screen_put_back_at_2x(self):
        self.recursos("Xft.dpi: 192")
        game = self.ampliado(2)
        game.key_down("Down")
        try:
            game.wait_screen(v.is_game_over_box, timeout=120, what="the game-over box",
                             still=v.STILL)
        finally:
            game.key_up("Down")
        with game.held("p"):
            shot = game.press_until("Return", v.is_paused, what="the new game paused")
        self.assertEqual(shot.count(v.FONDO_FIN, 0, 0, v.WIDTH - 1, v.HEIGHT - 1), 0)
        self.assertEqual(game.esc_until_exit(), 0)


class EscalaSinSitio(v.GameTestCase):
    """A screen of 1280 x 1024 has no room for 1360 x 960: the window is the
    game's own size, whatever the desktop's scale."""

    display_options = {"width": 1280, "height": 1024}

    def test_too_small_a_screen_for_2x_gives_1x(self):
        subprocess.run(["xrdb", "-load", "-nocpp"], input=b"Xft.dpi: 192\n", env=self.display.env,
                       check=True)
        game = self.start_game()
        self.assertEqual(game.geometry(), (v.WIDTH, v.HEIGHT))
        self.assertEqual(game.esc_until_exit(), 0)


class EscalaTriple(v.GameTestCase):
    """300 % on a screen with room for it."""

    display_options = {"width": 2400, "height": 1600}

    def test_300_percent_gives_3x(self):
        subprocess.run(["xrdb", "-load", "-nocpp"], input=b"Xft.dpi: 288\n", env=self.display.env,
                       check=True)
        game = JuegoAmpliado(3, self.display, self.binary, self.fonts)
        self.addCleanup(game.close)
        game.wait_window()
        self.assertEqual(game.geometry(), (v.WIDTH * 3, v.HEIGHT * 3))
        game.focus()
        game.wait_screen(v.is_game_frame, what="the first frame")
        self.assertEqual(game.esc_until_exit(), 0)


class EscalaEnPocosBits(v.GameTestCase):
    """The enlarged copy at every pixel size the library draws in: 16 and 8
    bits (the 24-bit screen above draws in 32)."""

    def test_2x_at_16_and_8_bits(self):
        for profundidad in (16, 8):
            with self.subTest(depth=profundidad), v.Display(depth=profundidad,
                                                            width=1920, height=1200) as pantalla:
                game = JuegoAmpliado(2, pantalla, self.binary, self.fonts,
                                     extra_env={"GRAVANE_ESCALA": "2"})
                self.addCleanup(game.close)
                game.wait_window()
                self.assertEqual(game.geometry(), (v.WIDTH * 2, v.HEIGHT * 2))
                game.wait_screen(v.is_game_frame, what="the first frame")
                game.close()


if __name__ == "__main__":
    v.main()
