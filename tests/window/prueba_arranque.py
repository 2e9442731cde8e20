"""Start-up of the game in a real window: title, size, the first frame, the close button."""

import ventana as v


def grupos_de_glifos(captura, x0, y0, x1, y1, color):
    """The runs of adjacent pixel columns holding `colour`, each as the tuple of
    its columns' pixel patterns: one entry per glyph of a line of text."""
    grupos, actual = [], []
    for x in range(x0, x1 + 1):
        columna = tuple(captura.pixel(x, y) == color for y in range(y0, y1 + 1))
        if any(columna):
            actual.append(columna)
        elif actual:
            grupos.append(tuple(actual))
            actual = []
    if actual:
        grupos.append(tuple(actual))
    return grupos


class Arranque(v.CasoDeJuego):
    def test_window_title_and_size(self):
        juego = self.iniciar_juego(primer_cuadro=False)
        self.assertEqual(juego.titulo(), v.TITULO)
        self.assertEqual(juego.geometria(), (v.ANCHO, v.ALTO))
        juego.boton_cerrar()
        self.assertEqual(juego.esperar_salida(), 0)

    def test_first_frame(self):
        juego = self.iniciar_juego()
        captura = juego.capturar()

        # The frame runs just outside the playfield on all four sides.
        for i in range(239, 441):
            for x, y in ((i, 39), (i, 440), (239, i), (440, i)):
                self.assertEqual(captura.pixel(x, y), v.NEGRO, (x, y))

        # Outside the playfield, the two panels and the legend there is only background.
        regiones = [(239, 39, 440, 440), (40, 100, 220, 200), (510, 100, 590, 220),
                    (475, 350, 679, 440)]
        fuera = [(x, y, c) for x, y, c in captura.pixeles(0, 0, v.ANCHO - 1, v.ALTO - 1)
                 if c != v.FONDO and not any(a <= x <= c2 and b <= y <= d
                                             for a, b, c2, d in regiones)]
        self.assertEqual(fuera[:5], [])

        # The legend: five lines in its colour over the background.
        for y0, y1 in ((350, 369), (380, 394), (395, 409), (410, 424), (425, 439)):
            self.assertGreater(captura.contar(v.TECLAS, 475, y0, 679, y1), 20, (y0, y1))
        self.assertEqual({c for _, _, c in captura.pixeles(475, 350, 679, 440)}, {v.FONDO, v.TECLAS})

        # The score panel: "Score:" and a line of ten digits in the score colour.
        self.assertEqual({c for _, _, c in captura.pixeles(40, 100, 220, 200)}, {v.FONDO, v.SCORE})
        self.assertGreater(captura.contar(v.SCORE, 40, 100, 220, 119), 20)
        digitos = grupos_de_glifos(captura, 40, 120, 220, 139, v.SCORE)
        self.assertEqual(len(digitos), 10)
        self.assertEqual(len(set(digitos[:9])), 1)

        # The first piece at its entry position and the next piece in its panel,
        # both in their catalogue shapes and tiles.
        tablero = captura.tablero()
        tipos = set(tablero.values())
        self.assertEqual(len(tipos), 1, tablero)
        tipo = tipos.pop()
        if tablero == v.celdas_de_entrada(tipo):
            # No descent step yet, so the score is still 0: ten equal digits.
            self.assertEqual(len(set(digitos)), 1)
        siguiente, celdas = captura.siguiente_pieza()
        self.assertIsNotNone(siguiente)
        self.assertEqual(celdas, v.CATALOGO[siguiente])
        self.assertEqual({c for _, _, c in captura.pixeles(510, 100, 590, 139)}, {v.FONDO, v.SCORE})

        juego.boton_cerrar()
        self.assertEqual(juego.esperar_salida(), 0)

    def test_esc_quits_during_play(self):
        juego = self.iniciar_juego()
        self.assertEqual(juego.esc_hasta_salir(), 0)


if __name__ == "__main__":
    v.principal()
