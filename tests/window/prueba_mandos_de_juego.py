"""The gamepad in the real window: a pad faked in umockdev's testbed
(tests/comun/mando_falso.py) read by the game through SDL2, beside the keys.

The pad repeats a held direction itself (250 ms, then every 33 ms), with no
way to turn that off as the keyboard's tests do: so each step holds its
button until the screen shows a state that any number of presses reaches
alike (a wall, a turned shape, the pause, the box), and the repeat's timing is
checked against bounds that no speed of machine can break."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))

import mando_falso  # noqa: E402
import ventana as v  # noqa: E402

# A draw whose first piece turns into four shapes, so that "turned" is any
# shape but the first one, however many turns a slow machine let through.
SEMILLA = v.SEMILLA_SIETE
CUADRO = (200, 150, 480, 320)


def pieza(shot):
    board = shot.board()
    v.only_kind(board)
    return board


def sin_etiqueta(s):
    return s.count(v.FONDO, *v.PAUSE_LABEL) == 91 * 28


def pad_raro(numero):
    """A pad no mapping knows: a stick's buttons, an axis of no range and a
    throttle resting at its lowest."""
    return mando_falso.Pad(
        numero, "Gravane Odd Stick", (0x03, 0x1234, 0x5678, 0x0001),
        {"TRIGGER": 0x120, "THUMB": 0x121, "THUMB2": 0x122},
        {"X": (0x00, 0, 0, 0, 0, 0), "Y": (0x01, -32767, 32767, 0, 0, 32767),
         "Z": (0x02, -32767, 32767, 0, 0, -32767), "THROTTLE": (0x06, -32767, 32767, 0, 0, -32767)})


def xbox_en_reposo(numero):
    """An Xbox 360 pad whose triggers report the whole range and rest at its
    lowest, as joydev shows every trigger."""
    pad = mando_falso.xbox360(numero)
    for eje in ("LT", "RT"):
        codigo = pad.ejes[eje][0]
        pad.ejes[eje] = (codigo, -32767, 32767, 0, 0, -32767)
        pad.valores[eje] = -32767
    return pad


class MandosDeJuego(v.GameTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.banco = mando_falso.MandoFalso()

    @classmethod
    def tearDownClass(cls):
        cls.banco.cerrar()
        super().tearDownClass()

    def enchufar(self, pad=None):
        numero = self.banco.enchufar(pad)
        self.addCleanup(lambda: numero in self.banco.pads and self.banco.desenchufar(numero))
        return numero

    def empezar(self, con_pad=True, **kwargs):
        """A game in the testbed, by default with a pad plugged in first: (game, pad)."""
        numero = self.enchufar() if con_pad else None
        extra = dict(kwargs.pop("extra_env", {}), GRAVANE_SEMILLA=SEMILLA)
        extra.update(self.banco.entorno({}))
        game = self.start_game(extra_env=extra, **kwargs)
        return game, numero

    def sostener(self, game, numero, boton, condicion, what):
        """The button held until the screen shows condicion(shot), then let go."""
        self.banco.pulsar(numero, boton)
        try:
            return game.wait_screen(condicion, what=what)
        finally:
            self.banco.soltar(numero, boton)

    def inclinar_hasta(self, game, numero, eje, valor, condicion, what):
        self.banco.inclinar(numero, eje, valor)
        try:
            return game.wait_screen(condicion, what=what)
        finally:
            self.banco.inclinar(numero, eje, 0)

    def en_vista(self, game):
        """The first piece wholly in view, low enough for every turn: its cells."""
        def listo(s):
            p = pieza(s)
            return len(p) == 4 and v.lowest(p) >= 6
        while not listo(game.screenshot()):
            game.key("Down")
        return pieza(game.wait_screen(listo, timeout=5, what="the piece in view"))

    def en_pared(self, lado):
        borde = v.leftmost if lado == "left" else v.rightmost
        pared = 0 if lado == "left" else v.COLUMNS - 1
        return lambda s: len(pieza(s)) == 4 and borde(pieza(s)) == pared

    def girada(self, forma):
        return lambda s: len(pieza(s)) == 4 and v.normalise(pieza(s)) != forma

    def perder(self, game, numero):
        """The pad's Down held until the pieces stack up and the box shows."""
        self.banco.pulsar(numero, "DPAD_DOWN")
        try:
            return game.wait_screen(v.is_game_over_box, timeout=120, what="the game-over box")
        finally:
            self.banco.soltar(numero, "DPAD_DOWN")

    def salir(self, game, numero, boton):
        self.banco.pulsar(numero, boton)
        try:
            return game.wait_exit()
        finally:
            self.banco.soltar(numero, boton)

    def derecha_por_teclado(self, game):
        """The keyboard's Right moves the piece one column."""
        antes = v.leftmost(pieza(game.screenshot()))
        game.press_until("Right", lambda s: len(pieza(s)) == 4 and
                         v.leftmost(pieza(s)) == antes + 1, what="the keyboard's Right")

    def assertPocoEnStderr(self, game):
        lineas = game.stderr().splitlines()
        self.assertLessEqual(len(lineas), 1, "standard error: %r" % lineas)

    # ---- play

    def test_dpad_stick_and_a_move_and_turn(self):
        game, pad = self.empezar()
        forma = v.normalise(self.en_vista(game))
        self.assertNotEqual(v.turned_clockwise(self.en_vista(game)), forma, "a square?")
        # (what is held, what it reaches); every turn is checked from the shape before.
        pasos = [
            ("DPAD_LEFT", self.en_pared("left")), ("DPAD_RIGHT", self.en_pared("right")),
            (("X", -32768), self.en_pared("left")), (("X", 32767), self.en_pared("right")),
            ("A", "turn"), ("DPAD_UP", "turn"), (("Y", -32768), "turn"),
        ]
        for entrada, llega in pasos:
            if llega == "turn":
                llega = self.girada(v.normalise(pieza(game.screenshot())))
            if isinstance(entrada, tuple):
                self.inclinar_hasta(game, pad, entrada[0], entrada[1], llega, what=str(entrada))
            else:
                self.sostener(game, pad, entrada, llega, what=entrada)
        # Down: ten rows sooner than gravity's nine periods bring them.
        fila = v.lowest(pieza(game.screenshot()))
        inicio = time.monotonic()
        self.sostener(game, pad, "DPAD_DOWN", lambda s: len(pieza(s)) == 4 and
                      v.lowest(pieza(s)) >= min(fila + 10, 21) or len(pieza(s)) != 4,
                      what="the piece ten rows lower")
        self.assertLess(time.monotonic() - inicio, 9 * 0.6, "only gravity brought it down")
        self.assertEqual(game.esc_until_exit(), 0)

    def test_b_back_and_the_other_inputs_do_nothing_in_play(self):
        # The stick resting off-centre, the triggers at their lowest, the right
        # stick pushed, and every button the game does not use held.
        game, _ = self.empezar(con_pad=False)
        pad = self.enchufar(xbox_en_reposo)
        for eje, valor in (("X", 9000), ("Y", -9000), ("RX", -32768), ("RY", 32767)):
            self.banco.inclinar(pad, eje, valor)
        botones = ("B", "BACK", "X", "Y", "LB", "RB", "GUIDE", "LSTICK", "RSTICK")
        for boton in botones:
            self.banco.pulsar(pad, boton)
        inicio = pieza(game.screenshot())
        time.sleep(1.5)
        ahora = pieza(game.screenshot())
        self.assertTrue(game.running(), "B or Back ended the game")
        self.assertFalse(v.is_paused(game.screenshot()))
        if len(ahora) == 4 and len(inicio) == 4:
            self.assertEqual(v.leftmost(ahora), v.leftmost(inicio), "the piece moved sideways")
            self.assertEqual(v.normalise(ahora), v.normalise(inicio), "the piece turned")
        for boton in botones:
            self.banco.soltar(pad, boton)
        # The pad was read all along: its d-pad moves the piece.
        self.sostener(game, pad, "DPAD_LEFT", self.en_pared("left"), what="the left wall")
        self.assertEqual(game.esc_until_exit(), 0)

    def test_a_held_direction_repeats_after_250_ms_then_every_33(self):
        game, pad = self.empezar()
        self.en_vista(game)
        columna = v.leftmost(pieza(game.screenshot()))
        self.assertGreaterEqual(columna, 3)
        # Each shot, taken after the press was written, can show no more moves
        # than the repeat has made by the time the shot ends, whatever the
        # machine's speed; and held, the piece reaches the wall: it repeats.
        self.banco.pulsar(pad, "DPAD_LEFT")
        pulsado = self.banco.eventos[-1][0]
        vistas = []
        try:
            while True:
                shot = game.screenshot()
                despues = time.monotonic() - pulsado
                cells = pieza(shot)
                if len(cells) == 4:
                    vistas.append((despues, columna - v.leftmost(cells)))
                    if v.leftmost(cells) == 0:
                        break
                self.assertLess(despues, v.DEFAULT_TIMEOUT, "no repeat took the piece to the wall")
        finally:
            self.banco.soltar(pad, "DPAD_LEFT")
        for despues, movidas in vistas:
            debidas = 1 if despues < 0.250 else 2 + int((despues - 0.250) / 0.033)
            self.assertLessEqual(movidas, debidas,
                                 "%d moves %.0f ms after the press: %r" % (movidas, despues * 1000,
                                                                        vistas))
        self.assertEqual(game.esc_until_exit(), 0)

    # ---- the pause, plug and unplug

    def test_unplug_pauses_p_or_start_resumes_back_quits(self):
        game, pad = self.empezar()
        self.sostener(game, pad, "DPAD_LEFT", self.en_pared("left"), what="the pad read")
        self.banco.desenchufar(pad)
        game.wait_screen(v.is_paused, what="the pause, the pad pulled out")
        shot = game.press_until("p", sin_etiqueta, what="P ending the pause")
        game.wait_screen(lambda s: s.board() != shot.board(), what="the piece falling again")
        # A pad plugged in at any time plays at once; Start pauses and resumes.
        pad = self.enchufar()
        self.sostener(game, pad, "START", v.is_paused, what="Start's pause")
        self.sostener(game, pad, "B", lambda s: True, what="B in the pause")
        self.sostener(game, pad, "START", sin_etiqueta, what="Start ending the pause")
        self.sostener(game, pad, "START", v.is_paused, what="Start's pause again")
        self.assertEqual(self.salir(game, pad, "BACK"), 0)
        self.assertPocoEnStderr(game)

    def test_a_pad_plugged_in_play_and_two_pads(self):
        game, _ = self.empezar(con_pad=False)
        forma = v.normalise(self.en_vista(game))
        uno = self.enchufar()
        self.sostener(game, uno, "DPAD_RIGHT", self.en_pared("right"), what="the first pad")
        dos = self.enchufar()
        self.sostener(game, dos, "DPAD_LEFT", self.en_pared("left"), what="the second pad")
        self.sostener(game, uno, "A", self.girada(forma), what="the first pad's A")
        # The keyboard beside the pads.
        self.derecha_por_teclado(game)
        self.banco.desenchufar(dos)
        game.wait_screen(v.is_paused, what="the pause, one pad pulled out")
        self.sostener(game, uno, "START", sin_etiqueta, what="the other pad's Start")
        self.assertEqual(game.esc_until_exit(), 0)

    # ---- the game-over box

    def test_box_a_and_start_start_again_b_quits(self):
        game, pad = self.empezar()
        for boton in ("A", "START"):
            self.perder(game, pad)
            # Held until the new game shows, then still held a while: the
            # press must not be left down to end the next box at once.
            self.sostener(game, pad, boton, lambda s: not v.is_game_over_box(s) and
                          s.count(v.FONDO_FIN, *CUADRO) == 0, what=boton + " in the box")
        self.perder(game, pad)
        time.sleep(1.0)
        self.assertTrue(v.is_game_over_box(game.screenshot()), "the box went by itself")
        self.assertEqual(self.salir(game, pad, "B"), 0)

    def test_box_back_quits(self):
        game, pad = self.empezar()
        self.perder(game, pad)
        self.assertEqual(self.salir(game, pad, "BACK"), 0)
        self.assertPocoEnStderr(game)

    # ---- bad input

    def test_bad_devices_leave_the_keyboard_working(self):
        game, pad = self.empezar()
        raro = self.enchufar(pad_raro)
        self.banco.pulsar(raro, "TRIGGER")
        self.banco.inclinar(raro, "Y", -32767)
        self.sostener(game, pad, "DPAD_LEFT", self.en_pared("left"), what="the pad read")
        # Garbage, half an event, then the devices gone with no word from udev.
        self.banco.basura(pad, bytes(range(256)) * 3 + b"\x01\x02\x03")
        self.banco.basura(raro, bytes((i * 37 + 11) % 256 for i in range(1000)))
        self.banco.desenchufar(raro, avisar=False)
        self.banco.desenchufar(pad, avisar=False)
        self.derecha_por_teclado(game)
        self.assertTrue(game.running())
        self.assertEqual(game.esc_until_exit(), 0)
        self.assertPocoEnStderr(game)


if __name__ == "__main__":
    mando_falso.en_el_banco()
    v.main()
