"""Switching away from the game and back, and minimising and restoring it,
under a window manager (run through ventana_wine.py --gestor).

The library's timer used to redraw a hidden pointer every 10 ms once the
game lost the foreground, fighting the frames for the screen: after a few
switches the pieces fell far slower than their period and stayed slow.
"""

import subprocess

import ventana as v

RONDAS = 10
FILAS = 8         # gravity steps watched after the rounds: under 5 s at 600 ms a row
LIMITE_FILAS = 20.0


def xdotool(game, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=game.display.env, check=True,
                   stderr=subprocess.DEVNULL, timeout=20)


def activa(game):
    """The window the window manager calls active, or None."""
    r = subprocess.run(["xdotool", "getactivewindow"], env=game.display.env,
                       capture_output=True, text=True, timeout=20)
    return int(r.stdout) if r.returncode == 0 and r.stdout.strip() else None


def minimizada(game):
    return "Iconic" in game.xprop("WM_STATE")


def con_cuadro(s):
    return s.pixel(201, 151) == v.FONDO_FIN and s.pixel(479, 319) == v.FONDO_FIN


class Cambios(v.GameTestCase):
    display_options = {"window_manager": True}

    def otra_ventana(self):
        """A plain window beside the game's for the window manager to switch to."""
        dpy = self.display._dpy
        ventana = v._x11.XCreateSimpleWindow(dpy, self.display.root, 0, 0, 200, 150, 0, 0,
                                             0xFFFFFF)
        v._x11.XMapWindow(dpy, ventana)
        v._x11.XSync(dpy, 0)

        def quitar():
            v._x11.XDestroyWindow(dpy, ventana)
            v._x11.XSync(dpy, 0)
        self.addCleanup(quitar)
        return ventana

    def activar(self, game, ventana, what):
        xdotool(game, "windowactivate", "--sync", ventana)
        v.wait_for(lambda: activa(game) == ventana, what=what)

    def test_play_keeps_its_pace_after_switching_away_and_minimising(self):
        game = self.start_game()
        otra = self.otra_ventana()
        for _ in range(RONDAS):
            self.activar(game, otra, "the other window active")
            self.activar(game, game.window, "the game active again")
            xdotool(game, "windowminimize", "--sync", game.window)
            v.wait_for(lambda: minimizada(game), what="the game minimised")
            self.activar(game, game.window, "the game restored")
            v.wait_for(lambda: not minimizada(game), what="the game shown")
        self.assertEqual(game.geometry(), (v.WIDTH, v.HEIGHT))

        # Gravity goes on at its pace: every step changes the board. A game
        # lost meanwhile is followed by a new one, which starts at 600 ms.
        # The window manager may still be moving the restored window, so its
        # place is read anew for every screenshot.
        pasos = [0]
        antes = [None]

        def un_paso():
            game.origin = self.display.origin_of(game.window)
            s = game.screenshot()
            if con_cuadro(s):
                game.key("Return", 60)
                return False
            try:
                board = s.board()
            except AssertionError:  # not a frame of the game where the window was
                return False
            if antes[0] is not None and board != antes[0]:
                pasos[0] += 1
            antes[0] = board
            return pasos[0] >= FILAS
        v.wait_for(un_paso, LIMITE_FILAS, what="%d gravity steps" % FILAS)

        # The keyboard came back with the focus.
        game.key("Escape")
        self.assertEqual(game.wait_exit(), 0)


if __name__ == "__main__":
    v.main()
