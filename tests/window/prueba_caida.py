"""Gravity, settling and the queue of the falling and the next piece, read from the screen."""

import time

import ventana as v

ENTRADA = range(3, 7)  # columns that a piece in its catalogue shape covers when it enters

# The shortest gravity period of a game's first 24 s: 600 ms, less 18 ms from 12 s on.
PERIODO_MAS_CORTO = 0.6 - 0.018


def a_medias(board, anterior, kind, siguiente):
    """Whether a board read is half the frame `anterior` (the piece falling
    at its entry column) and half the one after it: the piece a row lower, or
    settled on the floor with the next one entering."""
    despues = [v.entry_cells_at(kind, v.lowest(anterior) - 2)]
    if v.lowest(anterior) == v.LAST_ROW:
        despues.append({**anterior, **v.entry_cells_at(siguiente, 0)})
    if board in despues:
        return False  # the next frame whole
    return any(v.half_copied(board, anterior, d) for d in despues)


class Caida(v.GameTestCase):
    def test_piece_falls_one_row_per_tick_and_settles_on_the_floor(self):
        inicio = time.monotonic()
        game = self.start_game()
        shot = game.screenshot()
        kind = v.only_kind(shot.board())
        entrada = v.lowest(v.entry_cells(kind))
        panel = shot.next_piece()
        forma = v.normalise(v.CATALOGUE[kind])

        # Follow the piece until a second one shows (more than four blocks). A
        # shot taken while the game copied the next frame over this one, half
        # of each, is taken again: on a slow machine a copy takes long enough
        # to be caught, and the piece read from it may lack a block.
        muestras = []
        board = shot.board()
        while True:
            anterior = board

            def entera(s):
                b = s.board()
                return b and not (b != anterior and a_medias(b, anterior, kind, panel[0]))
            shot = game.wait_screen(entera, what="the board")
            board = shot.board()
            if len(board) > 4:
                break
            muestras.append((time.monotonic(), v.lowest(board), board, shot.next_piece()))
            self.assertLess(len(muestras), 5000, "the piece never settled")
            time.sleep(0.02)

        filas = [m[1] for m in muestras]
        for (t0, fila0, board0, _), (t1, fila1, board1, siguiente) in zip(muestras, muestras[1:]):
            self.assertEqual(set(board1.values()), {kind})
            self.assertEqual(v.leftmost(board1), v.ENTRY_COLUMN)
            self.assertEqual(siguiente, panel, "the next-piece panel changed during the fall")
            if len(board1) == 4:
                self.assertEqual(v.normalise(board1), forma)
            # One row per tick, never ahead of the clock: a tick never comes
            # early, though a late one may be followed closely by the next, so
            # by any moment the piece has fallen at most a row a period since
            # the game started.
            self.assertGreaterEqual(fila1, fila0)
            self.assertLessEqual(fila1 - entrada, (t1 - inicio) / PERIODO_MAS_CORTO, filas)
        self.assertGreaterEqual(len(set(filas)), 12, filas)  # most rows were seen on the way

        # Settled with the bottom of its box on the last row, the next piece entering.
        asentada = v.entry_cells_at(kind, 18)
        self.assertEqual({c: k for c, k in board.items() if c in asentada}, asentada)
        nueva = {c: k for c, k in board.items() if c not in asentada}
        self.assertTrue(any(nueva == v.entry_cells_at(panel[0], fila) for fila in range(0, 4)),
                        (panel, nueva))

    def test_queue_over_several_pieces(self):
        """Each new falling piece is the one the panel showed, and the panel then
        shows a whole piece of the catalogue again (which kind is the draw's);
        pieces moved to the sides and dropped with Down stay on the board block
        for block."""
        game = self.start_game()
        asentadas = {}
        for n in range(5):
            shot = game.screenshot()
            kind = v.only_kind(v.falling(shot, asentadas))
            panel = shot.next_piece()
            self.assertEqual(panel[1], v.CATALOGUE[panel[0]])

            # To the left wall or to the right wall, clear of the entry columns,
            # a column a press; then Down held until the next piece shows.
            v.move_to_wall(game, shot, asentadas, "Left" if n % 2 == 0 else "Right")
            shot = v.drop_until_next(game, ENTRADA)
            board = shot.board()
            nueva = {c: k for c, k in board.items() if c[0] in ENTRADA}
            self.assertEqual(set(nueva.values()), {panel[0]}, "the queue skipped a piece")
            lados = {c: k for c, k in board.items() if c[0] not in ENTRADA}
            self.assertEqual(len(lados), 4 * (n + 1), lados)
            self.assertEqual({c: k for c, k in lados.items() if c in asentadas}, asentadas)
            self.assertEqual({k for c, k in lados.items() if c not in asentadas}, {kind})
            asentadas = lados

            # Once wholly in view, the new piece has the shape the panel showed.
            shot = game.wait_screen(
                lambda s: len([c for c in s.board() if c not in asentadas]) == 4,
                what="the new piece in view")
            pieza = v.falling(shot, asentadas)
            self.assertEqual(v.normalise(pieza), v.normalise(panel[1]))
        # The panel after the last settle: the piece that enters next, checked
        # like the others at the top of the loop.
        siguiente = game.screenshot().next_piece()
        self.assertIsNotNone(siguiente[0])
        self.assertEqual(siguiente[1], v.CATALOGUE[siguiente[0]])
        self.assertEqual(game.esc_until_exit(), 0)


if __name__ == "__main__":
    v.main()
