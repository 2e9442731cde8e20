"""The pause, the game-over box, a new game, and the ways out of each."""

import time

import ventana as v

CUADRO = (200, 150, 480, 320)     # the fill of the game-over box


def sin_etiqueta(s):
    """The "Paused" label erased."""
    return s.count(v.FONDO, *v.PAUSE_LABEL) == 91 * 28


class PausaYFin(v.GameTestCase):
    def pausar(self, game):
        return game.press_until("p", v.is_paused, what="the pause label", still=v.STILL)

    def perder(self, game):
        """Holds Down until the pieces stack up to the top and the game is lost."""
        game.key_down("Down")
        try:
            return game.wait_screen(v.is_game_over_box, timeout=120, what="the game-over box",
                                    still=v.STILL)
        finally:
            game.key_up("Down")

    def test_pause_freezes_play_until_p(self):
        game = self.start_game()
        self.pausar(game)
        quieta = game.screenshot()
        time.sleep(1.3)
        game.key("Left")  # other keys are not looked at while paused
        time.sleep(0.3)
        self.assertEqual(game.screenshot().window(), quieta.window(), "something moved")
        shot = game.press_until("p", sin_etiqueta, what="the label erased")
        # Play goes on: gravity moves the piece again.
        game.wait_screen(lambda s: s.board() != shot.board(), what="the piece falling again")
        self.assertEqual(v.leftmost(game.screenshot().board()), v.leftmost(quieta.board()))
        self.assertEqual(game.esc_until_exit(), 0)

    def test_esc_quits_from_the_pause(self):
        game = self.start_game()
        self.pausar(game)
        self.assertEqual(game.esc_until_exit(), 0)

    def test_close_button_waits_for_the_end_of_the_pause(self):
        game = self.start_game()
        self.pausar(game)
        game.close_button()
        time.sleep(1.5)
        self.assertTrue(game.running(), "the close button ended a paused game")
        self.assertTrue(v.is_paused(game.screenshot()))
        with game.held("p"):
            self.assertEqual(game.wait_exit(), 0)

    def test_game_over_box_then_enter_starts_a_new_game(self):
        game = self.start_game()
        primera = game.screenshot()
        cero = primera.region(40, 100, 220, 200)
        en_entrada = primera.board() == v.entry_cells(v.only_kind(primera.board()))

        shot = self.perder(game)
        self.assertEqual({shot.pixel(x, y) for x, y in v.GAME_OVER_FRAME}, {v.NEGRO})
        self.assertEqual({c for _, _, c in shot.pixels(*CUADRO)}, {v.FONDO_FIN, v.TEXTO_FIN})
        # "Game Over", the score line and "Press enter to continue".
        for y0, y1 in v.GAME_OVER_LINES:
            self.assertGreater(shot.count(v.TEXTO_FIN, 200, y0, 480, y1), 20, (y0, y1))
        self.assertNotEqual(shot.region(40, 100, 220, 200), cero)

        # P held while Enter ends the box pauses the new game in its first pass,
        # before any descent step could change its score.
        with game.held("p"):
            shot = game.press_until("Return", v.is_paused, what="the new game paused")
        self.assertEqual(shot.count(v.FONDO_FIN, 0, 0, v.WIDTH - 1, v.HEIGHT - 1), 0)
        self.assertEqual(shot.count(v.TEXTO_FIN, 0, 0, v.WIDTH - 1, v.HEIGHT - 1), 0)
        board = shot.board()
        self.assertEqual(board, v.entry_cells(v.only_kind(board)), "the board was not emptied")
        if en_entrada:  # the first frame was taken before any step: a score of 0
            self.assertEqual(shot.region(40, 100, 220, 200), cero)

        game.press_until("p", sin_etiqueta, what="the label erased")
        self.assertEqual(game.esc_until_exit(), 0)

    def test_esc_quits_from_the_game_over_box(self):
        game = self.start_game()
        self.perder(game)
        self.assertEqual(game.esc_until_exit(), 0)


if __name__ == "__main__":
    v.main()
