"""The gamepad's cases, shared by the Windows build under Wine
(tests/wine/prueba_mando_wine.py) and the browser page (tests/web/prueba_mando_web.py).

A mixin for a ventana.CasoDeJuego (or the page's adapter of it) whose class
holds `pad`, a mando_falso.MandoFalso whose testbed the game's process sees;
each test plugs a pad in (or starts without one), its number in `numero`, and
pulls it out at its end. A press is held
until the screen shows what it does, as a player holds a button until the
game answers, then let go: on a busy machine a pass of the game may outlast a
short press, and the system between the pad and the game (Wine's bus driver,
the browser's gamepad service) may take a while to show the pad at first.
"""

import time

import ventana as v

REINTENTO = 2.0  # seconds a press is held before it is made again


def partida_nueva(s):
    """A new game's frame: the game-over box gone, the board empty but for
    the falling piece (the last game's board shows a moment first, where the
    box's copy of the screen is put back)."""
    return v.es_cuadro_de_juego(s) and not s.muestra(201, 151, v.FONDO_FIN) and len(s.tablero()) <= 4


class CasosMando:
    pad = None  # the class's MandoFalso
    numero = None  # the pad plugged in, by its number in `pad`

    def pulsar_hasta(self, juego, boton, condicion, que):
        """`boton` ("A", "START", "DPAD_LEFT", ...) pressed and held until the
        screen shows condicion(shot), and that shot. A press made before the
        system has shown the pad to the game (Wine's bus driver and the
        browsers take a moment after a plug; a browser shows a pad only once
        a button is pressed) is never seen: such a press is let go after a
        while and made again, as a player presses again."""
        return self._hasta(juego, lambda: self.pad.pulsar(self.numero, boton),
                           lambda: self.pad.soltar(self.numero, boton),
                           condicion, que + " (%s held)" % boton)

    def inclinar(self, x, y):
        """The left stick at (x, y), -32768..32767, y down positive."""
        self.pad.inclinar(self.numero, "X", x)
        self.pad.inclinar(self.numero, "Y", y)

    def inclinar_hasta(self, juego, x, y, condicion, que):
        return self._hasta(juego, lambda: self.inclinar(x, y), lambda: self.inclinar(0, 0),
                           condicion, que + " (stick at %d, %d)" % (x, y))

    def pulsar_hasta_salir(self, juego, boton):
        """`boton` pressed, and made again, until the game ends; its status."""
        return self._hasta(juego, lambda: self.pad.pulsar(self.numero, boton),
                           lambda: self.pad.soltar(self.numero, boton),
                           None, "the game to end (%s held)" % boton)

    def _hasta(self, juego, hacer, deshacer, condicion, que, limite=v.PLAZO):
        fin = time.monotonic() + limite
        while True:
            hacer()
            try:
                if condicion is None:
                    return juego.esperar_salida(REINTENTO)
                return juego.esperar_pantalla(condicion, plazo=REINTENTO, que=que)
            except v.TiempoAgotado:
                if time.monotonic() > fin:
                    raise v.TiempoAgotado("timed out after %.0f s waiting for %s" % (limite, que))
            finally:
                deshacer()
            time.sleep(0.1)

    def con_pad(self, **opciones):
        """A game started with the pad plugged in, pulled out when the test ends."""
        self.enchufar()
        return self.iniciar_juego(**opciones)

    def enchufar(self):
        """A pad plugged in, pulled out when the test ends if it is still in."""
        self.numero = self.pad.enchufar()
        self.addCleanup(self.desenchufar, self.numero)

    def desenchufar(self, numero=None):
        numero = self.numero if numero is None else numero
        if numero in self.pad.pads:
            self.pad.desenchufar(numero)

    def en_vista(self, juego, fila=6):
        """The first piece wholly in view, its lowest block on `fila` or lower,
        brought there by the d-pad's Down; its cells."""
        def listo(s):
            p = v.pieza(s)
            return len(p) == 4 and v.fila_mas_baja(p) >= fila
        while not listo(juego.capturar()):
            self.pulsar_hasta(juego, "DPAD_DOWN", lambda s: len(v.pieza(s)) == 4, "the piece")
        return v.pieza(juego.esperar_pantalla(listo, plazo=5, que="the piece in view"))

    def perder(self, juego):
        """The d-pad's Down held until the pieces stack up to the top."""
        return self._hasta(juego, lambda: self.pad.pulsar(self.numero, "DPAD_DOWN"),
                           lambda: self.pad.soltar(self.numero, "DPAD_DOWN"),
                           v.hay_cuadro_de_fin, "the game-over box (DPAD_DOWN held)", limite=120)

    # -- the cases

    def test_moves_turn_and_down(self):
        juego = self.con_pad()
        antes = self.en_vista(juego)
        columna = v.columna_izquierda(antes)
        # (what the pad does, the change it makes): the d-pad and the stick
        # move one column; A and the d-pad's Up turn; the stick's Down drops.
        pasos = [("DPAD_LEFT", -1), ("DPAD_RIGHT", +1), ((-32768, 0), -1), ((32767, 0), +1),
                 ("A", "turn"), ("DPAD_UP", "turn"), ((0, 32767), "down")]
        for accion, cambio in pasos:
            ahora = v.pieza(juego.capturar())
            if cambio == "turn":
                esperada = v.girada_a_la_derecha(ahora)
                if esperada == v.normalizar(ahora):  # the square: a turn shows nothing
                    continue
                condicion = lambda s: len(v.pieza(s)) == 4 and v.normalizar(v.pieza(s)) == esperada
            elif cambio == "down":
                fila = v.fila_mas_baja(ahora)
                condicion = lambda s: len(v.pieza(s)) == 4 and v.fila_mas_baja(v.pieza(s)) > fila
            else:
                condicion = lambda s: len(v.pieza(s)) == 4 and \
                    v.columna_izquierda(v.pieza(s)) == columna + cambio
            que = "%s: %s" % (accion, cambio)
            if isinstance(accion, tuple):
                captura = self.inclinar_hasta(juego, accion[0], accion[1], condicion, que)
            else:
                captura = self.pulsar_hasta(juego, accion, condicion, que)
            columna = v.columna_izquierda(v.pieza(captura))
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_start_pauses_and_resumes_back_quits_the_pause(self):
        juego = self.con_pad()
        self.pulsar_hasta(juego, "START", v.esta_en_pausa, "the pause")
        quieta = juego.capturar()
        # B and the d-pad mean nothing in the pause.
        for boton in ("B", "DPAD_LEFT"):
            self.pad.pulsar(self.numero, boton)
            time.sleep(0.3)
            self.pad.soltar(self.numero, boton)
        time.sleep(0.3)
        self.assertEqual(juego.capturar().ventana(), quieta.ventana(), "something moved")
        captura = self.pulsar_hasta(juego, "START", v.pausa_borrada, "the label erased")
        juego.esperar_pantalla(lambda s: s.tablero() != captura.tablero(), que="the piece falling again")
        self.pulsar_hasta(juego, "START", v.esta_en_pausa, "the pause again")
        self.assertEqual(self.pulsar_hasta_salir(juego, "BACK"), 0)

    def test_b_and_back_do_nothing_in_play(self):
        juego = self.con_pad()
        self.en_vista(juego, 4)
        for boton in ("B", "BACK"):
            self.pad.pulsar(self.numero, boton)
            time.sleep(0.5)
            self.pad.soltar(self.numero, boton)
        # A still plays: the pad was seen, and the game goes on.
        antes = v.pieza(juego.capturar())
        self.pulsar_hasta(juego, "DPAD_LEFT", lambda s: v.columna_izquierda(v.pieza(s)) < v.columna_izquierda(antes),
                          "a move after B and Back")
        self.assertTrue(juego.en_marcha(), "B or Back ended the game")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_game_over_box_a_plays_again_b_quits(self):
        juego = self.con_pad()
        self.perder(juego)
        self.pulsar_hasta(juego, "A", partida_nueva, "a new game")
        self.perder(juego)
        self.assertEqual(self.pulsar_hasta_salir(juego, "B"), 0)

    def test_plugged_in_after_start_and_pulled_out_in_play(self):
        juego = self.iniciar_juego()
        antes = v.pieza(juego.esperar_pantalla(lambda s: len(v.pieza(s)) == 4, que="the first piece"))
        self.enchufar()
        self.pulsar_hasta(juego, "DPAD_RIGHT", lambda s: len(v.pieza(s)) == 4 and
                          v.columna_izquierda(v.pieza(s)) > v.columna_izquierda(antes), "a move by a pad plugged in")
        # Pulled out during play: the game goes into its pause, and P resumes.
        self.pad.desenchufar(self.numero)
        juego.esperar_pantalla(v.esta_en_pausa, que="the pause after the pad went")
        juego.pulsar_hasta("p", v.pausa_borrada, que="the label erased by P")
        self.assertEqual(juego.esc_hasta_salir(), 0)
