"""Every kind of piece on the screen in its own tile colour. The draw is fixed
(GRAVANE_SEMILLA), so the test sees the same pieces at every run: they are
sent to the walls until each of the seven kinds has shown, on the board or in
the next-piece panel, read with the colours of the game's table."""

import ventana as v

ENTRADA = range(v.ENTRY_COLUMN, v.ENTRY_COLUMN + 3)
# Generous: the walls hold this many pieces clear of the entry columns.
PIEZAS = 10


class Colores(v.GameTestCase):
    def test_every_kind_shows_in_its_tile_colour(self):
        game = self.start_game(extra_env={"GRAVANE_SEMILLA": v.SEMILLA_SIETE})
        shot = game.screenshot()
        asentadas = {}
        vistas = set()
        for n in range(PIEZAS):
            # board() fails on a cell of no tile's colour, next_piece() gives
            # None for a panel that shows none.
            vistas |= set(shot.board().values()) | {shot.next_piece()[0]} - {None}
            if len(vistas) == len(v.PIECE_COLOURS):
                break
            v.move_to_wall(game, shot, asentadas, "Left" if n % 2 == 0 else "Right")
            shot = v.drop_until_next(game, ENTRADA)
            asentadas = {c: k for c, k in shot.board().items() if c[0] not in ENTRADA}
        self.assertEqual(vistas, set(v.PIECE_COLOURS.values()))
        self.assertEqual(game.esc_until_exit(), 0)


if __name__ == "__main__":
    v.main()
