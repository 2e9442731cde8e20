"""At home on a desktop: the window's name, class and icon, a window manager
(openbox) around it, and displays of 16, 15 and 8 bits."""

import os
import re
import subprocess
import unittest

import ventana as v

RAIZ = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PNG = os.path.join(RAIZ, "pkg/linux/icons/gravane-48.png")
XPM = os.path.join(RAIZ, "src/shell/icono_ventana.xpm")
DESKTOP = os.path.join(RAIZ, "pkg/linux/gravane.desktop")


def png_rgba(ruta):
    """(width, height, [(r, g, b, a)] row by row) of a PNG, read by ImageMagick."""
    tam = subprocess.run(["identify", "-format", "%w %h", ruta], capture_output=True,
                         text=True, check=True).stdout.split()
    ancho, alto = int(tam[0]), int(tam[1])
    datos = subprocess.run(["convert", ruta, "-depth", "8", "rgba:-"], capture_output=True,
                           check=True).stdout
    return ancho, alto, [tuple(datos[i:i + 4]) for i in range(0, len(datos), 4)]


def xpm_rgba(ruta):
    """(width, height, [(r, g, b, a)] row by row) of an XPM holding "c #RRGGBB"
    and "c None" colours, read from its C strings as libXpm reads them."""
    with open(ruta) as f:
        cadenas = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    ancho, alto, ncolores, cpp = (int(n) for n in cadenas[0].split()[:4])
    colores = {}
    for linea in cadenas[1:1 + ncolores]:
        clave, resto = linea[:cpp], linea[cpp:].split()
        valor = resto[resto.index("c") + 1]
        if valor.lower() == "none":
            colores[clave] = (0, 0, 0, 0)
        else:
            h = valor.lstrip("#")
            colores[clave] = (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), 255)
    filas = cadenas[1 + ncolores:1 + ncolores + alto]
    pixeles = [colores[fila[i:i + cpp]] for fila in filas for i in range(0, ancho * cpp, cpp)]
    return ancho, alto, pixeles


def opaque_picture(pixeles):
    """Transparent pixels as None, opaque ones as (r, g, b): compares pictures
    whatever colour their transparent pixels carry."""
    return [p[:3] if p[3] else None for p in pixeles]


class IconoGuardado(unittest.TestCase):
    def test_committed_xpm_is_the_48_pixel_desktop_icon(self):
        """Else: cmake --build build --target icono_ventana, and commit the XPM."""
        png = png_rgba(PNG)
        xpm = xpm_rgba(XPM)
        self.assertEqual(xpm[:2], png[:2])
        self.assertTrue({p[3] for p in png[2]} <= {0, 255}, "the icon has partial transparency")
        self.assertEqual(opaque_picture(xpm[2]), opaque_picture(png[2]))


class Identidad(v.GameTestCase):
    def test_window_class_and_icon(self):
        game = self.start_game(first_frame=False)
        clase = re.search(r'WM_CLASS\(STRING\) = "(.*)", "(.*)"', game.xprop("WM_CLASS"))
        self.assertIsNotNone(clase, game.xprop("WM_CLASS"))
        self.assertEqual(clase.groups(), ("gravane", "Gravane"))
        # The desktop entry names the same class, so a taskbar ties the two.
        with open(DESKTOP) as f:
            self.assertIn("StartupWMClass=%s\n" % clase.group(2), f.read())

        hints = game.xprop("WM_HINTS")
        icono = re.search(r"bitmap id # to use for icon: (0x[0-9a-f]+)", hints)
        mascara = re.search(r"bitmap id # of mask for icon: (0x[0-9a-f]+)", hints)
        self.assertIsNotNone(icono, hints)
        self.assertIsNotNone(mascara, hints)
        # The icon pixmap holds the desktop icon's picture (a 24-bit screen
        # keeps its colours exactly), the mask its transparency.
        colores = self.display.drawable_pixels(int(icono.group(1), 16))
        forma = self.display.drawable_pixels(int(mascara.group(1), 16))
        ancho, alto, png = png_rgba(PNG)
        self.assertEqual((len(colores[0]), len(colores)), (ancho, alto))
        visto = [((p >> 16) & 255, (p >> 8) & 255, p & 255) if m else None
                 for fila, filam in zip(colores, forma) for p, m in zip(fila, filam)]
        self.assertEqual(visto, opaque_picture(png))
        game.close_button()
        self.assertEqual(game.wait_exit(), 0)


def frame_extents(game):
    """(left, right, top, bottom) of the manager's frame around the window."""
    texto = game.xprop("_NET_FRAME_EXTENTS")
    numeros = re.findall(r"\d+", texto.split("=", 1)[-1]) if "=" in texto else []
    return tuple(int(n) for n in numeros) if len(numeros) == 4 else None


def active_window(display):
    r = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=display.env,
                       capture_output=True, text=True)
    m = re.search(r"window id # (0x[0-9a-f]+)", r.stdout)
    return int(m.group(1), 16) if m else None


def first_piece(shot):
    board = shot.board()
    v.only_kind(board)
    return board


class BajoGestor(v.GameTestCase):
    """openbox manages the screen: it decorates the window, gives it the focus
    and closes it, and nothing here does any of that for it."""

    display_options = {"window_manager": True}

    def start_managed(self):
        game = self.start_game(focus=False, first_frame=False)
        v.wait_for(lambda: active_window(self.display) == game.window,
                   what="openbox to give the window the focus")
        v.wait_for(lambda: frame_extents(game), what="the frame's extents")
        # The frame may have moved the window: read its client area's place anew.
        game.origin = self.display.origin_of(game.window)
        game.wait_screen(v.is_game_frame, what="the first frame")
        return game

    def test_decorated_window_keeps_its_client_area_and_takes_keys(self):
        game = self.start_managed()
        izquierda, derecha, arriba, abajo = frame_extents(game)
        self.assertGreater(arriba, 0, "no title bar")
        self.assertEqual(game.geometry(), (v.WIDTH, v.HEIGHT))
        self.assertNotEqual(game.origin, (0, 0))

        # Left moves the piece one column, with the focus the manager gave.
        shot = game.wait_screen(lambda s: len(first_piece(s)) == 4, what="the piece in view")
        self.assertEqual(v.leftmost(first_piece(shot)), v.ENTRY_COLUMN)
        game.press_until("Left", lambda s: v.leftmost(first_piece(s)) == v.ENTRY_COLUMN - 1,
                         what="the piece one column to the left")
        self.assertEqual(active_window(self.display), game.window)
        self.assertEqual(game.esc_until_exit(), 0)

    def test_manager_close_ends_with_status_zero(self):
        game = self.start_managed()
        subprocess.run(["wmctrl", "-i", "-c", hex(game.window)], env=self.display.env,
                       check=True, timeout=10)
        self.assertEqual(game.wait_exit(), 0)


class Profundidades(unittest.TestCase):
    """The game on displays of fewer bits: its colours as the display rounds
    them, pieces told apart, gravity, and Esc."""

    def check_picture(self, shot):
        # Background, frame, empty cells, legend and score in the game's colours.
        self.assertTrue(shot.shows(2, 2, v.FONDO), shot.pixel(2, 2))
        for x, y in ((239, 39), (440, 440), (239, 440), (440, 39)):
            self.assertTrue(shot.shows(x, y, v.NEGRO), (x, y, shot.pixel(x, y)))
        self.assertEqual(shot.designs_in((v.FONDO, v.TECLAS), 475, 350, 679, 440),
                         {v.FONDO, v.TECLAS})
        self.assertGreater(shot.count(v.TECLAS, 475, 380, 679, 394), 20)
        self.assertEqual(shot.designs_in((v.FONDO, v.SCORE), 40, 100, 220, 200),
                         {v.FONDO, v.SCORE})
        self.assertGreater(shot.count(v.SCORE, 40, 120, 220, 139), 20)
        # The background, the text, the empty cell and the blocks stay apart.
        vistos = {v.FONDO: shot.pixel(2, 2), v.VACIA: shot.cell_colour(0, 21)}
        vistos[v.SCORE] = next(c for _, _, c in shot.pixels(40, 100, 220, 119)
                               if shot.levels.shows(c, v.SCORE))
        self.assertTrue(shot.levels.shows(vistos[v.VACIA], v.VACIA), vistos)
        self.assertEqual(len(set(vistos.values())), 3, vistos)
        board = shot.board()  # every cell is empty or one known tile
        kind = v.only_kind(board)
        siguiente, celdas = shot.next_piece()
        self.assertIsNotNone(siguiente)
        self.assertEqual(celdas, v.CATALOGUE[siguiente])
        return kind

    def test_colours_gravity_and_esc_at_each_depth(self):
        for depth in (16, 15, 8):
            with self.subTest(depth=depth), v.Display(depth=depth) as pantalla, \
                    v.Game(pantalla, v.GameTestCase.binary, v.GameTestCase.fonts) as game:
                game.wait_window()
                game.focus()
                shot = game.wait_screen(v.is_game_frame, what="the first frame")
                kind = self.check_picture(shot)
                fila = v.lowest(shot.board())
                shot = game.wait_screen(lambda s: v.lowest(first_piece(s)) >= fila + 2,
                                        what="the piece two rows lower")
                self.assertEqual(v.only_kind(shot.board()), kind)
                self.assertEqual(game.esc_until_exit(), 0)


def jugando(game):
    pass


def en_pausa(game):
    game.press_until("p", v.is_paused, what="the pause label")


def en_fin_de_partida(game):
    game.key_down("Down")
    try:
        game.wait_screen(lambda s: s.pixel(201, 151) == v.FONDO_FIN, timeout=40,
                         what="the game-over box")
    finally:
        game.key_up("Down")


class SinPantalla(unittest.TestCase):
    """The X server going away ends the game with status 1, wherever it is."""

    def test_display_gone_ends_with_status_one(self):
        for estado in (jugando, en_pausa, en_fin_de_partida):
            with self.subTest(state=estado.__name__), v.Display() as pantalla, \
                    v.Game(pantalla, v.GameTestCase.binary, v.GameTestCase.fonts) as game:
                game.wait_window()
                game.focus()
                game.wait_screen(v.is_game_frame, what="the first frame")
                estado(game)
                pantalla.close()
                self.assertEqual(game.wait_exit(), 1, game.stderr())
                self.assertIn("connection to the X display was lost", game.stderr())


if __name__ == "__main__":
    v.main()
