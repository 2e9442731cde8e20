"""Start-up of the game in a real window: title, size, the first frame, the close button."""

import ventana as v


def glyph_groups(shot, x0, y0, x1, y1, colour):
    """The runs of adjacent pixel columns holding `colour`, each as the tuple of
    its columns' pixel patterns: one entry per glyph of a line of text."""
    groups, current = [], []
    for x in range(x0, x1 + 1):
        column = tuple(shot.pixel(x, y) == colour for y in range(y0, y1 + 1))
        if any(column):
            current.append(column)
        elif current:
            groups.append(tuple(current))
            current = []
    if current:
        groups.append(tuple(current))
    return groups


class Arranque(v.GameTestCase):
    def test_window_title_and_size(self):
        game = self.start_game(first_frame=False)
        self.assertEqual(game.title(), v.TITLE)
        self.assertEqual(game.geometry(), (v.WIDTH, v.HEIGHT))
        game.close_button()
        self.assertEqual(game.wait_exit(), 0)

    def test_first_frame(self):
        game = self.start_game()
        shot = game.screenshot()

        # The frame runs just outside the playfield on all four sides.
        for i in range(239, 441):
            for x, y in ((i, 39), (i, 440), (239, i), (440, i)):
                self.assertEqual(shot.pixel(x, y), v.NEGRO, (x, y))

        # Outside the playfield, the two panels and the legend there is only background.
        regiones = [(239, 39, 440, 440), (40, 100, 220, 200), (510, 100, 590, 220),
                    (475, 350, 679, 440)]
        fuera = [(x, y, c) for x, y, c in shot.pixels(0, 0, v.WIDTH - 1, v.HEIGHT - 1)
                 if c != v.FONDO and not any(a <= x <= c2 and b <= y <= d
                                             for a, b, c2, d in regiones)]
        self.assertEqual(fuera[:5], [])

        # The legend: five lines in its colour over the background.
        for y0, y1 in ((350, 369), (380, 394), (395, 409), (410, 424), (425, 439)):
            self.assertGreater(shot.count(v.TECLAS, 475, y0, 679, y1), 20, (y0, y1))
        self.assertEqual({c for _, _, c in shot.pixels(475, 350, 679, 440)}, {v.FONDO, v.TECLAS})

        # The score panel: "Score:" and a line of ten digits in the score colour.
        self.assertEqual({c for _, _, c in shot.pixels(40, 100, 220, 200)}, {v.FONDO, v.SCORE})
        self.assertGreater(shot.count(v.SCORE, 40, 100, 220, 119), 20)
        digitos = glyph_groups(shot, 40, 120, 220, 139, v.SCORE)
        self.assertEqual(len(digitos), 10)
        self.assertEqual(len(set(digitos[:9])), 1)

        # The first piece at its entry position and the next piece in its panel,
        # both in their catalogue shapes and tiles.
        board = shot.board()
        kinds = set(board.values())
        self.assertEqual(len(kinds), 1, board)
        kind = kinds.pop()
        if board == v.entry_cells(kind):
            # No descent step yet, so the score is still 0: ten equal digits.
            self.assertEqual(len(set(digitos)), 1)
        siguiente, celdas = shot.next_piece()
        self.assertIsNotNone(siguiente)
        self.assertEqual(celdas, v.CATALOGUE[siguiente])
        self.assertEqual({c for _, _, c in shot.pixels(510, 100, 590, 139)}, {v.FONDO, v.SCORE})

        game.close_button()
        self.assertEqual(game.wait_exit(), 0)

    def test_esc_quits_during_play(self):
        game = self.start_game()
        self.assertEqual(game.esc_until_exit(), 0)


if __name__ == "__main__":
    v.main()
