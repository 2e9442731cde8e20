"""The gamepad's cases, shared by the Windows build under Wine
(tests/wine/prueba_mando_wine.py) and the browser page (tests/web/prueba_mando_web.py).

A mixin for a ventana.GameTestCase (or the page's adapter of it) whose class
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


def pieza(shot):
    """The cells of the only piece on the board (the first one of a game)."""
    board = shot.board()
    v.only_kind(board)
    return board


def sin_etiqueta(s):
    """The "Paused" label erased."""
    return s.count(v.FONDO, *v.PAUSE_LABEL) == 91 * 28


def partida_nueva(s):
    """A new game's frame: the game-over box gone, the board empty but for
    the falling piece (the last game's board shows a moment first, where the
    box's copy of the screen is put back)."""
    return v.is_game_frame(s) and not s.shows(201, 151, v.FONDO_FIN) and len(s.board()) <= 4


class CasosMando:
    pad = None  # the class's MandoFalso
    numero = None  # the pad plugged in, by its number in `pad`

    def pulsar_hasta(self, game, boton, condicion, what):
        """`boton` ("A", "START", "DPAD_LEFT", ...) pressed and held until the
        screen shows condicion(shot), and that shot. A press made before the
        system has shown the pad to the game (Wine's bus driver and the
        browsers take a moment after a plug; a browser shows a pad only once
        a button is pressed) is never seen: such a press is let go after a
        while and made again, as a player presses again."""
        return self._hasta(game, lambda: self.pad.pulsar(self.numero, boton),
                           lambda: self.pad.soltar(self.numero, boton),
                           condicion, what + " (%s held)" % boton)

    def inclinar(self, x, y):
        """The left stick at (x, y), -32768..32767, y down positive."""
        self.pad.inclinar(self.numero, "X", x)
        self.pad.inclinar(self.numero, "Y", y)

    def inclinar_hasta(self, game, x, y, condicion, what):
        return self._hasta(game, lambda: self.inclinar(x, y), lambda: self.inclinar(0, 0),
                           condicion, what + " (stick at %d, %d)" % (x, y))

    def pulsar_hasta_salir(self, game, boton):
        """`boton` pressed, and made again, until the game ends; its status."""
        return self._hasta(game, lambda: self.pad.pulsar(self.numero, boton),
                           lambda: self.pad.soltar(self.numero, boton),
                           None, "the game to end (%s held)" % boton)

    def _hasta(self, game, hacer, deshacer, condicion, what, limite=v.DEFAULT_TIMEOUT):
        fin = time.monotonic() + limite
        while True:
            hacer()
            try:
                if condicion is None:
                    return game.wait_exit(REINTENTO)
                return game.wait_screen(condicion, timeout=REINTENTO, what=what)
            except v.TimeoutExpired:
                if time.monotonic() > fin:
                    raise v.TimeoutExpired("timed out after %.0f s waiting for %s" % (limite, what))
            finally:
                deshacer()
            time.sleep(0.1)

    def con_pad(self, **kwargs):
        """A game started with the pad plugged in, pulled out when the test ends."""
        self.enchufar()
        return self.start_game(**kwargs)

    def enchufar(self):
        """A pad plugged in, pulled out when the test ends if it is still in."""
        self.numero = self.pad.enchufar()
        self.addCleanup(self.desenchufar, self.numero)

    def desenchufar(self, numero=None):
        numero = self.numero if numero is None else numero
        if numero in self.pad.pads:
            self.pad.desenchufar(numero)

    def en_vista(self, game, fila=6):
        """The first piece wholly in view, its lowest block on `fila` or lower,
        brought there by the d-pad's Down; its cells."""
        def listo(s):
            p = pieza(s)
            return len(p) == 4 and v.lowest(p) >= fila
        while not listo(game.screenshot()):
            self.pulsar_hasta(game, "DPAD_DOWN", lambda s: len(pieza(s)) == 4, "the piece")
        return pieza(game.wait_screen(listo, timeout=5, what="the piece in view"))

    def perder(self, game):
        """The d-pad's Down held until the pieces stack up to the top."""
        return self._hasta(game, lambda: self.pad.pulsar(self.numero, "DPAD_DOWN"),
                           lambda: self.pad.soltar(self.numero, "DPAD_DOWN"),
                           v.is_game_over_box, "the game-over box (DPAD_DOWN held)", limite=120)

    # -- the cases

    def test_moves_turn_and_down(self):
        game = self.con_pad()
        antes = self.en_vista(game)
        columna = v.leftmost(antes)
        # (what the pad does, the change it makes): the d-pad and the stick
        # move one column; A and the d-pad's Up turn; the stick's Down drops.
        pasos = [("DPAD_LEFT", -1), ("DPAD_RIGHT", +1), ((-32768, 0), -1), ((32767, 0), +1),
                 ("A", "turn"), ("DPAD_UP", "turn"), ((0, 32767), "down")]
        for accion, cambio in pasos:
            ahora = pieza(game.screenshot())
            if cambio == "turn":
                esperada = v.turned_clockwise(ahora)
                if esperada == v.normalise(ahora):  # the square: a turn shows nothing
                    continue
                condicion = lambda s: len(pieza(s)) == 4 and v.normalise(pieza(s)) == esperada
            elif cambio == "down":
                fila = v.lowest(ahora)
                condicion = lambda s: len(pieza(s)) == 4 and v.lowest(pieza(s)) > fila
            else:
                condicion = lambda s: len(pieza(s)) == 4 and \
                    v.leftmost(pieza(s)) == columna + cambio
            que = "%s: %s" % (accion, cambio)
            if isinstance(accion, tuple):
                shot = self.inclinar_hasta(game, accion[0], accion[1], condicion, que)
            else:
                shot = self.pulsar_hasta(game, accion, condicion, que)
            columna = v.leftmost(pieza(shot))
        self.assertEqual(game.esc_until_exit(), 0)

    def test_start_pauses_and_resumes_back_quits_the_pause(self):
        game = self.con_pad()
        self.pulsar_hasta(game, "START", v.is_paused, "the pause")
        quieta = game.screenshot()
        # B and the d-pad mean nothing in the pause.
        for boton in ("B", "DPAD_LEFT"):
            self.pad.pulsar(self.numero, boton)
            time.sleep(0.3)
            self.pad.soltar(self.numero, boton)
        time.sleep(0.3)
        self.assertEqual(game.screenshot().window(), quieta.window(), "something moved")
        shot = self.pulsar_hasta(game, "START", sin_etiqueta, "the label erased")
        game.wait_screen(lambda s: s.board() != shot.board(), what="the piece falling again")
        self.pulsar_hasta(game, "START", v.is_paused, "the pause again")
        self.assertEqual(self.pulsar_hasta_salir(game, "BACK"), 0)

    def test_b_and_back_do_nothing_in_play(self):
        game = self.con_pad()
        self.en_vista(game, 4)
        for boton in ("B", "BACK"):
            self.pad.pulsar(self.numero, boton)
            time.sleep(0.5)
            self.pad.soltar(self.numero, boton)
        # A still plays: the pad was seen, and the game goes on.
        antes = pieza(game.screenshot())
        self.pulsar_hasta(game, "DPAD_LEFT", lambda s: v.leftmost(pieza(s)) < v.leftmost(antes),
                          "a move after B and Back")
        self.assertTrue(game.running(), "B or Back ended the game")
        self.assertEqual(game.esc_until_exit(), 0)

    def test_game_over_box_a_plays_again_b_quits(self):
        game = self.con_pad()
        self.perder(game)
        self.pulsar_hasta(game, "A", partida_nueva, "a new game")
        self.perder(game)
        self.assertEqual(self.pulsar_hasta_salir(game, "B"), 0)

    def test_plugged_in_after_start_and_pulled_out_in_play(self):
        game = self.start_game()
        antes = pieza(game.wait_screen(lambda s: len(pieza(s)) == 4, what="the first piece"))
        self.enchufar()
        self.pulsar_hasta(game, "DPAD_RIGHT", lambda s: len(pieza(s)) == 4 and
                          v.leftmost(pieza(s)) > v.leftmost(antes), "a move by a pad plugged in")
        # Pulled out during play: the game goes into its pause, and P resumes.
        self.pad.desenchufar(self.numero)
        game.wait_screen(v.is_paused, what="the pause after the pad went")
        game.press_until("p", sin_etiqueta, what="the label erased by P")
        self.assertEqual(game.esc_until_exit(), 0)
