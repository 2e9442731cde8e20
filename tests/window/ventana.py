"""Drives the built game in a private X server, for tests that need a real window.

Typical use:

    with ventana.Display() as pantalla, ventana.Game(pantalla, binario, fuentes) as juego:
        juego.wait_window()
        juego.focus()
        foto = juego.wait_screen(ventana.is_game_frame, what="the first frame")
        board = foto.board()           # {(x, y): kind} of the visible cells
        columna = ventana.leftmost(board)
        foto = juego.press_until("Left", lambda s: ventana.leftmost(s.board()) == columna - 1,
                                 what="the piece one column left")
        juego.close_button()
        assert juego.wait_exit() == 0

Display     a private Xvfb (display number chosen by the server through -displayfd,
            so parallel tests never collide) with the key repeat at 250 ms / 30 Hz,
            of 24 bits or another depth, optionally with openbox managing it;
            screenshot(), keys, pointer and WM_DELETE_WINDOW go through libX11 and
            libXtst by ctypes, so no helper process is spawned per action.
Game        the game process, run in a working folder holding copies of the fonts
            (or a folder the caller prepared), with a stand-in xmessage first on
            PATH that records its arguments and exits at once; optionally traced
            with strace to see which files it opened.
Shot        one screenshot in window coordinates: pixel(), count(), region(),
            board(), next_piece(), save_png(); shows() tells whether a pixel is a
            game colour as the display rounds it (exact at 24 bits).
wait_for    polls a condition with a generous limit instead of sleeping an exact time.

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
TITLE = "Orvel's Gravane Remake " + VERSION if VERSION else None
WIDTH, HEIGHT = 680, 480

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
PIECE_COLOURS = {
    COLORES["NARANJA"]: "bar",
    COLORES["AMARILLA"]: "square",
    COLORES["ROSADA"]: "T",
    COLORES["VERDE"]: "L",
    COLORES["VIOLETA"]: "J",
    COLORES["ROJA"]: "Z",
    COLORES["AZUL"]: "S",
}

# What a board cell or the next-piece panel may show at a block's centre.
CELL_COLOURS = (VACIA,) + tuple(PIECE_COLOURS)
PANEL_COLOURS = (FONDO,) + tuple(PIECE_COLOURS)

# Playfield and panels, in window pixels.
BOARD_X, BOARD_Y, CELL = 240, 40, 20
COLUMNS, FIRST_ROW, LAST_ROW = 10, 2, 21
NEXT_X, NEXT_Y = 510, 140
SCORE_DIGITS = (40, 120, 220, 139)  # the rectangle the score's ten digits are drawn in

# A fixed draw for the game (GRAVANE_SEMILLA) that brings the seven kinds
# first, each once, with glibc's generator and with Windows' (Wine's C runtime).
SEMILLA_SIETE = "70669"

# Generous: a wait ends as soon as its condition holds, and a loaded two-core
# machine running Wine can take tens of seconds to show a first window.
DEFAULT_TIMEOUT = 60.0

# A picture that stays the same this long, while play would change it, is the
# game waiting for a key: what a wait (Game.wait_screen's still) was for
# has not come and will not.
STILL = 20.0

# How long a plain key press is held, well short of the key repeat's 250 ms.
# A press whose effect shows is better made with Game.press_until, which holds
# the key until the game has answered, however slow the machine.
KEY_HOLD_MS = 100

# A key the game reads nowhere, and no window manager takes.
UNREAD_KEY = "x"


class TimeoutExpired(AssertionError):
    """A waited-for condition did not come true in time."""


def wait_for(condition, timeout=DEFAULT_TIMEOUT, interval=0.02, what="condition"):
    """Calls condition() until it returns something true and returns that value.

    Raises TimeoutExpired (an AssertionError, so unittest reports a failure)
    after `timeout` seconds.
    """
    limit = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > limit:
            raise TimeoutExpired("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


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
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
    lambda d, e: 0)
_x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
_x11.XSetErrorHandler(ctypes.cast(_ERROR_HANDLER, ctypes.c_void_p))

_ZPIXMAP = 2
_CLIENT_MESSAGE = 33
_KB_KEY = 1 << 6
_KB_AUTO_REPEAT_MODE = 1 << 7
_REVERT_TO_PARENT = 2


# ---------------------------------------------------------------- screenshots

class Levels:
    """The values each of red, green and blue can take on a display.

    A game colour is shown as itself where the display has its values (24
    bits); elsewhere each component becomes one of the two display values next
    to it, the one at or below or the one at or above, as the display rounds."""

    def __init__(self, red, green, blue):
        self.channels = tuple(sorted(set(c)) for c in (red, green, blue))
        self._memo = {}

    def accepted(self, design):
        """For each component of a game colour, the values it may show as."""
        if design not in self._memo:
            self._memo[design] = tuple(
                (max(v for v in levels if v <= d), min(v for v in levels if v >= d))
                for levels, d in zip(self.channels, design))
        return self._memo[design]

    def shows(self, colour, design):
        return all(c in a for c, a in zip(colour, self.accepted(design)))


EXACT = Levels(range(256), range(256), range(256))


class Shot:
    """A screenshot, read in window coordinates (origin at the client area's top-left)."""

    def __init__(self, data, stride, width, height, origin=(0, 0), levels=EXACT):
        self._data = data            # BGRX bytes of the captured area
        self._stride = stride
        self.width = width
        self.height = height
        self.origin = origin         # root position of window pixel (0, 0)
        self.levels = levels         # what the display makes of the game's colours

    def shows(self, x, y, design):
        """Whether window pixel (x, y) shows the game colour `design`, as this
        display rounds it."""
        return self.levels.shows(self.pixel(x, y), design)

    def design_of(self, colour, designs):
        """The colour of `designs` that `colour` is a display rounding of, the
        nearest one when several are (a display of few levels may round two
        game colours to the same ones); None if there is none."""
        fits = [d for d in designs if self.levels.shows(colour, d)]
        if not fits:
            return None
        return min(fits, key=lambda d: sum((a - b) ** 2 for a, b in zip(colour, d)))

    def designs_in(self, designs, x0, y0, x1, y1):
        """The set of game colours of `designs` that the rectangle shows, with
        None in it for pixels that are none of them."""
        memo = {}
        for _, _, c in self.pixels(x0, y0, x1, y1):
            if c not in memo:
                memo[c] = self.design_of(c, designs)
        return set(memo.values())

    def pixel(self, x, y):
        """(red, green, blue) of window pixel (x, y)."""
        ox, oy = self.origin
        i = (y + oy) * self._stride + (x + ox) * 4
        b, g, r = self._data[i], self._data[i + 1], self._data[i + 2]
        return (r, g, b)

    def region(self, x0, y0, x1, y1):
        """The raw pixels of the rectangle from (x0, y0) to (x1, y1), corners
        included, as bytes: equal regions compare equal."""
        ox, oy = self.origin
        rows = []
        for y in range(y0 + oy, y1 + oy + 1):
            start = y * self._stride + (x0 + ox) * 4
            rows.append(self._data[start:start + (x1 - x0 + 1) * 4])
        return b"".join(rows)

    def pixels(self, x0, y0, x1, y1):
        """Every (x, y, colour) of the rectangle, corners included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                yield x, y, self.pixel(x, y)

    def count(self, colour, x0, y0, x1, y1):
        """How many pixels of the rectangle show this game colour (exactly it,
        at 24 bits)."""
        shows = self.levels.shows
        return sum(1 for _, _, c in self.pixels(x0, y0, x1, y1) if shows(c, colour))

    def window(self):
        """The whole client area as bytes, for comparing two frames."""
        return self.region(0, 0, WIDTH - 1, HEIGHT - 1)

    def cell_colour(self, x, y):
        """Colour at the centre of grid cell (x, y), y from 2 to 21."""
        return self.pixel(BOARD_X + CELL * x + CELL // 2, BOARD_Y + CELL * (y - 2) + CELL // 2)

    def board(self):
        """{(x, y): kind} of every visible grid cell showing a block. Raises
        AssertionError on a cell that is neither empty nor a known tile."""
        found = {}
        for x in range(COLUMNS):
            for y in range(FIRST_ROW, LAST_ROW + 1):
                c = self.cell_colour(x, y)
                design = self.design_of(c, CELL_COLOURS)
                if design == VACIA:
                    continue
                if design is None:
                    raise AssertionError("cell (%d, %d) shows colour %s" % (x, y, c))
                found[(x, y)] = PIECE_COLOURS[design]
        return found

    def next_piece(self):
        """(kind, frozenset of box cells (i, j)) shown in the next-piece panel;
        kind is None if the panel shows no block or blocks of several kinds."""
        kinds, cells = set(), set()
        for i in range(4):
            for j in range(4):
                c = self.pixel(NEXT_X + CELL * i + CELL // 2, NEXT_Y + CELL * j + CELL // 2)
                design = self.design_of(c, PANEL_COLOURS)
                if design in PIECE_COLOURS:
                    kinds.add(PIECE_COLOURS[design])
                    cells.add((i, j))
        return (kinds.pop() if len(kinds) == 1 else None, frozenset(cells))

    def score(self):
        """The score the panel shows, read digit by digit with the large font's
        glyphs, or None unless all ten digits are there whole (a frame half
        copied to the window, or another picture)."""
        x, y = SCORE_DIGITS[0], SCORE_DIGITS[1]
        texto = ""
        for _ in range(10):
            for digito, (w, h, tinta) in DIGITOS.items():
                if all(self.shows(x + i, y + j, SCORE) == ((i, j) in tinta)
                       for j in range(h) for i in range(w)):
                    texto += digito
                    x += w
                    break
            else:
                return None
        return int(texto)

    def save_png(self, path, x0=0, y0=0, x1=WIDTH - 1, y1=HEIGHT - 1):
        """Writes the rectangle (default the client area) as an RGB PNG file."""
        raw = bytearray()
        for y in range(y0, y1 + 1):
            raw.append(0)
            for x in range(x0, x1 + 1):
                raw.extend(self.pixel(x, y))

        def chunk(kind, body):
            c = struct.pack(">I", len(body)) + kind + body
            return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", x1 - x0 + 1, y1 - y0 + 1, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                    chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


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


def normalise(cells):
    """Cells moved so that the lowest row is 0 and the leftmost column is 0
    (rows counted upwards): compares shapes wherever they stand."""
    if not cells:
        return frozenset()
    left = min(x for x, _ in cells)
    bottom = max(y for _, y in cells)
    return frozenset((x - left, bottom - y) for x, y in cells)


def turned_clockwise(cells):
    """The normalised shape after a quarter turn clockwise on screen."""
    shape = normalise(cells)
    # With rows counted upwards, clockwise sends (x, up) to (up, -x).
    return normalise({(up, x) for x, up in shape})


# ---------------------------------------------------------------- the X server

def _tabla_16(masks):
    """For a 16-bit pixel layout: the BGRX bytes of every pixel value, and the
    Levels of the display (each component widened from its mask's bits)."""
    canales = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        canales.append((shift, mask >> shift))
    tabla = []
    for v in range(65536):
        r, g, b = (round(((v >> sh) & top) * 255 / top) for sh, top in canales)
        tabla.append(bytes((b, g, r, 0)))
    levels = Levels(*({round(k * 255 / top) for k in range(top + 1)} for _, top in canales))
    return tabla, levels


class Display:
    """A private Xvfb of 1024 x 768 with the key repeat at 250 ms, 30 Hz.

    depth:          bits per pixel of the screen: 24 (true colour), 16 or 15
                    (true colour), or 8 (a colour map of 256 entries).
    window_manager: start openbox on it, with its default settings and no
                    session manager, and wait until it manages the screen."""

    def __init__(self, width=1024, height=768, start_timeout=DEFAULT_TIMEOUT, depth=24,
                 window_manager=False):
        self.proc = None
        self.manager = None
        self._dpy = None
        self._temp = None
        self.size = (width, height)
        self.depth = depth
        self._tabla16 = None
        leer, escribir = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(escribir), "-screen", "0",
                 "%dx%dx%d" % (width, height, depth), "-noreset", "-nolisten", "tcp"],
                pass_fds=(escribir,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
            os.close(escribir)
            escribir = None
            numero = b""
            limit = time.monotonic() + start_timeout
            while not numero.endswith(b"\n"):
                if time.monotonic() > limit or self.proc.poll() is not None:
                    raise RuntimeError("Xvfb did not start")
                if not select.select([leer], [], [], 0.5)[0]:
                    continue
                trozo = os.read(leer, 16)
                if not trozo:
                    raise RuntimeError("Xvfb closed its display pipe")
                numero += trozo
            self.name = ":" + numero.decode().strip()
            self.env = dict(os.environ, DISPLAY=self.name)
            # The window's scale is the screen's own (its X resources), never
            # the one of the desktop the tests were started from.
            for nombre in ("GDK_SCALE", "GRAVANE_ESCALA"):
                self.env.pop(nombre, None)
            subprocess.run(["xset", "r", "rate", "250", "30"], env=self.env, check=True,
                           timeout=start_timeout)
            self._dpy = _x11.XOpenDisplay(self.name.encode())
            if not self._dpy:
                raise RuntimeError("cannot connect to " + self.name)
            self.root = _x11.XDefaultRootWindow(self._dpy)
            if window_manager:
                self._start_manager(start_timeout)
        except BaseException:
            if escribir is not None:
                os.close(escribir)
            os.close(leer)
            self.close()
            raise
        os.close(leer)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _start_manager(self, timeout):
        """Starts openbox with a configuration folder of its own and waits
        until it manages windows: it names itself to wmctrl -m a moment before
        its event loop runs, and a window mapped in that moment is never
        managed, so a probe window is mapped again until openbox lists it."""
        self._temp = tempfile.mkdtemp(prefix="gravane-openbox-")
        env = dict(self.env, HOME=self._temp, XDG_CONFIG_HOME=self._temp,
                   XDG_CACHE_HOME=self._temp)
        self.manager = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)

        def listo():
            if self.manager.poll() is not None:
                raise RuntimeError("openbox ended at start-up")
            r = subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True, text=True)
            return r.returncode == 0 and "Openbox" in r.stdout
        wait_for(listo, timeout, interval=0.1, what="openbox to take the screen")

        sonda = _x11.XCreateSimpleWindow(self._dpy, self.root, 0, 0, 16, 16, 0, 0, 0)

        def gestionada():
            _x11.XMapWindow(self._dpy, sonda)
            _x11.XSync(self._dpy, 0)
            r = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], env=self.env,
                               capture_output=True, text=True)
            return ("0x%x" % sonda) in r.stdout
        try:
            wait_for(gestionada, timeout, interval=0.2, what="openbox to manage a window")
        finally:
            _x11.XDestroyWindow(self._dpy, sonda)
            _x11.XSync(self._dpy, 0)

    def close(self):
        """Closes the connection and stops the window manager and the server."""
        if self._dpy:
            _x11.XCloseDisplay(self._dpy)
            self._dpy = None
        for proc in (self.manager, self.proc):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        if self._temp:
            shutil.rmtree(self._temp, ignore_errors=True)
            self._temp = None

    def _installed_colours(self):
        """(red, green, blue) of every entry of the colour map the screen shows
        now, as 8-bit values, indexed by pixel value."""
        n = ctypes.c_int()
        maps = _x11.XListInstalledColormaps(self._dpy, self.root, ctypes.byref(n))
        try:
            if n.value < 1:
                raise RuntimeError("no colour map installed")
            colormap = maps[0]
        finally:
            _x11.XFree(maps)
        colores = (_XColor * 256)()
        for i in range(256):
            colores[i].pixel = i
        _x11.XQueryColors(self._dpy, colormap, colores, 256)
        return [(c.red >> 8, c.green >> 8, c.blue >> 8) for c in colores]

    def _to_bgrx(self, image):
        """The image's pixels as BGRX bytes and the Levels of its display: at
        24 bits as they are; at 15 and 16 bits each component widened from its
        mask; at 8 bits through the colour map the screen shows."""
        raw = ctypes.string_at(image.data, image.bytes_per_line * image.height)
        if image.bits_per_pixel == 32 and image.red_mask == 0xFF0000:
            return raw, image.bytes_per_line, EXACT
        if image.bits_per_pixel == 16:
            masks = (image.red_mask, image.green_mask, image.blue_mask)
            if self._tabla16 is None or self._tabla16[0] != masks:
                self._tabla16 = (masks,) + _tabla_16(masks)
            _, tabla, levels = self._tabla16
            ancho = 2
        elif image.bits_per_pixel == 8:
            colores = self._installed_colours()
            tabla = [bytes((b, g, r, 0)) for r, g, b in colores]
            levels = Levels(*zip(*colores))
            ancho = 1
        else:
            raise RuntimeError("unexpected pixel layout")
        filas = []
        for y in range(image.height):
            fila = raw[y * image.bytes_per_line:y * image.bytes_per_line + image.width * ancho]
            if ancho == 2:
                fila = struct.unpack("<%dH" % image.width, fila)
            filas.append(b"".join(map(tabla.__getitem__, fila)))
        return b"".join(filas), image.width * 4, levels

    def screenshot(self, origin=(0, 0)):
        """The whole root window, read with XGetImage, as a Shot whose pixel
        (0, 0) is root pixel `origin`."""
        image_p = _x11.XGetImage(self._dpy, self.root, 0, 0, self.size[0], self.size[1], 0xFFFFFFFF, _ZPIXMAP)
        if not image_p:
            raise RuntimeError("XGetImage failed")
        image = _XImage.from_address(image_p)
        try:
            data, stride, levels = self._to_bgrx(image)
            shot = Shot(data, stride, image.width, image.height, origin, levels)
        finally:
            _x11.XFree(image.data)
            _x11.XFree(image_p)
        return shot

    def drawable_pixels(self, drawable):
        """Pixel values of a window or pixmap, row by row, read with
        XGetImage and XGetPixel (any depth, a 1-bit mask included)."""
        raiz, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, borde, depth = (ctypes.c_uint() for _ in range(4))
        if not _x11.XGetGeometry(self._dpy, drawable, ctypes.byref(raiz), ctypes.byref(x),
                                 ctypes.byref(y), ctypes.byref(width), ctypes.byref(height),
                                 ctypes.byref(borde), ctypes.byref(depth)):
            raise RuntimeError("no drawable 0x%x" % drawable)
        width, height = width.value, height.value
        image_p = _x11.XGetImage(self._dpy, drawable, 0, 0, width, height, 0xFFFFFFFF, _ZPIXMAP)
        if not image_p:
            raise RuntimeError("XGetImage failed on 0x%x" % drawable)
        try:
            return [[_x11.XGetPixel(image_p, x, y) for x in range(width)] for y in range(height)]
        finally:
            image = _XImage.from_address(image_p)
            _x11.XFree(image.data)
            _x11.XFree(image_p)

    def _keycode(self, name):
        code = _x11.XKeysymToKeycode(self._dpy, _x11.XStringToKeysym(name.encode()))
        if not code:
            raise ValueError("no key for " + name)
        return code

    def key_event(self, name, down):
        """Presses (down true) or releases a key by its X keysym name ("Left", "p",
        "Return", "Escape", "space"...), through the XTEST extension."""
        _xtst.XTestFakeKeyEvent(self._dpy, self._keycode(name), 1 if down else 0, 0)
        _x11.XSync(self._dpy, 0)

    def _set_repeat(self, code, on):
        control = _XKeyboardControl(key=code, auto_repeat_mode=1 if on else 0)
        _x11.XChangeKeyboardControl(self._dpy, _KB_KEY | _KB_AUTO_REPEAT_MODE,
                                    ctypes.byref(control))
        _x11.XSync(self._dpy, 0)

    @contextlib.contextmanager
    def held(self, name):
        """The key held down for the with block with no repeat, so the game
        gets exactly one press however long the block lasts.

        The X server's repeat of the key is turned off meanwhile. The Windows
        build's library repeats a held key by itself (after 250 ms, whatever
        X does), but only the key pressed last, and stops when that key is
        released: a press and release of a key the game never reads, right
        after this one, ends it while this key stays down."""
        code = self._keycode(name)
        state = _XKeyboardState()
        _x11.XGetKeyboardControl(self._dpy, ctypes.byref(state))
        repeats = bool(state.auto_repeats[code // 8] & (1 << (code % 8)))
        self._set_repeat(code, False)
        try:
            self.key_event(name, True)
            try:
                self.key_event(UNREAD_KEY, True)
                self.key_event(UNREAD_KEY, False)
                yield
            finally:
                self.key_event(name, False)
        finally:
            self._set_repeat(code, repeats)

    def key(self, name, hold_ms=KEY_HOLD_MS):
        """Key down, a wait of hold_ms (at least 30, so the game's poll sees it), key up."""
        self.key_event(name, True)
        try:
            time.sleep(max(hold_ms, 30) / 1000.0)
        finally:
            self.key_event(name, False)

    def focus(self, window, pointer=(WIDTH - 4, HEIGHT - 4)):
        """Gives the window the keyboard focus and parks the pointer over it
        (window coordinates), away from everything the tests look at."""
        _x11.XWarpPointer(self._dpy, 0, window, 0, 0, 0, 0, pointer[0], pointer[1])
        _x11.XSetInputFocus(self._dpy, window, _REVERT_TO_PARENT, 0)
        _x11.XSync(self._dpy, 0)

    def origin_of(self, window):
        """Root position of the window's client area."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        _x11.XTranslateCoordinates(self._dpy, window, self.root, 0, 0, ctypes.byref(x),
                                   ctypes.byref(y), ctypes.byref(child))
        return (x.value, y.value)

    def close_button(self, window):
        """Sends the window a WM_DELETE_WINDOW client message, as a window
        manager does when its close button is pressed."""
        ev = _XEvent()
        ev.xclient.type = _CLIENT_MESSAGE
        ev.xclient.send_event = 1
        ev.xclient.window = window
        ev.xclient.message_type = _x11.XInternAtom(self._dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = _x11.XInternAtom(self._dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.l[1] = 0
        _x11.XSendEvent(self._dpy, window, 0, 0, ctypes.byref(ev))
        _x11.XSync(self._dpy, 0)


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

FONT_FILES = ("fuente.pcx", "fuente2.pcx")


class Game:
    """The game binary running on a Display.

    fonts:   a folder whose fuente.pcx and fuente2.pcx are copied into a fresh
             temporary working folder (removed by close()); or None with
    workdir: a working folder prepared by the caller, used as it is.
    display: a Display, or None to start the game with DISPLAY unset.
    strace:  run under `strace -f -e trace=open,openat` (see opened_files()).
    """

    def __init__(self, display, binary, fonts=None, workdir=None, strace=False,
                 extra_env=None):
        self.display = display
        self.window = None
        self.origin = (0, 0)
        self._temp = tempfile.mkdtemp(prefix="gravane-ventana-")
        try:
            if workdir is None:
                workdir = os.path.join(self._temp, "juego")
                os.mkdir(workdir)
                if fonts is not None:
                    for nombre in FONT_FILES:
                        shutil.copy(os.path.join(fonts, nombre), workdir)
            self.workdir = workdir
            bindir = os.path.join(self._temp, "bin")
            os.mkdir(bindir)
            stand_in = os.path.join(bindir, "xmessage")
            with open(stand_in, "w") as f:
                f.write(_XMESSAGE)
            os.chmod(stand_in, 0o755)
            self._xmessage_log = os.path.join(self._temp, "xmessage.log")
            self._strace_log = os.path.join(self._temp, "strace.log") if strace else None
            env = dict(display.env) if display is not None else dict(os.environ)
            if display is None:
                env.pop("DISPLAY", None)
            env["PATH"] = bindir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
            env["GRAVANE_XMESSAGE_LOG"] = self._xmessage_log
            env.update(extra_env or {})
            command = [os.path.abspath(binary)]
            if strace:
                command = ["strace", "-f", "-qq", "-e", "trace=open,openat",
                           "-o", self._strace_log] + command
            # A window of the same title still on the screen is a game of the
            # test before, whose end the X server has not yet processed: it is
            # waited out before this game starts, since the server may give
            # this game's window the very id it frees. One that stays (a game
            # still running) is not this game's.
            self._ajenas = set()
            if display is not None and self._titled_windows():
                try:
                    wait_for(lambda: not self._titled_windows(), interval=0.1,
                             what="the window of the game before to go")
                except TimeoutExpired:
                    self._ajenas = set(self._titled_windows())
            self._stdout = open(os.path.join(self._temp, "stdout"), "wb")
            self._stderr = open(os.path.join(self._temp, "stderr"), "wb")
            self.proc = subprocess.Popen(command, cwd=workdir, env=env,
                                         stdin=subprocess.DEVNULL, stdout=self._stdout,
                                         stderr=self._stderr, start_new_session=True)
        except BaseException:
            self.proc = None
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- the window

    def _titled_windows(self):
        """Ids of the windows titled exactly TITLE."""
        if TITLE is None:
            raise RuntimeError("the game's version is unknown: no version.txt beside the game "
                               "and no GRAVANE_VERSION")
        r = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(TITLE) + "$"],
                           env=self.display.env, capture_output=True, text=True)
        return [int(i) for i in r.stdout.split()]

    def find_window(self):
        """The id of this game's window (titled exactly TITLE and not there
        before the game started), or None while there is none."""
        ids = [i for i in self._titled_windows() if i not in self._ajenas]
        return ids[0] if ids else None

    def wait_window(self, timeout=DEFAULT_TIMEOUT):
        """Waits until this game's window exists and returns its id."""
        def buscar():
            if self.proc.poll() is not None:
                raise AssertionError("the game ended (status %d) before its window showed:\n%s"
                                     % (self.proc.returncode, self.stderr()))
            return self.find_window()
        self.window = wait_for(buscar, timeout, interval=0.1, what="the game's window")
        self.origin = self.display.origin_of(self.window)
        return self.window

    def focus(self):
        """Keyboard focus to the game's window."""
        self.display.focus(self.window)

    def xprop(self, *names):
        """xprop's report of some properties of the game's window."""
        r = subprocess.run(["xprop", "-id", str(self.window)] + list(names),
                           env=self.display.env, capture_output=True, text=True, check=True)
        return r.stdout

    def title(self):
        """The window's WM_NAME, as xprop reports it."""
        m = re.search(r'= "(.*)"\s*$', self.xprop("WM_NAME"))
        return m.group(1).replace('\\"', '"') if m else None

    def geometry(self):
        """(width, height) of the window's client area, from xwininfo."""
        r = subprocess.run(["xwininfo", "-id", str(self.window)], env=self.display.env,
                           capture_output=True, text=True, check=True)
        w = int(re.search(r"Width:\s*(\d+)", r.stdout).group(1))
        h = int(re.search(r"Height:\s*(\d+)", r.stdout).group(1))
        return (w, h)

    def screenshot(self):
        """The screen now, in window coordinates."""
        return self.display.screenshot(self.origin)

    def wait_screen(self, condition, timeout=DEFAULT_TIMEOUT, what="the screen", still=None):
        """Takes screenshots until condition(shot) is true; returns that shot.

        An AssertionError raised by the condition (say, board() meeting a cell
        of an unknown colour before the first frame) counts as "not yet". With
        `still` (seconds), a picture that stays the same that long without the
        condition fails the wait then: the game is waiting for a key, and what
        is awaited will not come. A failed wait says what the last screenshot
        held (describe()) and the condition's last error."""
        ultimo = []
        quieta = [None, None]  # the picture, and since when it has shown

        def probar():
            if self.proc.poll() is not None:
                raise AssertionError("the game ended (status %d) while waiting for %s"
                                     % (self.proc.returncode, what))
            shot = self.screenshot()
            ultimo[:1] = [shot]
            try:
                if condition(shot):
                    return shot
            except AssertionError as e:
                ultimo[1:] = [e]
            if still is not None:
                imagen = shot.window()
                if imagen != quieta[0]:
                    quieta[:] = [imagen, time.monotonic()]
                elif time.monotonic() - quieta[1] > still:
                    raise TimeoutExpired("the picture stayed the same for %.0f s, without %s"
                                         % (still, what))
            return None
        try:
            return wait_for(probar, timeout, what=what)
        except TimeoutExpired as e:
            mensaje = str(e)
            if ultimo:
                mensaje += "; the last screenshot: " + describe(ultimo[0])
            if len(ultimo) > 1:
                mensaje += " (last: %s)" % ultimo[1]
            raise TimeoutExpired(mensaje) from None

    # -- input

    def key(self, name, hold_ms=KEY_HOLD_MS):
        """One key press: down, hold_ms (at least 30) milliseconds, up; held
        past the repeat's 250 ms, the key repeat acts too."""
        self.display.key(name, hold_ms)

    def key_down(self, name):
        self.display.key_event(name, True)

    def key_up(self, name):
        self.display.key_event(name, False)

    def held(self, name):
        """With block holding one press of a key, its repeat off (Display.held)."""
        return self.display.held(name)

    def press_until(self, name, condition, timeout=DEFAULT_TIMEOUT, what="the screen",
                    still=None):
        """One press of a key, held until the screen shows condition(shot), and
        that shot. A player keeps a finger on a key until the game answers; so
        a game slowed by a busy machine, whose pass outlasts a short press,
        still sees this one. The repeat is off meanwhile: one press, one
        effect."""
        with self.held(name):
            return self.wait_screen(condition, timeout, what, still)

    def close_button(self):
        """The window's close button (WM_DELETE_WINDOW)."""
        self.display.close_button(self.window)

    def esc_until_exit(self, timeout=DEFAULT_TIMEOUT):
        """Esc held down until the game has gone, as a player keeps a finger
        on it until the window closes, and the exit status. The game never
        lowers Esc, so holding it changes nothing but this: on a machine so
        busy that a pass of the game takes longer than a short press, the
        press is still seen."""
        with self.held("Escape"):
            return self.wait_exit(timeout)

    # -- the process

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the process to end and returns its status: 0 to 255 for an
        exit (exit(-1) shows as 255), minus the signal number for a signal.
        Raises TimeoutExpired if it is still running after `timeout` seconds."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutExpired("the game still runs after %.0f s" % timeout)

    def stderr(self):
        """What the game wrote on standard error so far."""
        self._stderr.flush()
        with open(self._stderr.name, "rb") as f:
            return f.read().decode(errors="replace")

    def messages(self):
        """Every call of the stand-in xmessage, as a list of argument lists."""
        try:
            with open(self._xmessage_log) as f:
                texto = f.read()
        except FileNotFoundError:
            return []
        return [[a for a in bloque.split("\n") if a] for bloque in texto.split("\036\n")
                if bloque.strip()]

    def opened_files(self):
        """Names passed to open/openat while tracing, in order (strace=True only)."""
        with open(self._strace_log) as f:
            return re.findall(r'open(?:at)?\([^"]*"((?:[^"\\]|\\.)*)"', f.read())

    def close(self):
        """Kills the game if it still runs and removes the temporary folder."""
        if getattr(self, "proc", None) is not None and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        for f in (getattr(self, "_stdout", None), getattr(self, "_stderr", None)):
            if f is not None:
                f.close()
        shutil.rmtree(self._temp, ignore_errors=True)


# ---------------------------------------------------------------- pieces

# Box cells (column, row) of each catalogue entry, as it enters and as the
# next-piece panel shows it: every shape sits in the bottom-left of its box.
CATALOGUE = {
    "bar": frozenset({(0, 0), (0, 1), (0, 2), (0, 3)}),
    "square": frozenset({(0, 2), (0, 3), (1, 2), (1, 3)}),
    "T": frozenset({(0, 3), (1, 2), (1, 3), (2, 3)}),
    "L": frozenset({(0, 1), (0, 2), (0, 3), (1, 3)}),
    "J": frozenset({(1, 1), (1, 2), (1, 3), (0, 3)}),
    "Z": frozenset({(0, 2), (1, 2), (1, 3), (2, 3)}),
    "S": frozenset({(1, 2), (2, 2), (0, 3), (1, 3)}),
}

ENTRY_COLUMN = 4


def entry_cells(kind):
    """The visible cells of a piece of this kind standing at its entry position."""
    return {(ENTRY_COLUMN + i, j): kind for i, j in CATALOGUE[kind] if j >= FIRST_ROW}


def entry_cells_at(kind, row):
    """The visible cells of a piece of this kind in the entry column, its box at `row`."""
    return {(ENTRY_COLUMN + i, row + j): kind for i, j in CATALOGUE[kind]
            if row + j >= FIRST_ROW}


def lowest(cells):
    """The lowest grid row (largest y) of some cells."""
    return max(y for _, y in cells)


def leftmost(cells):
    return min(x for x, _ in cells)


def rightmost(cells):
    return max(x for x, _ in cells)


# One letter for each kind, for pictures of a board in messages.
LETRAS = {"bar": "I", "square": "O", "T": "T", "L": "L", "J": "J", "Z": "Z", "S": "S"}


def board_picture(board):
    """A board ({(x, y): kind}) as text for a message: its rows from the
    highest one holding a block down to the last, a letter a block; "empty"
    for an empty board."""
    if not board:
        return "empty"
    return " ".join("%d:%s" % (y, "".join(LETRAS.get(board.get((x, y)), "?") if (x, y) in board
                                          else "." for x in range(COLUMNS)))
                    for y in range(min(y for _, y in board), LAST_ROW + 1))


def falling(shot, settled):
    """The falling piece: the board's cells that are not among the settled ones."""
    return {c: k for c, k in shot.board().items() if c not in settled}


def half_copied(board, before, after):
    """Whether a board read is the rows of one of two frames above some row
    and of the other from there down: a shot taken while the game was copying
    the frame `after` over `before` onto the window, which it does a few rows
    at a time."""
    for arriba, abajo in ((after, before), (before, after)):
        for corte in range(FIRST_ROW + 1, LAST_ROW + 1):
            mezcla = {c: k for c, k in arriba.items() if c[1] < corte}
            mezcla.update({c: k for c, k in abajo.items() if c[1] >= corte})
            if board == mezcla:
                return True
    return False


def move_to_wall(game, shot, settled, key):
    """Presses `key` ("Left" or "Right") until the falling piece of `shot`
    touches that wall, each press held until the piece is a column nearer."""
    wall = 0 if key == "Left" else COLUMNS - 1

    def edge(s):
        p = falling(s, settled)
        return (leftmost(p) if key == "Left" else rightmost(p)) if p else None
    now = edge(shot)
    while now != wall:
        before = now
        now = edge(game.press_until(key, lambda s: edge(s) not in (None, before),
                                    what="the piece a column nearer the wall"))


def drop_until_next(game, columns):
    """Holds Down until a block shows in `columns`, the next piece's entry;
    returns that screenshot."""
    game.key_down("Down")
    try:
        return game.wait_screen(lambda s: any(x in columns for x, _ in s.board()),
                                what="the next piece")
    finally:
        game.key_up("Down")


def only_kind(board):
    """The one kind shown on the board; AssertionError if there are several or none."""
    kinds = set(board.values())
    if len(kinds) != 1:
        raise AssertionError("expected one piece on the board, found %s" % board)
    return kinds.pop()


# What changes from frame to frame: the playfield, the score's digits and the
# next piece. Everything else is the unchanging picture, the same from any build.
CAMBIANTE = [(BOARD_X, BOARD_Y, BOARD_X + CELL * COLUMNS - 1,
              BOARD_Y + CELL * (LAST_ROW - FIRST_ROW + 1) - 1),
             SCORE_DIGITS, (NEXT_X, NEXT_Y, NEXT_X + 4 * CELL, NEXT_Y + 4 * CELL)]


def fija(x, y):
    return not any(x0 <= x <= x1 and y0 <= y <= y1 for x0, y0, x1, y1 in CAMBIANTE)


def is_game_frame(shot):
    """True once a frame of play is on the screen (the window starts out black):
    background, playfield frame and a readable board with a piece on it."""
    return (shot.shows(2, 2, FONDO) and shot.shows(BOARD_X - 1, BOARD_Y - 1, NEGRO) and
            shot.shows(BOARD_X + CELL * COLUMNS, BOARD_Y + CELL * 20, NEGRO) and
            bool(shot.board()))


# Pixels of the fixed texts in their colour, as the committed fonts draw them.
# Waiting for the whole count, not for some of it, tells a label or a box
# completely drawn from one still being drawn: under Wine the game-over box
# reaches the screen primitive by primitive.
PAUSE_LABEL = (300, 445, 390, 472)  # the rectangle "Paused" is drawn in
PIXELS_PAUSED = 189
GAME_OVER_LINES = ((160, 180), (200, 215), (292, 307))  # "Game Over", score, "Press enter..."
PIXELS_GAME_OVER = 254
PIXELS_PRESS_ENTER = 455
GAME_OVER_FRAME = [(x, y) for x in range(199, 482) for y in (149, 321)] + \
    [(x, y) for y in range(149, 322) for x in (199, 481)]


def is_paused(shot):
    """The whole "Paused" label is on the screen."""
    return shot.count(SCORE, *PAUSE_LABEL) == PIXELS_PAUSED


def is_game_over_box(shot):
    """The whole game-over box: its fill, its frame and its three lines, the
    last one drawn ("Press enter to continue") complete."""
    if not (shot.shows(201, 151, FONDO_FIN) and shot.shows(479, 319, FONDO_FIN)):
        return False
    if not all(shot.shows(x, y, NEGRO) for x, y in GAME_OVER_FRAME):
        return False
    (g0, g1), (m0, m1), (p0, p1) = GAME_OVER_LINES
    return (shot.count(TEXTO_FIN, 200, g0, 480, g1) == PIXELS_GAME_OVER and
            shot.count(TEXTO_FIN, 200, m0, 480, m1) > 0 and
            shot.count(TEXTO_FIN, 200, p0, 480, p1) == PIXELS_PRESS_ENTER)


def describe(shot):
    """What a screenshot holds, in a line for a failure message: the board it
    reads, the score, and how many pixels of each fixed text it finds."""
    partes = []
    try:
        partes.append("board " + board_picture(shot.board()))
    except AssertionError as e:
        partes.append("no board (%s)" % e)
    partes.append("background %s, playfield frame %s" % (
        "shown" if shot.shows(2, 2, FONDO) else "not shown",
        "shown" if shot.shows(BOARD_X - 1, BOARD_Y - 1, NEGRO) else "not shown"))
    puntos = shot.score()
    partes.append("score %s" % ("unreadable" if puntos is None else puntos))
    partes.append('"Paused" %d of %d pixels' % (shot.count(SCORE, *PAUSE_LABEL), PIXELS_PAUSED))
    (g0, g1), _, (p0, p1) = GAME_OVER_LINES
    if shot.shows(201, 151, FONDO_FIN) or shot.shows(479, 319, FONDO_FIN):
        partes.append('the game-over box: frame %d of %d pixels, "Game Over" %d of %d, '
                      '"Press enter" %d of %d' % (
                          sum(1 for x, y in GAME_OVER_FRAME if shot.shows(x, y, NEGRO)),
                          len(GAME_OVER_FRAME), shot.count(TEXTO_FIN, 200, g0, 480, g1),
                          PIXELS_GAME_OVER, shot.count(TEXTO_FIN, 200, p0, 480, p1),
                          PIXELS_PRESS_ENTER))
    else:
        partes.append("no game-over box")
    return "; ".join(partes)


# ---------------------------------------------------------------- unittest glue


class GameTestCase(unittest.TestCase):
    """One Display per test class, one game per test.

    The command line gives the game binary and the folder of the fonts; run
    the module with ventana.main()."""

    binary = None
    fonts = None
    display_options = {}  # for Display(): depth, window_manager

    @classmethod
    def setUpClass(cls):
        cls.display = Display(**cls.display_options)

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    # The first test of the class whose game showed no window or first frame,
    # and how: the tests after it fail at once instead of waiting again.
    sin_arranque = None

    def start_game(self, focus=True, first_frame=True, **kwargs):
        """Starts the game, waits for its window (and, by default, for its first
        frame: the playfield frame drawn) and gives it the focus. The game is
        stopped when the test ends, whatever happens. Once a game of the class
        has not come up, the others fail at once, naming the first."""
        if type(self).sin_arranque is not None:
            self.fail("not waited for again: in %s the game did not come up: %s"
                      % type(self).sin_arranque)
        game = Game(self.display, self.binary, kwargs.pop("fonts", self.fonts), **kwargs)
        self.addCleanup(game.close)
        try:
            game.wait_window()
            if focus:
                game.focus()
            if first_frame:
                game.wait_screen(is_game_frame, what="the first frame")
        except TimeoutExpired as e:
            type(self).sin_arranque = (self.id(), e)
            raise
        return game

    def start_bare(self, **kwargs):
        """Starts the game without waiting for anything (for start-up failures)."""
        game = Game(kwargs.pop("display", self.display), self.binary,
                    kwargs.pop("fonts", self.fonts), **kwargs)
        self.addCleanup(game.close)
        return game


def main():
    """unittest.main() for a test module run as: script GAME_BINARY FONTS_FOLDER [unittest args]."""
    if len(sys.argv) < 3:
        sys.exit("usage: %s GAME_BINARY FONTS_FOLDER [unittest options]" % sys.argv[0])
    GameTestCase.binary = os.path.abspath(sys.argv[1])
    GameTestCase.fonts = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
