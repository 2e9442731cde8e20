"""Drives the built game in a private X server, for tests that need a real window.

Typical use:

    with ventana.Pantalla() as pantalla, ventana.Juego(pantalla, binario, fuentes) as juego:
        juego.esperar_ventana()
        juego.enfocar()
        foto = juego.esperar_pantalla(ventana.es_cuadro_de_juego, que="the first frame")
        tablero = foto.tablero()       # {(x, y): kind} of the visible cells
        columna = ventana.columna_izquierda(tablero)
        foto = juego.pulsar_hasta("Left", lambda s: ventana.columna_izquierda(s.tablero()) == columna - 1,
                                  que="the piece one column left")
        juego.boton_cerrar()
        assert juego.esperar_salida() == 0

Pantalla     a private Xvfb (display number chosen by the server through -displayfd,
            so parallel tests never collide) with the key repeat at 250 ms / 30 Hz,
            of 24 bits or another depth, optionally with openbox managing it;
            capturar(), keys, pointer and WM_DELETE_WINDOW go through libX11 and
            libXtst by ctypes, so no helper process is spawned per action.
Juego       the game process, run in a working folder holding copies of the fonts
            (or a folder the caller prepared), with a stand-in xmessage first on
            PATH that records its arguments and exits at once; optionally traced
            with strace to see which files it opened.
Captura        one screenshot in window coordinates: pixel(), count(), region(),
            tablero(), siguiente_pieza(), guardar_png(); shows() tells whether a pixel is a
            game colour as the display rounds it (exact at 24 bits).
esperar_a   polls a condition with a generous limit instead of sleeping an exact time.

Everything started here is stopped by close() (or the with statement), also
when a test fails half-way.
"""

import contextlib
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib


def leer_version():
    """The game's version: $GRAVANE_VERSION, or else the version.txt that the
    build's configure writes into its folder, found beside the program or in
    the build folder that a test script takes among its arguments; None if
    neither is there."""
    if os.environ.get("GRAVANE_VERSION"):
        return os.environ["GRAVANE_VERSION"]
    for argumento in sys.argv[1:]:
        ruta = os.path.abspath(argumento)
        carpeta = ruta if os.path.isdir(ruta) else os.path.dirname(ruta)
        if os.path.isfile(os.path.join(carpeta, "version.txt")):
            with open(os.path.join(carpeta, "version.txt")) as f:
                return f.read().strip()
    return None


# The window's title names the version.
VERSION = leer_version()
TITULO = "Orvel's Gravane Remake " + VERSION if VERSION else None
ANCHO, ALTO = 680, 480

def leer_colores():
    """The game's colours by name, (red, green, blue), read from their one
    table in the game's source, so that a colour changed there is the one the
    tests look for."""
    ruta = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src",
                        "presentation", "recursos.h")
    with open(ruta) as f:
        colores = {m.group(1): tuple(int(m.group(k)) for k in (2, 3, 4)) for m in re.finditer(
            r"constexpr colorRGB RGB_(\w+)\{(\d+), (\d+), (\d+)\};", f.read())}
    if len(colores) != 14:
        raise RuntimeError("%s: %d colours read, 14 expected" % (ruta, len(colores)))
    return colores


# Colours of the game, (red, green, blue).
COLORES = leer_colores()
FONDO = COLORES["FONDO"]
SCORE = COLORES["SCORE"]
TECLAS = COLORES["TECLAS"]
FONDO_FIN = COLORES["FONDO_FIN_PARTIDO"]
NEGRO = COLORES["RECUADRO"]
TEXTO_FIN = COLORES["TEXTO_FIN_PARTIDO"]
VACIA = COLORES["VACIA"]

# Base colour of each catalogue entry's tile, which fills the centre of a block.
COLORES_PIEZA = {
    COLORES["NARANJA"]: "bar",
    COLORES["AMARILLA"]: "square",
    COLORES["ROSADA"]: "T",
    COLORES["VERDE"]: "L",
    COLORES["VIOLETA"]: "J",
    COLORES["ROJA"]: "Z",
    COLORES["AZUL"]: "S",
}

# What a board cell or the next-piece panel may show at a block's centre.
COLORES_CELDA = (VACIA,) + tuple(COLORES_PIEZA)
COLORES_PANEL = (FONDO,) + tuple(COLORES_PIEZA)

# Playfield and panels, in window pixels.
TABLERO_X, TABLERO_Y, CELDA = 240, 40, 20
COLUMNAS, PRIMERA_FILA, ULTIMA_FILA = 10, 2, 21
SIGUIENTE_X, SIGUIENTE_Y = 510, 140
CIFRAS_PUNTOS = (40, 120, 220, 139)  # the rectangle the score's ten digits are drawn in

# A fixed draw for the game (GRAVANE_SEMILLA) that brings the seven kinds
# first, each once, with glibc's generator and with Windows' (Wine's C runtime).
SEMILLA_SIETE = "70669"

# Generous: a wait ends as soon as its condition holds, and a loaded two-core
# machine running Wine can take tens of seconds to show a first window.
PLAZO = 60.0

# A picture that stays the same this long, while play would change it, is the
# game waiting for a key: what a wait (Juego.esperar_pantalla's still) was for
# has not come and will not.
SIN_CAMBIOS = 20.0

# How long a plain key press is held, well short of the key repeat's 250 ms.
# A press whose effect shows is better made with Juego.pulsar_hasta, which holds
# the key until the game has answered, however slow the machine.
PULSACION_MS = 100

# A key the game reads nowhere, and no window manager takes.
TECLA_NO_LEIDA = "x"


class TiempoAgotado(AssertionError):
    """A waited-for condition did not come true in time."""


def esperar_a(condicion, plazo=PLAZO, intervalo=0.02, que="condition"):
    """Calls condition() until it returns something true and returns that value.

    Raises TiempoAgotado (an AssertionError, so unittest reports a failure)
    after `timeout` seconds.
    """
    limite = time.monotonic() + plazo
    while True:
        valor = condicion()
        if valor:
            return valor
        if time.monotonic() > limite:
            raise TiempoAgotado("timed out after %.0f s waiting for %s" % (plazo, que))
        time.sleep(intervalo)


# ---------------------------------------------------------------- libX11 by ctypes

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
_x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                              ctypes.c_int]
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_ulong)]
_x11.XListInstalledColormaps.restype = ctypes.POINTER(ctypes.c_ulong)
_x11.XListInstalledColormaps.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                         ctypes.POINTER(ctypes.c_int)]
_x11.XQueryColors.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int]
_x11.XCreateSimpleWindow.restype = ctypes.c_ulong
_x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                     ctypes.c_ulong]
_x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
_x11.XGetPixel.restype = ctypes.c_ulong
_x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                    ctypes.c_ulong]
_x11.XGetKeyboardControl.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x11.XChangeKeyboardControl.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]


class _XKeyboardState(ctypes.Structure):
    _fields_ = [("key_click_percent", ctypes.c_int), ("bell_percent", ctypes.c_int),
                ("bell_pitch", ctypes.c_uint), ("bell_duration", ctypes.c_uint),
                ("led_mask", ctypes.c_ulong), ("global_auto_repeat", ctypes.c_int),
                ("auto_repeats", ctypes.c_ubyte * 32)]


class _XKeyboardControl(ctypes.Structure):
    _fields_ = [(n, ctypes.c_int) for n in ("key_click_percent", "bell_percent", "bell_pitch",
                                            "bell_duration", "led", "led_mode", "key",
                                            "auto_repeat_mode")]


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, enough to read a ZPixmap.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


class _XColor(ctypes.Structure):
    _fields_ = [("pixel", ctypes.c_ulong), ("red", ctypes.c_ushort),
                ("green", ctypes.c_ushort), ("blue", ctypes.c_ushort),
                ("flags", ctypes.c_char), ("pad", ctypes.c_char)]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


# Without this, a request on a window that has just gone away (the game
# exited) would make Xlib end the test process.
_MANEJADOR_DE_ERRORES = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
    lambda d, e: 0)
_x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
_x11.XSetErrorHandler(ctypes.cast(_MANEJADOR_DE_ERRORES, ctypes.c_void_p))

_ZPIXMAP = 2
_CLIENT_MESSAGE = 33
_KB_KEY = 1 << 6
_KB_AUTO_REPEAT_MODE = 1 << 7
_REVERT_TO_PARENT = 2


# ---------------------------------------------------------------- screenshots

class Niveles:
    """The values each of red, green and blue can take on a display.

    A game colour is shown as itself where the display has its values (24
    bits); elsewhere each component becomes one of the two display values next
    to it, the one at or below or the one at or above, as the display rounds."""

    def __init__(self, red, green, blue):
        self.canales = tuple(sorted(set(c)) for c in (red, green, blue))
        self._recordados = {}

    def aceptados(self, diseno):
        """For each component of a game colour, the values it may show as."""
        if diseno not in self._recordados:
            self._recordados[diseno] = tuple(
                (max(v for v in niveles if v <= d), min(v for v in niveles if v >= d))
                for niveles, d in zip(self.canales, diseno))
        return self._recordados[diseno]

    def muestra(self, color, diseno):
        return all(c in a for c, a in zip(color, self.aceptados(diseno)))


EXACTOS = Niveles(range(256), range(256), range(256))


class Captura:
    """A screenshot, read in window coordinates (origin at the client area's top-left)."""

    def __init__(self, datos, paso, ancho, alto, origen=(0, 0), niveles=EXACTOS):
        self._datos = datos            # BGRX bytes of the captured area
        self._paso = paso
        self.ancho = ancho
        self.alto = alto
        self.origen = origen         # root position of window pixel (0, 0)
        self.niveles = niveles         # what the display makes of the game's colours

    def muestra(self, x, y, diseno):
        """Whether window pixel (x, y) shows the game colour `design`, as this
        display rounds it."""
        return self.niveles.muestra(self.pixel(x, y), diseno)

    def diseno_de(self, color, disenos):
        """The colour of `designs` that `colour` is a display rounding of, the
        nearest one when several are (a display of few levels may round two
        game colours to the same ones); None if there is none."""
        encajan = [d for d in disenos if self.niveles.muestra(color, d)]
        if not encajan:
            return None
        return min(encajan, key=lambda d: sum((a - b) ** 2 for a, b in zip(color, d)))

    def disenos_en(self, disenos, x0, y0, x1, y1):
        """The set of game colours of `designs` that the rectangle shows, with
        None in it for pixels that are none of them."""
        recordados = {}
        for _, _, c in self.pixeles(x0, y0, x1, y1):
            if c not in recordados:
                recordados[c] = self.diseno_de(c, disenos)
        return set(recordados.values())

    def pixel(self, x, y):
        """(red, green, blue) of window pixel (x, y)."""
        ox, oy = self.origen
        i = (y + oy) * self._paso + (x + ox) * 4
        b, g, r = self._datos[i], self._datos[i + 1], self._datos[i + 2]
        return (r, g, b)

    def region(self, x0, y0, x1, y1):
        """The raw pixels of the rectangle from (x0, y0) to (x1, y1), corners
        included, as bytes: equal regions compare equal."""
        ox, oy = self.origen
        filas = []
        for y in range(y0 + oy, y1 + oy + 1):
            comienzo = y * self._paso + (x0 + ox) * 4
            filas.append(self._datos[comienzo:comienzo + (x1 - x0 + 1) * 4])
        return b"".join(filas)

    def pixeles(self, x0, y0, x1, y1):
        """Every (x, y, colour) of the rectangle, corners included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                yield x, y, self.pixel(x, y)

    def contar(self, color, x0, y0, x1, y1):
        """How many pixels of the rectangle show this game colour (exactly it,
        at 24 bits)."""
        muestra = self.niveles.muestra
        return sum(1 for _, _, c in self.pixeles(x0, y0, x1, y1) if muestra(c, color))

    def ventana(self):
        """The whole client area as bytes, for comparing two frames."""
        return self.region(0, 0, ANCHO - 1, ALTO - 1)

    def color_de_celda(self, x, y):
        """Colour at the centre of grid cell (x, y), y from 2 to 21."""
        return self.pixel(TABLERO_X + CELDA * x + CELDA // 2, TABLERO_Y + CELDA * (y - 2) + CELDA // 2)

    def tablero(self):
        """{(x, y): kind} of every visible grid cell showing a block. Raises
        AssertionError on a cell that is neither empty nor a known tile."""
        halladas = {}
        for x in range(COLUMNAS):
            for y in range(PRIMERA_FILA, ULTIMA_FILA + 1):
                c = self.color_de_celda(x, y)
                diseno = self.diseno_de(c, COLORES_CELDA)
                if diseno == VACIA:
                    continue
                if diseno is None:
                    raise AssertionError("cell (%d, %d) shows colour %s" % (x, y, c))
                halladas[(x, y)] = COLORES_PIEZA[diseno]
        return halladas

    def siguiente_pieza(self):
        """(kind, frozenset of box cells (i, j)) shown in the next-piece panel;
        kind is None if the panel shows no block or blocks of several kinds."""
        tipos, celdas = set(), set()
        for i in range(4):
            for j in range(4):
                c = self.pixel(SIGUIENTE_X + CELDA * i + CELDA // 2, SIGUIENTE_Y + CELDA * j + CELDA // 2)
                diseno = self.diseno_de(c, COLORES_PANEL)
                if diseno in COLORES_PIEZA:
                    tipos.add(COLORES_PIEZA[diseno])
                    celdas.add((i, j))
        return (tipos.pop() if len(tipos) == 1 else None, frozenset(celdas))

    def leer_puntos(self):
        """The score the panel shows, read digit by digit with the large font's
        glyphs, or None unless all ten digits are there whole (a frame half
        copied to the window, or another picture)."""
        x, y = CIFRAS_PUNTOS[0], CIFRAS_PUNTOS[1]
        texto = ""
        for _ in range(10):
            for digito, (w, h, tinta) in DIGITOS.items():
                if all(self.muestra(x + i, y + j, SCORE) == ((i, j) in tinta)
                       for j in range(h) for i in range(w)):
                    texto += digito
                    x += w
                    break
            else:
                return None
        return int(texto)

    def guardar_png(self, ruta, x0=0, y0=0, x1=ANCHO - 1, y1=ALTO - 1):
        """Writes the rectangle (default the client area) as an RGB PNG file."""
        crudo = bytearray()
        for y in range(y0, y1 + 1):
            crudo.append(0)
            for x in range(x0, x1 + 1):
                crudo.extend(self.pixel(x, y))

        def bloque_png(tipo, cuerpo):
            c = struct.pack(">I", len(cuerpo)) + tipo + cuerpo
            return c + struct.pack(">I", zlib.crc32(tipo + cuerpo) & 0xFFFFFFFF)

        cabecera = struct.pack(">IIBBBBB", x1 - x0 + 1, y1 - y0 + 1, 8, 2, 0, 0, 0)
        with open(ruta, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + bloque_png(b"IHDR", cabecera) +
                    bloque_png(b"IDAT", zlib.compress(bytes(crudo))) + bloque_png(b"IEND", b""))


def leer_glifos(ruta, primero=32):
    """{character: (width, height, frozenset of its inked (x, y))} of a font
    image in the library's bitmap-font layout, read as its font grabber does:
    an 8-bit PCX whose glyph boxes are bounded by colour 255, the boxes taken
    left to right and top to bottom for the characters from `primero` on,
    and a glyph's pixels not of colour 0 its ink."""
    with open(ruta, "rb") as f:
        datos = f.read()
    x0, y0, x1, y1 = struct.unpack("<4H", datos[4:12])
    ancho, alto, por_fila = x1 - x0 + 1, y1 - y0 + 1, struct.unpack("<H", datos[66:68])[0]
    if datos[3] != 8 or datos[65] != 1:
        raise RuntimeError("%s: not an 8-bit PCX of one plane" % ruta)
    filas, pos = [], 128
    for _ in range(alto):
        fila = bytearray()
        while len(fila) < por_fila:
            c = datos[pos]
            pos += 1
            cuenta = 1
            if c & 0xC0 == 0xC0:
                cuenta, c = c & 0x3F, datos[pos]
                pos += 1
            fila.extend(bytes((c,)) * cuenta)
        filas.append(fila[:ancho])

    def pixel(x, y):
        return filas[y][x] if 0 <= x < ancho and 0 <= y < alto else -1
    glifos, x, y, caracter = {}, 0, 0, primero
    while True:
        while not (pixel(x, y) == 255 and pixel(x + 1, y) == 255 and pixel(x, y + 1) == 255 and
                   pixel(x + 1, y + 1) != 255):
            x += 1
            if x >= ancho:
                x, y = 0, y + 1
                if y >= alto:
                    return glifos
        w = 0
        while pixel(x + w + 1, y) == 255 and pixel(x + w + 1, y + 1) != 255:
            w += 1
        h = 0
        while pixel(x, y + h + 1) == 255 and pixel(x + 1, y + h + 1) != 255:
            h += 1
        if w <= 0 or h <= 0:
            return glifos
        glifos[chr(caracter)] = (w, h, frozenset(
            (i, j) for i in range(w) for j in range(h) if pixel(x + 1 + i, y + 1 + j) != 0))
        caracter += 1
        x += w


# The digits of the large font, which the score is written in.
DIGITOS = {c: g for c, g in leer_glifos(os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "fuente.pcx")).items()
    if c.isdigit()}


def normalizar(celdas):
    """Cells moved so that the lowest row is 0 and the leftmost column is 0
    (rows counted upwards): compares shapes wherever they stand."""
    if not celdas:
        return frozenset()
    izquierda = min(x for x, _ in celdas)
    abajo = max(y for _, y in celdas)
    return frozenset((x - izquierda, abajo - y) for x, y in celdas)


def girada_a_la_derecha(celdas):
    """The normalised shape after a quarter turn clockwise on screen."""
    forma = normalizar(celdas)
    # With rows counted upwards, clockwise sends (x, up) to (up, -x).
    return normalizar({(arriba, x) for x, arriba in forma})


# ---------------------------------------------------------------- the X server

def _tabla_16(mascaras):
    """For a 16-bit pixel layout: the BGRX bytes of every pixel value, and the
    Niveles of the display (each component widened from its mask's bits)."""
    canales = []
    for mascara in mascaras:
        desplazamiento = (mascara & -mascara).bit_length() - 1
        canales.append((desplazamiento, mascara >> desplazamiento))
    tabla = []
    for v in range(65536):
        r, g, b = (round(((v >> sh) & tope) * 255 / tope) for sh, tope in canales)
        tabla.append(bytes((b, g, r, 0)))
    niveles = Niveles(*({round(k * 255 / tope) for k in range(tope + 1)} for _, tope in canales))
    return tabla, niveles


class Pantalla:
    """A private Xvfb of 1024 x 768 with the key repeat at 250 ms, 30 Hz.

    depth:          bits per pixel of the screen: 24 (true colour), 16 or 15
                    (true colour), or 8 (a colour map of 256 entries).
    window_manager: start openbox on it, with its default settings and no
                    session manager, and wait until it manages the screen."""

    def __init__(self, ancho=1024, alto=768, plazo_de_arranque=PLAZO, profundidad=24,
                 gestor_de_ventanas=False):
        self.proceso = None
        self.gestor = None
        self._conexion = None
        self._temp = None
        self.tamano = (ancho, alto)
        self.profundidad = profundidad
        self._tabla16 = None
        leer, escribir = os.pipe()
        try:
            self.proceso = subprocess.Popen(
                ["Xvfb", "-displayfd", str(escribir), "-screen", "0",
                 "%dx%dx%d" % (ancho, alto, profundidad), "-noreset", "-nolisten", "tcp"],
                pass_fds=(escribir,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
            os.close(escribir)
            escribir = None
            numero = b""
            limite = time.monotonic() + plazo_de_arranque
            while not numero.endswith(b"\n"):
                if time.monotonic() > limite or self.proceso.poll() is not None:
                    raise RuntimeError("Xvfb did not start")
                if not select.select([leer], [], [], 0.5)[0]:
                    continue
                trozo = os.read(leer, 16)
                if not trozo:
                    raise RuntimeError("Xvfb closed its display pipe")
                numero += trozo
            self.nombre = ":" + numero.decode().strip()
            self.entorno = dict(os.environ, DISPLAY=self.nombre)
            # The window's scale is the screen's own (its X resources), never
            # the one of the desktop the tests were started from.
            for nombre in ("GDK_SCALE", "GRAVANE_ESCALA"):
                self.entorno.pop(nombre, None)
            subprocess.run(["xset", "r", "rate", "250", "30"], env=self.entorno, check=True,
                           timeout=plazo_de_arranque)
            self._conexion = _x11.XOpenDisplay(self.nombre.encode())
            if not self._conexion:
                raise RuntimeError("cannot connect to " + self.nombre)
            self.raiz = _x11.XDefaultRootWindow(self._conexion)
            if gestor_de_ventanas:
                self._iniciar_gestor(plazo_de_arranque)
        except BaseException:
            if escribir is not None:
                os.close(escribir)
            os.close(leer)
            self.cerrar()
            raise
        os.close(leer)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cerrar()

    def _iniciar_gestor(self, plazo):
        """Starts openbox with a configuration folder of its own and waits
        until it manages windows: it names itself to wmctrl -m a moment before
        its event loop runs, and a window mapped in that moment is never
        managed, so a probe window is mapped again until openbox lists it."""
        self._temp = tempfile.mkdtemp(prefix="gravane-openbox-")
        entorno = dict(self.entorno, HOME=self._temp, XDG_CONFIG_HOME=self._temp,
                   XDG_CACHE_HOME=self._temp)
        self.gestor = subprocess.Popen(["openbox", "--sm-disable"], env=entorno,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)

        def listo():
            if self.gestor.poll() is not None:
                raise RuntimeError("openbox ended at start-up")
            r = subprocess.run(["wmctrl", "-m"], env=self.entorno, capture_output=True, text=True)
            return r.returncode == 0 and "Openbox" in r.stdout
        esperar_a(listo, plazo, intervalo=0.1, que="openbox to take the screen")

        sonda = _x11.XCreateSimpleWindow(self._conexion, self.raiz, 0, 0, 16, 16, 0, 0, 0)

        def gestionada():
            _x11.XMapWindow(self._conexion, sonda)
            _x11.XSync(self._conexion, 0)
            r = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], env=self.entorno,
                               capture_output=True, text=True)
            return ("0x%x" % sonda) in r.stdout
        try:
            esperar_a(gestionada, plazo, intervalo=0.2, que="openbox to manage a window")
        finally:
            _x11.XDestroyWindow(self._conexion, sonda)
            _x11.XSync(self._conexion, 0)

    def cerrar(self):
        """Closes the connection and stops the window manager and the server."""
        if self._conexion:
            _x11.XCloseDisplay(self._conexion)
            self._conexion = None
        for proceso in (self.gestor, self.proceso):
            if proceso is not None and proceso.poll() is None:
                proceso.terminate()
                try:
                    proceso.wait(5)
                except subprocess.TimeoutExpired:
                    proceso.kill()
                    proceso.wait()
        if self._temp:
            shutil.rmtree(self._temp, ignore_errors=True)
            self._temp = None

    def _colores_instalados(self):
        """(red, green, blue) of every entry of the colour map the screen shows
        now, as 8-bit values, indexed by pixel value."""
        n = ctypes.c_int()
        mapas = _x11.XListInstalledColormaps(self._conexion, self.raiz, ctypes.byref(n))
        try:
            if n.value < 1:
                raise RuntimeError("no colour map installed")
            mapa_de_colores = mapas[0]
        finally:
            _x11.XFree(mapas)
        colores = (_XColor * 256)()
        for i in range(256):
            colores[i].pixel = i
        _x11.XQueryColors(self._conexion, mapa_de_colores, colores, 256)
        return [(c.red >> 8, c.green >> 8, c.blue >> 8) for c in colores]

    def _a_bgrx(self, imagen):
        """The image's pixels as BGRX bytes and the Niveles of its display: at
        24 bits as they are; at 15 and 16 bits each component widened from its
        mask; at 8 bits through the colour map the screen shows."""
        crudo = ctypes.string_at(imagen.data, imagen.bytes_per_line * imagen.height)
        if imagen.bits_per_pixel == 32 and imagen.red_mask == 0xFF0000:
            return crudo, imagen.bytes_per_line, EXACTOS
        if imagen.bits_per_pixel == 16:
            mascaras = (imagen.red_mask, imagen.green_mask, imagen.blue_mask)
            if self._tabla16 is None or self._tabla16[0] != mascaras:
                self._tabla16 = (mascaras,) + _tabla_16(mascaras)
            _, tabla, niveles = self._tabla16
            ancho = 2
        elif imagen.bits_per_pixel == 8:
            colores = self._colores_instalados()
            tabla = [bytes((b, g, r, 0)) for r, g, b in colores]
            niveles = Niveles(*zip(*colores))
            ancho = 1
        else:
            raise RuntimeError("unexpected pixel layout")
        filas = []
        for y in range(imagen.height):
            fila = crudo[y * imagen.bytes_per_line:y * imagen.bytes_per_line + imagen.width * ancho]
            if ancho == 2:
                fila = struct.unpack("<%dH" % imagen.width, fila)
            filas.append(b"".join(map(tabla.__getitem__, fila)))
        return b"".join(filas), imagen.width * 4, niveles

    def capturar(self, origen=(0, 0)):
        """The whole root window, read with XGetImage, as a Captura whose pixel
        (0, 0) is root pixel `origin`."""
        imagen_p = _x11.XGetImage(self._conexion, self.raiz, 0, 0, self.tamano[0], self.tamano[1], 0xFFFFFFFF, _ZPIXMAP)
        if not imagen_p:
            raise RuntimeError("XGetImage failed")
        imagen = _XImage.from_address(imagen_p)
        try:
            datos, paso, niveles = self._a_bgrx(imagen)
            captura = Captura(datos, paso, imagen.width, imagen.height, origen, niveles)
        finally:
            _x11.XFree(imagen.data)
            _x11.XFree(imagen_p)
        return captura

    def pixeles_de_dibujable(self, dibujable):
        """Pixel values of a window or pixmap, row by row, read with
        XGetImage and XGetPixel (any depth, a 1-bit mask included)."""
        raiz, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        ancho, alto, borde, profundidad = (ctypes.c_uint() for _ in range(4))
        if not _x11.XGetGeometry(self._conexion, dibujable, ctypes.byref(raiz), ctypes.byref(x),
                                 ctypes.byref(y), ctypes.byref(ancho), ctypes.byref(alto),
                                 ctypes.byref(borde), ctypes.byref(profundidad)):
            raise RuntimeError("no drawable 0x%x" % dibujable)
        ancho, alto = ancho.value, alto.value
        imagen_p = _x11.XGetImage(self._conexion, dibujable, 0, 0, ancho, alto, 0xFFFFFFFF, _ZPIXMAP)
        if not imagen_p:
            raise RuntimeError("XGetImage failed on 0x%x" % dibujable)
        try:
            return [[_x11.XGetPixel(imagen_p, x, y) for x in range(ancho)] for y in range(alto)]
        finally:
            imagen = _XImage.from_address(imagen_p)
            _x11.XFree(imagen.data)
            _x11.XFree(imagen_p)

    def _codigo_de_tecla(self, nombre):
        codigo = _x11.XKeysymToKeycode(self._conexion, _x11.XStringToKeysym(nombre.encode()))
        if not codigo:
            raise ValueError("no key for " + nombre)
        return codigo

    def evento_de_tecla(self, nombre, pulsada):
        """Presses (down true) or releases a key by its X keysym name ("Left", "p",
        "Return", "Escape", "space"...), through the XTEST extension."""
        _xtst.XTestFakeKeyEvent(self._conexion, self._codigo_de_tecla(nombre), 1 if pulsada else 0, 0)
        _x11.XSync(self._conexion, 0)

    def _fijar_repeticion(self, codigo, activa):
        control = _XKeyboardControl(key=codigo, auto_repeat_mode=1 if activa else 0)
        _x11.XChangeKeyboardControl(self._conexion, _KB_KEY | _KB_AUTO_REPEAT_MODE,
                                    ctypes.byref(control))
        _x11.XSync(self._conexion, 0)

    @contextlib.contextmanager
    def sostenida(self, nombre):
        """The key held down for the with block with no repeat, so the game
        gets exactly one press however long the block lasts.

        The X server's repeat of the key is turned off meanwhile. The Windows
        build's library repeats a held key by itself (after 250 ms, whatever
        X does), but only the key pressed last, and stops when that key is
        released: a press and release of a key the game never reads, right
        after this one, ends it while this key stays down."""
        codigo = self._codigo_de_tecla(nombre)
        estado = _XKeyboardState()
        _x11.XGetKeyboardControl(self._conexion, ctypes.byref(estado))
        repetia = bool(estado.auto_repeats[codigo // 8] & (1 << (codigo % 8)))
        self._fijar_repeticion(codigo, False)
        try:
            self.evento_de_tecla(nombre, True)
            try:
                self.evento_de_tecla(TECLA_NO_LEIDA, True)
                self.evento_de_tecla(TECLA_NO_LEIDA, False)
                yield
            finally:
                self.evento_de_tecla(nombre, False)
        finally:
            self._fijar_repeticion(codigo, repetia)

    def pulsar(self, nombre, sostener_ms=PULSACION_MS):
        """Key down, a wait of hold_ms (at least 30, so the game's poll sees it), key up."""
        self.evento_de_tecla(nombre, True)
        try:
            time.sleep(max(sostener_ms, 30) / 1000.0)
        finally:
            self.evento_de_tecla(nombre, False)

    def enfocar(self, ventana, puntero=(ANCHO - 4, ALTO - 4)):
        """Gives the window the keyboard focus and parks the pointer over it
        (window coordinates), away from everything the tests look at."""
        _x11.XWarpPointer(self._conexion, 0, ventana, 0, 0, 0, 0, puntero[0], puntero[1])
        _x11.XSetInputFocus(self._conexion, ventana, _REVERT_TO_PARENT, 0)
        _x11.XSync(self._conexion, 0)

    def origen_de(self, ventana):
        """Root position of the window's client area."""
        x, y, hijo = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        _x11.XTranslateCoordinates(self._conexion, ventana, self.raiz, 0, 0, ctypes.byref(x),
                                   ctypes.byref(y), ctypes.byref(hijo))
        return (x.value, y.value)

    def boton_cerrar(self, ventana):
        """Sends the window a WM_DELETE_WINDOW client message, as a window
        manager does when its close button is pressed."""
        evento = _XEvent()
        evento.xclient.type = _CLIENT_MESSAGE
        evento.xclient.send_event = 1
        evento.xclient.window = ventana
        evento.xclient.message_type = _x11.XInternAtom(self._conexion, b"WM_PROTOCOLS", 0)
        evento.xclient.format = 32
        evento.xclient.l[0] = _x11.XInternAtom(self._conexion, b"WM_DELETE_WINDOW", 0)
        evento.xclient.l[1] = 0
        _x11.XSendEvent(self._conexion, ventana, 0, 0, ctypes.byref(evento))
        _x11.XSync(self._conexion, 0)


# ---------------------------------------------------------------- the game

_XMESSAGE = """#!/bin/sh
# Stand-in for the message box: records its arguments, one per line, and
# returns at once as if OK had been clicked.
{
  for a in "$@"; do printf '%s\\n' "$a"; done
  printf '\\036\\n'
} >> "$GRAVANE_XMESSAGE_LOG"
exit 0
"""

ARCHIVOS_FUENTE = ("fuente.pcx", "fuente2.pcx")


class Juego:
    """The game binary running on a Pantalla.

    fonts:   a folder whose fuente.pcx and fuente2.pcx are copied into a fresh
             temporary working folder (removed by close()); or None with
    workdir: a working folder prepared by the caller, used as it is.
    display: a Pantalla, or None to start the game with DISPLAY unset.
    strace:  run under `strace -f -e trace=open,openat` (see archivos_abiertos()).
    """

    def __init__(self, pantalla, binario, fuentes=None, carpeta_de_trabajo=None, strace=False,
                 entorno_extra=None):
        self.pantalla = pantalla
        self.ventana = None
        self.origen = (0, 0)
        self._temp = tempfile.mkdtemp(prefix="gravane-ventana-")
        try:
            if carpeta_de_trabajo is None:
                carpeta_de_trabajo = os.path.join(self._temp, "juego")
                os.mkdir(carpeta_de_trabajo)
                if fuentes is not None:
                    for nombre in ARCHIVOS_FUENTE:
                        shutil.copy(os.path.join(fuentes, nombre), carpeta_de_trabajo)
            self.carpeta_de_trabajo = carpeta_de_trabajo
            carpeta_bin = os.path.join(self._temp, "bin")
            os.mkdir(carpeta_bin)
            sustituto = os.path.join(carpeta_bin, "xmessage")
            with open(sustituto, "w") as f:
                f.write(_XMESSAGE)
            os.chmod(sustituto, 0o755)
            self._registro_xmessage = os.path.join(self._temp, "xmessage.log")
            self._registro_strace = os.path.join(self._temp, "strace.log") if strace else None
            entorno = dict(pantalla.entorno) if pantalla is not None else dict(os.environ)
            if pantalla is None:
                entorno.pop("DISPLAY", None)
            entorno["PATH"] = carpeta_bin + os.pathsep + entorno.get("PATH", "/usr/bin:/bin")
            entorno["GRAVANE_XMESSAGE_LOG"] = self._registro_xmessage
            entorno.update(entorno_extra or {})
            comando = [os.path.abspath(binario)]
            if strace:
                comando = ["strace", "-f", "-qq", "-e", "trace=open,openat",
                           "-o", self._registro_strace] + comando
            # A window of the same title still on the screen is a game of the
            # test before, whose end the X server has not yet processed: it is
            # waited out before this game starts, since the server may give
            # this game's window the very id it frees. One that stays (a game
            # still running) is not this game's.
            self._ajenas = set()
            if pantalla is not None and self._ventanas_con_titulo():
                try:
                    esperar_a(lambda: not self._ventanas_con_titulo(), intervalo=0.1,
                             que="the window of the game before to go")
                except TiempoAgotado:
                    self._ajenas = set(self._ventanas_con_titulo())
            self._salida = open(os.path.join(self._temp, "stdout"), "wb")
            self._errores = open(os.path.join(self._temp, "stderr"), "wb")
            self.proceso = subprocess.Popen(comando, cwd=carpeta_de_trabajo, env=entorno,
                                         stdin=subprocess.DEVNULL, stdout=self._salida,
                                         stderr=self._errores, start_new_session=True)
        except BaseException:
            self.proceso = None
            self.cerrar()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cerrar()

    # -- the window

    def _ventanas_con_titulo(self):
        """Ids of the windows titled exactly TITLE."""
        if TITULO is None:
            raise RuntimeError("the game's version is unknown: no version.txt beside the game "
                               "and no GRAVANE_VERSION")
        r = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(TITULO) + "$"],
                           env=self.pantalla.entorno, capture_output=True, text=True)
        return [int(i) for i in r.stdout.split()]

    def buscar_ventana(self):
        """The id of this game's window (titled exactly TITLE and not there
        before the game started), or None while there is none."""
        ids = [i for i in self._ventanas_con_titulo() if i not in self._ajenas]
        return ids[0] if ids else None

    def esperar_ventana(self, plazo=PLAZO):
        """Waits until this game's window exists and returns its id."""
        def buscar():
            if self.proceso.poll() is not None:
                raise AssertionError("the game ended (status %d) before its window showed:\n%s"
                                     % (self.proceso.returncode, self.salida_de_errores()))
            return self.buscar_ventana()
        self.ventana = esperar_a(buscar, plazo, intervalo=0.1, que="the game's window")
        self.origen = self.pantalla.origen_de(self.ventana)
        return self.ventana

    def enfocar(self):
        """Keyboard focus to the game's window."""
        self.pantalla.enfocar(self.ventana)

    def xprop(self, *nombres):
        """xprop's report of some properties of the game's window."""
        r = subprocess.run(["xprop", "-id", str(self.ventana)] + list(nombres),
                           env=self.pantalla.entorno, capture_output=True, text=True, check=True)
        return r.stdout

    def titulo(self):
        """The window's WM_NAME, as xprop reports it."""
        m = re.search(r'= "(.*)"\s*$', self.xprop("WM_NAME"))
        return m.group(1).replace('\\"', '"') if m else None

    def geometria(self):
        """(width, height) of the window's client area, from xwininfo."""
        r = subprocess.run(["xwininfo", "-id", str(self.ventana)], env=self.pantalla.entorno,
                           capture_output=True, text=True, check=True)
        w = int(re.search(r"Width:\s*(\d+)", r.stdout).group(1))
        h = int(re.search(r"Height:\s*(\d+)", r.stdout).group(1))
        return (w, h)

    def capturar(self):
        """The screen now, in window coordinates."""
        return self.pantalla.capturar(self.origen)

    def esperar_pantalla(self, condicion, plazo=PLAZO, que="the screen", sin_cambios=None):
        """Takes screenshots until condition(shot) is true; returns that shot.

        An AssertionError raised by the condition (say, tablero() meeting a cell
        of an unknown colour before the first frame) counts as "not yet". With
        `still` (seconds), a picture that stays the same that long without the
        condition fails the wait then: the game is waiting for a key, and what
        is awaited will not come. A failed wait says what the last screenshot
        held (describir()) and the condition's last error."""
        ultimo = []
        quieta = [None, None]  # the picture, and since when it has shown

        def probar():
            if self.proceso.poll() is not None:
                raise AssertionError("the game ended (status %d) while waiting for %s"
                                     % (self.proceso.returncode, que))
            captura = self.capturar()
            ultimo[:1] = [captura]
            try:
                if condicion(captura):
                    return captura
            except AssertionError as e:
                ultimo[1:] = [e]
            if sin_cambios is not None:
                imagen = captura.ventana()
                if imagen != quieta[0]:
                    quieta[:] = [imagen, time.monotonic()]
                elif time.monotonic() - quieta[1] > sin_cambios:
                    raise TiempoAgotado("the picture stayed the same for %.0f s, without %s"
                                         % (sin_cambios, que))
            return None
        try:
            return esperar_a(probar, plazo, que=que)
        except TiempoAgotado as e:
            mensaje = str(e)
            if ultimo:
                mensaje += "; the last screenshot: " + describir(ultimo[0])
            if len(ultimo) > 1:
                mensaje += " (last: %s)" % ultimo[1]
            raise TiempoAgotado(mensaje) from None

    # -- input

    def pulsar(self, nombre, sostener_ms=PULSACION_MS):
        """One key press: down, hold_ms (at least 30) milliseconds, up; held
        past the repeat's 250 ms, the key repeat acts too."""
        self.pantalla.pulsar(nombre, sostener_ms)

    def bajar_tecla(self, nombre):
        self.pantalla.evento_de_tecla(nombre, True)

    def soltar_tecla(self, nombre):
        self.pantalla.evento_de_tecla(nombre, False)

    def sostenida(self, nombre):
        """With block holding one press of a key, its repeat off (Pantalla.sostenida)."""
        return self.pantalla.sostenida(nombre)

    def pulsar_hasta(self, nombre, condicion, plazo=PLAZO, que="the screen",
                    sin_cambios=None):
        """One press of a key, held until the screen shows condition(shot), and
        that shot. A player keeps a finger on a key until the game answers; so
        a game slowed by a busy machine, whose pass outlasts a short press,
        still sees this one. The repeat is off meanwhile: one press, one
        effect."""
        with self.sostenida(nombre):
            return self.esperar_pantalla(condicion, plazo, que, sin_cambios)

    def boton_cerrar(self):
        """The window's close button (WM_DELETE_WINDOW)."""
        self.pantalla.boton_cerrar(self.ventana)

    def esc_hasta_salir(self, plazo=PLAZO):
        """Esc held down until the game has gone, as a player keeps a finger
        on it until the window closes, and the exit status. The game never
        lowers Esc, so holding it changes nothing but this: on a machine so
        busy that a pass of the game takes longer than a short press, the
        press is still seen."""
        with self.sostenida("Escape"):
            return self.esperar_salida(plazo)

    # -- the process

    def en_marcha(self):
        return self.proceso is not None and self.proceso.poll() is None

    def esperar_salida(self, plazo=PLAZO):
        """Waits for the process to end and returns its status: 0 to 255 for an
        exit (exit(-1) shows as 255), minus the signal number for a signal.
        Raises TiempoAgotado if it is still running after `timeout` seconds."""
        try:
            return self.proceso.wait(plazo)
        except subprocess.TimeoutExpired:
            raise TiempoAgotado("the game still runs after %.0f s" % plazo)

    def salida_de_errores(self):
        """What the game wrote on standard error so far."""
        self._errores.flush()
        with open(self._errores.name, "rb") as f:
            return f.read().decode(errors="replace")

    def mensajes(self):
        """Every call of the stand-in xmessage, as a list of argument lists."""
        try:
            with open(self._registro_xmessage) as f:
                texto = f.read()
        except FileNotFoundError:
            return []
        return [[a for a in bloque.split("\n") if a] for bloque in texto.split("\036\n")
                if bloque.strip()]

    def archivos_abiertos(self):
        """Names passed to open/openat while tracing, in order (strace=True only)."""
        with open(self._registro_strace) as f:
            return re.findall(r'open(?:at)?\([^"]*"((?:[^"\\]|\\.)*)"', f.read())

    def cerrar(self):
        """Kills the game if it still runs and removes the temporary folder."""
        if getattr(self, "proceso", None) is not None and self.proceso.poll() is None:
            try:
                os.killpg(self.proceso.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proceso.wait()
        for f in (getattr(self, "_salida", None), getattr(self, "_errores", None)):
            if f is not None:
                f.close()
        shutil.rmtree(self._temp, ignore_errors=True)


# ---------------------------------------------------------------- pieces

# Box cells (column, row) of each catalogue entry, as it enters and as the
# next-piece panel shows it: every shape sits in the bottom-left of its box.
CATALOGO = {
    "bar": frozenset({(0, 0), (0, 1), (0, 2), (0, 3)}),
    "square": frozenset({(0, 2), (0, 3), (1, 2), (1, 3)}),
    "T": frozenset({(0, 3), (1, 2), (1, 3), (2, 3)}),
    "L": frozenset({(0, 1), (0, 2), (0, 3), (1, 3)}),
    "J": frozenset({(1, 1), (1, 2), (1, 3), (0, 3)}),
    "Z": frozenset({(0, 2), (1, 2), (1, 3), (2, 3)}),
    "S": frozenset({(1, 2), (2, 2), (0, 3), (1, 3)}),
}

COLUMNA_ENTRADA = 4


def celdas_de_entrada(tipo):
    """The visible cells of a piece of this kind standing at its entry position."""
    return {(COLUMNA_ENTRADA + i, j): tipo for i, j in CATALOGO[tipo] if j >= PRIMERA_FILA}


def celdas_de_entrada_en(tipo, fila):
    """The visible cells of a piece of this kind in the entry column, its box at `row`."""
    return {(COLUMNA_ENTRADA + i, fila + j): tipo for i, j in CATALOGO[tipo]
            if fila + j >= PRIMERA_FILA}


def fila_mas_baja(celdas):
    """The lowest grid row (largest y) of some cells."""
    return max(y for _, y in celdas)


def columna_izquierda(celdas):
    return min(x for x, _ in celdas)


def columna_derecha(celdas):
    return max(x for x, _ in celdas)


# One letter for each kind, for pictures of a board in messages.
LETRAS = {"bar": "I", "square": "O", "T": "T", "L": "L", "J": "J", "Z": "Z", "S": "S"}


def dibujo_del_tablero(tablero):
    """A board ({(x, y): kind}) as text for a message: its rows from the
    highest one holding a block down to the last, a letter a block; "empty"
    for an empty board."""
    if not tablero:
        return "empty"
    return " ".join("%d:%s" % (y, "".join(LETRAS.get(tablero.get((x, y)), "?") if (x, y) in tablero
                                          else "." for x in range(COLUMNAS)))
                    for y in range(min(y for _, y in tablero), ULTIMA_FILA + 1))


def pieza_que_cae(captura, asentadas):
    """The falling piece: the board's cells that are not among the settled ones."""
    return {c: k for c, k in captura.tablero().items() if c not in asentadas}


def copiada_a_medias(tablero, antes_de, despues_de):
    """Whether a board read is the rows of one of two frames above some row
    and of the other from there down: a shot taken while the game was copying
    the frame `after` over `before` onto the window, which it does a few rows
    at a time."""
    for arriba, abajo in ((despues_de, antes_de), (antes_de, despues_de)):
        for corte in range(PRIMERA_FILA + 1, ULTIMA_FILA + 1):
            mezcla = {c: k for c, k in arriba.items() if c[1] < corte}
            mezcla.update({c: k for c, k in abajo.items() if c[1] >= corte})
            if tablero == mezcla:
                return True
    return False


def mover_a_la_pared(juego, captura, asentadas, pulsar):
    """Presses `key` ("Left" or "Right") until the falling piece of `shot`
    touches that wall, each press held until the piece is a column nearer."""
    pared = 0 if pulsar == "Left" else COLUMNAS - 1

    def borde(s):
        p = pieza_que_cae(s, asentadas)
        return (columna_izquierda(p) if pulsar == "Left" else columna_derecha(p)) if p else None
    ahora = borde(captura)
    while ahora != pared:
        antes_de = ahora
        ahora = borde(juego.pulsar_hasta(pulsar, lambda s: borde(s) not in (None, antes_de),
                                    que="the piece a column nearer the wall"))


def bajar_hasta_la_siguiente(juego, columnas):
    """Holds Down until a block shows in `columns`, the next piece's entry;
    returns that screenshot."""
    juego.bajar_tecla("Down")
    try:
        return juego.esperar_pantalla(lambda s: any(x in columnas for x, _ in s.tablero()),
                                que="the next piece")
    finally:
        juego.soltar_tecla("Down")


def tipo_unico(tablero):
    """The one kind shown on the board; AssertionError if there are several or none."""
    tipos = set(tablero.values())
    if len(tipos) != 1:
        raise AssertionError("expected one piece on the board, found %s" % tablero)
    return tipos.pop()


def pieza(captura):
    """The cells of the only piece on the board (the first one of a game);
    AssertionError if the board shows several kinds or none."""
    tablero = captura.tablero()
    tipo_unico(tablero)
    return tablero


# What changes from frame to frame: the playfield, the score's digits and the
# next piece. Everything else is the unchanging picture, the same from any build.
CAMBIANTE = [(TABLERO_X, TABLERO_Y, TABLERO_X + CELDA * COLUMNAS - 1,
              TABLERO_Y + CELDA * (ULTIMA_FILA - PRIMERA_FILA + 1) - 1),
             CIFRAS_PUNTOS, (SIGUIENTE_X, SIGUIENTE_Y, SIGUIENTE_X + 4 * CELDA, SIGUIENTE_Y + 4 * CELDA)]


def fija(x, y):
    return not any(x0 <= x <= x1 and y0 <= y <= y1 for x0, y0, x1, y1 in CAMBIANTE)


def es_cuadro_de_juego(captura):
    """True once a frame of play is on the screen (the window starts out black):
    background, playfield frame and a readable board with a piece on it."""
    return (captura.muestra(2, 2, FONDO) and captura.muestra(TABLERO_X - 1, TABLERO_Y - 1, NEGRO) and
            captura.muestra(TABLERO_X + CELDA * COLUMNAS, TABLERO_Y + CELDA * 20, NEGRO) and
            bool(captura.tablero()))


# Pixels of the fixed texts in their colour, as the committed fonts draw them.
# Waiting for the whole count, not for some of it, tells a label or a box
# completely drawn from one still being drawn: under Wine the game-over box
# reaches the screen primitive by primitive.
ETIQUETA_PAUSA = (300, 445, 390, 472)  # the rectangle "Paused" is drawn in
PIXELES_PAUSA = 189
LINEAS_FIN = ((160, 180), (200, 215), (292, 307))  # "Game Over", score, "Press enter..."
PIXELES_FIN = 254
PIXELES_PULSA_ENTER = 455
MARCO_FIN = [(x, y) for x in range(199, 482) for y in (149, 321)] + \
    [(x, y) for y in range(149, 322) for x in (199, 481)]


def esta_en_pausa(captura):
    """The whole "Paused" label is on the screen."""
    return captura.contar(SCORE, *ETIQUETA_PAUSA) == PIXELES_PAUSA


def pausa_borrada(captura):
    """The "Paused" label's place is all background again."""
    x0, y0, x1, y1 = ETIQUETA_PAUSA
    return captura.contar(FONDO, x0, y0, x1, y1) == (x1 - x0 + 1) * (y1 - y0 + 1)


def hay_cuadro_de_fin(captura):
    """The whole game-over box: its fill, its frame and its three lines, the
    last one drawn ("Press enter to continue") complete."""
    if not (captura.muestra(201, 151, FONDO_FIN) and captura.muestra(479, 319, FONDO_FIN)):
        return False
    if not all(captura.muestra(x, y, NEGRO) for x, y in MARCO_FIN):
        return False
    (g0, g1), (m0, m1), (p0, p1) = LINEAS_FIN
    return (captura.contar(TEXTO_FIN, 200, g0, 480, g1) == PIXELES_FIN and
            captura.contar(TEXTO_FIN, 200, m0, 480, m1) > 0 and
            captura.contar(TEXTO_FIN, 200, p0, 480, p1) == PIXELES_PULSA_ENTER)


def describir(captura):
    """What a screenshot holds, in a line for a failure message: the board it
    reads, the score, and how many pixels of each fixed text it finds."""
    partes = []
    try:
        partes.append("board " + dibujo_del_tablero(captura.tablero()))
    except AssertionError as e:
        partes.append("no board (%s)" % e)
    partes.append("background %s, playfield frame %s" % (
        "shown" if captura.muestra(2, 2, FONDO) else "not shown",
        "shown" if captura.muestra(TABLERO_X - 1, TABLERO_Y - 1, NEGRO) else "not shown"))
    puntos = captura.leer_puntos()
    partes.append("score %s" % ("unreadable" if puntos is None else puntos))
    partes.append('"Paused" %d of %d pixels' % (captura.contar(SCORE, *ETIQUETA_PAUSA), PIXELES_PAUSA))
    (g0, g1), _, (p0, p1) = LINEAS_FIN
    if captura.muestra(201, 151, FONDO_FIN) or captura.muestra(479, 319, FONDO_FIN):
        partes.append('the game-over box: frame %d of %d pixels, "Game Over" %d of %d, '
                      '"Press enter" %d of %d' % (
                          sum(1 for x, y in MARCO_FIN if captura.muestra(x, y, NEGRO)),
                          len(MARCO_FIN), captura.contar(TEXTO_FIN, 200, g0, 480, g1),
                          PIXELES_FIN, captura.contar(TEXTO_FIN, 200, p0, 480, p1),
                          PIXELES_PULSA_ENTER))
    else:
        partes.append("no game-over box")
    return "; ".join(partes)


# ---------------------------------------------------------------- unittest glue


class CasoDeJuego(unittest.TestCase):
    """One Pantalla per test class, one game per test.

    The command line gives the game binary and the folder of the fonts; run
    the module with ventana.principal()."""

    binario = None
    fuentes = None
    opciones_de_pantalla = {}  # for Pantalla(): depth, window_manager

    @classmethod
    def setUpClass(cls):
        cls.pantalla = Pantalla(**cls.opciones_de_pantalla)

    @classmethod
    def tearDownClass(cls):
        cls.pantalla.cerrar()

    # The first test of the class whose game showed no window or first frame,
    # and how: the tests after it fail at once instead of waiting again.
    sin_arranque = None

    def iniciar_juego(self, enfocar=True, primer_cuadro=True, **opciones):
        """Starts the game, waits for its window (and, by default, for its first
        frame: the playfield frame drawn) and gives it the focus. The game is
        stopped when the test ends, whatever happens. Once a game of the class
        has not come up, the others fail at once, naming the first."""
        if type(self).sin_arranque is not None:
            self.fail("not waited for again: in %s the game did not come up: %s"
                      % type(self).sin_arranque)
        juego = Juego(self.pantalla, self.binario, opciones.pop("fuentes", self.fuentes), **opciones)
        self.addCleanup(juego.cerrar)
        try:
            juego.esperar_ventana()
            if enfocar:
                juego.enfocar()
            if primer_cuadro:
                juego.esperar_pantalla(es_cuadro_de_juego, que="the first frame")
        except TiempoAgotado as e:
            type(self).sin_arranque = (self.id(), e)
            raise
        return juego

    def iniciar_sin_esperar(self, **opciones):
        """Starts the game without waiting for anything (for start-up failures)."""
        juego = Juego(opciones.pop("pantalla", self.pantalla), self.binario,
                    opciones.pop("fuentes", self.fuentes), **opciones)
        self.addCleanup(juego.cerrar)
        return juego


def principal():
    """unittest.main() for a test module run as: script GAME_BINARY FONTS_FOLDER [unittest args]."""
    if len(sys.argv) < 3:
        sys.exit("usage: %s GAME_BINARY FONTS_FOLDER [unittest options]" % sys.argv[0])
    CasoDeJuego.binario = os.path.abspath(sys.argv[1])
    CasoDeJuego.fuentes = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
