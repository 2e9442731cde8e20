"""What the browser platform (the library's drivers in pkg/web/allegro/ and
src/shell/plataforma_web.cpp) gives the page: every key press acting once
however short and close, letters by the keyboard's layout, a failure at any
moment reaching the page, "playing" only on the game's own frame, the pause
while the page is hidden.

    prueba_plataforma.py CARPETA_WEB FONTS [unittest options]
"""

import base64
import json
import os
import sys
import time
import unittest

AQUI = os.path.dirname(os.path.abspath(__file__))
import ventana_web as w  # noqa: E402
import navegador as nav  # noqa: E402

v = w.v

# A page that looks hidden, as another tab or a minimised window makes it,
# and back; the headless browser's pages are never hidden by themselves.
OCULTAR = ("Object.defineProperty(document, 'hidden', {configurable: true, get: () => %s});"
           "document.dispatchEvent(new Event('visibilitychange'));")


# The pixels where the canvas differs from the library's screen in memory
# (made opaque, as the canvas shows it), up to 10 of them, and how many; and
# the rectangles put on the canvas so far and their pixels.
COMPARAR_CON_LA_MEMORIA = """(() => {
  const al = Module.__allegro, c = document.getElementById(%r);
  const o = document.createElement("canvas"); o.width = c.width; o.height = c.height;
  const x = o.getContext("2d"); x.drawImage(c, 0, 0);
  const p = new Int32Array(x.getImageData(0, 0, c.width, c.height).data.buffer);
  const m = new Int32Array(Module.HEAPU8.buffer, al.screen, p.length);
  const malos = []; let n = 0;
  for (let i = 0; i < p.length; i++)
    if (p[i] !== (m[i] | -16777216) && n++ < 10) malos.push([i %% c.width, (i / c.width) | 0]);
  return [n, malos, al.frames, al.pixels];
})()""" % w.LIENZO


def en_vista(captura):
    p = v.pieza(captura)
    return len(p) == 4 and v.fila_mas_baja(p) >= 2


def toques_seguidos(juego, tecla, n):
    """n presses and releases of a key (by its X name) in one task of the
    page's, so that all of them reach it within one pass of the game."""
    pulsar, codigo = (json.dumps(t) for t in nav.TECLAS[tecla][:2])
    juego.pagina.evaluar(
        "for (let i = 0; i < %d; i++) for (const t of ['keydown', 'keyup'])"
        " window.dispatchEvent(new KeyboardEvent(t, {key: %s, code: %s, cancelable: true}));"
        % (n, pulsar, codigo))


def toques_a_50(juego, tecla, n):
    """n taps by the browser's own input, a press and its release at once,
    one every 20 ms."""
    for _ in range(n):
        juego.pagina.tecla(tecla, True)
        juego.pagina.tecla(tecla, False)
        time.sleep(0.02)


def tecla_de_distribucion(juego, pulsar, codigo, abajo):
    """A key whose layout says `key` at the place `code` (as Dvorak's P sits
    where a QWERTY keyboard has R)."""
    evento = {"type": "keyDown" if abajo else "keyUp", "key": pulsar, "code": codigo}
    if abajo:
        evento["text"] = evento["unmodifiedText"] = pulsar
    juego.pagina.enviar("Input.dispatchKeyEvent", **evento)


class Plataforma(v.CasoDeJuego):

    def pieza_en_vista(self):
        juego = self.iniciar_juego()
        captura = juego.esperar_pantalla(en_vista, que="the first piece in view")
        return juego, captura

    def test_every_tap_acts_once_however_short_and_close(self):
        """The piece walked to each wall by as many taps as columns: one lost
        leaves it short of the wall, one counted twice cannot go past it."""
        casos = (("back to back, in one pass", toques_seguidos),
                 ("50 a second, each press released at once", toques_a_50))
        for que, tocar in casos:
            with self.subTest(que):
                juego, captura = self.pieza_en_vista()
                p = v.pieza(captura)
                izquierda, derecha = v.columna_izquierda(p), 9 - v.columna_derecha(p)
                self.assertGreater(izquierda + derecha, 0)
                tocar(juego, "Left", izquierda)
                juego.esperar_pantalla(lambda s: v.columna_izquierda(v.pieza(s)) == 0, que="%d left" % izquierda)
                derecha += izquierda
                tocar(juego, "Right", derecha)
                juego.esperar_pantalla(lambda s: v.columna_derecha(v.pieza(s)) == 9,
                                  que="%d right" % derecha)
                self.assertEqual(juego.esc_hasta_salir(), 0)
                juego.cerrar()

    def test_letters_follow_the_keyboards_layout(self):
        """P where the layout puts it pauses, whatever key sits there on a
        QWERTY keyboard, and ends the pause."""
        juego, _ = self.pieza_en_vista()
        for pausado in (True, False):
            tecla_de_distribucion(juego, "p", "KeyR", True)
            tecla_de_distribucion(juego, "p", "KeyR", False)
            juego.esperar_pantalla(lambda s: v.esta_en_pausa(s) == pausado,
                              que="P at R's place: %s" % ("paused" if pausado else "resumed"))
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_a_failure_after_the_first_sleep_reaches_the_page(self):
        """An error thrown under the game after it has slept (the key queue
        read as it wakes) stops it with the page's message, not the console's."""
        juego, _ = self.pieza_en_vista()
        juego.pagina.evaluar("Module.__allegro.keys = {get length() {"
                             " throw new Error('the key queue is broken'); }}; true")
        estado = juego.pagina.esperar(
            "document.body.dataset.estado !== 'jugando' && document.body.dataset.estado",
            que="the page to hear")
        self.assertEqual(estado, "error")
        self.assertIn("the key queue is broken", juego.mensajes()[0][0])

    def test_the_canvas_shows_the_screen_exactly_from_changed_rectangles(self):
        """Moves, turns, drops, a new piece and the pause: after each, once the
        browser has drawn, the canvas is the library's screen pixel for pixel,
        though only the rectangles that changed were put on it (a change left
        out would stay on the canvas until the same pixels change again)."""
        juego, _ = self.pieza_en_vista()

        def igual(que):
            visto = []

            def mirar():
                visto[:] = [juego.pagina.evaluar(COMPARAR_CON_LA_MEMORIA)]
                return visto[0] if visto[0][0] == 0 else None
            try:
                return v.esperar_a(mirar, que=que)
            except v.TiempoAgotado as e:
                raise AssertionError("%s: %d pixels differ, the first at %r"
                                     % (e, visto[0][0], visto[0][1])) from None

        teclas = ["Left", "Up", "Right", "Down", "Down", "Down"]
        for n in range(60):
            juego.pulsar(teclas[n % len(teclas)])
            igual("the canvas the same as the screen after %s" % teclas[n % len(teclas)])
            if len(juego.capturar().tablero()) > 4:
                break  # the first piece settled and the next one is in
        else:
            self.fail("the first piece never settled")
        juego.pulsar_hasta("p", v.esta_en_pausa, que="the pause")
        _, _, rectangulos, pixeles = igual("the canvas the same as the screen in the pause")
        self.assertLess(pixeles / rectangulos, v.ANCHO * v.ALTO / 4,
                        "%d rectangles of %d pixels in all: whole frames put on the canvas"
                        % (rectangulos, pixeles))
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_playing_only_on_the_games_own_frame(self):
        """What the canvas shows at the moment the page says "playing"."""
        leer = "window.__gravaneLeer = () => %s;" % w._LEER_LIENZO
        vigia = leer + (
            "new MutationObserver(() => {"
            " if (!window.__alJugar && document.body.dataset.estado === 'jugando')"
            "  window.__alJugar = window.__gravaneLeer();"
            "}).observe(document,"
            " {attributes: true, subtree: true, attributeFilter: ['data-estado']});")
        with nav.Servidor(self.binario) as servidor:
            pagina = self.pantalla.navegador.abrir(servidor.direccion, antes=lambda p: p.enviar(
                "Page.addScriptToEvaluateOnNewDocument", source=vigia))
            try:
                ancho, alto, datos = pagina.esperar("window.__alJugar",
                                                    que="the page to say it plays")
                captura = w.captura_de_rgba(ancho, alto, w.rgba_de_tramos(base64.b64decode(datos)))
                self.assertTrue(v.es_cuadro_de_juego(captura), "\"playing\" before the game drew")
            finally:
                pagina.cerrar()

    def test_a_hidden_page_pauses_the_game_as_p_does(self):
        juego, _ = self.pieza_en_vista()
        juego.pagina.evaluar(OCULTAR % "true")
        juego.esperar_pantalla(v.esta_en_pausa, que="the pause while hidden")
        juego.pagina.evaluar(OCULTAR % "false")
        # Back, it stays in the pause until P, and plays on after it.
        juego.pulsar("p")
        juego.esperar_pantalla(lambda s: not v.esta_en_pausa(s), que="the pause ended by P")
        # Already paused, hiding the page changes nothing: P still ends it.
        juego.pulsar("p")
        juego.esperar_pantalla(v.esta_en_pausa, que="the pause by P")
        juego.pagina.evaluar(OCULTAR % "true")
        juego.pagina.evaluar(OCULTAR % "false")
        juego.pulsar("p")
        juego.esperar_pantalla(lambda s: not v.esta_en_pausa(s), que="the pause ended by P")
        self.assertEqual(juego.esc_hasta_salir(), 0)


def principal():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    w.usar_la_pagina(*(os.path.abspath(a) for a in sys.argv[1:3]))
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)


if __name__ == "__main__":
    principal()
