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


def reducir(captura, n):
    """The game's picture in a shot of its window enlarged n times, one pixel
    of each block; fails unless every block is of one colour."""
    filas = []
    largo = v.ANCHO * n * 4
    for y in range(v.ALTO):
        bloque = captura.region(0, y * n, v.ANCHO * n - 1, y * n + n - 1)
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
    return v.Captura(b"".join(filas), v.ANCHO * 4, v.ANCHO, v.ALTO, (0, 0), captura.niveles)


def reducir_entera(tomar, n, plazo=10):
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
        return v.esperar_a(entera, plazo, que="a shot with every block whole")
    except v.TiempoAgotado:
        raise BloquePartido("for %d s every shot had a split block; the last: %s"
                            % (plazo, ultimo[0])) from None


def sin_cambiantes(captura):
    """The picture with the parts that differ from game to game (the board,
    the score, the next piece) blanked: what every first frame shares."""
    datos = bytearray(captura.region(0, 0, v.ANCHO - 1, v.ALTO - 1))
    for x0, y0, x1, y1 in v.CAMBIANTE:
        for y in range(y0, y1 + 1):
            datos[(y * v.ANCHO + x0) * 4:(y * v.ANCHO + x1 + 1) * 4] = bytes((x1 - x0 + 1) * 4)
    return bytes(datos)


class JuegoAmpliado(v.Juego):
    """The game in a window enlarged n times, its screenshots brought back to
    the game's size, so that every check of the other window tests applies."""

    def __init__(self, n, *args, **opciones):
        self.n = n
        super().__init__(*args, **opciones)

    def capturar(self):
        return reducir_entera(lambda: self.pantalla.capturar(self.origen), self.n)


class Escala(v.CasoDeJuego):
    """On a screen of 1920 x 1200, room for the window at 2 x but not at 3 x."""

    opciones_de_pantalla = {"ancho": 1920, "alto": 1200}

    def recursos(self, texto):
        """The X resources of the screen, as a desktop sets them; None removes them."""
        if texto is None:
            subprocess.run(["xrdb", "-remove"], env=self.pantalla.entorno, check=True)
        else:
            subprocess.run(["xrdb", "-load", "-nocpp"], input=texto.encode(), env=self.pantalla.entorno,
                           check=True)

    def area(self, ancho, alto):
        """The work area a window manager would publish, or none."""
        if ancho is None:
            subprocess.run(["xprop", "-root", "-remove", "_NET_WORKAREA"], env=self.pantalla.entorno,
                           stderr=subprocess.DEVNULL, check=True)
        else:
            subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set",
                            "_NET_WORKAREA", "0,0,%d,%d" % (ancho, alto)],
                           env=self.pantalla.entorno, check=True)

    def ampliado(self, n, entorno=None, primer_cuadro=True):
        """The game started, its window checked to be n times the game's size,
        and (by default) its first frame on it, each pixel an n x n block."""
        juego = JuegoAmpliado(n, self.pantalla, self.binario, self.fuentes, entorno_extra=entorno)
        self.addCleanup(juego.cerrar)
        juego.esperar_ventana()
        self.assertEqual(juego.geometria(), (v.ANCHO * n, v.ALTO * n))
        juego.enfocar()
        if primer_cuadro:
            juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
        return juego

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
        for recursos, entorno, area, n, aviso in casos:
            with self.subTest(recursos=recursos, env=entorno, area=area):
                self.recursos(recursos)
                self.area(*(area or (None, None)))
                juego = self.ampliado(n, entorno, primer_cuadro=False)
                lineas = [l for l in juego.salida_de_errores().splitlines()
                          if "GRAVANE_ESCALA" in l]
                self.assertEqual(lineas, [aviso] if aviso else [])
                juego.cerrar()

    def test_at_2x_the_first_frame_is_the_1x_one_enlarged(self):
        self.recursos("Xft.dpi: 96")
        chico = self.ampliado(1)
        referencia = chico.esperar_pantalla(v.es_cuadro_de_juego)
        self.assertEqual(chico.esc_hasta_salir(), 0)
        self.recursos("Xft.dpi: 192")
        grande = self.ampliado(2)
        captura = grande.esperar_pantalla(v.es_cuadro_de_juego)
        self.assertEqual(sin_cambiantes(captura), sin_cambiantes(referencia))

    def test_keys_pause_and_quit_at_2x(self):
        self.recursos("Xft.dpi: 192")
        juego = self.ampliado(2)
        captura = juego.esperar_pantalla(v.es_cuadro_de_juego)
        columna = v.columna_izquierda(captura.tablero())
        captura = juego.pulsar_hasta("Left", lambda s: v.columna_izquierda(s.tablero()) == columna - 1,
                                que="the piece one column left")
        captura = juego.pulsar_hasta("p", v.esta_en_pausa, que="the pause label")
        juego.pulsar_hasta("p", lambda s: not v.esta_en_pausa(s), que="the label erased")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_game_over_box_and_the_screen_put_back_at_2x(self):
        self.recursos("Xft.dpi: 192")
        juego = self.ampliado(2)
        juego.bajar_tecla("Down")
        try:
            juego.esperar_pantalla(v.hay_cuadro_de_fin, plazo=120, que="the game-over box",
                             sin_cambios=v.SIN_CAMBIOS)
        finally:
            juego.soltar_tecla("Down")
        with juego.sostenida("p"):
            captura = juego.pulsar_hasta("Return", v.esta_en_pausa, que="the new game paused")
        self.assertEqual(captura.contar(v.FONDO_FIN, 0, 0, v.ANCHO - 1, v.ALTO - 1), 0)
        self.assertEqual(juego.esc_hasta_salir(), 0)

    # Without colour cursors (remote X, XCURSOR_CORE=1) the library would draw
    # its own pointer into the game's picture, at the window's coordinates:
    # enlarged, at twice its place and size. Above 1 x the pointer is the
    # system's, drawn by X over the window and never into it.
    def test_the_pointer_is_the_systems_and_not_in_the_picture(self):
        primero = self.ampliado(2, {"GRAVANE_ESCALA": "2"})
        referencia = primero.esperar_pantalla(v.es_cuadro_de_juego)
        self.assertEqual(primero.esc_hasta_salir(), 0)
        for entorno in ({"GRAVANE_ESCALA": "2"}, {"GRAVANE_ESCALA": "2", "XCURSOR_CORE": "1"}):
            with self.subTest(env=entorno):
                juego = self.ampliado(2, entorno)
                ox, oy = juego.origen
                # Over the background left of the board, a place no frame changes.
                subprocess.run(["xdotool", "mousemove", str(ox + 60), str(oy + 100)],
                               env=self.pantalla.entorno, check=True)
                try:
                    v.esperar_a(lambda: cursor_visible(self.pantalla), 10,
                               que="a visible X pointer over the window")
                except v.TiempoAgotado:
                    self.fail("X shows no pointer over the window: the library hid it to "
                              "draw its own")
                captura = juego.esperar_pantalla(v.es_cuadro_de_juego)
                self.assertEqual(sin_cambiantes(captura), sin_cambiantes(referencia),
                                 "a pointer drawn into the game's picture")
                self.assertEqual(juego.esc_hasta_salir(), 0)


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
    dpy = x11.XOpenDisplay(pantalla.entorno["DISPLAY"].encode())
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


class EscalaSinSitio(v.CasoDeJuego):
    """A screen of 1280 x 1024 has no room for 1360 x 960: the window is the
    game's own size, whatever the desktop's scale."""

    opciones_de_pantalla = {"ancho": 1280, "alto": 1024}

    def test_too_small_a_screen_for_2x_gives_1x(self):
        subprocess.run(["xrdb", "-load", "-nocpp"], input=b"Xft.dpi: 192\n", env=self.pantalla.entorno,
                       check=True)
        juego = self.iniciar_juego()
        self.assertEqual(juego.geometria(), (v.ANCHO, v.ALTO))
        self.assertEqual(juego.esc_hasta_salir(), 0)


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
        self.dpy = x11.XOpenDisplay(pantalla.entorno["DISPLAY"].encode())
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

    def cerrar(self):
        self.x11.XCloseDisplay(self.dpy)


class EscalaEnVariosMonitores(v.CasoDeJuego):
    """A screen of 3840 x 1600 made of a monitor of 1280 x 1024 and one of
    2560 x 1600 beside it: the scale fits the monitor under the pointer, where
    a desktop opens the window, not the screen they make together (which has
    room for 3 x)."""

    opciones_de_pantalla = {"ancho": 3840, "alto": 1600}

    def test_the_scale_fits_the_monitor_under_the_pointer(self):
        monitores = Monitores(self.pantalla, [(0, 0, 1280, 1024), (1280, 0, 2560, 1600)])
        self.addCleanup(monitores.cerrar)
        self.assertEqual(sorted(monitores.vistos), [(0, 0, 1280, 1024), (1280, 0, 2560, 1600)],
                         "RandR does not list the two monitors")
        subprocess.run(["xrdb", "-load", "-nocpp"], input=b"Xft.dpi: 288\n",
                       env=self.pantalla.entorno, check=True)
        casos = [
            # pointer, environment, N, the line on standard error
            ((2000, 800), {}, 3, None),
            ((600, 500), {}, 1, None),
            ((600, 500), {"GRAVANE_ESCALA": "2"}, 1,
             "gravane: GRAVANE_ESCALA=2 does not fit the screen's work area: the window opens "
             "at 1 x"),
        ]
        for puntero, entorno, n, aviso in casos:
            with self.subTest(puntero=puntero, env=entorno):
                subprocess.run(["xdotool", "mousemove"] + [str(c) for c in puntero],
                               env=self.pantalla.entorno, check=True)
                juego = JuegoAmpliado(n, self.pantalla, self.binario, self.fuentes, entorno_extra=entorno)
                self.addCleanup(juego.cerrar)
                juego.esperar_ventana()
                self.assertEqual(juego.geometria(), (v.ANCHO * n, v.ALTO * n))
                lineas = [l for l in juego.salida_de_errores().splitlines() if "GRAVANE_ESCALA" in l]
                self.assertEqual(lineas, [aviso] if aviso else [])
                juego.cerrar()


class EscalaTriple(v.CasoDeJuego):
    """300 % on a screen with room for it."""

    opciones_de_pantalla = {"ancho": 2400, "alto": 1600}

    def test_300_percent_gives_3x(self):
        subprocess.run(["xrdb", "-load", "-nocpp"], input=b"Xft.dpi: 288\n", env=self.pantalla.entorno,
                       check=True)
        juego = JuegoAmpliado(3, self.pantalla, self.binario, self.fuentes)
        self.addCleanup(juego.cerrar)
        juego.esperar_ventana()
        self.assertEqual(juego.geometria(), (v.ANCHO * 3, v.ALTO * 3))
        juego.enfocar()
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
        self.assertEqual(juego.esc_hasta_salir(), 0)


class EscalaEnPocosBits(v.CasoDeJuego):
    """The enlarged copy at every pixel size the library draws in: 16 and 8
    bits (the 24-bit screen above draws in 32)."""

    def test_2x_at_16_and_8_bits(self):
        for profundidad in (16, 8):
            with self.subTest(depth=profundidad), v.Pantalla(profundidad=profundidad,
                                                            ancho=1920, alto=1200) as pantalla:
                juego = JuegoAmpliado(2, pantalla, self.binario, self.fuentes,
                                     entorno_extra={"GRAVANE_ESCALA": "2"})
                self.addCleanup(juego.cerrar)
                juego.esperar_ventana()
                self.assertEqual(juego.geometria(), (v.ANCHO * 2, v.ALTO * 2))
                juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
                juego.cerrar()


if __name__ == "__main__":
    v.principal()
