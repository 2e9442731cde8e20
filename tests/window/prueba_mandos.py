"""The keys acting on the falling piece: moves, turns, Down, and a held key at the wall."""

import time

import ventana as v


def pieza(shot):
    """The cells of the only piece on the board (the first one of a game)."""
    board = shot.board()
    v.only_kind(board)
    return board


def en_vista(game, fila=4):
    """Taps Down until the first piece is wholly in view with its lowest block
    at least on `fila`; returns its cells."""
    def listo(s):
        p = pieza(s)
        return len(p) == 4 and v.lowest(p) >= fila
    while not listo(game.screenshot()):
        game.key("Down")
    return pieza(game.wait_screen(listo, timeout=5, what="the piece in view"))


class Mandos(v.GameTestCase):
    def test_left_and_right_move_one_column(self):
        game = self.start_game()
        antes = en_vista(game)
        columna = v.leftmost(antes)
        self.assertEqual(columna, v.ENTRY_COLUMN)
        # (key, leftmost column afterwards): the left wall holds the piece at 0.
        pasos = [("Left", 3), ("Left", 2), ("Right", 3), ("Left", 2), ("Left", 1),
                 ("Left", 0), ("Left", 0), ("Right", 1)]
        for tecla, esperada in pasos:
            en_columna = lambda s: v.leftmost(pieza(s)) == esperada
            que = "%s to column %d" % (tecla, esperada)
            if esperada == columna:
                # A refused move shows nothing; the next step confirms the order.
                with game.held(tecla):
                    time.sleep(0.2)
                shot = game.wait_screen(en_columna, what=que)
            else:
                shot = game.press_until(tecla, en_columna, what=que)
            ahora = pieza(shot)
            self.assertEqual(set(ahora.values()), set(antes.values()))
            self.assertEqual(len(ahora), len(antes))
            columna = esperada

    def test_right_held_against_the_wall(self):
        game = self.start_game()
        forma = v.normalise(en_vista(game))
        game.key_down("Right")
        try:
            time.sleep(0.3)
            for _ in range(10):
                shot = game.screenshot()
                self.assertEqual(len(pieza(shot)), len(forma))
                time.sleep(0.1)
        finally:
            game.key_up("Right")
        shot = game.wait_screen(lambda s: v.rightmost(pieza(s)) == 9, timeout=5,
                                what="the piece at the right wall")
        self.assertEqual(v.normalise(pieza(shot)), forma)
        game.key("Right")
        time.sleep(0.2)
        shot = game.screenshot()
        self.assertEqual(v.rightmost(pieza(shot)), 9)
        self.assertEqual(v.normalise(pieza(shot)), forma)
        # Nothing was drawn over the frame beside the wall.
        self.assertEqual({shot.pixel(440, y) for y in range(39, 441)}, {v.NEGRO})

    def test_up_and_space_turn_clockwise(self):
        game = self.start_game()
        # Low enough that every turned shape is wholly in view.
        inicial = en_vista(game, 6)
        kind = v.only_kind(inicial)
        for tecla in ("Up", "space", "Up", "space"):
            antes = pieza(game.screenshot())
            esperada = v.turned_clockwise(antes)
            if kind == "square":
                self.assertEqual(esperada, v.normalise(antes))
            else:
                self.assertNotEqual(esperada, v.normalise(antes))
            shot = game.press_until(tecla, lambda s: len(pieza(s)) == 4 and
                                    v.normalise(pieza(s)) == esperada,
                                    what="the shape turned by " + tecla)
            ahora = pieza(shot)
            # Away from the walls a turn keeps the leftmost column and the lowest row
            # (gravity may have added rows meanwhile).
            self.assertEqual(v.leftmost(ahora), v.leftmost(antes))
            self.assertGreaterEqual(v.lowest(ahora), v.lowest(antes))
        self.assertEqual(v.normalise(pieza(game.screenshot())), v.normalise(inicial))

    def test_down_drops_rows_and_scores(self):
        game = self.start_game()
        shot = game.screenshot()
        fila = v.lowest(pieza(shot))
        score = shot.region(40, 100, 220, 200)
        # Ten presses, each held until the piece shows a row lower. Gravity
        # alone takes nine of its 600 ms periods for ten rows; the piece must be
        # there sooner, however long the presses took on this machine.
        inicio = time.monotonic()
        for n in range(1, 11):
            shot = game.press_until("Down", lambda s: v.lowest(pieza(s)) >= fila + n,
                                    what="%d rows lower" % n)
        self.assertLess(time.monotonic() - inicio, 9 * 0.6, "only gravity brought it down")
        self.assertNotEqual(shot.region(40, 100, 220, 200), score)
        self.assertEqual(len(pieza(shot)), 4)


if __name__ == "__main__":
    v.main()
