"""The page in Firefox ESR, the few things that differ between engines: it
loads to playing, the first frame on the screen at a whole multiple, a key
moves the piece, P pauses; in a portal's frame of another site, far below
the fold, it leaves the host its keys and waits for a click, and its keys
never scroll the host, during the game or after it. The rest is tested
once, in chromium.

    prueba_firefox.py CARPETA_WEB [unittest options]

Skipped, saying why, where firefox-esr is not installed. With
GRAVANE_CAPTURAS=FOLDER the screenshots are left there: firefox.png (the
first frame) and firefox-pausa.png.
"""

import os
import shutil
import sys
import tempfile
import unittest

import ventana_web as w
import navegador as nav
import marioneta
from prueba_pagina import MARCO_LEJOS, DESPLAZAN

v = w.v

# The viewport, in CSS pixels at 1 device pixel each: room for the picture at 2 x.
ANCHO, ALTO, ESCALA = 1360, 960, 2

# Where the page is and where its canvas is laid out, in CSS pixels, and
# whether the fullscreen control is out of sight (without touch buttons it
# lies over the picture's corner, fading out once the page is laid out).
LUGAR = """const b = document.getElementById(%r).getBoundingClientRect();
const control = document.getElementById("pantalla-completa");
return [document.body.dataset.estado, document.body.dataset.escala || null,
        devicePixelRatio, [b.x, b.y, b.width, b.height],
        !control || !control.getClientRects().length ||
        getComputedStyle(control).opacity === "0"];""" % w.LIENZO


class ConFirefox(unittest.TestCase):
    """What every Firefox test shares: skipped without firefox-esr, the
    page's folder, and the canvas read as a screenshot."""
    carpeta = None

    @classmethod
    def setUpClass(cls):
        if shutil.which(marioneta.PROGRAMA) is None:
            raise unittest.SkipTest("firefox-esr is not installed (Debian package firefox-esr)")

    def lienzo(self, ff):
        ancho, alto, datos = ff.guion("return " + w._LEER_LIENZO)
        return w.captura_de_rgba(ancho, alto, w.rgba_de_tramos(w.base64.b64decode(datos)))

    def esperar(self, ff, condicion, que):
        return v.esperar_a(lambda: (lambda s: s if condicion(s) else None)(self.lienzo(ff)),
                          que=que)


class Firefox(ConFirefox):

    def test_plays_pauses_and_shows_whole_pixels(self):
        with nav.Servidor(self.carpeta) as servidor, marioneta.Firefox(ANCHO, ALTO) as ff:
            ff.orden("WebDriver:Navigate", url=servidor.direccion)
            estado = v.esperar_a(lambda: (lambda e: e if e not in (None, "cargando") else None)(
                ff.guion(LUGAR)[0]), que="the page to leave its loading")
            self.assertEqual(estado, "jugando", "Firefox %s" % ff.version)
            cuadro = self.esperar(ff, v.es_cuadro_de_juego, "the first frame")

            # On the screen: at the whole multiple that fits, every game pixel of
            # the unchanging picture a square of its colour.
            _, escala, dpr, (x, y, a, b), _ = v.esperar_a(
                lambda: (lambda l: l if l[4] else None)(ff.guion(LUGAR)),
                que="the fullscreen control out of sight")
            self.assertEqual((dpr, escala, a, b), (1, str(ESCALA), v.ANCHO * ESCALA,
                                                   v.ALTO * ESCALA))
            self.assertEqual((x, y), (round(x), round(y)), "the picture off the pixels")
            png = ff.captura()
            carpeta = os.environ.get("GRAVANE_CAPTURAS")
            if carpeta:
                with open(os.path.join(carpeta, "firefox.png"), "wb") as f:
                    f.write(png)
            pantalla = w.captura_de_rgb(*nav.leer_png(png))
            malos = [(px, py) for px, py, c in cuadro.pixeles(0, 0, v.ANCHO - 1, v.ALTO - 1)
                     if v.fija(px, py) and any(
                         pantalla.pixel(int(x) + ESCALA * px + i, int(y) + ESCALA * py + j) != c
                         for i in range(ESCALA) for j in range(ESCALA))]
            self.assertEqual(malos[:10], [], "blurred or wrong on the screen")

            # A key as the keyboard gives it moves the piece; P pauses.
            pieza = self.esperar(ff, lambda s: len(s.tablero()) == 4 and v.columna_izquierda(s.tablero()) > 0,
                                 "the first piece in view").tablero()
            ff.tecla("Left")
            self.esperar(ff, lambda s: v.columna_izquierda(s.tablero()) == v.columna_izquierda(pieza) - 1,
                         "the piece one column left")
            ff.tecla("p")
            self.esperar(ff, v.esta_en_pausa, "the pause")
            if carpeta:
                with open(os.path.join(carpeta, "firefox-pausa.png"), "wb") as f:
                    f.write(ff.captura())

    def test_a_portals_guest_far_below_the_fold(self):
        temp = tempfile.mkdtemp(prefix="gravane-firefox-")
        self.addCleanup(shutil.rmtree, temp, True)
        sitio = w.copiar_sitio(self.carpeta, os.path.join(temp, "sitio"))
        with open(os.path.join(sitio, "lejos.html"), "w") as f:
            f.write(MARCO_LEJOS)
        with nav.Servidor(sitio) as servidor, marioneta.Firefox(1024, 768) as ff:
            ff.orden("WebDriver:Navigate", url=servidor.direccion + "lejos.html")

            def en_el_marco(guion):
                ff.en_marco("#f")
                try:
                    return ff.guion(guion)
                finally:
                    ff.arriba()
            estado = "return document.body && document.body.dataset.estado"
            v.esperar_a(lambda: en_el_marco(estado) == "clic", que="Click to play in the frame")
            ff.tecla("x")
            self.assertEqual(ff.guion("return document.getElementById('antes').value"), "x",
                             "the frame took the host's keys")
            ff.guion("scrollTo(0, 1400)")
            x, y, a, b = ff.guion("const r = document.getElementById('f')"
                                  ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]")
            self.assertEqual(en_el_marco(estado), "clic", "the game began without a click")
            # Marionette gives the frame's own input to the frame's context
            # (another process): the click and the keys are sent there.
            ff.en_marco("#f")
            ff.clic(a / 2, b / 2)
            ff.arriba()
            v.esperar_a(lambda: en_el_marco(estado) == "jugando", que="the game after the click")
            self.assertEqual(ff.guion("return document.activeElement.id"), "f")
            ff.en_marco("#f")
            pieza = self.esperar(ff, lambda s: len(s.tablero()) == 4, "a piece in view").tablero()
            for tecla in DESPLAZAN:
                ff.tecla(tecla)
            self.esperar(ff, lambda s: s.tablero() != pieza, "the piece moved by the keys")
            ff.arriba()
            self.assertEqual(ff.guion("return scrollY"), 1400, "the keys scrolled the host")
            ff.en_marco("#f")
            ff.tecla("Escape")
            ff.arriba()
            v.esperar_a(lambda: en_el_marco(estado) == "terminado", que="the cover after Esc")
            ff.en_marco("#f")
            for tecla in DESPLAZAN[:-1]:  # Space would press "Play again"
                ff.tecla(tecla)
            ff.arriba()
            self.assertEqual(ff.guion("return scrollY"), 1400, "the keys scrolled the host")
            carpeta = os.environ.get("GRAVANE_CAPTURAS")
            if carpeta:
                with open(os.path.join(carpeta, "firefox-portal.png"), "wb") as f:
                    f.write(ff.captura())


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: %s CARPETA_WEB [unittest options]" % sys.argv[0])
    Firefox.carpeta = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
