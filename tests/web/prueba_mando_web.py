"""The gamepad in the browser page: a fake Xbox 360 pad read through the Gamepad API.

    prueba_mando_web.py CARPETA_WEB FONTS [unittest options]

In chromium, ../comun/casos_mando.py's cases (the moves, the turn, Start's
pause, the game-over box's A and B, a pad plugged in after the start and
pulled out in play) and the cover after the end, whose Play again a pad's A
presses; in Firefox ESR the pad seen and a move (skipped without
firefox-esr). The pad is ../comun/mando_falso.py's, which the browsers' own
Linux gamepad backends read as the kernel's: this script runs itself under
umockdev's preload library, so the browsers it starts share its test bed.
"""

import os
import sys
import unittest

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "comun"))
import mando_falso  # noqa: E402

mando_falso.en_el_banco()  # runs this script again under the preload, when it is not

import ventana_web as w  # noqa: E402
import navegador as nav  # noqa: E402
import marioneta  # noqa: E402
import prueba_firefox  # noqa: E402
import casos_mando  # noqa: E402

v = w.v


class MandoWeb(casos_mando.CasosMando, v.CasoDeJuego):
    def test_a_plays_again_from_the_cover(self):
        juego = self.con_pad()
        self.assertEqual(juego.esc_hasta_salir(), 0)
        # The cover with its Play again: A presses it, and the page loads anew
        # (the mark set on this document goes with it) and plays.
        v.esperar_a(lambda: juego.pagina.evaluar("!document.getElementById('fin').hidden"),
                   que="the cover")
        juego.pagina.evaluar("window.marcaDeLaPrueba = 1")
        cargada = "!window.marcaDeLaPrueba && document.body.dataset.estado === 'jugando'"
        def otra_vez():
            try:
                return juego.pagina.evaluar(cargada)
            except nav.ErrorProtocolo:
                return False  # between two documents
        for _ in range(int(v.PLAZO / casos_mando.REINTENTO)):
            self.pad.pulsar(self.numero, "A")
            try:
                v.esperar_a(otra_vez, casos_mando.REINTENTO, que="the page loaded anew")
                break
            except v.TiempoAgotado:
                pass
            finally:
                self.pad.soltar(self.numero, "A")
        self.assertTrue(otra_vez(), "A on the cover did not play again")
        juego.proceso = w._Proceso(juego)  # the new page's game
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the new game's first frame")


class MandoFirefox(prueba_firefox.ConFirefox):
    pad = None

    def test_the_pad_moves_the_piece(self):
        numero = self.pad.enchufar()
        self.addCleanup(self.pad.desenchufar, numero)
        with nav.Servidor(self.carpeta) as servidor, marioneta.Firefox() as ff:
            ff.orden("WebDriver:Navigate", url=servidor.direccion)
            self.esperar(ff, v.es_cuadro_de_juego, "the first frame")
            pieza = v.esperar_a(lambda: (lambda b: b if len(b) == 4 and v.columna_izquierda(b) > 0 else
                                        None)(self.lienzo(ff).tablero()), que="the first piece")
            juego = _Lienzo(self, ff)
            casos = casos_mando.CasosMando()
            casos.pad, casos.numero = self.pad, numero
            casos.pulsar_hasta(juego, "DPAD_LEFT", lambda s: len(s.tablero()) == 4 and
                               v.columna_izquierda(s.tablero()) < v.columna_izquierda(pieza), "the piece moved left")
            casos.pulsar_hasta(juego, "START", v.esta_en_pausa, "the pause")


class _Lienzo:
    """What CasosMando's presses need of a game: wait_screen, on Firefox's canvas."""

    def __init__(self, prueba, ff):
        self.prueba, self.ff = prueba, ff

    def esperar_pantalla(self, condicion, plazo=v.PLAZO, que="the screen"):
        def una():
            try:
                s = self.prueba.lienzo(self.ff)
                return s if condicion(s) else None
            except AssertionError:
                return None
        return v.esperar_a(una, plazo, que=que)


def principal():
    if len(sys.argv) < 3:
        sys.exit("usage: %s CARPETA_WEB FONTS [unittest options]" % sys.argv[0])
    w.usar_la_pagina(sys.argv[1], sys.argv[2])
    pad = mando_falso.MandoFalso()
    MandoWeb.pad = MandoFirefox.pad = pad
    MandoFirefox.carpeta = os.path.abspath(sys.argv[1])
    try:
        programa = unittest.main(module=__name__, argv=[sys.argv[0]] + sys.argv[3:],
                                 verbosity=2, exit=False)
    finally:
        pad.cerrar()
    sys.exit(0 if programa.result.wasSuccessful() else 1)


if __name__ == "__main__":
    principal()
