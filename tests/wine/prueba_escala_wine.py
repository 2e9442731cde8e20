"""The exe's window at the scale Windows gives it: the window's DPI (96 per
100 %) rounded to a whole number, lowered until the framed window fits the
work area of its monitor; GRAVANE_ESCALA fixes it. Run by ventana_wine.py,
whose prefix it changes and puts back.

Each case checks its own premise through the probe (sonda.exe, DPI-aware):
before the game starts, the DPI Wine gives the system and every monitor;
with the game up, its window's DPI and client area beside the X window's
size. Wine 10 keeps each monitor's DPI for the life of its server, taken
from the first program that lists the monitors (Wine 8 follows the registry
at once): the server is ended after each change of LogPixels."""

import subprocess

import ventana as v
import wine
from prueba_escala import JuegoAmpliado, sin_cambiantes


def otro_servidor():
    """Wine's server ended, so that the next program reads the screen and its
    DPI anew."""
    wine.prefijo.ejecutar(["wineserver", "-k"], comprobar=False)
    wine.prefijo.ejecutar(["wineserver", "-w"], comprobar=False)


def servidor_que_dura():
    """A new server that stays until it is ended, rather than a few seconds
    after its last program: the DPI its monitors took stays for the test."""
    otro_servidor()
    wine.prefijo.ejecutar(["wineserver", "-p"])


def poner_logpixels(dpi):
    """LogPixels of the prefix, 96 per 100 %."""
    wine.prefijo.wine(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                       "REG_DWORD", "/d", str(dpi), "/f"])


def sonda(*args):
    """The probe's lines, each split in words; it runs on the tests' screen."""
    r = wine.prefijo.wine([wine.sonda] + list(args), comprobar=False, plazo=60,
                          entorno={"DISPLAY": PremisaWine.pantalla.nombre})
    if r.returncode != 0:
        raise AssertionError("sonda.exe %s ended with status %d:\n%s%s"
                             % (" ".join(args), r.returncode, r.stdout, r.stderr))
    return [linea.rstrip("\r").split() for linea in r.stdout.splitlines() if linea.strip()]


def pantalla():
    """(the system's DPI, [(monitor rectangle, its DPI, its work area)]), the
    primary monitor first, as a program started now sees them."""
    sistema, monitores = None, []
    for palabras in sonda("pantalla"):
        if palabras[0] == "sistema":
            sistema = int(palabras[1])
        elif palabras[0] == "monitor":
            n = [int(p) for p in palabras[1:]]
            monitores.append((tuple(n[0:4]), n[4], tuple(n[5:9])))
    return sistema, monitores


def ventana_del_juego():
    """(the game's window's DPI, (client width, height), client origin) as
    Windows gives them to the game."""
    for palabras in sonda("ventana"):
        if palabras[0] == "ventana":
            n = [int(p) for p in palabras[1:]]
            return n[0], (n[1], n[2]), (n[3], n[4])
    raise AssertionError("sonda.exe ventana printed no window")


def fijar_dpi(dpi):
    """LogPixels for the next programs, the server ended so that they take
    it; fails unless a program started now sees that DPI for the system and
    every monitor."""
    poner_logpixels(dpi)
    servidor_que_dura()
    sistema, monitores = pantalla()
    vistos = [m[1] for m in monitores]
    if sistema != dpi or not monitores or any(d != dpi for d in vistos):
        raise AssertionError("LogPixels %d, the server ended: Wine gives the system %s DPI and "
                             "the monitors %s" % (dpi, sistema, vistos))


class PremisaWine(v.CasoDeJuego):
    """What every class here shares: the probe, and the window checked
    through it beside the X window."""

    @classmethod
    def setUpClass(cls):
        if wine.sonda is None:
            raise AssertionError("no sonda.exe beside the exe (target sonda)")
        cls.pantalla = PremisaWine.pantalla = cls.crear_pantalla()
        otro_servidor()

    @classmethod
    def crear_pantalla(cls):
        return v.Pantalla(**cls.opciones_de_pantalla)

    @classmethod
    def tearDownClass(cls):
        poner_logpixels(96)
        otro_servidor()
        super().tearDownClass()

    def ver_ventana(self, juego, n, dpi):
        """The window's client area 680n x 480n both to Windows and to X, and
        its DPI `dpi`; returns the client origin Windows gives."""
        dpi_visto, cliente, origen = ventana_del_juego()
        x_visto = juego.geometria()
        self.assertEqual((dpi_visto, cliente, x_visto), (dpi, (v.ANCHO * n, v.ALTO * n),
                                                         (v.ANCHO * n, v.ALTO * n)),
                         "(the window's DPI, its client area, the X window's size)")
        return origen

    def empezar(self, n, entorno=None):
        """The game, its window n times the game's size and its first frame
        there, each pixel an n x n block."""
        juego = JuegoAmpliado(n, self.pantalla, self.binario, self.fuentes, entorno_extra=entorno)
        self.addCleanup(juego.cerrar)
        juego.esperar_ventana()
        self.assertEqual(juego.geometria(), (v.ANCHO * n, v.ALTO * n))
        juego.enfocar()
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
        return juego

    def esperar_tamano(self, juego, n, que):
        """Waits for the window at n x; its place read anew. Under a window
        manager Wine 10 may give the window a new X window as its mode
        changes: the game's window is then found again by its title."""
        def ya():
            try:
                return juego.geometria() == (v.ANCHO * n, v.ALTO * n)
            except subprocess.CalledProcessError:
                juego.ventana = juego.buscar_ventana() or juego.ventana
                return False
        v.esperar_a(ya, que=que)
        juego.n = n
        juego.origen = juego.pantalla.origen_de(juego.ventana)

    def reescalada(self, juego, dpi, n, *rectangulo, cuadro=True):
        """WM_DPICHANGED for `dpi` (with Windows' suggested rectangle, when
        given) and the window at n x, and with `cuadro` the frame drawn
        there, which is returned."""
        sonda("dpi", str(dpi), *[str(c) for c in rectangulo])
        self.esperar_tamano(juego, n, "the window at %d x" % n)
        return juego.esperar_pantalla(v.es_cuadro_de_juego, que="the frame at %d x" % n) if cuadro else None


class EscalaWine(PremisaWine):
    """On a screen of 1920 x 1200, room for 2 x."""

    ancho, alto = 1920, 1200

    @classmethod
    def setUpClass(cls):
        cls.opciones_de_pantalla = dict(v.CasoDeJuego.opciones_de_pantalla, ancho=cls.ancho,
                                   alto=cls.alto)
        super().setUpClass()

    def ampliado(self, dpi, n, entorno=None):
        """The game at LogPixels `dpi`, its window checked at n x."""
        fijar_dpi(dpi)
        juego = self.empezar(n, entorno)
        self.ver_ventana(juego, n, dpi)
        return juego

    def test_192_dpi_enlarges_the_1x_picture_and_plays(self):
        chico = self.ampliado(96, 1)
        referencia = chico.capturar()
        self.assertEqual(chico.esc_hasta_salir(), 0)
        juego = self.ampliado(192, 2)
        captura = juego.capturar()
        self.assertEqual(sin_cambiantes(captura), sin_cambiantes(referencia))
        columna = v.columna_izquierda(captura.tablero())
        juego.pulsar_hasta("Left", lambda s: v.columna_izquierda(s.tablero()) == columna - 1,
                         que="the piece one column left")
        juego.pulsar_hasta("p", v.esta_en_pausa, que="the pause label")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_144_dpi_and_the_override(self):
        for dpi, entorno, n in ((144, None, 2), (192, {"GRAVANE_ESCALA": "1"}, 1),
                            (96, {"GRAVANE_ESCALA": "2"}, 2)):
            with self.subTest(dpi=dpi, env=entorno):
                juego = self.ampliado(dpi, n, entorno)
                self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_a_monitor_of_another_dpi_rescales_the_window(self):
        """WM_DPICHANGED, as Windows sends it when the window moves to a
        monitor of another DPI: 1 x to 2 x and back, playing on."""
        juego = self.ampliado(96, 1)
        for dpi, n in ((192, 2), (96, 1)):
            with self.subTest(dpi=dpi):
                captura = self.reescalada(juego, dpi, n)
                columna = v.columna_izquierda(captura.tablero())
                juego.enfocar()
                juego.pulsar_hasta("Left", lambda s: v.columna_izquierda(s.tablero()) == columna - 1,
                                 que="the piece one column left")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_a_change_of_dpi_in_the_pause_takes_effect_there(self):
        """The pause waits for P; the window follows the DPI meanwhile, the
        paused picture kept, and play goes on at the new scale."""
        juego = self.ampliado(96, 1)
        juego.pulsar_hasta("p", v.esta_en_pausa, que="the pause label")
        sonda("dpi", "192")
        self.esperar_tamano(juego, 2, "the paused window at 2 x")
        juego.esperar_pantalla(v.esta_en_pausa, que="the paused picture at 2 x")
        juego.enfocar()
        juego.pulsar_hasta("p", lambda s: not v.esta_en_pausa(s), que="the pause ended")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_a_window_whose_dpi_is_not_the_systems_opens_at_its_own(self):
        """A monitor's DPI other than the system's (Windows: a second monitor
        of another scale; Wine 10: the monitors keep the DPI their server
        started with, while LogPixels gives the system's): the window takes
        its monitor's, and its client area is 680n x 480n, the mode not
        refused. Wine 10 disagrees with itself there: its client area counts
        the frame at the system's DPI, its X window at the window's (25 px
        taller or shorter between 96 and 192), so the client area Windows
        gives the game is checked and the X window's size only told."""
        for monitor, sistema, n in ((192, 96, 2), (96, 192, 1)):
            with self.subTest(monitor=monitor, sistema=sistema):
                fijar_dpi(monitor)
                poner_logpixels(sistema)  # the server, and so its monitors, kept
                visto, monitores = pantalla()
                if visto != sistema or monitores[0][1] != monitor:
                    self.skipTest("this Wine gives the monitors the system's DPI (LogPixels %d "
                                  "with the server kept: system %s, monitors %s)"
                                  % (sistema, visto, [m[1] for m in monitores]))
                juego = JuegoAmpliado(n, self.pantalla, self.binario, self.fuentes)
                self.addCleanup(juego.cerrar)
                dpi, cliente, _ = v.esperar_a(self.ventana_abierta, que="the game's window")
                juego.esperar_ventana()
                self.assertEqual((dpi, cliente), (monitor, (v.ANCHO * n, v.ALTO * n)),
                                 "(the window's DPI, its client area); the X window is %s"
                                 % (juego.geometria(),))
                self.assertEqual(wine.cajas(wine.prefijo, wine.sonda,
                                            entorno={"DISPLAY": self.pantalla.nombre}), [],
                                 "a message box instead of the game")
                self.assertEqual(juego.esc_hasta_salir(), 0)

    def ventana_abierta(self):
        """ventana_del_juego() once the game's window is open at a size of
        its own; a message box of the game (the mode refused) fails at once."""
        cajas = wine.cajas(wine.prefijo, wine.sonda, entorno={"DISPLAY": self.pantalla.nombre})
        if cajas:
            raise AssertionError("the game's message box: %s" % (cajas,))
        try:
            visto = ventana_del_juego()
        except AssertionError:  # not open yet
            return None
        return visto if visto[1][0] >= v.ANCHO else None


class EscalaWineSinSitio(EscalaWine):
    """A screen of 1280 x 1024 has no room for 2 x."""

    ancho, alto = 1280, 1024
    test_192_dpi_enlarges_the_1x_picture_and_plays = None
    test_144_dpi_and_the_override = None
    test_a_monitor_of_another_dpi_rescales_the_window = None
    test_a_change_of_dpi_in_the_pause_takes_effect_there = None
    test_a_window_whose_dpi_is_not_the_systems_opens_at_its_own = None

    def test_192_dpi_on_too_small_a_screen_gives_1x(self):
        self.assertEqual(self.ampliado(192, 1).esc_hasta_salir(), 0)


class DosMonitores(v.Pantalla):
    """Two monitors of 1920 x 1200 side by side, as Wine sees them: Xephyr
    with two screens joined by Xinerama and no RandR, in a window of a
    private Xvfb. Wine takes its monitors from RandR's outputs and CRTCs
    when the server has RandR (Xvfb has one output; `xrandr --setmonitor`
    monitors go unseen), from Xinerama's heads otherwise; Xvfb's own
    Xinerama puts every screen at 0, 0."""

    def __init__(self, gestor_de_ventanas=False, **opciones):
        opciones.update(ancho=3840, alto=1200)
        super().__init__(**opciones)
        self.anfitrion, self.nombre_anfitrion = self.proceso, self.nombre
        self.proceso = None
        v._x11.XCloseDisplay(self._conexion)
        self._conexion = None
        try:
            leer, escribir = v.os.pipe()
            try:
                self.proceso = subprocess.Popen(
                    ["Xephyr", "-displayfd", str(escribir), "-noreset", "-nolisten", "tcp",
                     "+xinerama", "-extension", "RANDR", "-screen", "1920x1200x24+0+0",
                     "-screen", "1920x1200x24+1920+0"],
                    pass_fds=(escribir,), env=self.entorno, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, start_new_session=True)
                v.os.close(escribir)
                escribir = None
                numero = b""
                while not numero.endswith(b"\n"):
                    trozo = v.os.read(leer, 16)
                    if not trozo:
                        raise RuntimeError("Xephyr closed its display pipe")
                    numero += trozo
            finally:
                if escribir is not None:
                    v.os.close(escribir)
                v.os.close(leer)
            self.nombre = ":" + numero.decode().strip()
            self.entorno = dict(self.entorno, DISPLAY=self.nombre)
            subprocess.run(["xset", "r", "rate", "250", "30"], env=self.entorno, check=True,
                           timeout=v.PLAZO)
            self._conexion = v._x11.XOpenDisplay(self.nombre.encode())
            if not self._conexion:
                raise RuntimeError("cannot connect to " + self.nombre)
            self.raiz = v._x11.XDefaultRootWindow(self._conexion)
            if gestor_de_ventanas:
                self._iniciar_gestor(v.PLAZO)
        except BaseException:
            self.cerrar()
            raise

    def cerrar(self):
        super().cerrar()
        if self.anfitrion is not None and self.anfitrion.poll() is None:
            self.anfitrion.terminate()
            self.anfitrion.wait(10)


class SegundoMonitor(PremisaWine):
    """The window moved onto the second monitor, at another DPI. What Wine
    draws on Xephyr's second screen does not show in its screenshots (black):
    here the window's place and size are checked, through X and the probe,
    and that the game still answers; the picture at each scale, on the first
    monitor, by EscalaWine."""

    @classmethod
    def crear_pantalla(cls):
        return DosMonitores(**cls.opciones_de_pantalla)

    def test_the_window_stays_on_the_monitor_windows_moved_it_to(self):
        """WM_DPICHANGED with the rectangle Windows suggests on the second
        monitor, near its right edge: the window goes there at the new
        scale, kept within that monitor's work area (not pulled back onto the
        first); back at 1 x, with room, it is where Windows put it."""
        fijar_dpi(96)
        _, monitores = pantalla()
        self.assertEqual(len(monitores), 2, "Wine's monitors: %s" % (monitores,))
        if monitores[1][0] != (1920, 0, 3840, 1200):
            # Wine 10: the second monitor has the right work area but the first's
            # rectangle, so no window is ever found on it.
            self.skipTest("this Wine gives the second monitor the rectangle %s, not the X "
                          "server's (1920, 0, 3840, 1200)" % (monitores[1][0],))
        segundo = monitores[1][2]
        juego = self.empezar(1)
        origen = self.ver_ventana(juego, 1, 96)
        self.assertLess(origen[0], segundo[0], "the window opens on the first monitor")
        for dpi, n, izquierda in ((192, 2, segundo[2] - 1000), (96, 1, segundo[0] + 300)):
            with self.subTest(dpi=dpi):
                rectangulo = (izquierda, 100, izquierda + 700 * n, 100 + 500 * n)
                self.reescalada(juego, dpi, n, *rectangulo, cuadro=False)
                x, y = juego.origen
                self.assertEqual(self.ver_ventana(juego, n, 96), (x, y),
                                 "the client area's place to Windows and to X")
                self.assertTrue(segundo[0] <= x and x + v.ANCHO * n <= segundo[2] and
                                segundo[1] <= y and y + v.ALTO * n <= segundo[3],
                                "the window's client area at %s, %d x %d, not within the second "
                                "monitor's work area %s" % ((x, y), v.ANCHO * n, v.ALTO * n,
                                                            segundo))
                if n == 1:
                    # The frame's corner at the rectangle's: the client area just inside it.
                    self.assertTrue(izquierda <= x <= izquierda + 50 and 100 <= y <= 150,
                                    "the client area at %s, its frame not at the suggested %s"
                                    % ((x, y), (izquierda, 100)))
        self.assertEqual(juego.esc_hasta_salir(), 0)
