"""The Linux build's real-window tests, run against the browser page.

    ventana_web.py CARPETA_WEB FONTS TEST...

(CARPETA_WEB: the folder `tools/run.sh web` leaves to be served; TEST: a
module of ../window, or module.Class, or module.Class.test_name)

Runs the test modules of ../window as they are, with ventana's Pantalla and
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


def captura_de_rgba(ancho, alto, rgba):
    """A ventana.Captura of RGBA bytes."""
    bgrx = bytearray(len(rgba))
    bgrx[0::4], bgrx[1::4], bgrx[2::4] = rgba[2::4], rgba[1::4], rgba[0::4]
    return v.Captura(bytes(bgrx), ancho * 4, ancho, alto)


def captura_de_rgb(ancho, alto, rgb):
    bgrx = bytearray(ancho * alto * 4)
    bgrx[0::4], bgrx[1::4], bgrx[2::4] = rgb[2::3], rgb[1::3], rgb[0::3]
    return v.Captura(bytes(bgrx), ancho * 4, ancho, alto)


class PantallaWeb:
    """In place of ventana.Pantalla: one headless chromium, the keys to the
    tab of the game now playing."""

    def __init__(self, ancho=1024, alto=768, entorno_x=None, **_opciones_de_x):
        self.navegador = nav.Navegador(ancho, alto, entorno_x=entorno_x)
        self.pagina = None
        self.entorno = dict(os.environ)

    def cerrar(self):
        self.navegador.cerrar()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cerrar()

    def evento_de_tecla(self, nombre, pulsada):
        self.pagina.tecla(nombre, pulsada)

    @contextlib.contextmanager
    def sostenida(self, nombre):
        """The key down for the block, pressed once. The page's library
        repeats only the key pressed last: a press and release of a key the
        game never reads, right after this one, keeps it from repeating this
        one while it stays down (as the Windows build's does)."""
        self.evento_de_tecla(nombre, True)
        try:
            self.evento_de_tecla(v.TECLA_NO_LEIDA, True)
            self.evento_de_tecla(v.TECLA_NO_LEIDA, False)
            yield
        finally:
            self.evento_de_tecla(nombre, False)

    def pulsar(self, nombre, sostener_ms=v.PULSACION_MS):
        self.evento_de_tecla(nombre, True)
        try:
            time.sleep(max(sostener_ms, 30) / 1000.0)
        finally:
            self.evento_de_tecla(nombre, False)


class _Proceso:
    """What ventana.Juego reads of its process, read from the page: running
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
            return v.esperar_a(lambda: self.poll() is not None, timeout or v.PLAZO,
                              que="the page to say the game ended") and self.returncode
        except v.TiempoAgotado:
            raise subprocess.TimeoutExpired("the page", timeout)


def copiar_sitio(origen, destino, fuentes=None):
    """The served folder copied to `destino`, with the font files of the
    folder `fuentes` (if given) in place of its own; a font missing there
    is missing from the copy."""
    shutil.copytree(origen, destino)
    if fuentes is not None:
        for nombre in v.ARCHIVOS_FUENTE:
            ruta, propia = os.path.join(destino, nombre), os.path.join(fuentes, nombre)
            if os.path.exists(ruta):
                os.remove(ruta)
            if os.path.isfile(propia):
                shutil.copy(propia, ruta)
    return destino


class JuegoWeb(v.Juego):
    """In place of ventana.Juego: the page in a new tab.

    binary:  the web folder; fonts / workdir: a folder whose fonts replace the
    folder's own (see copiar_sitio); tactil: the tab emulates a touch screen;
    consulta: added to the page's address ("?..." for the benchmark's floor, or
    another page of the folder); archivos: {name: text} written into the
    served folder first (a host page with a frame); danos: files served
    damaged (navegador.Servidor); antes: called with the tab before it loads;
    extra_env: its GRAVANE_SEMILLA goes into the page's address, which the
    page hands to the game's environment (nothing else of it means anything
    to a page)."""

    def __init__(self, pantalla, binario, fuentes=None, carpeta_de_trabajo=None, strace=False,
                 entorno_extra=None, tactil=False, consulta="", archivos=None, danos=None,
                 antes=None):
        if pantalla is None or strace:
            raise unittest.SkipTest("a page has no display to lose and no files to trace")
        self.pantalla = pantalla
        self.ventana = None
        self.origen = (0, 0)
        self.servidor = None
        self.pagina = None
        self._temp = tempfile.mkdtemp(prefix="gravane-web-")
        semilla = (entorno_extra or {}).get("GRAVANE_SEMILLA")
        if semilla is not None:
            consulta += ("&" if "?" in consulta else "?") + urllib.parse.urlencode(
                {"GRAVANE_SEMILLA": semilla})
        try:
            self.sitio = copiar_sitio(binario, os.path.join(self._temp, "sitio"),
                                      carpeta_de_trabajo if carpeta_de_trabajo is not None else fuentes)
            for nombre, texto in (archivos or {}).items():
                with open(os.path.join(self.sitio, nombre), "w") as f:
                    f.write(texto)
            self.servidor = nav.Servidor(self.sitio, danos)
            self.pagina = pantalla.navegador.abrir(self.servidor.direccion + consulta, tactil=tactil,
                                                  antes=antes)
            pantalla.pagina = self.pagina
            self.proceso = _Proceso(self)
        except BaseException:
            self.cerrar()
            raise

    def esperar_ventana(self, plazo=v.PLAZO):
        """Waits until the page has its canvas and has left its loading state."""
        def lista():
            try:
                estado = self.pagina.evaluar(
                    "document.getElementById(%r) && document.body.dataset.estado" % LIENZO)
            except nav.ErrorProtocolo:
                return False  # the page between two documents
            return estado not in (None, False, "", "cargando")
        v.esperar_a(lista, plazo, intervalo=0.05, que="the page's canvas")
        self.ventana = LIENZO
        return self.ventana

    def enfocar(self):
        self.pagina.enviar("Page.bringToFront")

    def titulo(self):
        return self.pagina.evaluar("document.title")

    def geometria(self):
        return tuple(self.pagina.evaluar(
            "(c => [c.width, c.height])(document.getElementById(%r))" % LIENZO))

    def capturar(self):
        try:
            lectura = self.pagina.evaluar(_LEER_LIENZO)
        except nav.ErrorProtocolo:
            lectura = None  # the page between two documents: no picture yet
        ancho, alto, datos = lectura or (v.ANCHO, v.ALTO, "")
        rgba = rgba_de_tramos(base64.b64decode(datos)) or bytes(v.ANCHO * v.ALTO * 4)
        return captura_de_rgba(ancho, alto, rgba)

    def captura_de_pantalla(self):
        """The canvas as the browser put it on the screen (composited, at the
        page's scale), and that scale: (Captura in screen pixels, scale)."""
        x, y, ancho, alto = self.pagina.evaluar(
            "(r => [r.x, r.y, r.width, r.height])"
            "(document.getElementById(%r).getBoundingClientRect())" % LIENZO)
        a, b, rgb = self.pagina.captura_png(x, y, ancho, alto)
        return captura_de_rgb(a, b, rgb), ancho / v.ANCHO

    def boton_cerrar(self):
        raise unittest.SkipTest("a page has no close button (what came before it passed)")

    def mensajes(self):
        texto = self.pagina.evaluar(
            "(m => m ? m.textContent.trim() : '')(document.getElementById('mensaje-texto'))")
        return [[texto]] if texto else []

    def salida_de_errores(self):
        """What the page wrote on its console so far."""
        lineas = []
        for e in self.pantalla.navegador.eventos("Runtime.consoleAPICalled", self.pagina.sesion):
            lineas.append(" ".join(str(a.get("value", a.get("description", "")))
                                   for a in e.get("args", [])))
        return "\n".join(lineas)

    def archivos_abiertos(self):
        raise unittest.SkipTest("a page's files are not traced")

    def cerrar(self):
        if self.pagina is not None:
            self.pagina.cerrar()
            if getattr(self.pantalla, "pagina", None) is self.pagina:
                self.pantalla.pagina = None
            self.pagina = None
        if self.servidor is not None:
            self.servidor.cerrar()
            self.servidor = None
        shutil.rmtree(self._temp, ignore_errors=True)


def usar_la_pagina(carpeta_web, fuentes):
    """ventana's Pantalla and Juego become the browser's, for every test module.
    The version, for the title, is the folder's name's (gravane-VERSION-web)
    unless $GRAVANE_VERSION gives it."""
    nombre = os.path.basename(os.path.abspath(carpeta_web))
    if not os.environ.get("GRAVANE_VERSION") and re.fullmatch(r"gravane-(.+)-web", nombre):
        v.VERSION = re.fullmatch(r"gravane-(.+)-web", nombre).group(1)
        v.TITULO = "Orvel's Gravane Remake " + v.VERSION
    v.Pantalla = PantallaWeb
    v.Juego = JuegoWeb
    v.CasoDeJuego.binario = os.path.abspath(carpeta_web)
    v.CasoDeJuego.fuentes = os.path.abspath(fuentes)


def principal():
    if len(sys.argv) < 4:
        sys.exit("usage: %s CARPETA_WEB FONTS TEST..." % sys.argv[0])
    usar_la_pagina(sys.argv[1], sys.argv[2])
    pruebas = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[3:])
    resultado = unittest.TextTestRunner(verbosity=2).run(pruebas)
    sys.exit(0 if resultado.wasSuccessful() else 1)


if __name__ == "__main__":
    principal()
