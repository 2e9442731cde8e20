"""Real-window soak: the built game under Xvfb with random real key presses.

    soak.py GAME FONTS [SECONDS] [--valgrind LOG]

Presses Left, Right, Up, Space, Down, P and Enter at random (a pause begun by P is always
ended by a later P, a game-over box is left with Enter), for SECONDS (default 130). The game
must never die, must end with status 0 on the close button, and its resident memory at the
end must be within 1 MB of what it was after the first minute. With --valgrind the game runs
under valgrind memcheck (log in LOG) and the memory check is left out.
"""

import os
import random
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
import ventana as v  # noqa: E402

# Down twice as often: games then fill up and end, and the game-over screen gets its turn.
TECLAS = ["Left", "Right", "Up", "space", "Down", "Down"]
MARGEN_KB = 1024


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s*(\d+)", f.read()).group(1))


fin_de_partida = v.is_game_over_box


def rss_en_juego(juego):
    """Resident memory read with no game-over box up before or after, or None.
    The box holds a copy of the screen (1.3 MB) until it is left, so a reading
    taken with one up is not comparable with one taken in play."""
    if fin_de_partida(juego.screenshot()):
        return None
    rss = rss_kb(juego.proc.pid)
    return None if fin_de_partida(juego.screenshot()) else rss


def cerrar(juego, limite):
    """The close button, then what its wait needs: the close takes effect once
    a pause or a game-over box ends, and a piece may land in a game-over box
    at any moment, so a box or a pause still on the screen is ended (Enter,
    P) until the game has gone. Returns its status."""
    juego.close_button()

    def terminado():
        if not juego.running():
            return True
        foto = juego.screenshot()
        if fin_de_partida(foto):
            juego.key("Return")
        elif v.is_paused(foto):
            juego.key("p")
        return False
    v.wait_for(terminado, limite, interval=0.2, what="the game to end after the close button")
    return juego.wait_exit()


def soak(binario, fuentes, segundos, semilla, arranque=25.0):
    azar = random.Random(semilla)
    cifras = {"teclas": 0, "pausas": 0, "partidas_perdidas": 0}
    with v.Display() as pantalla, v.Game(pantalla, binario, fuentes) as juego:
        juego.wait_window(timeout=arranque * 4)
        juego.focus()
        juego.wait_screen(lambda s: s.pixel(v.BOARD_X - 1, v.BOARD_Y - 1) == v.NEGRO,
                          timeout=arranque * 4, what="the first frame")
        inicio = time.monotonic()
        rss_minuto = None
        pausa_pendiente = 0  # keys left before the P that ends the pause; 0: not paused
        while time.monotonic() - inicio < segundos:
            if not juego.running():
                raise AssertionError("the game died (status %s):\n%s"
                                     % (juego.proc.returncode, juego.stderr()))
            if rss_minuto is None and time.monotonic() - inicio >= 60:
                rss_minuto = rss_en_juego(juego)
            if pausa_pendiente == 1:
                juego.key("p")
                pausa_pendiente = 0
            elif pausa_pendiente > 1:
                pausa_pendiente -= 1
                juego.key(azar.choice(TECLAS))
            else:
                r = azar.random()
                if r < 0.03:
                    juego.key("p")
                    cifras["pausas"] += 1
                    pausa_pendiente = azar.randint(1, 8)
                elif r < 0.04:
                    juego.key("Return")
                elif r < 0.07:
                    # Held long enough for the key repeat.
                    juego.key(azar.choice(TECLAS), azar.randint(300, 700))
                else:
                    juego.key(azar.choice(TECLAS), azar.randint(35, 80))
            cifras["teclas"] += 1
            time.sleep(azar.uniform(0.0, 0.12))
            if cifras["teclas"] % 6 == 0 and pausa_pendiente == 0:
                if fin_de_partida(juego.screenshot()):
                    cifras["partidas_perdidas"] += 1
                    juego.key("Return")
        # Leave play in a plain state, then close the window.
        if pausa_pendiente:
            juego.key("p")
        time.sleep(0.3)
        if not juego.running():
            raise AssertionError("the game died (status %s):\n%s"
                                 % (juego.proc.returncode, juego.stderr()))

        def fuera_del_cuadro():
            if fin_de_partida(juego.screenshot()):
                cifras["partidas_perdidas"] += 1
                juego.press_until("Return", lambda s: not fin_de_partida(s), what="the box left")
            return rss_en_juego(juego)
        rss_fin = v.wait_for(fuera_del_cuadro, arranque * 4, what="a memory reading in play")
        estado = cerrar(juego, arranque * 4)
        if estado != 0:
            raise AssertionError("the close button gave status %s:\n%s"
                                 % (estado, juego.stderr()))
        cifras["rss_minuto"] = rss_minuto
        cifras["rss_fin"] = rss_fin
        cifras["segundos"] = time.monotonic() - inicio
    return cifras


def main():
    args = sys.argv[1:]
    log = None
    if "--valgrind" in args:
        i = args.index("--valgrind")
        log = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    if len(args) < 2:
        sys.exit(__doc__)
    binario, fuentes = os.path.abspath(args[0]), os.path.abspath(args[1])
    segundos = float(args[2]) if len(args) > 2 else 130.0
    semilla = int(os.environ.get("SOAK_SEMILLA", "1"))
    if log is not None:
        envoltura = tempfile.NamedTemporaryFile("w", suffix=".sh", delete=False)
        envoltura.write("#!/bin/sh\nexec valgrind --tool=memcheck --leak-check=full "
                        "--show-leak-kinds=definite --num-callers=30 --log-file='%s' '%s'\n"
                        % (log, binario))
        envoltura.close()
        os.chmod(envoltura.name, 0o755)
        binario = envoltura.name
    try:
        c = soak(binario, fuentes, segundos, semilla, arranque=60.0 if log else 25.0)
    finally:
        if log is not None:
            os.remove(binario)
    print("soak: %.0f s, %d key presses, %d pauses, %d game-over screens left with Enter, "
          "closed with status 0" % (c["segundos"], c["teclas"], c["pausas"],
                                     c["partidas_perdidas"]))
    if log is None:
        if c["rss_minuto"] is None:
            print("soak: shorter than a minute, no memory figure")
            return 0
        delta = c["rss_fin"] - c["rss_minuto"]
        print("soak: VmRSS %d kB after the first minute, %d kB at the end (%+d kB)"
              % (c["rss_minuto"], c["rss_fin"], delta))
        if abs(delta) > MARGEN_KB:
            print("FAIL: resident memory moved by more than 1 MB")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
