"""Gravity, settling and the queue of the falling and the next piece, read from the screen."""

import time

import ventana as v

ENTRADA = range(3, 7)  # columns that a piece in its catalogue shape covers when it enters

# The shortest gravity period of a game's first 24 s: 600 ms, less 18 ms from 12 s on.
PERIODO_MAS_CORTO = 0.6 - 0.018


def a_medias(tablero, anterior, tipo, siguiente):
    """Whether a board read is half the frame `anterior` (the piece falling
    at its entry column) and half the one after it: the piece a row lower, or
    settled on the floor with the next one entering."""
    despues = [v.celdas_de_entrada_en(tipo, v.fila_mas_baja(anterior) - 2)]
    if v.fila_mas_baja(anterior) == v.ULTIMA_FILA:
        despues.append({**anterior, **v.celdas_de_entrada_en(siguiente, 0)})
    if tablero in despues:
        return False  # the next frame whole
    return any(v.copiada_a_medias(tablero, anterior, d) for d in despues)


class Caida(v.CasoDeJuego):
    def test_piece_falls_one_row_per_tick_and_settles_on_the_floor(self):
        inicio = time.monotonic()
        juego = self.iniciar_juego()
        captura = juego.capturar()
        tipo = v.tipo_unico(captura.tablero())
        entrada = v.fila_mas_baja(v.celdas_de_entrada(tipo))
        panel = captura.siguiente_pieza()
        forma = v.normalizar(v.CATALOGO[tipo])

        # Follow the piece until a second one shows (more than four blocks). A
        # shot taken while the game copied the next frame over this one, half
        # of each, is taken again: on a slow machine a copy takes long enough
        # to be caught, and the piece read from it may lack a block.
        muestras = []
        tablero = captura.tablero()
        while True:
            anterior = tablero

            def entera(s):
                b = s.tablero()
                return b and not (b != anterior and a_medias(b, anterior, tipo, panel[0]))
            captura = juego.esperar_pantalla(entera, que="the board")
            tablero = captura.tablero()
            if len(tablero) > 4:
                break
            muestras.append((time.monotonic(), v.fila_mas_baja(tablero), tablero, captura.siguiente_pieza()))
            self.assertLess(len(muestras), 5000, "the piece never settled")
            time.sleep(0.02)

        filas = [m[1] for m in muestras]
        for (t0, fila0, tablero0, _), (t1, fila1, tablero1, siguiente) in zip(muestras, muestras[1:]):
            self.assertEqual(set(tablero1.values()), {tipo})
            self.assertEqual(v.columna_izquierda(tablero1), v.COLUMNA_ENTRADA)
            self.assertEqual(siguiente, panel, "the next-piece panel changed during the fall")
            if len(tablero1) == 4:
                self.assertEqual(v.normalizar(tablero1), forma)
            # One row per tick, never ahead of the clock: a tick never comes
            # early, though a late one may be followed closely by the next, so
            # by any moment the piece has fallen at most a row a period since
            # the game started.
            self.assertGreaterEqual(fila1, fila0)
            self.assertLessEqual(fila1 - entrada, (t1 - inicio) / PERIODO_MAS_CORTO, filas)
        self.assertGreaterEqual(len(set(filas)), 12, filas)  # most rows were seen on the way

        # Settled with the bottom of its box on the last row, the next piece entering.
        asentada = v.celdas_de_entrada_en(tipo, 18)
        self.assertEqual({c: k for c, k in tablero.items() if c in asentada}, asentada)
        nueva = {c: k for c, k in tablero.items() if c not in asentada}
        self.assertTrue(any(nueva == v.celdas_de_entrada_en(panel[0], fila) for fila in range(0, 4)),
                        (panel, nueva))

    def test_queue_over_several_pieces(self):
        """Each new falling piece is the one the panel showed, and the panel then
        shows a whole piece of the catalogue again (which kind is the draw's);
        pieces moved to the sides and dropped with Down stay on the board block
        for block."""
        juego = self.iniciar_juego()
        asentadas = {}
        for n in range(5):
            captura = juego.capturar()
            tipo = v.tipo_unico(v.pieza_que_cae(captura, asentadas))
            panel = captura.siguiente_pieza()
            self.assertEqual(panel[1], v.CATALOGO[panel[0]])

            # To the left wall or to the right wall, clear of the entry columns,
            # a column a press; then Down held until the next piece shows.
            v.mover_a_la_pared(juego, captura, asentadas, "Left" if n % 2 == 0 else "Right")
            captura = v.bajar_hasta_la_siguiente(juego, ENTRADA)
            tablero = captura.tablero()
            nueva = {c: k for c, k in tablero.items() if c[0] in ENTRADA}
            self.assertEqual(set(nueva.values()), {panel[0]}, "the queue skipped a piece")
            lados = {c: k for c, k in tablero.items() if c[0] not in ENTRADA}
            self.assertEqual(len(lados), 4 * (n + 1), lados)
            self.assertEqual({c: k for c, k in lados.items() if c in asentadas}, asentadas)
            self.assertEqual({k for c, k in lados.items() if c not in asentadas}, {tipo})
            asentadas = lados

            # Once wholly in view, the new piece has the shape the panel showed.
            captura = juego.esperar_pantalla(
                lambda s: len([c for c in s.tablero() if c not in asentadas]) == 4,
                que="the new piece in view")
            pieza = v.pieza_que_cae(captura, asentadas)
            self.assertEqual(v.normalizar(pieza), v.normalizar(panel[1]))
        # The panel after the last settle: the piece that enters next, checked
        # like the others at the top of the loop.
        siguiente = juego.capturar().siguiente_pieza()
        self.assertIsNotNone(siguiente[0])
        self.assertEqual(siguiente[1], v.CATALOGO[siguiente[0]])
        self.assertEqual(juego.esc_hasta_salir(), 0)


if __name__ == "__main__":
    v.principal()
