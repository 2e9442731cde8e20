"""Switching away from the game and back, and minimising and restoring it,
under a window manager (run through ventana_wine.py --gestor).

The library's timer used to redraw a hidden pointer every 10 ms once the
game lost the foreground, fighting the frames for the screen: after a few
switches the pieces fell far slower than their period and stayed slow.
"""

import subprocess
import time

import ventana as v

RONDAS = 10
FILAS = 4         # gravity steps timed before the rounds and after them


def xdotool(juego, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=juego.pantalla.entorno, check=True,
                   stderr=subprocess.DEVNULL, timeout=20)


def activa(juego):
    """The window the window manager calls active, or None."""
    r = subprocess.run(["xdotool", "getactivewindow"], env=juego.pantalla.entorno,
                       capture_output=True, text=True, timeout=20)
    return int(r.stdout) if r.returncode == 0 and r.stdout.strip() else None


def minimizada(juego):
    return "Iconic" in juego.xprop("WM_STATE")


class Cambios(v.CasoDeJuego):
    opciones_de_pantalla = {"gestor_de_ventanas": True}

    def otra_ventana(self):
        """A plain window beside the game's for the window manager to switch to."""
        dpy = self.pantalla._conexion
        ventana = v._x11.XCreateSimpleWindow(dpy, self.pantalla.raiz, 0, 0, 200, 150, 0, 0,
                                             0xFFFFFF)
        v._x11.XMapWindow(dpy, ventana)
        v._x11.XSync(dpy, 0)

        def quitar():
            v._x11.XDestroyWindow(dpy, ventana)
            v._x11.XSync(dpy, 0)
        self.addCleanup(quitar)
        return ventana

    def activar(self, juego, ventana, que):
        """Asks the window manager to activate the window until it is the
        active one and shown (no longer minimised): Wine 10 takes a minimised
        window back on the first request but the focus only on a later one,
        and a loaded machine can leave the first request half done."""
        def activa_ya():
            if activa(juego) == ventana and not (ventana == juego.ventana and minimizada(juego)):
                return True
            xdotool(juego, "windowactivate", ventana)
            return False
        v.esperar_a(activa_ya, intervalo=0.5, que=que)

    def pasos(self, juego, n):
        """Seconds the board takes to change n times with no key pressed, as
        gravity moves the piece. A game lost meanwhile is followed by a new
        one, which starts at 600 ms. The window manager may still be moving a
        restored window, so its place is read anew for every screenshot."""
        cuenta = [0]
        antes = [None]

        def un_paso():
            juego.origen = self.pantalla.origen_de(juego.ventana)
            s = juego.capturar()
            if v.hay_cuadro_de_fin(s):
                juego.pulsar_hasta("Return", lambda s: not v.hay_cuadro_de_fin(s),
                                 que="the box closed")
                antes[0] = None
                return False
            try:
                tablero = s.tablero()
            except AssertionError:  # not a frame of the game where the window was
                return False
            if antes[0] is not None and tablero != antes[0]:
                cuenta[0] += 1
            antes[0] = tablero
            return cuenta[0] >= n
        inicio = time.monotonic()
        v.esperar_a(un_paso, que="%d gravity steps" % n)
        return time.monotonic() - inicio

    def test_play_keeps_its_pace_after_switching_away_and_minimising(self):
        juego = self.iniciar_juego()
        otra = self.otra_ventana()
        # The pace before the rounds, on this machine as loaded as it is now.
        antes = self.pasos(juego, FILAS)
        for _ in range(RONDAS):
            self.activar(juego, otra, "the other window active")
            self.activar(juego, juego.ventana, "the game active again")
            xdotool(juego, "windowminimize", "--sync", juego.ventana)
            v.esperar_a(lambda: minimizada(juego), que="the game minimised")
            self.activar(juego, juego.ventana, "the game restored and shown")
        self.assertEqual(juego.geometria(), (v.ANCHO, v.ALTO))

        # Gravity goes on at its pace: compared with the same game before the
        # rounds, not with a clock, so a slow machine slows both alike. The
        # crawl this guards against made each row take 2 to 8 s instead of 0.6.
        despues = self.pasos(juego, FILAS)
        self.assertLess(despues, 3 * antes + 2.0,
                        "%d steps took %.1f s after the rounds, %.1f s before"
                        % (FILAS, despues, antes))

        # The keyboard came back with the focus.
        self.assertEqual(juego.esc_hasta_salir(), 0)


if __name__ == "__main__":
    v.principal()
