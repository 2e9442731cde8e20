"""The window at the desktop's scale: Xft.dpi in the X resources, GDK_SCALE
and GRAVANE_ESCALA give a whole number N, lowered until the window fits the
work area, and the window shows the 680 x 480 picture enlarged N times, each
game pixel an N x N block; at 100 % it is the window as ever."""

import array
import ctypes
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
        ignorado = "gravane: GRAVANE_ESCALA=\"%s\" is ignored: it takes a whole number from 1 to 8"
        rebajado = "gravane: GRAVANE_ESCALA=%d does not fit the screen's work area: the window " \
                   "opens at %d x"
        casos = [
            # Xft.dpi line, environment, work area, N, the line on standard error
            (None, {}, None, 1, None),
            ("Xft.dpi: 96", {}, None, 1, None),
            ("Xft.dpi: 120", {}, None, 1, None),            # 125 % rounds down
            ("Xft.dpi:\t144", {}, None, 2, None),           # 150 % rounds up
            ("Xft.antialias: 1\nXft.dpi: 192.0\nXft.hinting: 1", {}, None, 2, None),
            ("Xft.dpi: 288", {}, None, 2, None),            # 3 x is 2040 wide: lowered to 2
            ("Xft.dpi: 192", {}, (1920, 1020), 1, None),    # a panel leaves no room for 2 x
            ("Xft.dpi: 192", {}, (1920, 1100), 2, None),
            (None, {"GDK_SCALE": "2"}, None, 2, None),
            ("Xft.dpi: 192", {"GDK_SCALE": "1"}, None, 1, None),
            ("Xft.dpi: 96", {"GRAVANE_ESCALA": "2"}, None, 2, None),
            ("Xft.dpi: 192", {"GRAVANE_ESCALA": "1"}, None, 1, None),
            (None, {"GDK_SCALE": "2", "GRAVANE_ESCALA": "1"}, None, 1, None),
            # the player's scale that does not fit is lowered, and told
            ("Xft.dpi: 96", {"GRAVANE_ESCALA": "3"}, None, 2, rebajado % (3, 2)),
            ("Xft.dpi: 96", {"GRAVANE_ESCALA": "2"}, (1920, 1020), 1, rebajado % (2, 1)),
        ] + [
            # a value it does not take is told, and the desktop's scale taken
            ("Xft.dpi: 192", {"GRAVANE_ESCALA": valor}, None, 2, ignorado % valor)
            for valor in ("0", "9", "-1", "2x", "", "two")
        ]
        for recursos, env, area, n, aviso in casos:
            with self.subTest(recursos=recursos, env=env, area=area):
                self.recursos(recursos)
                self.area(*(area or (None, None)))
                game = self.ampliado(n, env, first_frame=False)
                lineas = [l for l in game.stderr().splitlines()
                          if "GRAVANE_ESCALA" in l]
                self.assertEqual(lineas, [aviso] if aviso else [])
                game.close()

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

    # Without colour cursors (remote X, XCURSOR_CORE=1) the library would draw
    # its own pointer into the game's picture, at the window's coordinates:
    # enlarged, at twice its place and size. Above 1 x the pointer is the
    # system's, drawn by X over the window and never into it.
    def test_the_pointer_is_the_systems_and_not_in_the_picture(self):
        primero = self.ampliado(2, {"GRAVANE_ESCALA": "2"})
        referencia = primero.wait_screen(v.is_game_frame)
        self.assertEqual(primero.esc_until_exit(), 0)
        for env in ({"GRAVANE_ESCALA": "2"}, {"GRAVANE_ESCALA": "2", "XCURSOR_CORE": "1"}):
            with self.subTest(env=env):
                game = self.ampliado(2, env)
                ox, oy = game.origin
                # Over the background left of the board, a place no frame changes.
                subprocess.run(["xdotool", "mousemove", str(ox + 60), str(oy + 100)],
                               env=self.display.env, check=True)
                try:
                    v.wait_for(lambda: cursor_visible(self.display), 10,
                               what="a visible X pointer over the window")
                except v.TimeoutExpired:
                    self.fail("X shows no pointer over the window: the library hid it to "
                              "draw its own")
                shot = game.wait_screen(v.is_game_frame)
                self.assertEqual(sin_cambiantes(shot), sin_cambiantes(referencia),
                                 "a pointer drawn into the game's picture")
                self.assertEqual(game.esc_until_exit(), 0)


class _ImagenDelCursor(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def cursor_visible(pantalla):
    """Whether the pointer X shows now (XFixes, on its own connection) has a
    pixel that is not transparent: the library's window hides X's pointer
    when it draws one of its own."""
    x11 = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_ImagenDelCursor)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(pantalla.env["DISPLAY"].encode())
    try:
        imagen = xfixes.XFixesGetCursorImage(dpy)
        if not imagen:
            return False
        c = imagen.contents
        visible = any(c.pixels[i] >> 24 for i in range(c.width * c.height))
        x11.XFree(imagen)
        return visible
    finally:
        x11.XCloseDisplay(dpy)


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


class _Monitor(ctypes.Structure):
    _fields_ = [("name", ctypes.c_ulong), ("primary", ctypes.c_int), ("automatic", ctypes.c_int),
                ("noutput", ctypes.c_int), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_int), ("height", ctypes.c_int), ("mwidth", ctypes.c_int),
                ("mheight", ctypes.c_int), ("outputs", ctypes.POINTER(ctypes.c_ulong))]


class _Recursos(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong),
                ("ncrtc", ctypes.c_int), ("crtcs", ctypes.POINTER(ctypes.c_ulong)),
                ("noutput", ctypes.c_int), ("outputs", ctypes.POINTER(ctypes.c_ulong))]


class Monitores:
    """RandR monitors on Xvfb's one screen, as a desktop with several monitors
    lists them (XRRSetMonitor, the first one taking Xvfb's output so that its
    own monitor of the whole screen goes). Xvfb keeps them while this
    connection lasts."""

    def __init__(self, pantalla, rectangulos):
        self.x11 = ctypes.CDLL("libX11.so.6")
        xr = ctypes.CDLL("libXrandr.so.2")
        x11 = self.x11
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xr.XRRGetScreenResources.restype = ctypes.POINTER(_Recursos)
        xr.XRRGetScreenResources.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xr.XRRSetMonitor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_Monitor)]
        xr.XRRGetMonitors.restype = ctypes.POINTER(_Monitor)
        xr.XRRGetMonitors.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int)]
        self.dpy = x11.XOpenDisplay(pantalla.env["DISPLAY"].encode())
        raiz = x11.XDefaultRootWindow(self.dpy)
        salida = (ctypes.c_ulong * 1)(xr.XRRGetScreenResources(self.dpy, raiz).contents.outputs[0])
        for i, (x, y, ancho, alto) in enumerate(rectangulos):
            m = _Monitor(x11.XInternAtom(self.dpy, b"MONITOR-%d" % i, 0), 0, 0, 1 if i == 0 else 0,
                         x, y, ancho, alto, ancho * 254 // 960, alto * 254 // 960,
                         salida if i == 0 else None)
            xr.XRRSetMonitor(self.dpy, raiz, ctypes.byref(m))
        x11.XSync(self.dpy, 0)
        cuantos = ctypes.c_int()
        lista = xr.XRRGetMonitors(self.dpy, raiz, 1, ctypes.byref(cuantos))
        self.vistos = [(lista[i].x, lista[i].y, lista[i].width, lista[i].height)
                       for i in range(cuantos.value)]

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


class EscalaEnVariosMonitores(v.GameTestCase):
    """A screen of 3840 x 1600 made of a monitor of 1280 x 1024 and one of
    2560 x 1600 beside it: the scale fits the monitor under the pointer, where
    a desktop opens the window, not the screen they make together (which has
    room for 3 x)."""

    display_options = {"width": 3840, "height": 1600}

    def test_the_scale_fits_the_monitor_under_the_pointer(self):
        monitores = Monitores(self.display, [(0, 0, 1280, 1024), (1280, 0, 2560, 1600)])
        self.addCleanup(monitores.close)
        self.assertEqual(sorted(monitores.vistos), [(0, 0, 1280, 1024), (1280, 0, 2560, 1600)],
                         "RandR does not list the two monitors")
        subprocess.run(["xrdb", "-load", "-nocpp"], input=b"Xft.dpi: 288\n",
                       env=self.display.env, check=True)
        casos = [
            # pointer, environment, N, the line on standard error
            ((2000, 800), {}, 3, None),
            ((600, 500), {}, 1, None),
            ((600, 500), {"GRAVANE_ESCALA": "2"}, 1,
             "gravane: GRAVANE_ESCALA=2 does not fit the screen's work area: the window opens "
             "at 1 x"),
        ]
        for puntero, env, n, aviso in casos:
            with self.subTest(puntero=puntero, env=env):
                subprocess.run(["xdotool", "mousemove"] + [str(c) for c in puntero],
                               env=self.display.env, check=True)
                game = JuegoAmpliado(n, self.display, self.binary, self.fonts, extra_env=env)
                self.addCleanup(game.close)
                game.wait_window()
                self.assertEqual(game.geometry(), (v.WIDTH * n, v.HEIGHT * n))
                lineas = [l for l in game.stderr().splitlines() if "GRAVANE_ESCALA" in l]
                self.assertEqual(lineas, [aviso] if aviso else [])
                game.close()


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
