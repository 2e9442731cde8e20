"""The page in WebKit (WebKitGTK's MiniBrowser over WebDriver, the engine of
every browser on iPhones and iPads), the things that differ between engines:
it loads to playing (loaded unseen, behind "Click to play"), the picture on
the screen in whole-pixel blocks at 1 x and 2 x, keys move the piece, P
pauses, a hidden (minimised) page pauses, and a reload plays with the
server gone.

    prueba_webkit.py CARPETA_WEB [unittest options]

Skipped, saying why, where WebKitWebDriver or the MiniBrowser is missing.
With GRAVANE_CAPTURAS=FOLDER the screenshots are left there:
webkit-1x.png, webkit-2x.png and webkit-pausa.png.
"""

import os
import sys
import unittest

import ventana_web as w
import navegador as nav
import webdriver
from prueba_firefox import LUGAR

v = w.v

# The library's screen in memory (made opaque, as the canvas would show it),
# in _LEER_LIENZO's runs: what the game drew, whether or not the browser has
# put it on the canvas.
LEER_MEMORIA = w._LEER_LIENZO.replace("""  const c = document.getElementById(%r);
  if (!c || !c.width) return null;""" % w.LIENZO, """  const c = document.getElementById(%r), al = Module.__allegro;
  if (!c || !c.width || !al.screen) return null;""" % w.LIENZO).replace(
    """  const p = new Uint32Array(o.ctx.getImageData(0, 0, o.width, o.height).data.buffer);""",
    """  const p = new Uint32Array(Module.HEAPU8.buffer, al.screen, c.width * c.height)
    .map(x => x | 0xff000000);""")


class WebKit(unittest.TestCase):
    carpeta = None

    @classmethod
    def setUpClass(cls):
        falta = webdriver.falta()
        if falta:
            raise unittest.SkipTest(falta)

    def lienzo(self, wk, leer=w._LEER_LIENZO):
        ancho, alto, datos = wk.guion("return " + leer)
        return w.captura_de_rgba(ancho, alto, w.rgba_de_tramos(w.base64.b64decode(datos)))

    def esperar(self, wk, condicion, que, leer=w._LEER_LIENZO):
        return v.esperar_a(lambda: (lambda s: s if condicion(s) else None)(
            self.lienzo(wk, leer)), que=que)

    def guardar(self, wk, nombre):
        carpeta = os.environ.get("GRAVANE_CAPTURAS")
        png = wk.captura()
        if carpeta:
            with open(os.path.join(carpeta, nombre), "wb") as f:
                f.write(png)
        return png

    def jugar(self, wk, direccion=None):
        """Loads the page (or waits for the one loading), through "Click to
        play" if it asks, to the first frame."""
        if direccion:
            wk.orden("POST", "url", url=direccion)
        estado = v.esperar_a(lambda: (lambda e: e if e not in (None, "cargando") else None)(
            wk.guion(LUGAR)[0]), que="the page to leave its loading")
        if estado == "clic":
            boton = wk.orden("POST", "element", using="css selector", value="#empezar")
            wk.orden("POST", "element/%s/click" % next(iter(boton.values())))
            estado = v.esperar_a(lambda: (lambda e: e if e != "clic" else None)(
                wk.guion(LUGAR)[0]), que="the page to play after the click")
        self.assertEqual(estado, "jugando", "WebKit %s" % wk.version)
        return self.esperar(wk, v.es_cuadro_de_juego, "the first frame")

    def test_whole_pixel_blocks_at_1x_and_2x(self):
        with nav.Servidor(self.carpeta) as servidor:
            for ancho, alto, escala in ((800, 600, 1), (1360, 960, 2)):
                with self.subTest(escala=escala), webdriver.WebKit(ancho, alto) as wk:
                    cuadro = self.jugar(wk, servidor.direccion)
                    _, dice, dpr, (x, y, a, b), _ = v.esperar_a(
                        lambda: (lambda l: l if l[4] else None)(wk.guion(LUGAR)),
                        que="the fullscreen control out of sight")
                    self.assertEqual((dpr, dice, a, b), (1, str(escala), v.ANCHO * escala,
                                                         v.ALTO * escala))
                    self.assertEqual((x, y), (round(x), round(y)), "the picture off the pixels")
                    pantalla = w.captura_de_rgb(*nav.leer_png(self.guardar(
                        wk, "webkit-%dx.png" % escala)))
                    malos = [(px, py) for px, py, c in
                             cuadro.pixeles(0, 0, v.ANCHO - 1, v.ALTO - 1)
                             if v.fija(px, py) and any(
                                 pantalla.pixel(int(x) + escala * px + i,
                                                int(y) + escala * py + j) != c
                                 for i in range(escala) for j in range(escala))]
                    self.assertEqual(malos[:10], [], "blurred or wrong on the screen")

    def test_keys_the_pause_a_hidden_page_and_offline(self):
        servidor = nav.Servidor(self.carpeta)
        try:
            with webdriver.WebKit(1360, 960) as wk:
                # Loaded in a minimised window, the page waits behind "Click to
                # play", the game not begun, and plays once shown and focused.
                wk.orden("POST", "window/minimize")
                wk.orden("POST", "url", url=servidor.direccion)
                v.esperar_a(lambda: wk.guion(LUGAR)[0] == "clic", que="Click to play")
                self.assertFalse(wk.guion("return !!Module.calledRun"), "the game began unseen")
                wk.orden("POST", "window/maximize")
                wk.ventana(1360, 960)
                self.jugar(wk)
                # One visit is enough: its worker in control with its cache.
                v.esperar_a(lambda: wk.guion(
                    "caches.keys().then(k => window.__cacheListo = navigator.serviceWorker"
                    ".controller !== null && k.length === 1 && k[0].startsWith('gravane-'));"
                    "return window.__cacheListo === true"),
                    que="the service worker in control with its cache")
                pieza = self.esperar(wk, lambda s: len(s.tablero()) == 4 and
                                     v.columna_izquierda(s.tablero()) > 0, "the first piece in view").tablero()
                wk.tecla("Left")
                self.esperar(wk, lambda s: v.columna_izquierda(s.tablero()) == v.columna_izquierda(pieza) - 1,
                             "the piece one column left")
                wk.tecla("p")
                self.esperar(wk, v.esta_en_pausa, "the pause")
                self.guardar(wk, "webkit-pausa.png")
                wk.tecla("p")
                self.esperar(wk, lambda s: not v.esta_en_pausa(s), "the pause ended by P")

                # Minimised, the page is hidden and the game pauses; back, it
                # stays in the pause until P. A hidden page gets no animation
                # frames: the game's pause is seen in the screen's memory, and
                # on the canvas once back.
                wk.orden("POST", "window/minimize")
                self.assertEqual(wk.guion("return document.visibilityState"), "hidden")
                self.esperar(wk, v.esta_en_pausa, "the pause drawn while minimised", LEER_MEMORIA)
                wk.orden("POST", "window/maximize")
                wk.ventana(1360, 960)
                v.esperar_a(lambda: wk.guion("return document.visibilityState") == "visible",
                           que="the page visible again")
                self.esperar(wk, v.esta_en_pausa, "the pause kept once back")
                wk.tecla("p")
                self.esperar(wk, lambda s: not v.esta_en_pausa(s), "the pause ended by P")

                # With the server gone a reload plays.
                servidor.cerrar()
                servidor = None
                wk.orden("POST", "refresh")
                self.jugar(wk, wk.orden("GET", "url"))
        finally:
            if servidor is not None:
                servidor.cerrar()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: %s CARPETA_WEB [unittest options]" % sys.argv[0])
    WebKit.carpeta = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
