"""The Linux build's real-window tests, run against the browser page.

    ventana_web.py CARPETA_WEB FONTS TEST...

(CARPETA_WEB: the folder `tools/run.sh web` leaves to be served; TEST: a
module of ../window, or module.Class, or module.Class.test_name)

Runs the test modules of ../window as they are, with ventana's Display and
Game replaced: the display is one headless chromium per test class, the game
one tab per test, opened on a copy of the folder served by a plain static
server on 127.0.0.1. The screenshot is the page's canvas, read by JavaScript
at its own 680 x 480; the keys are the browser's key events, sent by the
DevTools protocol, each press once (a held key is the page's library's to
repeat, as on the desktop); the game's end is the page saying so, and its
status the one the page reports. A page has no close button: a test that uses
one is skipped from that point, what it checked before it counted.

The same classes serve this folder's own tests (prueba_pagina.py).
"""

import base64
import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "window"))
import ventana as v  # noqa: E402
import navegador as nav  # noqa: E402

LIENZO = "pantalla"      # the id of the game's canvas on the page
ESTADOS_FINALES = ("terminado", "mensaje")

# Reads the canvas as it is, through a 2D copy (whatever context the page
# draws with), and gives its pixels as runs of one colour (the game's picture
# has few colours and long runs: a fifth of the bytes to carry or less), in
# base64 of little-endian (RGBA, count) pairs of 32-bit words.
_LEER_LIENZO = """(() => {
  const c = document.getElementById(%r);
  if (!c || !c.width) return null;
  let o = window.__gravaneLectura;
  if (!o || o.width !== c.width || o.height !== c.height) {
    o = window.__gravaneLectura = document.createElement("canvas");
    o.width = c.width; o.height = c.height;
    o.ctx = o.getContext("2d", {willReadFrequently: true});
  }
  o.ctx.clearRect(0, 0, o.width, o.height);
  o.ctx.drawImage(c, 0, 0);
  const p = new Uint32Array(o.ctx.getImageData(0, 0, o.width, o.height).data.buffer);
  const r = new Uint32Array(2 * p.length);
  let n = 0;
  for (let i = 0; i < p.length;) {
    let j = i + 1;
    while (j < p.length && p[j] === p[i]) j++;
    r[n++] = p[i]; r[n++] = j - i; i = j;
  }
  const b = new Uint8Array(r.buffer, 0, 4 * n);
  let s = "";
  for (let i = 0; i < b.length; i += 0x8000)
    s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
  return [o.width, o.height, btoa(s)];
})()""" % LIENZO


def rgba_de_tramos(datos):
    """The RGBA bytes of the runs _LEER_LIENZO gives."""
    palabras = memoryview(datos).cast("I")
    return b"".join(palabras[k:k + 1].tobytes() * palabras[k + 1]
                    for k in range(0, len(palabras), 2))


def shot_de_rgba(ancho, alto, rgba):
    """A ventana.Shot of RGBA bytes."""
    bgrx = bytearray(len(rgba))
    bgrx[0::4], bgrx[1::4], bgrx[2::4] = rgba[2::4], rgba[1::4], rgba[0::4]
    return v.Shot(bytes(bgrx), ancho * 4, ancho, alto)


def shot_de_rgb(ancho, alto, rgb):
    bgrx = bytearray(ancho * alto * 4)
    bgrx[0::4], bgrx[1::4], bgrx[2::4] = rgb[2::3], rgb[1::3], rgb[0::3]
    return v.Shot(bytes(bgrx), ancho * 4, ancho, alto)


class PantallaWeb:
    """In place of ventana.Display: one headless chromium, the keys to the
    tab of the game now playing."""

    def __init__(self, ancho=1024, alto=768, entorno_x=None, **_opciones_de_x):
        self.navegador = nav.Navegador(ancho, alto, entorno_x=entorno_x)
        self.pagina = None
        self.env = dict(os.environ)

    def close(self):
        self.navegador.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def key_event(self, name, down):
        self.pagina.tecla(name, down)

    @contextlib.contextmanager
    def held(self, name):
        """The key down for the block, pressed once. The page's library
        repeats only the key pressed last: a press and release of a key the
        game never reads, right after this one, keeps it from repeating this
        one while it stays down (as the Windows build's does)."""
        self.key_event(name, True)
        try:
            self.key_event(v.UNREAD_KEY, True)
            self.key_event(v.UNREAD_KEY, False)
            yield
        finally:
            self.key_event(name, False)

    def key(self, name, hold_ms=v.KEY_HOLD_MS):
        self.key_event(name, True)
        try:
            time.sleep(max(hold_ms, 30) / 1000.0)
        finally:
            self.key_event(name, False)


class _Proceso:
    """What ventana.Game reads of its process, read from the page: running
    until the page says the game has ended, then the status it gives."""

    def __init__(self, juego):
        self._juego = juego
        self.returncode = None
        self.pid = None

    def poll(self):
        if self.returncode is None:
            try:
                estado, salida = self._juego.pagina.evaluar(
                    "[document.body && document.body.dataset.estado, "
                    "document.body && document.body.dataset.salida]")
            except nav.ErrorProtocolo:
                return None  # the page between two documents: not ended
            if estado in ESTADOS_FINALES:
                if salida not in (None, ""):
                    self.returncode = int(salida)
                else:
                    self.returncode = 0 if estado == "terminado" else 255
        return self.returncode

    def wait(self, timeout=None):
        try:
            return v.wait_for(lambda: self.poll() is not None, timeout or v.DEFAULT_TIMEOUT,
                              what="the page to say the game ended") and self.returncode
        except v.TimeoutExpired:
            raise subprocess.TimeoutExpired("the page", timeout)


def copiar_sitio(origen, destino, fuentes=None):
    """The served folder copied to `destino`, with the font files of the
    folder `fuentes` (if given) in place of its own; a font missing there
    is missing from the copy."""
    shutil.copytree(origen, destino)
    if fuentes is not None:
        for nombre in v.FONT_FILES:
            ruta, propia = os.path.join(destino, nombre), os.path.join(fuentes, nombre)
            if os.path.exists(ruta):
                os.remove(ruta)
            if os.path.isfile(propia):
                shutil.copy(propia, ruta)
    return destino


class JuegoWeb(v.Game):
    """In place of ventana.Game: the page in a new tab.

    binary:  the web folder; fonts / workdir: a folder whose fonts replace the
    folder's own (see copiar_sitio); tactil: the tab emulates a touch screen;
    consulta: added to the page's address ("?..." for the benchmark's floor, or
    another page of the folder); archivos: {name: text} written into the
    served folder first (a host page with a frame); danos: files served
    damaged (navegador.Servidor); antes: called with the tab before it loads;
    extra_env: its GRAVANE_SEMILLA goes into the page's address, which the
    page hands to the game's environment (nothing else of it means anything
    to a page)."""

    def __init__(self, display, binary, fonts=None, workdir=None, strace=False,
                 extra_env=None, tactil=False, consulta="", archivos=None, danos=None,
                 antes=None):
        if display is None or strace:
            raise unittest.SkipTest("a page has no display to lose and no files to trace")
        self.display = display
        self.window = None
        self.origin = (0, 0)
        self.servidor = None
        self.pagina = None
        self._temp = tempfile.mkdtemp(prefix="gravane-web-")
        semilla = (extra_env or {}).get("GRAVANE_SEMILLA")
        if semilla is not None:
            consulta += ("&" if "?" in consulta else "?") + urllib.parse.urlencode(
                {"GRAVANE_SEMILLA": semilla})
        try:
            self.sitio = copiar_sitio(binary, os.path.join(self._temp, "sitio"),
                                      workdir if workdir is not None else fonts)
            for nombre, texto in (archivos or {}).items():
                with open(os.path.join(self.sitio, nombre), "w") as f:
                    f.write(texto)
            self.servidor = nav.Servidor(self.sitio, danos)
            self.pagina = display.navegador.abrir(self.servidor.url + consulta, tactil=tactil,
                                                  antes=antes)
            display.pagina = self.pagina
            self.proc = _Proceso(self)
        except BaseException:
            self.close()
            raise

    def wait_window(self, timeout=v.DEFAULT_TIMEOUT):
        """Waits until the page has its canvas and has left its loading state."""
        def lista():
            try:
                estado = self.pagina.evaluar(
                    "document.getElementById(%r) && document.body.dataset.estado" % LIENZO)
            except nav.ErrorProtocolo:
                return False  # the page between two documents
            return estado not in (None, False, "", "cargando")
        v.wait_for(lista, timeout, interval=0.05, what="the page's canvas")
        self.window = LIENZO
        return self.window

    def focus(self):
        self.pagina.enviar("Page.bringToFront")

    def title(self):
        return self.pagina.evaluar("document.title")

    def geometry(self):
        return tuple(self.pagina.evaluar(
            "(c => [c.width, c.height])(document.getElementById(%r))" % LIENZO))

    def screenshot(self):
        try:
            lectura = self.pagina.evaluar(_LEER_LIENZO)
        except nav.ErrorProtocolo:
            lectura = None  # the page between two documents: no picture yet
        ancho, alto, datos = lectura or (v.WIDTH, v.HEIGHT, "")
        rgba = rgba_de_tramos(base64.b64decode(datos)) or bytes(v.WIDTH * v.HEIGHT * 4)
        return shot_de_rgba(ancho, alto, rgba)

    def screen_capture(self):
        """The canvas as the browser put it on the screen (composited, at the
        page's scale), and that scale: (Shot in screen pixels, scale)."""
        x, y, ancho, alto = self.pagina.evaluar(
            "(r => [r.x, r.y, r.width, r.height])"
            "(document.getElementById(%r).getBoundingClientRect())" % LIENZO)
        a, b, rgb = self.pagina.captura_png(x, y, ancho, alto)
        return shot_de_rgb(a, b, rgb), ancho / v.WIDTH

    def close_button(self):
        raise unittest.SkipTest("a page has no close button (what came before it passed)")

    def messages(self):
        texto = self.pagina.evaluar(
            "(m => m ? m.textContent.trim() : '')(document.getElementById('mensaje-texto'))")
        return [[texto]] if texto else []

    def stderr(self):
        """What the page wrote on its console so far."""
        lineas = []
        for e in self.display.navegador.eventos("Runtime.consoleAPICalled", self.pagina.sesion):
            lineas.append(" ".join(str(a.get("value", a.get("description", "")))
                                   for a in e.get("args", [])))
        return "\n".join(lineas)

    def opened_files(self):
        raise unittest.SkipTest("a page's files are not traced")

    def close(self):
        if self.pagina is not None:
            self.pagina.cerrar()
            if getattr(self.display, "pagina", None) is self.pagina:
                self.display.pagina = None
            self.pagina = None
        if self.servidor is not None:
            self.servidor.close()
            self.servidor = None
        shutil.rmtree(self._temp, ignore_errors=True)


def usar_la_pagina(carpeta_web, fuentes):
    """ventana's Display and Game become the browser's, for every test module.
    The version, for the title, is the folder's name's (gravane-VERSION-web)
    unless $GRAVANE_VERSION gives it."""
    nombre = os.path.basename(os.path.abspath(carpeta_web))
    if not os.environ.get("GRAVANE_VERSION") and re.fullmatch(r"gravane-(.+)-web", nombre):
        v.VERSION = re.fullmatch(r"gravane-(.+)-web", nombre).group(1)
        v.TITLE = "Orvel's Gravane Remake " + v.VERSION
    v.Display = PantallaWeb
    v.Game = JuegoWeb
    v.GameTestCase.binary = os.path.abspath(carpeta_web)
    v.GameTestCase.fonts = os.path.abspath(fuentes)


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: %s CARPETA_WEB FONTS TEST..." % sys.argv[0])
    usar_la_pagina(sys.argv[1], sys.argv[2])
    pruebas = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[3:])
    resultado = unittest.TextTestRunner(verbosity=2).run(pruebas)
    sys.exit(0 if resultado.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
