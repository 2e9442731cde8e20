"""Every kind of piece on the screen in its own tile colour. The draw is fixed
(GRAVANE_SEMILLA), so the test sees the same pieces at every run: they are
sent to the walls until each of the seven kinds has shown, on the board or in
the next-piece panel, read with the colours of the game's table."""

import ventana as v

ENTRADA = range(v.COLUMNA_ENTRADA, v.COLUMNA_ENTRADA + 3)
# Generous: the walls hold this many pieces clear of the entry columns.
PIEZAS = 10


class Colores(v.CasoDeJuego):
    def test_every_kind_shows_in_its_tile_colour(self):
        juego = self.iniciar_juego(entorno_extra={"GRAVANE_SEMILLA": v.SEMILLA_SIETE})
        captura = juego.capturar()
        asentadas = {}
        vistas = set()
        for n in range(PIEZAS):
            # tablero() fails on a cell of no tile's colour, siguiente_pieza() gives
            # None for a panel that shows none.
            vistas |= set(captura.tablero().values()) | {captura.siguiente_pieza()[0]} - {None}
            if len(vistas) == len(v.COLORES_PIEZA):
                break
            v.mover_a_la_pared(juego, captura, asentadas, "Left" if n % 2 == 0 else "Right")
            captura = v.bajar_hasta_la_siguiente(juego, ENTRADA)
            asentadas = {c: k for c, k in captura.tablero().items() if c[0] not in ENTRADA}
        self.assertEqual(vistas, set(v.COLORES_PIEZA.values()))
        self.assertEqual(juego.esc_hasta_salir(), 0)


if __name__ == "__main__":
    v.principal()
