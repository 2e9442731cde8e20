"""What only the page has: the first frame against the Linux build's, the fit
to every screen and frame, the touch buttons, fullscreen, waiting for the
player's attention, the hidden page's pause, the end and "play again", every
loading failure and damaged fonts, playing offline and installing, the zip.

    prueba_pagina.py CARPETA_WEB FONTS LINUX_GAME ZIP [unittest options]
"""

import json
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
PantallaX, JuegoX = v.Pantalla, v.Juego  # the real X ones, kept before the page takes their place
MENSAJE = "Unable to load the game's fonts"

# The touch buttons: id, the key it holds.
BOTONES = {"t-izquierda": "Left", "t-derecha": "Right", "t-girar": "Up", "t-bajar": "Down",
           "t-pausa": "p", "t-enter": "Return"}
DEDO = 48  # CSS pixels: the least a thumb hits surely

# Screens: name, CSS width and height, device pixels per CSS pixel, touch, the
# whole multiple of the picture in device pixels (None: fitted), where the
# buttons go and the safe-area insets (a notch, a home bar: CSS pixels kept
# free at each edge). Each tab takes its cases in turn: the phone is turned,
# then the window resized, as a player does.
PANTALLAS = [
    ("phone portrait", 390, 844, 3, True, None, "debajo", None),
    ("phone turned to landscape", 844, 390, 3, True, 2, "lado", None),
    ("notched phone portrait", 390, 844, 3, True, None, "debajo", {"top": 47, "bottom": 34}),
    ("notched phone landscape", 844, 390, 3, True, 2, "lado",
     {"left": 47, "right": 47, "bottom": 21}),
    ("small phone portrait", 360, 640, 2, True, 1, "debajo", None),
    ("small phone landscape", 640, 360, 2, True, 1, "lado", None),
    ("tablet portrait", 820, 1180, 2, True, 2, "debajo", None),
    ("tablet landscape", 1180, 820, 2, True, 2, "lado", None),
    ("desktop 800 x 600", 800, 600, 1, False, 1, "solo", None),
    ("laptop at 1.25", 1280, 800, 1.25, False, 2, "solo", None),
    ("laptop at 1.5", 1366, 768, 1.5, False, 2, "solo", None),
    ("desktop at 3", 800, 600, 3, False, 3, "solo", None),
    ("small window", 500, 360, 1, False, None, "solo", None),
]
# Frames on a touch screen at 1 device pixel per CSS pixel: width, height,
# whole multiple (all fitted: the buttons take the room of a whole one;
# below 680 x 480 device pixels the picture is drawn smoothed).
MARCOS = [(680, 480, None), (800, 600, None), (375, 600, None), (800, 450, None),
          (640, 360, None)]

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
# A portal's page with the game far below its fold, in a frame of another
# site: it keeps what the frame posts; a field has the keys, another after
# the frame takes them at Tab.
MARCO_LEJOS = """<!DOCTYPE html><html><body style="margin:0;height:4000px">
<input id="antes" autofocus><iframe id="f"
 style="border:0;position:absolute;top:1500px;left:20px;width:800px;height:450px"></iframe>
<input id="despues" style="position:absolute;top:1960px;left:20px"><script>
window.dichos = [];
addEventListener("message", e => {
  if (e.source === document.getElementById("f").contentWindow) dichos.push(e.data);
});
document.getElementById("f").src = location.protocol + "//" +
  (location.hostname === "localhost" ? "127.0.0.1" : "localhost") + ":" + location.port + "/";
</script></body></html>"""
# Keys that scroll a page.
DESPLAZAN = ("Down", "Up", "Next", "Prior", "End", "Home", "space")
# A portal's narrow frame sandboxed without allow-same-origin.
MARCO_AISLADO = MARCO.replace('allow="fullscreen"', 'sandbox="allow-scripts"').replace(
    "width:680px;height:480px", "width:320px;height:400px")
RECT_MARCO = ("(r => [r.x, r.y, r.width, r.height])"
              "(document.getElementById('f').getBoundingClientRect())")

# The message box and the viewport: [x, y, width, height], [width, height].
CAJA_MENSAJE = ("(b => [[b.x, b.y, b.width, b.height], [innerWidth, innerHeight]])"
                "(document.getElementById('mensaje').getBoundingClientRect())")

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
          suavizado: getComputedStyle(document.getElementById("pantalla")).imageRendering,
          escala: document.body.dataset.escala, disposicion: document.body.dataset.disposicion};
})()"""

# Loading that fails: what, files served damaged, the tab made ready before
# loading, the page to open, what is done once the page is in a state
# (state, script), the words of the message.
FALLOS = [
    ("gravane.wasm missing", {"/gravane.wasm": "falta"}, None, "", None,
     "The game's file gravane.wasm could not be loaded (404 Not Found)."),
    ("fuente.pcx missing", {"/fuente.pcx": "falta"}, None, "", None,
     "The game's file fuente.pcx could not be loaded (404 Not Found)."),
    ("gravane.wasm cut short", {"/gravane.wasm": "corta"}, None, "", None, "damaged"),
    ("gravane.wasm stalled", {"/gravane.wasm": "atasca"}, None, "", None, "stopped"),
    ("gravane.js missing", {"/gravane.js": "falta"}, None, "", None, "gravane.js"),
    ("gravane.js cut short", {"/gravane.js": "corta"}, None, "", None, "damaged"),
    ("WebAssembly refused", {}, lambda p: p.enviar(
        "Page.addScriptToEvaluateOnNewDocument", source="WebAssembly.instantiate = () => "
        "Promise.reject(new WebAssembly.LinkError('refused by the browser'));"), "", None,
     "refused"),
    ("an error in play", {}, None, "",
     ("jugando", "setTimeout(() => { throw new Error('hundido'); })"),
     "The game stopped: Uncaught Error: hundido."),
    ("an error before the game began", {}, lambda p: esperar_marcos(p), "portal.html",
     ("clic", "setTimeout(() => { throw new Error('temprano'); })"),
     "The game could not start: Uncaught Error: temprano."),
    ("a sandboxed frame", {}, lambda p: esperar_marcos(p), "marco.html", None, "allow-same-origin"),
]


def marco_de(navegador, pagina, tactil=True):
    """The tab of the frame a page holds, once the browser has attached it
    (Target.setAutoAttach, waiting): emulating a touch screen and the focus
    as the tab does (tactil), or as it is (the focus the host's to give),
    then let run."""
    for e in navegador.eventos("Target.attachedToTarget", pagina.sesion):
        if e["targetInfo"]["type"] == "iframe":
            marco = nav.Pagina(navegador, e["targetInfo"]["targetId"], e["sessionId"])
            if e.get("waitingForDebugger"):
                if tactil:
                    marco.enviar("Emulation.setTouchEmulationEnabled", enabled=True,
                                 maxTouchPoints=5)
                    marco.enviar("Emulation.setFocusEmulationEnabled", enabled=True)
                marco.enviar("Runtime.runIfWaitingForDebugger")
            return marco
    return None


def clic(pagina, x, y):
    """A click of the mouse's left button at (x, y), CSS pixels of the tab."""
    for tipo in ("mousePressed", "mouseReleased"):
        pagina.enviar("Input.dispatchMouseEvent", type=tipo, x=x, y=y, button="left",
                      clickCount=1)


def esperar_marcos(p):
    p.enviar("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=True, flatten=True)


def leer_pantalla(pagina):
    """The canvas of a tab, as a ventana.Captura."""
    ancho, alto, datos = pagina.evaluar(w._LEER_LIENZO)
    return w.captura_de_rgba(ancho, alto, w.rgba_de_tramos(w.base64.b64decode(datos)))


def captura(pagina, nombre):
    """A screenshot of the tab for a person to look at, with $GRAVANE_CAPTURAS set."""
    carpeta = os.environ.get("GRAVANE_CAPTURAS")
    if carpeta:
        r = pagina.enviar("Page.captureScreenshot", format="png")
        with open(os.path.join(carpeta, nombre + ".png"), "wb") as f:
            f.write(w.base64.b64decode(r["data"]))


def rect(juego, selector):
    """(x, y, width, height) of an element, or None when it is not shown."""
    return juego.pagina.evaluar(
        "(e => { if (!e || getComputedStyle(e).display === 'none' || !e.getClientRects().length)"
        " return null; const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height];"
        " })(document.querySelector(%r))" % selector)


def distintos(foto, referencia):
    """The unchanging pixels where two pictures differ."""
    return [(x, y, c, referencia.pixel(x, y))
            for x, y, c in foto.pixeles(0, 0, v.ANCHO - 1, v.ALTO - 1)
            if v.fija(x, y) and c != referencia.pixel(x, y)]


class Pagina(v.CasoDeJuego):
    linux = None
    zip = None

    def linux_primer_cuadro(self):
        with PantallaX() as pantalla, JuegoX(pantalla, self.linux, self.fuentes) as juego:
            juego.esperar_ventana()
            juego.enfocar()
            cuadro = juego.esperar_pantalla(v.es_cuadro_de_juego, que="the Linux build's first frame")
            self.assertEqual(juego.titulo(), v.TITULO)
            juego.boton_cerrar()
            self.assertEqual(juego.esperar_salida(), 0)
        return cuadro

    def test_first_frame_is_the_linux_builds_and_scales_crisply(self):
        nativo = self.linux_primer_cuadro()
        juego = self.iniciar_juego(primer_cuadro=False)
        self.assertEqual(juego.titulo(), v.TITULO)
        self.assertEqual(juego.geometria(), (v.ANCHO, v.ALTO))
        ultima = []

        def igual(s):
            ultima[:] = [s]
            return v.es_cuadro_de_juego(s) and not distintos(s, nativo)
        try:
            juego.esperar_pantalla(igual, que="the Linux build's unchanging picture")
        except v.TiempoAgotado:
            if not ultima:
                raise
            self.fail("pixels differ: %s" % distintos(ultima[0], nativo)[:10])

        # On the screen: centred across, at a whole scale, every game pixel a square
        # of one colour. 800 x 600 holds 1 x; 1400 x 1000 holds 2 x.
        for ancho, alto, escala in ((800, 600, 1), (1400, 1000, 2)):
            with self.subTest(window=(ancho, alto)):
                juego.pagina.enviar("Emulation.setDeviceMetricsOverride", width=ancho,
                                    height=alto, deviceScaleFactor=1, mobile=False)
                x, y, a, b = v.esperar_a(
                    lambda: (lambda r: r if r and r[2] == v.ANCHO * escala and
                             abs(r[0] - (ancho - r[2]) / 2) <= 1 else None)(
                        rect(juego, "#" + w.LIENZO)), que="the canvas at %d x" % escala)
                self.assertEqual(b, v.ALTO * escala)
                self.assertLessEqual(abs(x - (ancho - a) / 2), 1, "not centred across")
                self.assertTrue(0 <= y and y + b <= alto, "not wholly in the window")
                pantalla, medida = juego.captura_de_pantalla()
                self.assertEqual(medida, escala)
                malos = [(px, py) for px, py, c in nativo.pixeles(0, 0, v.ANCHO - 1, v.ALTO - 1)
                         if v.fija(px, py) and any(
                             pantalla.pixel(escala * px + i, escala * py + j) != c
                             for i in range(escala) for j in range(escala))]
                self.assertEqual(malos[:10], [], "blurred or wrong on the screen")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_fits_every_screen_in_whole_device_pixels_where_it_can(self):
        """One tab of each kind, its screen changed case after case (each
        phone turned from portrait to landscape among them): every case the
        whole picture and every button in view, nothing to scroll or zoom,
        and the promised whole multiple in device pixels on the screen."""
        paginas = {}
        for nombre, ancho, alto, dpr, tacto, escala, modo, seguro in PANTALLAS:
            with self.subTest(nombre):
                if tacto not in paginas:
                    paginas[tacto] = self.iniciar_juego(tactil=tacto)
                juego = paginas[tacto]
                vertical = alto > ancho
                juego.pagina.enviar("Emulation.setSafeAreaInsetsOverride", insets=seguro or {})
                juego.pagina.enviar("Emulation.setDeviceMetricsOverride", width=ancho, height=alto,
                                    deviceScaleFactor=dpr, mobile=tacto, screenOrientation={
                                        "type": "portraitPrimary" if vertical else
                                        "landscapePrimary", "angle": 0 if vertical else 90})
                d = self.dispuesta(juego.pagina, ancho, alto, tacto, escala, modo, seguro)
                if escala:
                    self.bloques_enteros(juego, juego.pagina, d, escala)
                if nombre == "phone portrait":
                    captura(juego.pagina, "movil-vertical")
                elif nombre == "phone turned to landscape":
                    captura(juego.pagina, "movil-horizontal")
                elif nombre == "tablet portrait":
                    captura(juego.pagina, "tableta")
                elif seguro:
                    captura(juego.pagina, "muesca-" + ("vertical" if vertical else "horizontal"))

    def dispuesta(self, pagina, ancho, alto, tacto, escala, modo=None, seguro=None):
        """The page laid out anew for a screen of ancho x alto, waited for
        (the browser lays out after the change), and all in view (in the
        safe area, when insets are given)."""
        ultima = []

        def lista():
            d = pagina.evaluar(DISPOSICION)
            if d["vista"] != [ancho, alto] or modo not in (None, d["disposicion"]):
                return None
            ultima[:] = [d]
            try:
                self.en_vista(d, tacto, escala, seguro)
            except AssertionError:
                return None
            return d
        try:
            return v.esperar_a(lambda: lista(), plazo=10, que="the page laid out")
        except v.TiempoAgotado:
            if not ultima:
                raise
            self.en_vista(ultima[0], tacto, escala, seguro)
            raise

    def en_vista(self, d, tacto, escala, seguro=None):
        """The picture and the buttons of a laid-out page (DISPOSICION) all in
        view, clear of the safe-area insets."""
        ancho, alto = d["vista"]
        x, y, a, b = d["lienzo"]
        s = dict({"top": 0, "right": 0, "bottom": 0, "left": 0}, **(seguro or {}))

        def dentro(x, y, a, b):
            return (x >= s["left"] - 0.01 and y >= s["top"] - 0.01 and
                    x + a <= ancho - s["right"] + 0.01 and y + b <= alto - s["bottom"] + 0.01)
        self.assertTrue(dentro(x, y, a, b), "picture %s beyond %s" % (d["lienzo"], d["vista"]))
        self.assertAlmostEqual(a / b, v.ANCHO / v.ALTO, delta=0.01)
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
            self.assertAlmostEqual(a * d["dpr"], v.ANCHO * escala, delta=0.05)
            for borde in (x, y):
                self.assertAlmostEqual(borde * d["dpr"], round(borde * d["dpr"]), delta=0.05,
                                       msg="the picture off the device pixels")
        else:
            # Below one device pixel per game pixel, smoothed: else lines drop.
            suave = a * d["dpr"] < v.ANCHO - 0.5
            self.assertEqual(d["escala"], "suavizada" if suave else "ajustada")
        self.assertEqual(d["suavizado"] == "auto", d["escala"] == "suavizada",
                         "image-rendering %s at scale %s" % (d["suavizado"], d["escala"]))

    def bloques_enteros(self, juego, pagina, d, escala):
        """Every unchanging game pixel of a strip across the playfield's borders
        and of the legend a square of escala x escala device pixels of its colour."""
        cuadro = juego.capturar()
        x, y = d["lienzo"][:2]
        por = escala / d["dpr"]  # CSS pixels per game pixel
        for gx, gy, ga, gb in ((232, 300, 216, 4), (500, 440, 100, 20)):
            ancho, alto, rgb = pagina.captura_png(x + gx * por, y + gy * por, ga * por, gb * por)
            self.assertEqual((ancho, alto), (ga * escala, gb * escala))
            foto = w.captura_de_rgb(ancho, alto, rgb)
            malos = [(gx + i, gy + j) for i in range(ga) for j in range(gb)
                     if v.fija(gx + i, gy + j) and any(
                         foto.pixel(escala * i + k, escala * j + m) != cuadro.pixel(gx + i, gy + j)
                         for k in range(escala) for m in range(escala))]
            self.assertEqual(malos[:10], [], "not whole blocks of %d device pixels" % escala)

    def test_in_a_portals_frame(self):
        """The page in a frame of another site, on a touch screen: it waits
        for a tap, the host's field keeping the keys; taking the keys at the
        tap never scrolls the host (the frame runs past the host's bottom
        edge), nor do the keys; it fits each frame size with its buttons
        (smoothed below a whole device pixel per game pixel), and Tab leaves
        it."""
        def antes(p):
            esperar_marcos(p)
            p.enviar("Emulation.setDeviceMetricsOverride", width=1024, height=900,
                     deviceScaleFactor=1, mobile=False)
        juego = self.iniciar_sin_esperar(tactil=True, consulta="marco.html", archivos={"marco.html": MARCO},
                                antes=antes)
        anfitrion = juego.pagina
        marco = v.esperar_a(lambda: marco_de(self.pantalla.navegador, anfitrion),
                           que="the frame's target")
        self.addCleanup(setattr, juego, "pagina", anfitrion)
        juego.pagina = marco  # the picture and the state read in the frame
        juego.pantalla.pagina = anfitrion  # the keys to the tab, as a player's go
        v.esperar_a(lambda: marco.evaluar("document.body && document.body.dataset.estado") == "clic",
                   que="Click to play in the frame")
        self.assertEqual(anfitrion.evaluar("document.activeElement.id"), "antes",
                         "the frame took the host's keys at load")
        x, y, a, b = anfitrion.evaluar(RECT_MARCO)
        anfitrion.toque("touchStart", [(x + a / 2, y + 100)])
        anfitrion.toque("touchEnd", [])
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame in the frame")
        self.assertEqual(anfitrion.evaluar("scrollY"), 0, "the focus scrolled the host")
        antes = v.pieza(juego.capturar())
        for tecla in ("Down", "space", "Down"):
            juego.pulsar(tecla)
        juego.esperar_pantalla(lambda s: v.pieza(s) != antes, que="the piece moved by the keys")
        self.assertEqual(anfitrion.evaluar("scrollY"), 0, "the keys scrolled the host")
        for ancho, alto, escala in MARCOS:
            with self.subTest(frame=(ancho, alto)):
                anfitrion.evaluar("(f => { f.style.width = '%dpx'; f.style.height = '%dpx'; })"
                                  "(document.getElementById('f'))" % (ancho, alto))
                self.dispuesta(marco, ancho, alto, True, escala)
                if (ancho, alto) == (680, 480):
                    captura(anfitrion, "marco")
                elif (ancho, alto) == (640, 360):
                    captura(anfitrion, "marco-suavizado")
        anfitrion.tecla("Tab", True)
        anfitrion.tecla("Tab", False)
        anfitrion.esperar("document.activeElement.id === 'despues'", que="Tab to leave the game")
        self.assertEqual(anfitrion.evaluar("scrollY"), 0)

    def test_a_portals_guest_far_below_the_fold(self):
        """A portal's page of another site, the game far below its fold and
        played with keys: the host keeps its keys and the game waits, even
        once scrolled into view, until a click into it; the keys then never
        scroll the host, not even after Esc's cover; the host hears each
        change of state and can ask for the pause (nothing else it posts
        does anything); out of view the game pauses; after Tab a quiet word
        says to click the game, which plays on; the cover shows the score,
        and Enter plays again."""
        juego = self.iniciar_sin_esperar(consulta="lejos.html", archivos={"lejos.html": MARCO_LEJOS},
                                antes=esperar_marcos)
        anfitrion = juego.pagina
        marco = v.esperar_a(lambda: marco_de(self.pantalla.navegador, anfitrion, tactil=False),
                           que="the frame's target")
        self.addCleanup(setattr, juego, "pagina", anfitrion)
        juego.pagina = marco
        juego.pantalla.pagina = anfitrion
        donde = ("document.body && [document.body.dataset.estado, document.body.dataset.vista, "
                 "!!window.Module && !!Module.calledRun]")
        v.esperar_a(lambda: marco.evaluar(donde) == ["clic", "no", False],
                   que="Click to play, out of view, the game not begun")
        anfitrion.tecla("x", True)
        anfitrion.tecla("x", False)
        v.esperar_a(lambda: anfitrion.evaluar("document.getElementById('antes').value") == "x",
                   que="the host's field typed into")
        anfitrion.evaluar("scrollTo(0, 1400)")
        v.esperar_a(lambda: marco.evaluar(donde) == ["clic", "si", False],
                   que="in view, still waiting")
        captura(anfitrion, "portal-espera")
        x, y, a, b = anfitrion.evaluar(RECT_MARCO)
        clic(anfitrion, x + a / 2, y + b / 2)
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame after the click")
        antes = v.pieza(juego.capturar())
        for tecla in DESPLAZAN:
            juego.pulsar(tecla)
        juego.esperar_pantalla(lambda s: v.pieza(s) != antes, que="the piece moved by the keys")
        self.assertEqual(anfitrion.evaluar("scrollY"), 1400, "the keys scrolled the host")

        def dichos():
            return [(d["type"], d["state"]) for d in anfitrion.evaluar("dichos")]
        anfitrion.evaluar(
            "(f => { f.postMessage('pause', '*'); f.postMessage({type: 'gravane', command: 'quit'},"
            " '*'); f.postMessage({type: 'other', command: 'pause'}, '*');"
            " f.postMessage({type: 'gravane', command: 'pause'}, '*'); })"
            "(document.getElementById('f').contentWindow)")
        juego.esperar_pantalla(v.esta_en_pausa, que="the pause the host asked for")
        v.esperar_a(lambda: len(dichos()) >= 3, que="the host told of the pause")
        self.assertEqual(dichos(), [("gravane", "waiting"), ("gravane", "playing"),
                                    ("gravane", "paused")])
        juego.pulsar("p")
        juego.esperar_pantalla(lambda s: not v.esta_en_pausa(s), que="the pause ended by P")
        anfitrion.evaluar("scrollTo(0, 0)")
        # Out of view the browser paints the frame no more: the game's state says.
        v.esperar_a(lambda: marco.evaluar("document.body.dataset.partida") == "paused",
                   que="the pause out of view")
        anfitrion.evaluar("scrollTo(0, 1400)")
        v.esperar_a(lambda: marco.evaluar(donde)[1] == "si", que="back in view")
        juego.pulsar("p")
        juego.esperar_pantalla(lambda s: not v.esta_en_pausa(s), que="the pause ended by P")

        aviso = "!document.getElementById('aviso-teclas').hidden"
        self.assertFalse(marco.evaluar(aviso), "the hint shown with the keys")
        anfitrion.tecla("Tab", True)
        anfitrion.tecla("Tab", False)
        v.esperar_a(lambda: anfitrion.evaluar("document.activeElement.id") == "despues",
                   que="Tab to leave the game")
        v.esperar_a(lambda: marco.evaluar(aviso), que="the hint to click the game")
        captura(anfitrion, "portal-sin-teclas")
        antes = v.pieza(juego.capturar())
        juego.esperar_pantalla(lambda s: v.pieza(s) != antes, que="the game playing on")
        clic(anfitrion, x + a / 2, y + b / 2)
        v.esperar_a(lambda: not marco.evaluar(aviso), que="the hint gone with the keys back")

        self.assertEqual(juego.esc_hasta_salir(), 0)
        ultimo = anfitrion.evaluar("dichos[dichos.length - 1]")
        self.assertEqual(ultimo["state"], "over")
        self.assertEqual(marco.evaluar("document.getElementById('fin-puntos').textContent"),
                         "Your score: %d" % ultimo["score"])
        self.assertGreater(ultimo["score"], 0)
        # Space would press "Play again", which has the focus.
        for tecla in DESPLAZAN[:-1]:
            juego.pulsar(tecla)
        self.assertEqual(anfitrion.evaluar("scrollY"), 1400, "the keys scrolled the host")
        self.assertEqual(marco.evaluar("document.body.dataset.estado"), "terminado")
        captura(anfitrion, "portal-fin")
        juego.pulsar("Return")
        juego.proceso.returncode = None
        v.esperar_a(lambda: marco.evaluar(donde)[0] == "jugando", que="played again by Enter")
        self.assertEqual(anfitrion.evaluar("dichos[dichos.length - 1].state"), "playing")

    def test_click_to_play_holds_the_board_still(self):
        """Opened behind another tab the page cannot take the keys: it waits
        behind "Click to play", the game not begun, until a click."""
        delante = self.pantalla.navegador.abrir("about:blank")
        self.addCleanup(delante.cerrar)
        juego = self.iniciar_sin_esperar(antes=lambda p: (
            p.enviar("Emulation.setFocusEmulationEnabled", enabled=False),
            delante.enviar("Page.bringToFront")))
        juego.pagina.esperar("document.body.dataset.estado === 'clic'", que="Click to play")
        self.assertFalse(juego.pagina.evaluar("!!Module.calledRun"), "the game began unseen")
        self.assertFalse(v.es_cuadro_de_juego(juego.capturar()))
        juego.pagina.enviar("Page.bringToFront")
        juego.pagina.enviar("Emulation.setFocusEmulationEnabled", enabled=True)
        x, y, a, b = rect(juego, "#empezar") or rect(juego, "#" + w.LIENZO)
        for tipo in ("mousePressed", "mouseReleased"):
            juego.pagina.enviar("Input.dispatchMouseEvent", type=tipo, x=x + a / 2, y=y + b / 2,
                                button="left", clickCount=1)
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame after the click")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_installable_and_offline_after_one_visit(self):
        """One visit leaves the game in the service worker's cache: with the
        server gone a reload plays. Chromium finds nothing against
        installing the page; the manifest names the app without the version
        and has the installers' icons. A new release installs beside and
        waits: the open page says a new version is ready and keeps getting
        its own release's files; taken by its button, or at the next start,
        the page runs the new release whole, and its cache alone is left."""
        juego = self.iniciar_juego()
        juego.pagina.esperar(
            "navigator.serviceWorker.controller !== null && caches.keys().then(k => "
            "k.length === 1 && k[0] === %r)" % ("gravane-" + v.VERSION), promesa=True,
            que="the service worker in control with its cache")
        errores = juego.pagina.enviar("Page.getInstallabilityErrors")["installabilityErrors"]
        self.assertEqual(errores, [])
        manifiesto = juego.pagina.enviar("Page.getAppManifest")
        self.assertEqual(manifiesto.get("errors"), [])
        datos = json.loads(manifiesto["data"])
        self.assertEqual(datos["name"], v.TITULO[:-len(" " + v.VERSION)])
        iconos = {(i["sizes"], i.get("purpose", "any")) for i in datos["icons"]}
        for icono in (("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")):
            self.assertIn(icono, iconos)
        puerto = int(juego.servidor.direccion.rsplit(":", 1)[1].strip("/"))
        juego.servidor.cerrar()
        juego.servidor = None
        self.assertEqual(juego.esc_hasta_salir(), 0)
        juego.pagina.enviar("Page.reload", ignoreCache=True)
        juego.proceso.returncode = None
        juego.esperar_ventana()
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame with the server gone")
        juego.servidor = nav.Servidor(juego.sitio, puerto=puerto)

        # Which release's page and game the tab runs, as the scripts say.
        corre = ("[window.__release || null, window.__releaseJuego || null, "
                 "document.body.dataset.estado]")
        previa = None
        for release, tomar in (("siguiente", "by its button"), ("otra", "at the next start")):
            with self.subTest(release=release, taken=tomar):
                self.publicar(juego.sitio, release)
                juego.pagina.evaluar(
                    "navigator.serviceWorker.getRegistration().then(r => r.update())", promesa=True)
                v.esperar_a(lambda: juego.pagina.evaluar(
                    "!document.getElementById('version-nueva').hidden"),
                    que="the word of a new version")
                self.assertEqual(juego.pagina.evaluar(
                    "caches.keys().then(k => k.sort())", promesa=True),
                    sorted(["gravane-" + (previa or v.VERSION), "gravane-" + release]))
                captura(juego.pagina, "version-nueva")
                # The open page: its own release, in play, and its files still that.
                self.assertEqual(juego.pagina.evaluar(corre), [previa, previa, "jugando"])
                self.assertNotIn(release, juego.pagina.evaluar(
                    "fetch('gravane.js').then(r => r.text())", promesa=True)[-200:])
                if tomar == "by its button":
                    x, y, a, b = rect(juego, "#tomar-version")
                    clic(juego.pagina, x + a / 2, y + b / 2)
                else:  # the game ended, the page opened again
                    self.assertEqual(juego.esc_hasta_salir(), 0)
                    juego.pagina.enviar("Page.reload")
                juego.proceso.returncode = None
                ultima = []

                def de_la_nueva():
                    ultima[:] = [self.sin_navegar(juego.pagina, corre)]
                    return ultima[0] == [release, release, "jugando"]
                try:
                    v.esperar_a(de_la_nueva, que="the new release's page and game playing")
                except v.TiempoAgotado:
                    self.fail("the tab runs %s, not the whole of %s" % (ultima, release))
                v.esperar_a(lambda: juego.pagina.evaluar("caches.keys()", promesa=True) ==
                           ["gravane-" + release], que="the new release's cache alone")
                self.assertTrue(juego.pagina.evaluar(
                    "document.getElementById('version-nueva').hidden"))
                previa = release

    def publicar(self, sitio, release):
        """A new release on the server: its own cache name, and its page and
        game scripts saying which release they are."""
        sw = os.path.join(sitio, "sw.js")
        with open(sw) as f:
            texto = f.read()
        with open(sw, "w") as f:
            f.write(re.sub(r'"gravane-[^"]*"', '"gravane-%s"' % release, texto, count=1))
        for nombre, variable in (("pagina.js", "__release"), ("gravane.js", "__releaseJuego")):
            with open(os.path.join(sitio, nombre), "a") as f:
                f.write("\n;window.%s = %s;\n" % (variable, json.dumps(release)))

    def sin_navegar(self, pagina, expresion):
        """The value, or None while the tab is between two documents."""
        try:
            return pagina.evaluar(expresion)
        except nav.ErrorProtocolo:
            return None

    def test_fullscreen_and_its_esc_leave_the_game_playing(self):
        """The page's own control on a touch screen; the Esc that leaves
        fullscreen is the browser's, and the game plays on."""
        juego = self.iniciar_juego(tactil=True)
        x, y, a, b = rect(juego, "#pantalla-completa")
        juego.pagina.toque("touchStart", [(x + a / 2, y + b / 2)])
        juego.pagina.toque("touchEnd", [])
        juego.pagina.esperar("document.fullscreenElement !== null", que="fullscreen")
        captura(juego.pagina, "pantalla-completa")
        juego.pulsar("Escape")
        juego.pagina.esperar("document.fullscreenElement === null", que="fullscreen left by Esc")
        # Still playing: a key still moves the piece.
        antes = v.pieza(juego.capturar())
        juego.pulsar("Down")
        juego.pulsar("Down")
        juego.esperar_pantalla(lambda s: v.pieza(s) != antes, que="the game still playing")
        self.assertEqual(juego.pagina.evaluar("document.body.dataset.estado"), "jugando")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_hidden_it_never_plays_with_the_browsers_throttling(self):
        """In a browser that slows hidden pages' timers as players' browsers
        do: a tab opened behind (hidden) waits, the game not begun; shown, it
        begins; hidden again (the tab loses the emulated focus that showed
        it), it goes into its pause and stays there, the board still, until
        shown again and P pressed."""
        with nav.Navegador(estrangulado=True) as navegador, nav.Servidor(self.binario) as web:
            pagina = navegador.abrir(web.direccion, fondo=True)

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
            antes = v.esperar_a(lambda: (lambda s: s if v.es_cuadro_de_juego(s) and v.pieza(s) else None)(
                pantalla()), que="a piece falling")
            pagina.enviar("Emulation.setFocusEmulationEnabled", enabled=False)
            oculta_un_rato()
            pagina.enviar("Emulation.setFocusEmulationEnabled", enabled=True)
            quieta = v.esperar_a(lambda: (lambda s: s if v.esta_en_pausa(s) else None)(pantalla()),
                                que="the pause once shown")
            self.assertLessEqual(v.fila_mas_baja(v.pieza(quieta)) - v.fila_mas_baja(v.pieza(antes)), 1,
                                 "the piece fell while hidden")
            pagina.tecla("p", True)
            pagina.tecla("p", False)
            v.esperar_a(lambda: not v.esta_en_pausa(pantalla()), que="the pause ended by P")

    def test_every_loading_failure_ends_in_a_message_with_a_retry(self):
        for que, danos, antes, consulta, luego, palabra in FALLOS:
            with self.subTest(que):
                juego = self.iniciar_sin_esperar(danos=danos, antes=antes, consulta=consulta,
                                        archivos={"marco.html": MARCO_AISLADO,
                                                  "portal.html": MARCO})
                try:
                    pagina = juego.pagina
                    if consulta:
                        pagina = v.esperar_a(lambda: marco_de(self.pantalla.navegador, juego.pagina),
                                            que="the frame's target")
                    if luego:
                        pagina.esperar("document.body.dataset.estado === %r" % luego[0],
                                       que="the page's state " + luego[0])
                        pagina.evaluar(luego[1])
                    dicho = pagina.esperar(
                        "document.body.dataset.estado === 'error' && "
                        "[document.getElementById('mensaje-texto').textContent, "
                        "!document.getElementById('reintentar').hidden]", limite=40,
                        que="the page's message")
                    self.assertIn(palabra, dicho[0])
                    self.assertNotIn("..", dicho[0])
                    self.assertTrue(dicho[1] or consulta, "no way to try again")
                    self.en_la_vista(pagina)
                finally:
                    juego.cerrar()

    def en_la_vista(self, pagina):
        """The page's message box wholly within its viewport."""
        (x, y, a, b), (ancho, alto) = pagina.evaluar(CAJA_MENSAJE)
        self.assertTrue(x >= 0 and y >= 0 and x + a <= ancho and y + b <= alto,
                        "the message %s beyond the viewport %s" % ((x, y, a, b), (ancho, alto)))

    def test_touch_buttons(self):
        sin = self.iniciar_juego()
        self.assertIsNone(rect(sin, "#tactil"), "touch buttons shown without a touch screen")
        sin.cerrar()

        juego = self.iniciar_juego(tactil=True)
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
                juego.pulsar(v.TECLA_NO_LEIDA, 30)
                return juego.esperar_pantalla(condicion, que=que)
            finally:
                juego.pagina.toque("touchEnd", [])

        def en_vista(s):
            p = v.pieza(s)
            return len(p) == 4 and v.fila_mas_baja(p) >= 6
        foto = tocar_hasta("t-bajar", lambda s: v.fila_mas_baja(v.pieza(s)) >= 3, "Down by touch")
        if not en_vista(foto):
            foto = juego.esperar_pantalla(en_vista, que="the piece in view")
        columna = v.columna_izquierda(v.pieza(foto))
        foto = tocar_hasta("t-izquierda", lambda s: v.columna_izquierda(v.pieza(s)) == columna - 1, "one left")
        antes = v.pieza(foto)
        forma = v.girada_a_la_derecha(antes)
        foto = tocar_hasta("t-girar", lambda s: len(v.pieza(s)) == 4 and
                           v.normalizar(v.pieza(s)) == forma, "the turn by touch")
        foto = tocar_hasta("t-pausa", v.esta_en_pausa, "the pause by touch")
        tocar_hasta("t-pausa", lambda s: not v.esta_en_pausa(s), "the pause ended by touch")
        # Held, the button repeats as a held key does: the piece to the wall.
        juego.pagina.toque("touchStart", [centro("t-derecha")])
        try:
            juego.esperar_pantalla(lambda s: v.columna_derecha(v.pieza(s)) == 9, que="held right to the wall")
        finally:
            juego.pagina.toque("touchEnd", [])
        # Down held to the end of the game; Enter starts a new one.
        juego.pagina.toque("touchStart", [centro("t-bajar")])
        try:
            juego.esperar_pantalla(v.hay_cuadro_de_fin, plazo=120, que="the game-over box",
                              sin_cambios=v.SIN_CAMBIOS)
        finally:
            juego.pagina.toque("touchEnd", [])
        tocar_hasta("t-enter", lambda s: not v.hay_cuadro_de_fin(s) and len(s.tablero()) <= 4,
                    "a new game by touch")
        self.assertEqual(juego.esc_hasta_salir(), 0)
        # On the cover after Esc the touch Enter presses "Play again".
        juego.pagina.toque("touchStart", [centro("t-enter")])
        juego.pagina.toque("touchEnd", [])
        juego.proceso.returncode = None
        juego.esperar_ventana()
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the new game's first frame")

    def test_esc_ends_the_game_and_the_page_offers_another(self):
        juego = self.iniciar_juego()
        self.assertEqual(juego.esc_hasta_salir(), 0)
        self.assertIsNotNone(rect(juego, "#fin"), "no end notice")
        self.assertIn("ended", juego.pagina.evaluar("document.getElementById('fin').textContent"))
        # The picture covered: the game drew the next game's board before ending.
        self.assertEqual(rect(juego, "#fin"), rect(juego, "#" + w.LIENZO))
        x, y, a, b = rect(juego, "#otra-vez")
        for tipo in ("mousePressed", "mouseReleased"):
            juego.pagina.enviar("Input.dispatchMouseEvent", type=tipo, x=x + a / 2, y=y + b / 2,
                                button="left", clickCount=1)
        juego.proceso.returncode = None
        juego.esperar_ventana()
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the new game's first frame")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_leaving_asks_only_while_a_game_is_played(self):
        """Leaving a game being played asks first; after Esc the cover shows
        the score, and Enter plays again without a question."""
        juego = self.iniciar_juego()
        juego.pulsar("Down")  # the player's own input, which lets a page ask
        dialogos = lambda: self.pantalla.navegador.eventos("Page.javascriptDialogOpening",
                                                          juego.pagina.sesion)
        juego.pagina.evaluar("setTimeout(() => location.reload())")
        dialogo = v.esperar_a(lambda: dialogos(), que="the question before leaving")[0]
        self.assertEqual(dialogo["type"], "beforeunload")
        juego.pagina.enviar("Page.handleJavaScriptDialog", accept=False)
        antes = v.pieza(juego.capturar())
        juego.pulsar("Down")
        juego.esperar_pantalla(lambda s: v.pieza(s) != antes, que="the game still playing")
        self.assertEqual(juego.esc_hasta_salir(), 0)
        self.assertRegex(juego.pagina.evaluar("document.getElementById('fin-puntos').textContent"),
                         r"^Your score: [1-9]\d*$")
        captura(juego.pagina, "fin")
        juego.pulsar("Return")
        juego.proceso.returncode = None
        juego.esperar_ventana()
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the new game's first frame")
        self.assertEqual(len(dialogos()), 1, "asked when leaving the cover")

    def test_the_browsers_full_screen_says_how_to_leave_it(self):
        """Entering the browser's own full screen (F11: the viewport becomes
        the screen) says that F11 leaves it and Esc ends the game."""
        juego = self.iniciar_juego()
        aviso = "(a => a.hidden ? null : a.textContent)(document.getElementById('aviso-completa'))"
        # A window under the browser's bars, then the whole screen. The
        # emulated screen may change after the page's resize event: the page
        # is laid out again once it has (a real screen never changes so).
        for alto in (700, 768):
            juego.pagina.enviar("Emulation.setDeviceMetricsOverride", width=1024, height=alto,
                                deviceScaleFactor=1, mobile=False, screenWidth=1024,
                                screenHeight=768)
            v.esperar_a(lambda: juego.pagina.evaluar("[innerHeight, screen.height]") ==
                       [alto, 768], que="a viewport %d high" % alto)
            if alto == 700:
                juego.pagina.evaluar("dispatchEvent(new Event('resize'))")
                self.dispuesta(juego.pagina, 1024, 700, False, 1)
                self.assertIsNone(juego.pagina.evaluar(aviso), "a word in a window")
        texto = v.esperar_a(lambda: juego.pagina.evaluar(aviso), que="the word on full screen")
        self.assertIn("F11", texto)
        self.assertIn("Esc ends the game", texto)
        captura(juego.pagina, "pantalla-del-navegador")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_without_webassembly_or_scripts_the_page_says_so(self):
        def estrecha(p):
            p.enviar("Emulation.setDeviceMetricsOverride", width=340, height=600,
                     deviceScaleFactor=2, mobile=True)
        casos = [
            ("no WebAssembly", lambda p: (estrecha(p), p.enviar(
                "Page.addScriptToEvaluateOnNewDocument", source="delete window.WebAssembly;")),
             # Before the page's body is parsed there is nothing to read yet.
             "document.body !== null && document.body.dataset.estado === 'sin-wasm' && "
             "document.getElementById('mensaje').innerText", "WebAssembly"),
            ("scripts off", lambda p: p.enviar("Emulation.setScriptExecutionDisabled", value=True),
             "document.readyState === 'complete' && document.body.innerText", "JavaScript"),
            ("opened as a file", estrecha, "document.body !== null && "
             "document.body.dataset.estado === 'error' && "
             "document.getElementById('mensaje-texto').innerText", "web server"),
        ]
        with nav.Servidor(self.binario) as servidor:
            for que, antes, texto, palabra in casos:
                with self.subTest(que):
                    direccion = ("file://" + os.path.join(self.binario, "index.html")
                           if que == "opened as a file" else servidor.direccion)
                    pagina = self.pantalla.navegador.abrir(direccion, antes=antes)
                    try:
                        dicho = pagina.esperar(texto, que="the page's notice")
                        self.assertIn(palabra, dicho)
                        if que != "scripts off":
                            self.en_la_vista(pagina)
                            captura(pagina, "aviso-" + que.split()[-1])
                    finally:
                        pagina.cerrar()

    def test_damaged_fonts_give_the_message_never_a_hang(self):
        """A sample of the damaged-font cases: every fourth case of each font,
        as plain files (a page gets bytes or none, never a folder or a pipe;
        a missing one is a file the server lacks, as in the loading
        failures). Each plays or ends with the game's message and a way to
        try again."""
        todas = [c for c in fd.casos(self.fuentes) if isinstance(c[2], bytes)]
        casos = []
        for fuente in v.ARCHIVOS_FUENTE:
            suyas = [c for c in todas if c[1] == fuente]
            casos += suyas[::4]
        temp = tempfile.mkdtemp(prefix="gravane-danadas-web-")
        self.addCleanup(shutil.rmtree, temp, True)
        jugaron = mensajes = 0
        for nombre, fuente, contenido in casos:
            with self.subTest(case=nombre):
                carpeta = tempfile.mkdtemp(dir=temp)
                for f in v.ARCHIVOS_FUENTE:
                    shutil.copy(os.path.join(self.fuentes, f), carpeta)
                fd.colocar(carpeta, fuente, contenido)
                juego = self.iniciar_sin_esperar(fuentes=carpeta)
                try:
                    que = v.esperar_a(lambda: (
                        "mensaje" if juego.proceso.poll() is not None else
                        "juega" if v.es_cuadro_de_juego(juego.capturar()) else None),
                        que="the game to play or give its message")
                    if que == "juega":
                        jugaron += 1
                        self.assertEqual(juego.esc_hasta_salir(), 0)
                    else:
                        mensajes += 1
                        self.assertEqual(juego.esperar_salida(), 255, juego.salida_de_errores())
                        self.assertEqual(juego.mensajes(), [[MENSAJE]])
                        self.assertIsNotNone(rect(juego, "#reintentar"), "no way to try again")
                    if nombre.endswith("-intacta"):
                        self.assertEqual(que, "juega")
                finally:
                    juego.cerrar()
        print("%d cases: %d played, %d gave the message" % (len(casos), jugaron, mensajes),
              file=sys.stderr)

    def test_zip_served_from_a_fresh_folder(self):
        temp = tempfile.mkdtemp(prefix="gravane-zip-web-")
        self.addCleanup(shutil.rmtree, temp, True)
        # The folder's files at the zip's top, where a game portal looks for index.html.
        with zipfile.ZipFile(self.zip) as z:
            self.assertEqual(sorted(z.namelist()), sorted(os.listdir(self.binario)))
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
        direccion = "http://127.0.0.1:%s/" % puerto.group(1)

        def responde():
            try:
                with urllib.request.urlopen(direccion, timeout=5) as r:
                    return r.status == 200
            except OSError:
                return servidor.poll() is not None and self.fail("http.server ended")
        v.esperar_a(responde, intervalo=0.1, que="http.server to answer")
        pagina = self.pantalla.navegador.abrir(direccion)
        self.addCleanup(pagina.cerrar)

        def cuadro():
            try:
                datos = pagina.evaluar(w._LEER_LIENZO)
            except nav.ErrorProtocolo:
                return None  # the page between two documents
            if not datos:
                return None
            ancho, alto, b64 = datos
            foto = w.captura_de_rgba(ancho, alto, w.rgba_de_tramos(w.base64.b64decode(b64)))
            try:
                return v.es_cuadro_de_juego(foto)
            except AssertionError:
                return None
        v.esperar_a(cuadro, que="the first frame from the unzipped folder")


def principal():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    carpeta, fuentes, Pagina.linux, Pagina.zip = (os.path.abspath(a) for a in sys.argv[1:5])
    w.usar_la_pagina(carpeta, fuentes)
    unittest.main(argv=sys.argv[:1] + sys.argv[5:], verbosity=2)


if __name__ == "__main__":
    principal()
