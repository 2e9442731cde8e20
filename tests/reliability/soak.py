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


fin_de_partida = v.hay_cuadro_de_fin


def rss_en_juego(juego):
    """Resident memory read with no game-over box up before or after, or None.
    The box holds a copy of the screen (1.3 MB) until it is left, so a reading
    taken with one up is not comparable with one taken in play."""
    if fin_de_partida(juego.capturar()):
        return None
    rss = rss_kb(juego.proceso.pid)
    return None if fin_de_partida(juego.capturar()) else rss


def cerrar(juego, limite):
    """The close button, then what its wait needs: the close takes effect once
    a pause or a game-over box ends, and a piece may land in a game-over box
    at any moment, so a box or a pause still on the screen is ended (Enter,
    P) until the game has gone. Returns its status."""
    juego.boton_cerrar()

    def terminado():
        if not juego.en_marcha():
            return True
        foto = juego.capturar()
        if fin_de_partida(foto):
            juego.pulsar("Return")
        elif v.esta_en_pausa(foto):
            juego.pulsar("p")
        return False
    v.esperar_a(terminado, limite, intervalo=0.2, que="the game to end after the close button")
    return juego.esperar_salida()


def soak(binario, fuentes, segundos, semilla, arranque=25.0):
    azar = random.Random(semilla)
    cifras = {"teclas": 0, "pausas": 0, "partidas_perdidas": 0}
    with v.Pantalla() as pantalla, v.Juego(pantalla, binario, fuentes) as juego:
        juego.esperar_ventana(plazo=arranque * 4)
        juego.enfocar()
        juego.esperar_pantalla(lambda s: s.pixel(v.TABLERO_X - 1, v.TABLERO_Y - 1) == v.NEGRO,
                          plazo=arranque * 4, que="the first frame")
        inicio = time.monotonic()
        rss_minuto = None
        pausa_pendiente = 0  # keys left before the P that ends the pause; 0: not paused
        while time.monotonic() - inicio < segundos:
            if not juego.en_marcha():
                raise AssertionError("the game died (status %s):\n%s"
                                     % (juego.proceso.returncode, juego.salida_de_errores()))
            if rss_minuto is None and time.monotonic() - inicio >= 60:
                rss_minuto = rss_en_juego(juego)
            if pausa_pendiente == 1:
                juego.pulsar("p")
                pausa_pendiente = 0
            elif pausa_pendiente > 1:
                pausa_pendiente -= 1
                juego.pulsar(azar.choice(TECLAS))
            else:
                r = azar.random()
                if r < 0.03:
                    juego.pulsar("p")
                    cifras["pausas"] += 1
                    pausa_pendiente = azar.randint(1, 8)
                elif r < 0.04:
                    juego.pulsar("Return")
                elif r < 0.07:
                    # Held long enough for the key repeat.
                    juego.pulsar(azar.choice(TECLAS), azar.randint(300, 700))
                else:
                    juego.pulsar(azar.choice(TECLAS), azar.randint(35, 80))
            cifras["teclas"] += 1
            time.sleep(azar.uniform(0.0, 0.12))
            if cifras["teclas"] % 6 == 0 and pausa_pendiente == 0:
                if fin_de_partida(juego.capturar()):
                    cifras["partidas_perdidas"] += 1
                    juego.pulsar("Return")
        # Leave play in a plain state, then close the window.
        if pausa_pendiente:
            juego.pulsar("p")
        time.sleep(0.3)
        if not juego.en_marcha():
            raise AssertionError("the game died (status %s):\n%s"
                                 % (juego.proceso.returncode, juego.salida_de_errores()))

        def fuera_del_cuadro():
            if fin_de_partida(juego.capturar()):
                cifras["partidas_perdidas"] += 1
                juego.pulsar_hasta("Return", lambda s: not fin_de_partida(s), que="the box left")
            return rss_en_juego(juego)
        rss_fin = v.esperar_a(fuera_del_cuadro, arranque * 4, que="a memory reading in play")
        estado = cerrar(juego, arranque * 4)
        if estado != 0:
            raise AssertionError("the close button gave status %s:\n%s"
                                 % (estado, juego.salida_de_errores()))
        cifras["rss_minuto"] = rss_minuto
        cifras["rss_fin"] = rss_fin
        cifras["segundos"] = time.monotonic() - inicio
    return cifras


def principal():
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
    sys.exit(principal())
