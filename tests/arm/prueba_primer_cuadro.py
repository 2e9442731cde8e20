"""The ARM build's first frame against the native build's, on one X server.

    prueba_primer_cuadro.py ARM_GAME NATIVE_GAME FONTS [unittest options]

ARM_GAME is a script that starts the cross-built game under qemu-user (see
tests/etapas/60-arm.sh). Outside what changes from frame to frame (the
playfield, the score and the next piece, which follow the random draw) both
pictures must be the same pixel for pixel, and the window the same title and
size. With GRAVANE_CUADRO_PNG set, the ARM game's unchanging picture is
saved there, to be looked at.
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
import ventana as v  # noqa: E402


class PrimerCuadro(unittest.TestCase):
    arm = nativo = fuentes = None

    @classmethod
    def setUpClass(cls):
        cls.display = v.Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def primer_cuadro(self, binario, que):
        with v.Game(self.display, binario, self.fuentes) as game:
            game.wait_window()
            self.assertEqual(game.title(), v.TITLE)
            self.assertEqual(game.geometry(), (v.WIDTH, v.HEIGHT))
            game.focus()
            cuadro = game.wait_screen(v.is_game_frame, what=que)
            game.close_button()
            self.assertEqual(game.wait_exit(), 0)
        return cuadro

    def test_first_frame_is_the_native_builds(self):
        nativo = self.primer_cuadro(self.nativo, "the native build's first frame")
        ultima = []

        def distintos(shot):
            ultima[:] = [shot]
            return [(x, y, c, nativo.pixel(x, y))
                    for x, y, c in shot.pixels(0, 0, v.WIDTH - 1, v.HEIGHT - 1)
                    if v.fija(x, y) and c != nativo.pixel(x, y)]

        with v.Game(self.display, self.arm, self.fuentes) as game:
            game.wait_window()
            self.assertEqual(game.title(), v.TITLE)
            self.assertEqual(game.geometry(), (v.WIDTH, v.HEIGHT))
            game.focus()
            # The first frames may still be reaching the screen: the picture is
            # waited for, and if it never comes, the last one is kept and reported.
            try:
                cuadro = game.wait_screen(lambda s: v.is_game_frame(s) and not distintos(s),
                                          what="the native build's unchanging picture")
            except v.TimeoutExpired:
                if not ultima:
                    raise
                diferencia = distintos(ultima[0])
                ruta = os.path.join(tempfile.gettempdir(), "gravane-arm-distinto.png")
                ultima[0].save_png(ruta)
                self.fail("%d pixels differ (picture in %s): %s"
                          % (len(diferencia), ruta, diferencia[:10]))
            if os.environ.get("GRAVANE_CUADRO_PNG"):
                cuadro.save_png(os.environ["GRAVANE_CUADRO_PNG"])
            game.close_button()
            self.assertEqual(game.wait_exit(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: %s ARM_GAME NATIVE_GAME FONTS [unittest options]" % sys.argv[0])
    PrimerCuadro.arm, PrimerCuadro.nativo, PrimerCuadro.fuentes = (
        os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
