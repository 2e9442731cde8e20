"""What only the page has: the first frame against the Linux build's, its scale,
the touch buttons, the end and "play again", damaged fonts, the zip.

    prueba_pagina.py CARPETA_WEB FONTS LINUX_GAME ZIP [unittest options]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import zipfile

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "reliability"))
import ventana_web as w  # noqa: E402
import navegador as nav  # noqa: E402
import fuentes_danadas as fd  # noqa: E402

v = w.v
PantallaX, JuegoX = v.Display, v.Game  # the real X ones, kept before the page takes their place
MENSAJE = "Unable to load the game's fonts"

# The touch buttons: id, the key it holds.
BOTONES = {"t-izquierda": "Left", "t-derecha": "Right", "t-girar": "Up", "t-bajar": "Down",
           "t-pausa": "p", "t-enter": "Return"}
DEDO = 40  # CSS pixels: the least a finger can hit


def pieza(shot):
    board = shot.board()
    v.only_kind(board)
    return board


def rect(juego, selector):
    """(x, y, width, height) of an element, or None when it is not shown."""
    return juego.pagina.evaluar(
        "(e => { if (!e || getComputedStyle(e).display === 'none' || !e.getClientRects().length)"
        " return null; const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height];"
        " })(document.querySelector(%r))" % selector)


def distintos(shot, referencia):
    """The unchanging pixels where two pictures differ."""
    return [(x, y, c, referencia.pixel(x, y))
            for x, y, c in shot.pixels(0, 0, v.WIDTH - 1, v.HEIGHT - 1)
            if v.fija(x, y) and c != referencia.pixel(x, y)]


class Pagina(v.GameTestCase):
    linux = None
    zip = None

    def linux_primer_cuadro(self):
        with PantallaX() as pantalla, JuegoX(pantalla, self.linux, self.fonts) as juego:
            juego.wait_window()
            juego.focus()
            cuadro = juego.wait_screen(v.is_game_frame, what="the Linux build's first frame")
            self.assertEqual(juego.title(), v.TITLE)
            juego.close_button()
            self.assertEqual(juego.wait_exit(), 0)
        return cuadro

    def test_first_frame_is_the_linux_builds_and_scales_crisply(self):
        nativo = self.linux_primer_cuadro()
        juego = self.start_game(first_frame=False)
        self.assertEqual(juego.title(), v.TITLE)
        self.assertEqual(juego.geometry(), (v.WIDTH, v.HEIGHT))
        ultima = []

        def igual(s):
            ultima[:] = [s]
            return v.is_game_frame(s) and not distintos(s, nativo)
        try:
            juego.wait_screen(igual, what="the Linux build's unchanging picture")
        except v.TimeoutExpired:
            if not ultima:
                raise
            self.fail("pixels differ: %s" % distintos(ultima[0], nativo)[:10])

        # On the screen: centred across, at a whole scale, every game pixel a square
        # of one colour. 1024 x 768 holds 1 x; 1400 x 1000 holds 2 x.
        for ancho, alto, escala in ((1024, 768, 1), (1400, 1000, 2)):
            with self.subTest(window=(ancho, alto)):
                juego.pagina.enviar("Emulation.setDeviceMetricsOverride", width=ancho,
                                    height=alto, deviceScaleFactor=1, mobile=False)
                x, y, a, b = v.wait_for(
                    lambda: (lambda r: r if r and r[2] == v.WIDTH * escala else None)(
                        rect(juego, "#" + w.LIENZO)), what="the canvas at %d x" % escala)
                self.assertEqual(b, v.HEIGHT * escala)
                self.assertLessEqual(abs(x - (ancho - a) / 2), 1, "not centred across")
                self.assertTrue(0 <= y and y + b <= alto, "not wholly in the window")
                pantalla, medida = juego.screen_capture()
                self.assertEqual(medida, escala)
                malos = [(px, py) for px, py, c in nativo.pixels(0, 0, v.WIDTH - 1, v.HEIGHT - 1)
                         if v.fija(px, py) and any(
                             pantalla.pixel(escala * px + i, escala * py + j) != c
                             for i in range(escala) for j in range(escala))]
                self.assertEqual(malos[:10], [], "blurred or wrong on the screen")
        self.assertEqual(juego.esc_until_exit(), 0)

    def test_below_one_times_it_stays_at_one_scrollable_and_the_keys_never_scroll(self):
        juego = self.start_game()
        juego.pagina.enviar("Emulation.setDeviceMetricsOverride", width=500, height=360,
                            deviceScaleFactor=1, mobile=False)
        v.wait_for(lambda: rect(juego, "#" + w.LIENZO)[2:] == [v.WIDTH, v.HEIGHT] and
                   juego.pagina.evaluar("innerWidth") == 500, what="the canvas at 1 x")
        antes = pieza(juego.screenshot())
        # Arrows and Space scroll a page that overflows unless it stops them.
        for tecla in ("Down", "Right", "space", "Down"):
            juego.key(tecla)
        juego.wait_screen(lambda s: pieza(s) != antes, what="the piece moved by the keys")
        self.assertEqual(juego.pagina.evaluar("[scrollX, scrollY]"), [0, 0])
        # The whole canvas can be scrolled to: none of it before the page's
        # start, none beyond its scrollable size.
        x, y, ancho, alto = juego.pagina.evaluar(
            "(r => [r.x + scrollX, r.y + scrollY, document.documentElement.scrollWidth,"
            " document.documentElement.scrollHeight])"
            "(document.getElementById(%r).getBoundingClientRect())" % w.LIENZO)
        self.assertGreaterEqual(x, 0)
        self.assertGreaterEqual(y, 0)
        self.assertGreaterEqual(ancho, x + v.WIDTH)
        self.assertGreaterEqual(alto, y + v.HEIGHT)
        self.assertEqual(juego.esc_until_exit(), 0)

    def test_touch_buttons(self):
        sin = self.start_game()
        self.assertIsNone(rect(sin, "#tactil"), "touch buttons shown without a touch screen")
        sin.close()

        juego = self.start_game(tactil=True)
        for boton in BOTONES:
            r = rect(juego, "#" + boton)
            self.assertIsNotNone(r, boton + " not shown on a touch screen")
            self.assertGreaterEqual(min(r[2], r[3]), DEDO, boton)

        def centro(boton):
            x, y, a, b = rect(juego, "#" + boton)
            return (x + a / 2, y + b / 2)

        def tocar_hasta(boton, condicion, que):
            """The button held until the screen shows condicion; the keyboard
            press of a key nobody reads keeps the library from repeating it."""
            juego.pagina.toque("touchStart", [centro(boton)])
            try:
                juego.key(v.UNREAD_KEY, 30)
                return juego.wait_screen(condicion, what=que)
            finally:
                juego.pagina.toque("touchEnd", [])

        def en_vista(s):
            p = pieza(s)
            return len(p) == 4 and v.lowest(p) >= 6
        shot = tocar_hasta("t-bajar", lambda s: v.lowest(pieza(s)) >= 3, "Down by touch")
        if not en_vista(shot):
            shot = juego.wait_screen(en_vista, what="the piece in view")
        col = v.leftmost(pieza(shot))
        shot = tocar_hasta("t-izquierda", lambda s: v.leftmost(pieza(s)) == col - 1, "one left")
        antes = pieza(shot)
        forma = v.turned_clockwise(antes)
        shot = tocar_hasta("t-girar", lambda s: len(pieza(s)) == 4 and
                           v.normalise(pieza(s)) == forma, "the turn by touch")
        shot = tocar_hasta("t-pausa", v.is_paused, "the pause by touch")
        tocar_hasta("t-pausa", lambda s: not v.is_paused(s), "the pause ended by touch")
        # Held, the button repeats as a held key does: the piece to the wall.
        juego.pagina.toque("touchStart", [centro("t-derecha")])
        try:
            juego.wait_screen(lambda s: v.rightmost(pieza(s)) == 9, what="held right to the wall")
        finally:
            juego.pagina.toque("touchEnd", [])
        # Down held to the end of the game; Enter starts a new one.
        juego.pagina.toque("touchStart", [centro("t-bajar")])
        try:
            juego.wait_screen(v.is_game_over_box, timeout=120, what="the game-over box")
        finally:
            juego.pagina.toque("touchEnd", [])
        tocar_hasta("t-enter", lambda s: not v.is_game_over_box(s) and len(s.board()) <= 4,
                    "a new game by touch")
        self.assertEqual(juego.esc_until_exit(), 0)

    def test_esc_ends_the_game_and_the_page_offers_another(self):
        juego = self.start_game()
        self.assertEqual(juego.esc_until_exit(), 0)
        self.assertIsNotNone(rect(juego, "#fin"), "no end notice")
        self.assertIn("ended", juego.pagina.evaluar("document.getElementById('fin').textContent"))
        x, y, a, b = rect(juego, "#otra-vez")
        for tipo in ("mousePressed", "mouseReleased"):
            juego.pagina.enviar("Input.dispatchMouseEvent", type=tipo, x=x + a / 2, y=y + b / 2,
                                button="left", clickCount=1)
        juego.proc.returncode = None
        juego.wait_window()
        juego.wait_screen(v.is_game_frame, what="the new game's first frame")
        self.assertEqual(juego.esc_until_exit(), 0)

    def test_without_webassembly_or_scripts_the_page_says_so(self):
        casos = [
            ("no WebAssembly", lambda p: p.enviar("Page.addScriptToEvaluateOnNewDocument",
                                                   source="delete window.WebAssembly;"),
             # Before the page's body is parsed there is nothing to read yet.
             "document.body !== null && document.body.dataset.estado === 'sin-wasm' && "
             "document.getElementById('mensaje').innerText", "WebAssembly"),
            ("scripts off", lambda p: p.enviar("Emulation.setScriptExecutionDisabled", value=True),
             "document.readyState === 'complete' && document.body.innerText", "JavaScript"),
        ]
        with nav.Servidor(self.binary) as servidor:
            for que, antes, texto, palabra in casos:
                with self.subTest(que):
                    pagina = self.display.navegador.abrir(servidor.url, antes=antes)
                    try:
                        dicho = v.wait_for(lambda: pagina.evaluar(texto), what="the page's notice")
                        self.assertIn(palabra, dicho)
                    finally:
                        pagina.cerrar()

    def test_damaged_fonts_give_the_message_never_a_hang(self):
        """A sample of the damaged-font cases: every fourth case of each font,
        as plain files (a page gets bytes or none, never a folder or a pipe),
        and a missing font. Each plays or ends with the game's message."""
        todas = [c for c in fd.casos(self.fonts) if isinstance(c[2], bytes)]
        casos = []
        for fuente in v.FONT_FILES:
            suyas = [c for c in todas if c[1] == fuente]
            casos += suyas[::4] + [("%s-falta" % fuente.split(".")[0], fuente, None)]
        temp = tempfile.mkdtemp(prefix="gravane-danadas-web-")
        self.addCleanup(shutil.rmtree, temp, True)
        jugaron = mensajes = 0
        for nombre, fuente, contenido in casos:
            with self.subTest(case=nombre):
                carpeta = tempfile.mkdtemp(dir=temp)
                for f in v.FONT_FILES:
                    shutil.copy(os.path.join(self.fonts, f), carpeta)
                if contenido is None:
                    os.remove(os.path.join(carpeta, fuente))
                else:
                    fd.colocar(carpeta, fuente, contenido)
                juego = self.start_bare(fonts=carpeta)
                try:
                    que = v.wait_for(lambda: (
                        "mensaje" if juego.proc.poll() is not None else
                        "juega" if v.is_game_frame(juego.screenshot()) else None),
                        what="the game to play or give its message")
                    if que == "juega":
                        jugaron += 1
                        self.assertEqual(juego.esc_until_exit(), 0)
                    else:
                        mensajes += 1
                        self.assertEqual(juego.wait_exit(), 255, juego.stderr())
                        self.assertEqual(juego.messages(), [[MENSAJE]])
                    if nombre.endswith("-intacta"):
                        self.assertEqual(que, "juega")
                finally:
                    juego.close()
        print("%d cases: %d played, %d gave the message" % (len(casos), jugaron, mensajes),
              file=sys.stderr)

    def test_zip_served_from_a_fresh_folder(self):
        temp = tempfile.mkdtemp(prefix="gravane-zip-web-")
        self.addCleanup(shutil.rmtree, temp, True)
        # The folder's files at the zip's top, where a game portal looks for index.html.
        with zipfile.ZipFile(self.zip) as z:
            self.assertEqual(sorted(z.namelist()), sorted(os.listdir(self.binary)))
            z.extractall(temp)
        carpeta = temp
        # Port 0: the server takes a free port itself and names it on its first line
        # ("Serving HTTP on 127.0.0.1 port N ..."), so no other program can take it between.
        servidor = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "--bind", "127.0.0.1",
                                     "0"], cwd=carpeta, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(lambda: (servidor.kill(), servidor.wait(), servidor.stdout.close()))
        linea = servidor.stdout.readline()
        puerto = re.search(r" port (\d+) ", linea)
        self.assertIsNotNone(puerto, "http.server's first line: %r" % linea)
        url = "http://127.0.0.1:%s/" % puerto.group(1)

        def responde():
            try:
                with urllib.request.urlopen(url, timeout=5) as r:
                    return r.status == 200
            except OSError:
                return servidor.poll() is not None and self.fail("http.server ended")
        v.wait_for(responde, interval=0.1, what="http.server to answer")
        pagina = self.display.navegador.abrir(url)
        self.addCleanup(pagina.cerrar)

        def cuadro():
            datos = pagina.evaluar(w._LEER_LIENZO)
            if not datos:
                return None
            ancho, alto, b64 = datos
            shot = w.shot_de_rgba(ancho, alto, w.rgba_de_tramos(w.base64.b64decode(b64)))
            try:
                return v.is_game_frame(shot)
            except AssertionError:
                return None
        v.wait_for(cuadro, what="the first frame from the unzipped folder")


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    carpeta, fuentes, Pagina.linux, Pagina.zip = (os.path.abspath(a) for a in sys.argv[1:5])
    w.usar_la_pagina(carpeta, fuentes)
    unittest.main(argv=sys.argv[:1] + sys.argv[5:], verbosity=2)


if __name__ == "__main__":
    main()
