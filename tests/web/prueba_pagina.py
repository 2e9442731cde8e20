"""What only the page has: the first frame against the Linux build's, the fit
to every screen and frame, the touch buttons, fullscreen, waiting for the
player's attention, the hidden page's pause, the end and "play again", every
loading failure and damaged fonts, playing offline and installing, the zip.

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
DEDO = 48  # CSS pixels: the least a thumb hits surely

# Screens: name, CSS width and height, device pixels per CSS pixel, touch, the
# whole multiple of the picture in device pixels (None: fitted) and where the
# buttons go. Each tab takes its cases in turn: the phone is turned, then the
# window resized, as a player does.
PANTALLAS = [
    ("phone portrait", 390, 844, 3, True, None, "debajo"),
    ("phone turned to landscape", 844, 390, 3, True, 2, "lado"),
    ("small phone portrait", 360, 640, 2, True, 1, "debajo"),
    ("small phone landscape", 640, 360, 2, True, 1, "lado"),
    ("tablet portrait", 820, 1180, 2, True, 2, "debajo"),
    ("tablet landscape", 1180, 820, 2, True, 2, "lado"),
    ("desktop 800 x 600", 800, 600, 1, False, 1, "solo"),
    ("laptop at 1.25", 1280, 800, 1.25, False, 2, "solo"),
    ("laptop at 1.5", 1366, 768, 1.5, False, 2, "solo"),
    ("desktop at 3", 800, 600, 3, False, 3, "solo"),
    ("small window", 500, 360, 1, False, None, "solo"),
]
# Frames on a touch screen at 1 device pixel per CSS pixel: width, height,
# whole multiple (all fitted: the buttons take the room of a whole one).
MARCOS = [(680, 480, None), (800, 600, None), (375, 600, None)]

# A portal's page: the game in a frame of another site (127.0.0.1 and
# localhost), below the page's top and past its bottom edge, a field to
# type in that has the focus, and another after the frame for Tab.
MARCO = """<!DOCTYPE html><html><body style="margin:0;height:3000px">
<input id="antes" autofocus><iframe id="f" allow="fullscreen"
 style="border:0;position:absolute;top:500px;left:20px;width:680px;height:480px"></iframe>
<input id="despues"><script>
document.getElementById("f").src = location.protocol + "//" +
  (location.hostname === "localhost" ? "127.0.0.1" : "localhost") + ":" + location.port + "/";
</script></body></html>"""
# A portal's frame sandboxed without allow-same-origin.
MARCO_AISLADO = MARCO.replace('allow="fullscreen"', 'sandbox="allow-scripts"')
RECT_MARCO = ("(r => [r.x, r.y, r.width, r.height])"
              "(document.getElementById('f').getBoundingClientRect())")

# How the page is laid out: its viewport, the canvas and the shown buttons
# (id, x, y, width, height in CSS pixels), the scroll and the zoom.
DISPOSICION = """(() => {
  const r = e => { const b = e.getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; };
  const botones = [...document.querySelectorAll("#tactil button, #pantalla-completa")]
    .filter(e => e.getClientRects().length);
  const raiz = document.documentElement;
  return {vista: [innerWidth, innerHeight], dpr: devicePixelRatio,
          lienzo: r(document.getElementById("pantalla")),
          botones: botones.map(e => [e.id].concat(r(e))),
          scroll: [scrollX, scrollY, raiz.scrollWidth, raiz.scrollHeight],
          zoom: visualViewport ? visualViewport.scale : 1,
          escala: document.body.dataset.escala, disposicion: document.body.dataset.disposicion};
})()"""

# Loading that fails: what, files served damaged, the tab made ready before
# loading, the page to open, what is done once the game plays, a word of
# the message.
FALLOS = [
    ("gravane.wasm missing", {"/gravane.wasm": "falta"}, None, "", None, "gravane.wasm"),
    ("gravane.wasm cut short", {"/gravane.wasm": "corta"}, None, "", None, "damaged"),
    ("gravane.wasm stalled", {"/gravane.wasm": "atasca"}, None, "", None, "stopped"),
    ("gravane.js missing", {"/gravane.js": "falta"}, None, "", None, "gravane.js"),
    ("gravane.js cut short", {"/gravane.js": "corta"}, None, "", None, "damaged"),
    ("WebAssembly refused", {}, lambda p: p.enviar(
        "Page.addScriptToEvaluateOnNewDocument", source="WebAssembly.instantiate = () => "
        "Promise.reject(new WebAssembly.LinkError('refused by the browser'));"), "", None,
     "refused"),
    ("an error in play", {}, None, "", "setTimeout(() => { throw new Error('hundido'); })",
     "hundido"),
    ("a sandboxed frame", {}, lambda p: esperar_marcos(p), "marco.html", None, "allow-same-origin"),
]


def marco_de(navegador, pagina):
    """The tab of the frame a page holds, once the browser has attached it
    (Target.setAutoAttach, waiting): emulating a touch screen and the focus
    as the tab does, then let run."""
    for e in navegador.eventos("Target.attachedToTarget", pagina.sesion):
        if e["targetInfo"]["type"] == "iframe":
            marco = nav.Pagina(navegador, e["targetInfo"]["targetId"], e["sessionId"])
            if e.get("waitingForDebugger"):
                marco.enviar("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
                marco.enviar("Emulation.setFocusEmulationEnabled", enabled=True)
                marco.enviar("Runtime.runIfWaitingForDebugger")
            return marco
    return None


def esperar_marcos(p):
    p.enviar("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=True, flatten=True)


def leer_pantalla(pagina):
    """The canvas of a tab, as a ventana.Shot."""
    ancho, alto, datos = pagina.evaluar(w._LEER_LIENZO)
    return w.shot_de_rgba(ancho, alto, w.rgba_de_tramos(w.base64.b64decode(datos)))


def captura(pagina, nombre):
    """A screenshot of the tab for a person to look at, with $GRAVANE_CAPTURAS set."""
    carpeta = os.environ.get("GRAVANE_CAPTURAS")
    if carpeta:
        r = pagina.enviar("Page.captureScreenshot", format="png")
        with open(os.path.join(carpeta, nombre + ".png"), "wb") as f:
            f.write(w.base64.b64decode(r["data"]))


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
        # of one colour. 800 x 600 holds 1 x; 1400 x 1000 holds 2 x.
        for ancho, alto, escala in ((800, 600, 1), (1400, 1000, 2)):
            with self.subTest(window=(ancho, alto)):
                juego.pagina.enviar("Emulation.setDeviceMetricsOverride", width=ancho,
                                    height=alto, deviceScaleFactor=1, mobile=False)
                x, y, a, b = v.wait_for(
                    lambda: (lambda r: r if r and r[2] == v.WIDTH * escala and
                             abs(r[0] - (ancho - r[2]) / 2) <= 1 else None)(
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

    def test_fits_every_screen_in_whole_device_pixels_where_it_can(self):
        """One tab of each kind, its screen changed case after case (each
        phone turned from portrait to landscape among them): every case the
        whole picture and every button in view, nothing to scroll or zoom,
        and the promised whole multiple in device pixels on the screen."""
        paginas = {}
        for nombre, ancho, alto, dpr, tacto, escala, modo in PANTALLAS:
            with self.subTest(nombre):
                if tacto not in paginas:
                    paginas[tacto] = self.start_game(tactil=tacto)
                juego = paginas[tacto]
                vertical = alto > ancho
                juego.pagina.enviar("Emulation.setDeviceMetricsOverride", width=ancho, height=alto,
                                    deviceScaleFactor=dpr, mobile=tacto, screenOrientation={
                                        "type": "portraitPrimary" if vertical else
                                        "landscapePrimary", "angle": 0 if vertical else 90})
                d = self.dispuesta(juego.pagina, ancho, alto, tacto, escala, modo)
                if escala:
                    self.bloques_enteros(juego, juego.pagina, d, escala)
                if nombre == "phone portrait":
                    captura(juego.pagina, "movil-vertical")
                elif nombre == "phone turned to landscape":
                    captura(juego.pagina, "movil-horizontal")
                elif nombre == "tablet portrait":
                    captura(juego.pagina, "tableta")

    def dispuesta(self, pagina, ancho, alto, tacto, escala, modo=None):
        """The page laid out anew for a screen of ancho x alto, waited for
        (the browser lays out after the change), and all in view."""
        ultima = []

        def lista():
            d = pagina.evaluar(DISPOSICION)
            if d["vista"] != [ancho, alto] or modo not in (None, d["disposicion"]):
                return None
            ultima[:] = [d]
            try:
                self.en_vista(d, tacto, escala)
            except AssertionError:
                return None
            return d
        try:
            return v.wait_for(lambda: lista(), timeout=10, what="the page laid out")
        except v.TimeoutExpired:
            if not ultima:
                raise
            self.en_vista(ultima[0], tacto, escala)
            raise

    def en_vista(self, d, tacto, escala):
        """The picture and the buttons of a laid-out page (DISPOSICION) all in view."""
        ancho, alto = d["vista"]
        x, y, a, b = d["lienzo"]

        def dentro(x, y, a, b):
            return x >= -0.01 and y >= -0.01 and x + a <= ancho + 0.01 and y + b <= alto + 0.01
        self.assertTrue(dentro(x, y, a, b), "picture %s beyond %s" % (d["lienzo"], d["vista"]))
        self.assertAlmostEqual(a / b, v.WIDTH / v.HEIGHT, delta=0.01)
        self.assertEqual(d["scroll"][:2], [0, 0])
        self.assertLessEqual(d["scroll"][2], ancho, "the page scrolls across")
        self.assertLessEqual(d["scroll"][3], alto, "the page scrolls down")
        self.assertEqual(d["zoom"], 1)
        ids = [boton[0] for boton in d["botones"]]
        if tacto:
            self.assertEqual(sorted(set(ids) & set(BOTONES)), sorted(BOTONES))
        for boton, bx, by, ba, bb in d["botones"]:
            self.assertTrue(dentro(bx, by, ba, bb), "%s beyond the screen" % boton)
            if boton in BOTONES:
                self.assertGreaterEqual(min(ba, bb), DEDO, boton)
                self.assertFalse(bx < x + a and x < bx + ba and by < y + b and y < by + bb,
                                 "%s over the picture" % boton)
        if escala:
            self.assertEqual(d["escala"], str(escala))
            self.assertAlmostEqual(a * d["dpr"], v.WIDTH * escala, delta=0.05)
            for borde in (x, y):
                self.assertAlmostEqual(borde * d["dpr"], round(borde * d["dpr"]), delta=0.05,
                                       msg="the picture off the device pixels")
        else:
            self.assertEqual(d["escala"], "ajustada")

    def bloques_enteros(self, juego, pagina, d, escala):
        """Every unchanging game pixel of a strip across the playfield's borders
        and of the legend a square of escala x escala device pixels of its colour."""
        cuadro = juego.screenshot()
        x, y = d["lienzo"][:2]
        por = escala / d["dpr"]  # CSS pixels per game pixel
        for gx, gy, ga, gb in ((232, 300, 216, 4), (500, 440, 100, 20)):
            ancho, alto, rgb = pagina.captura_png(x + gx * por, y + gy * por, ga * por, gb * por)
            self.assertEqual((ancho, alto), (ga * escala, gb * escala))
            shot = w.shot_de_rgb(ancho, alto, rgb)
            malos = [(gx + i, gy + j) for i in range(ga) for j in range(gb)
                     if v.fija(gx + i, gy + j) and any(
                         shot.pixel(escala * i + k, escala * j + m) != cuadro.pixel(gx + i, gy + j)
                         for k in range(escala) for m in range(escala))]
            self.assertEqual(malos[:10], [], "not whole blocks of %d device pixels" % escala)

    def test_in_a_portals_frame(self):
        """The page in a frame of another site, on a touch screen: taking the
        keys never scrolls the host (the frame runs past the host's bottom
        edge), nor do the keys; it fits each frame size with its buttons, and
        Tab leaves it."""
        def antes(p):
            esperar_marcos(p)
            p.enviar("Emulation.setDeviceMetricsOverride", width=1024, height=900,
                     deviceScaleFactor=1, mobile=False)
        juego = self.start_bare(tactil=True, consulta="marco.html", archivos={"marco.html": MARCO},
                                antes=antes)
        anfitrion = juego.pagina
        marco = v.wait_for(lambda: marco_de(self.display.navegador, anfitrion),
                           what="the frame's target")
        self.addCleanup(setattr, juego, "pagina", anfitrion)
        juego.pagina = marco  # the picture and the state read in the frame
        juego.display.pagina = anfitrion  # the keys to the tab, as a player's go
        juego.wait_screen(v.is_game_frame, what="the first frame in the frame")
        self.assertEqual(anfitrion.evaluar("scrollY"), 0, "the focus scrolled the host")
        antes = pieza(juego.screenshot())
        for tecla in ("Down", "space", "Down"):
            juego.key(tecla)
        juego.wait_screen(lambda s: pieza(s) != antes, what="the piece moved by the keys")
        self.assertEqual(anfitrion.evaluar("scrollY"), 0, "the keys scrolled the host")
        for ancho, alto, escala in MARCOS:
            with self.subTest(frame=(ancho, alto)):
                anfitrion.evaluar("(f => { f.style.width = '%dpx'; f.style.height = '%dpx'; })"
                                  "(document.getElementById('f'))" % (ancho, alto))
                self.dispuesta(marco, ancho, alto, True, escala)
                if (ancho, alto) == (680, 480):
                    captura(anfitrion, "marco")
        anfitrion.tecla("Tab", True)
        anfitrion.tecla("Tab", False)
        anfitrion.esperar("document.activeElement.id === 'despues'", que="Tab to leave the game")
        self.assertEqual(anfitrion.evaluar("scrollY"), 0)

    def test_click_to_play_holds_the_board_still(self):
        """Opened behind another tab the page cannot take the keys: it waits
        behind "Click to play", the game not begun, until a click."""
        delante = self.display.navegador.abrir("about:blank")
        self.addCleanup(delante.cerrar)
        juego = self.start_bare(antes=lambda p: (
            p.enviar("Emulation.setFocusEmulationEnabled", enabled=False),
            delante.enviar("Page.bringToFront")))
        juego.pagina.esperar("document.body.dataset.estado === 'clic'", que="Click to play")
        self.assertFalse(juego.pagina.evaluar("!!Module.calledRun"), "the game began unseen")
        self.assertFalse(v.is_game_frame(juego.screenshot()))
        juego.pagina.enviar("Page.bringToFront")
        juego.pagina.enviar("Emulation.setFocusEmulationEnabled", enabled=True)
        x, y, a, b = rect(juego, "#empezar") or rect(juego, "#" + w.LIENZO)
        for tipo in ("mousePressed", "mouseReleased"):
            juego.pagina.enviar("Input.dispatchMouseEvent", type=tipo, x=x + a / 2, y=y + b / 2,
                                button="left", clickCount=1)
        juego.wait_screen(v.is_game_frame, what="the first frame after the click")
        self.assertEqual(juego.esc_until_exit(), 0)

    def test_installable_and_offline_after_one_visit(self):
        """One visit leaves the game in the service worker's cache: with the
        server gone a reload plays. A new release's worker replaces the
        cache rather than adding to it. Chromium finds nothing against
        installing the page."""
        juego = self.start_game()
        juego.pagina.esperar(
            "navigator.serviceWorker.controller !== null && caches.keys().then(k => "
            "k.length === 1 && k[0] === %r)" % ("gravane-" + v.VERSION), promesa=True,
            que="the service worker in control with its cache")
        errores = juego.pagina.enviar("Page.getInstallabilityErrors")["installabilityErrors"]
        self.assertEqual(errores, [])
        manifiesto = juego.pagina.enviar("Page.getAppManifest")
        self.assertEqual(manifiesto.get("errors"), [])
        puerto = int(juego.servidor.url.rsplit(":", 1)[1].strip("/"))
        juego.servidor.close()
        juego.servidor = None
        self.assertEqual(juego.esc_until_exit(), 0)
        juego.pagina.enviar("Page.reload", ignoreCache=True)
        juego.proc.returncode = None
        juego.wait_window()
        juego.wait_screen(v.is_game_frame, what="the first frame with the server gone")
        # The next release: its worker installs beside, then takes over alone.
        sw = os.path.join(juego.sitio, "sw.js")
        with open(sw) as f:
            texto = f.read()
        with open(sw, "w") as f:
            f.write(texto.replace('"gravane-%s"' % v.VERSION, '"gravane-siguiente"'))
        juego.servidor = nav.Servidor(juego.sitio, puerto=puerto)
        juego.pagina.evaluar("navigator.serviceWorker.getRegistration().then(r => r.update())",
                             promesa=True)
        juego.pagina.esperar("caches.keys().then(k => k.length === 1 && k[0] === "
                             "'gravane-siguiente')", promesa=True,
                             que="the new release's cache alone")

    def test_fullscreen_and_its_esc_leave_the_game_playing(self):
        """The page's own control on a touch screen; the Esc that leaves
        fullscreen is the browser's, and the game plays on."""
        juego = self.start_game(tactil=True)
        x, y, a, b = rect(juego, "#pantalla-completa")
        juego.pagina.toque("touchStart", [(x + a / 2, y + b / 2)])
        juego.pagina.toque("touchEnd", [])
        juego.pagina.esperar("document.fullscreenElement !== null", que="fullscreen")
        captura(juego.pagina, "pantalla-completa")
        juego.key("Escape")
        juego.pagina.esperar("document.fullscreenElement === null", que="fullscreen left by Esc")
        # Still playing: a key still moves the piece.
        antes = pieza(juego.screenshot())
        juego.key("Down")
        juego.key("Down")
        juego.wait_screen(lambda s: pieza(s) != antes, what="the game still playing")
        self.assertEqual(juego.pagina.evaluar("document.body.dataset.estado"), "jugando")
        self.assertEqual(juego.esc_until_exit(), 0)

    def test_hidden_it_never_plays_with_the_browsers_throttling(self):
        """In a browser that slows hidden pages' timers as players' browsers
        do: a tab opened behind (hidden) waits, the game not begun; shown, it
        begins; hidden again (the tab loses the emulated focus that showed
        it), it goes into its pause and stays there, the board still, until
        shown again and P pressed."""
        with nav.Navegador(estrangulado=True) as navegador, nav.Servidor(self.binary) as web:
            pagina = navegador.abrir(web.url, fondo=True)

            def oculta_un_rato():
                """Waits for the hidden page's timers to have run a few times."""
                pagina.esperar("document.visibilityState === 'hidden'", que="the page hidden")
                pagina.evaluar("window.__vueltas = 0; setInterval(() => window.__vueltas++, 200)")
                pagina.esperar("window.__vueltas >= 3", que="hidden timers")
            pagina.esperar("document.body.dataset.estado === 'clic'", que="Click to play")
            oculta_un_rato()
            self.assertFalse(pagina.evaluar("!!Module.calledRun"), "the game began hidden")
            pantalla = lambda: leer_pantalla(pagina)
            pagina.enviar("Emulation.setFocusEmulationEnabled", enabled=True)
            pagina.esperar("document.body.dataset.estado === 'jugando'",
                           que="the game begun once shown")
            antes = v.wait_for(lambda: (lambda s: s if v.is_game_frame(s) and pieza(s) else None)(
                pantalla()), what="a piece falling")
            pagina.enviar("Emulation.setFocusEmulationEnabled", enabled=False)
            oculta_un_rato()
            pagina.enviar("Emulation.setFocusEmulationEnabled", enabled=True)
            quieta = v.wait_for(lambda: (lambda s: s if v.is_paused(s) else None)(pantalla()),
                                what="the pause once shown")
            self.assertLessEqual(v.lowest(pieza(quieta)) - v.lowest(pieza(antes)), 1,
                                 "the piece fell while hidden")
            pagina.tecla("p", True)
            pagina.tecla("p", False)
            v.wait_for(lambda: not v.is_paused(pantalla()), what="the pause ended by P")

    def test_every_loading_failure_ends_in_a_message_with_a_retry(self):
        for que, danos, antes, consulta, luego, palabra in FALLOS:
            with self.subTest(que):
                juego = self.start_bare(danos=danos, antes=antes, consulta=consulta,
                                        archivos={"marco.html": MARCO_AISLADO})
                try:
                    pagina = juego.pagina
                    if consulta:
                        pagina = v.wait_for(lambda: marco_de(self.display.navegador, juego.pagina),
                                            what="the frame's target")
                    if luego:
                        pagina.esperar("document.body.dataset.estado === 'jugando'",
                                       que="the game playing")
                        pagina.evaluar(luego)
                    dicho = pagina.esperar(
                        "document.body.dataset.estado === 'error' && "
                        "[document.getElementById('mensaje-texto').textContent, "
                        "!document.getElementById('reintentar').hidden]", limite=40,
                        que="the page's message")
                    self.assertIn(palabra, dicho[0])
                    self.assertTrue(dicho[1] or consulta, "no way to try again")
                finally:
                    juego.close()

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
            juego.wait_screen(v.is_game_over_box, timeout=120, what="the game-over box",
                              still=v.STILL)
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
        # The picture covered: the game drew the next game's board before ending.
        self.assertEqual(rect(juego, "#fin"), rect(juego, "#" + w.LIENZO))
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
            ("opened as a file", None, "document.body !== null && "
             "document.body.dataset.estado === 'error' && "
             "document.getElementById('mensaje-texto').innerText", "web server"),
        ]
        with nav.Servidor(self.binary) as servidor:
            for que, antes, texto, palabra in casos:
                with self.subTest(que):
                    url = ("file://" + os.path.join(self.binary, "index.html")
                           if que == "opened as a file" else servidor.url)
                    pagina = self.display.navegador.abrir(url, antes=antes)
                    try:
                        dicho = pagina.esperar(texto, que="the page's notice")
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
            try:
                datos = pagina.evaluar(w._LEER_LIENZO)
            except nav.ErrorProtocolo:
                return None  # the page between two documents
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
