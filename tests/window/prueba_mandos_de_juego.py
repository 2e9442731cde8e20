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


class MandosDeJuego(v.CasoDeJuego):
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

    def empezar(self, con_pad=True, **opciones):
        """A game in the testbed, by default with a pad plugged in first: (game, pad)."""
        numero = self.enchufar() if con_pad else None
        extra = dict(opciones.pop("entorno_extra", {}), GRAVANE_SEMILLA=SEMILLA)
        extra.update(self.banco.entorno({}))
        juego = self.iniciar_juego(entorno_extra=extra, **opciones)
        return juego, numero

    def sostener(self, juego, numero, boton, condicion, que):
        """The button held until the screen shows condicion(shot), then let go."""
        self.banco.pulsar(numero, boton)
        try:
            return juego.esperar_pantalla(condicion, que=que)
        finally:
            self.banco.soltar(numero, boton)

    def inclinar_hasta(self, juego, numero, eje, valor, condicion, que):
        self.banco.inclinar(numero, eje, valor)
        try:
            return juego.esperar_pantalla(condicion, que=que)
        finally:
            self.banco.inclinar(numero, eje, 0)

    def en_vista(self, juego):
        """The first piece wholly in view, low enough for every turn: its cells."""
        def listo(s):
            p = v.pieza(s)
            return len(p) == 4 and v.fila_mas_baja(p) >= 6
        while not listo(juego.capturar()):
            juego.pulsar("Down")
        return v.pieza(juego.esperar_pantalla(listo, plazo=5, que="the piece in view"))

    def en_pared(self, lado):
        borde = v.columna_izquierda if lado == "left" else v.columna_derecha
        pared = 0 if lado == "left" else v.COLUMNAS - 1
        return lambda s: len(v.pieza(s)) == 4 and borde(v.pieza(s)) == pared

    def girada(self, forma):
        return lambda s: len(v.pieza(s)) == 4 and v.normalizar(v.pieza(s)) != forma

    def perder(self, juego, numero):
        """The pad's Down held until the pieces stack up and the box shows."""
        self.banco.pulsar(numero, "DPAD_DOWN")
        try:
            return juego.esperar_pantalla(v.hay_cuadro_de_fin, plazo=120, que="the game-over box")
        finally:
            self.banco.soltar(numero, "DPAD_DOWN")

    def salir(self, juego, numero, boton):
        self.banco.pulsar(numero, boton)
        try:
            return juego.esperar_salida()
        finally:
            self.banco.soltar(numero, boton)

    def derecha_por_teclado(self, juego):
        """The keyboard's Right moves the piece one column. A pad found gone
        during play pauses the game, as pulling it out does: where SDL sees
        a device vanish without udev's word (Debian 13's does, 12's does
        not), that pause may come at any moment, and the keyboard's P ends
        it before Right goes on."""
        antes = v.columna_izquierda(v.pieza(juego.capturar()))

        def movida(s):
            return len(v.pieza(s)) == 4 and v.columna_izquierda(v.pieza(s)) == antes + 1
        for _ in range(3):
            s = juego.pulsar_hasta("Right", lambda s: movida(s) or v.esta_en_pausa(s),
                                   que="the keyboard's Right")
            if not v.esta_en_pausa(s):
                return
            juego.pulsar_hasta("P", lambda s: not v.esta_en_pausa(s),
                               que="the keyboard's P ending the pause")
            if movida(juego.capturar()):
                return
        self.fail("the game paused again at each of the keyboard's Right presses")

    def assertPocoEnStderr(self, juego):
        lineas = juego.salida_de_errores().splitlines()
        self.assertLessEqual(len(lineas), 1, "standard error: %r" % lineas)

    # ---- play

    def test_dpad_stick_and_a_move_and_turn(self):
        juego, pad = self.empezar()
        forma = v.normalizar(self.en_vista(juego))
        self.assertNotEqual(v.girada_a_la_derecha(self.en_vista(juego)), forma, "a square?")
        # (what is held, what it reaches); every turn is checked from the shape before.
        pasos = [
            ("DPAD_LEFT", self.en_pared("left")), ("DPAD_RIGHT", self.en_pared("right")),
            (("X", -32768), self.en_pared("left")), (("X", 32767), self.en_pared("right")),
            ("A", "turn"), ("DPAD_UP", "turn"), (("Y", -32768), "turn"),
        ]
        for entrada, llega in pasos:
            if llega == "turn":
                llega = self.girada(v.normalizar(v.pieza(juego.capturar())))
            if isinstance(entrada, tuple):
                self.inclinar_hasta(juego, pad, entrada[0], entrada[1], llega, que=str(entrada))
            else:
                self.sostener(juego, pad, entrada, llega, que=entrada)
        # Down: ten rows sooner than gravity's nine periods bring them.
        fila = v.fila_mas_baja(v.pieza(juego.capturar()))
        inicio = time.monotonic()
        self.sostener(juego, pad, "DPAD_DOWN", lambda s: len(v.pieza(s)) == 4 and
                      v.fila_mas_baja(v.pieza(s)) >= min(fila + 10, 21) or len(v.pieza(s)) != 4,
                      que="the piece ten rows lower")
        self.assertLess(time.monotonic() - inicio, 9 * 0.6, "only gravity brought it down")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_b_back_and_the_other_inputs_do_nothing_in_play(self):
        # The stick resting off-centre, the triggers at their lowest, the right
        # stick pushed, and every button the game does not use held.
        juego, _ = self.empezar(con_pad=False)
        pad = self.enchufar(xbox_en_reposo)
        for eje, valor in (("X", 9000), ("Y", -9000), ("RX", -32768), ("RY", 32767)):
            self.banco.inclinar(pad, eje, valor)
        botones = ("B", "BACK", "X", "Y", "LB", "RB", "GUIDE", "LSTICK", "RSTICK")
        for boton in botones:
            self.banco.pulsar(pad, boton)
        inicio = v.pieza(juego.capturar())
        time.sleep(1.5)
        ahora = v.pieza(juego.capturar())
        self.assertTrue(juego.en_marcha(), "B or Back ended the game")
        self.assertFalse(v.esta_en_pausa(juego.capturar()))
        if len(ahora) == 4 and len(inicio) == 4:
            self.assertEqual(v.columna_izquierda(ahora), v.columna_izquierda(inicio), "the piece moved sideways")
            self.assertEqual(v.normalizar(ahora), v.normalizar(inicio), "the piece turned")
        for boton in botones:
            self.banco.soltar(pad, boton)
        # The pad was read all along: its d-pad moves the piece.
        self.sostener(juego, pad, "DPAD_LEFT", self.en_pared("left"), que="the left wall")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_a_held_direction_repeats_after_250_ms_then_every_33(self):
        juego, pad = self.empezar()
        self.en_vista(juego)
        columna = v.columna_izquierda(v.pieza(juego.capturar()))
        self.assertGreaterEqual(columna, 3)
        # Each shot, taken after the press was written, can show no more moves
        # than the repeat has made by the time the shot ends, whatever the
        # machine's speed; and held, the piece reaches the wall: it repeats.
        self.banco.pulsar(pad, "DPAD_LEFT")
        pulsado = self.banco.eventos[-1][0]
        vistas = []
        try:
            while True:
                captura = juego.capturar()
                despues = time.monotonic() - pulsado
                celdas = v.pieza(captura)
                if len(celdas) == 4:
                    vistas.append((despues, columna - v.columna_izquierda(celdas)))
                    if v.columna_izquierda(celdas) == 0:
                        break
                self.assertLess(despues, v.PLAZO, "no repeat took the piece to the wall")
        finally:
            self.banco.soltar(pad, "DPAD_LEFT")
        for despues, movidas in vistas:
            debidas = 1 if despues < 0.250 else 2 + int((despues - 0.250) / 0.033)
            self.assertLessEqual(movidas, debidas,
                                 "%d moves %.0f ms after the press: %r" % (movidas, despues * 1000,
                                                                        vistas))
        self.assertEqual(juego.esc_hasta_salir(), 0)

    # ---- the pause, plug and unplug

    def test_unplug_pauses_p_or_start_resumes_back_quits(self):
        juego, pad = self.empezar()
        self.sostener(juego, pad, "DPAD_LEFT", self.en_pared("left"), que="the pad read")
        self.banco.desenchufar(pad)
        juego.esperar_pantalla(v.esta_en_pausa, que="the pause, the pad pulled out")
        captura = juego.pulsar_hasta("p", v.pausa_borrada, que="P ending the pause")
        juego.esperar_pantalla(lambda s: s.tablero() != captura.tablero(), que="the piece falling again")
        # A pad plugged in at any time plays at once; Start pauses and resumes.
        pad = self.enchufar()
        self.sostener(juego, pad, "START", v.esta_en_pausa, que="Start's pause")
        self.sostener(juego, pad, "B", lambda s: True, que="B in the pause")
        self.sostener(juego, pad, "START", v.pausa_borrada, que="Start ending the pause")
        self.sostener(juego, pad, "START", v.esta_en_pausa, que="Start's pause again")
        self.assertEqual(self.salir(juego, pad, "BACK"), 0)
        self.assertPocoEnStderr(juego)

    def test_a_pad_plugged_in_play_and_two_pads(self):
        juego, _ = self.empezar(con_pad=False)
        forma = v.normalizar(self.en_vista(juego))
        uno = self.enchufar()
        self.sostener(juego, uno, "DPAD_RIGHT", self.en_pared("right"), que="the first pad")
        dos = self.enchufar()
        self.sostener(juego, dos, "DPAD_LEFT", self.en_pared("left"), que="the second pad")
        self.sostener(juego, uno, "A", self.girada(forma), que="the first pad's A")
        # The keyboard beside the pads.
        self.derecha_por_teclado(juego)
        self.banco.desenchufar(dos)
        juego.esperar_pantalla(v.esta_en_pausa, que="the pause, one pad pulled out")
        self.sostener(juego, uno, "START", v.pausa_borrada, que="the other pad's Start")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    # ---- the game-over box

    def test_box_a_and_start_start_again_b_quits(self):
        juego, pad = self.empezar()
        for boton in ("A", "START"):
            self.perder(juego, pad)
            # Held until the new game shows, then still held a while: the
            # press must not be left down to end the next box at once.
            self.sostener(juego, pad, boton, lambda s: not v.hay_cuadro_de_fin(s) and
                          s.contar(v.FONDO_FIN, *CUADRO) == 0, que=boton + " in the box")
        self.perder(juego, pad)
        time.sleep(1.0)
        self.assertTrue(v.hay_cuadro_de_fin(juego.capturar()), "the box went by itself")
        self.assertEqual(self.salir(juego, pad, "B"), 0)

    def test_box_back_quits(self):
        juego, pad = self.empezar()
        self.perder(juego, pad)
        self.assertEqual(self.salir(juego, pad, "BACK"), 0)
        self.assertPocoEnStderr(juego)

    # ---- bad input

    def test_bad_devices_leave_the_keyboard_working(self):
        juego, pad = self.empezar()
        raro = self.enchufar(pad_raro)
        self.banco.pulsar(raro, "TRIGGER")
        self.banco.inclinar(raro, "Y", -32767)
        self.sostener(juego, pad, "DPAD_LEFT", self.en_pared("left"), que="the pad read")
        # Garbage, half an event, then the devices gone with no word from udev.
        self.banco.basura(pad, bytes(range(256)) * 3 + b"\x01\x02\x03")
        self.banco.basura(raro, bytes((i * 37 + 11) % 256 for i in range(1000)))
        self.banco.desenchufar(raro, avisar=False)
        self.banco.desenchufar(pad, avisar=False)
        self.derecha_por_teclado(juego)
        self.assertTrue(juego.en_marcha())
        self.assertEqual(juego.esc_hasta_salir(), 0)
        self.assertPocoEnStderr(juego)


if __name__ == "__main__":
    mando_falso.en_el_banco()
    v.principal()
