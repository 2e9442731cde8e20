"""The keys acting on the falling piece: moves, turns, Down, and a held key at the wall."""

import time

import ventana as v


def en_vista(juego, fila=4):
    """Taps Down until the first piece is wholly in view with its lowest block
    at least on `fila`; returns its cells."""
    def listo(s):
        p = v.pieza(s)
        return len(p) == 4 and v.fila_mas_baja(p) >= fila
    while not listo(juego.capturar()):
        juego.pulsar("Down")
    return v.pieza(juego.esperar_pantalla(listo, plazo=5, que="the piece in view"))


class Mandos(v.CasoDeJuego):
    def test_left_and_right_move_one_column(self):
        juego = self.iniciar_juego()
        antes = en_vista(juego)
        columna = v.columna_izquierda(antes)
        self.assertEqual(columna, v.COLUMNA_ENTRADA)
        # (key, leftmost column afterwards): the left wall holds the piece at 0.
        pasos = [("Left", 3), ("Left", 2), ("Right", 3), ("Left", 2), ("Left", 1),
                 ("Left", 0), ("Left", 0), ("Right", 1)]
        for tecla, esperada in pasos:
            en_columna = lambda s: v.columna_izquierda(v.pieza(s)) == esperada
            que = "%s to column %d" % (tecla, esperada)
            if esperada == columna:
                # A refused move shows nothing; the next step confirms the order.
                with juego.sostenida(tecla):
                    time.sleep(0.2)
                captura = juego.esperar_pantalla(en_columna, que=que)
            else:
                captura = juego.pulsar_hasta(tecla, en_columna, que=que)
            ahora = v.pieza(captura)
            self.assertEqual(set(ahora.values()), set(antes.values()))
            self.assertEqual(len(ahora), len(antes))
            columna = esperada

    def test_right_held_against_the_wall(self):
        juego = self.iniciar_juego()
        forma = v.normalizar(en_vista(juego))
        juego.bajar_tecla("Right")
        try:
            time.sleep(0.3)
            for _ in range(10):
                captura = juego.capturar()
                self.assertEqual(len(v.pieza(captura)), len(forma))
                time.sleep(0.1)
        finally:
            juego.soltar_tecla("Right")
        captura = juego.esperar_pantalla(lambda s: v.columna_derecha(v.pieza(s)) == 9, plazo=5,
                                que="the piece at the right wall")
        self.assertEqual(v.normalizar(v.pieza(captura)), forma)
        juego.pulsar("Right")
        time.sleep(0.2)
        captura = juego.capturar()
        self.assertEqual(v.columna_derecha(v.pieza(captura)), 9)
        self.assertEqual(v.normalizar(v.pieza(captura)), forma)
        # Nothing was drawn over the frame beside the wall.
        self.assertEqual({captura.pixel(440, y) for y in range(39, 441)}, {v.NEGRO})

    def test_up_and_space_turn_clockwise(self):
        juego = self.iniciar_juego()
        # Low enough that every turned shape is wholly in view.
        inicial = en_vista(juego, 6)
        tipo = v.tipo_unico(inicial)
        for tecla in ("Up", "space", "Up", "space"):
            antes = v.pieza(juego.capturar())
            esperada = v.girada_a_la_derecha(antes)
            if tipo == "square":
                self.assertEqual(esperada, v.normalizar(antes))
            else:
                self.assertNotEqual(esperada, v.normalizar(antes))
            captura = juego.pulsar_hasta(tecla, lambda s: len(v.pieza(s)) == 4 and
                                    v.normalizar(v.pieza(s)) == esperada,
                                    que="the shape turned by " + tecla)
            ahora = v.pieza(captura)
            # Away from the walls a turn keeps the leftmost column and the lowest row
            # (gravity may have added rows meanwhile).
            self.assertEqual(v.columna_izquierda(ahora), v.columna_izquierda(antes))
            self.assertGreaterEqual(v.fila_mas_baja(ahora), v.fila_mas_baja(antes))
        self.assertEqual(v.normalizar(v.pieza(juego.capturar())), v.normalizar(inicial))

    def test_down_drops_rows_and_scores(self):
        juego = self.iniciar_juego()
        captura = juego.capturar()
        fila = v.fila_mas_baja(v.pieza(captura))
        leer_puntos = captura.region(40, 100, 220, 200)
        # Ten presses, each held until the piece shows a row lower. Gravity
        # alone takes nine of its 600 ms periods for ten rows; the piece must be
        # there sooner, however long the presses took on this machine.
        inicio = time.monotonic()
        for n in range(1, 11):
            captura = juego.pulsar_hasta("Down", lambda s: v.fila_mas_baja(v.pieza(s)) >= fila + n,
                                    que="%d rows lower" % n)
        self.assertLess(time.monotonic() - inicio, 9 * 0.6, "only gravity brought it down")
        self.assertNotEqual(captura.region(40, 100, 220, 200), leer_puntos)
        self.assertEqual(len(v.pieza(captura)), 4)


if __name__ == "__main__":
    v.principal()
