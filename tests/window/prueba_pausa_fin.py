"""The pause, the game-over box, a new game, and the ways out of each."""

import time

import ventana as v

CUADRO = (200, 150, 480, 320)     # the fill of the game-over box


class PausaYFin(v.CasoDeJuego):
    def pausar(self, juego):
        return juego.pulsar_hasta("p", v.esta_en_pausa, que="the pause label", sin_cambios=v.SIN_CAMBIOS)

    def perder(self, juego):
        """Holds Down until the pieces stack up to the top and the game is lost."""
        juego.bajar_tecla("Down")
        try:
            return juego.esperar_pantalla(v.hay_cuadro_de_fin, plazo=120, que="the game-over box",
                                    sin_cambios=v.SIN_CAMBIOS)
        finally:
            juego.soltar_tecla("Down")

    def test_pause_freezes_play_until_p(self):
        juego = self.iniciar_juego()
        self.pausar(juego)
        quieta = juego.capturar()
        time.sleep(1.3)
        juego.pulsar("Left")  # other keys are not looked at while paused
        time.sleep(0.3)
        self.assertEqual(juego.capturar().ventana(), quieta.ventana(), "something moved")
        captura = juego.pulsar_hasta("p", v.pausa_borrada, que="the label erased")
        # Play goes on: gravity moves the piece again.
        juego.esperar_pantalla(lambda s: s.tablero() != captura.tablero(), que="the piece falling again")
        self.assertEqual(v.columna_izquierda(juego.capturar().tablero()), v.columna_izquierda(quieta.tablero()))
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_esc_quits_from_the_pause(self):
        juego = self.iniciar_juego()
        self.pausar(juego)
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_close_button_waits_for_the_end_of_the_pause(self):
        juego = self.iniciar_juego()
        self.pausar(juego)
        juego.boton_cerrar()
        time.sleep(1.5)
        self.assertTrue(juego.en_marcha(), "the close button ended a paused game")
        self.assertTrue(v.esta_en_pausa(juego.capturar()))
        with juego.sostenida("p"):
            self.assertEqual(juego.esperar_salida(), 0)

    def test_game_over_box_then_enter_starts_a_new_game(self):
        juego = self.iniciar_juego()
        primera = juego.capturar()
        cero = primera.region(40, 100, 220, 200)
        en_entrada = primera.tablero() == v.celdas_de_entrada(v.tipo_unico(primera.tablero()))

        captura = self.perder(juego)
        self.assertEqual({captura.pixel(x, y) for x, y in v.MARCO_FIN}, {v.NEGRO})
        self.assertEqual({c for _, _, c in captura.pixeles(*CUADRO)}, {v.FONDO_FIN, v.TEXTO_FIN})
        # "Game Over", the score line and "Press enter to continue".
        for y0, y1 in v.LINEAS_FIN:
            self.assertGreater(captura.contar(v.TEXTO_FIN, 200, y0, 480, y1), 20, (y0, y1))
        self.assertNotEqual(captura.region(40, 100, 220, 200), cero)

        # P held while Enter ends the box pauses the new game in its first pass,
        # before any descent step could change its score.
        with juego.sostenida("p"):
            captura = juego.pulsar_hasta("Return", v.esta_en_pausa, que="the new game paused")
        self.assertEqual(captura.contar(v.FONDO_FIN, 0, 0, v.ANCHO - 1, v.ALTO - 1), 0)
        self.assertEqual(captura.contar(v.TEXTO_FIN, 0, 0, v.ANCHO - 1, v.ALTO - 1), 0)
        tablero = captura.tablero()
        self.assertEqual(tablero, v.celdas_de_entrada(v.tipo_unico(tablero)), "the board was not emptied")
        if en_entrada:  # the first frame was taken before any step: a score of 0
            self.assertEqual(captura.region(40, 100, 220, 200), cero)

        juego.pulsar_hasta("p", v.pausa_borrada, que="the label erased")
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_esc_quits_from_the_game_over_box(self):
        juego = self.iniciar_juego()
        self.perder(juego)
        self.assertEqual(juego.esc_hasta_salir(), 0)


if __name__ == "__main__":
    v.principal()
