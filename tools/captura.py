"""Takes the README's picture of the game, docs/captura.png, from the real game.

Usage: python3 tools/captura.py GAME_BINARY FONTS_FOLDER [PNG]   (PNG: docs/captura.png)

Starts the game on a private Xvfb (the window tests' harness), waits for its
first frame, sends a few pieces to the walls with Left, Right and Down so that
the board holds some, lets the next piece fall into view and saves the window.
The draw is fixed (GRAVANE_SEMILLA, the harness's seed that brings the seven
pieces first: the six on the board and the falling one show every tile), so
every run gives the same picture, and
a change to what the player sees can be shown before and after. Nothing is
shown on the caller's display.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "window"))
import ventana as v  # noqa: E402

# Columns a new piece enters in; the pieces sent to the walls leave them empty,
# so no row fills and the picture keeps every piece dropped.
ENTRADA = range(v.COLUMNA_ENTRADA, v.COLUMNA_ENTRADA + 3)
PIEZAS = 6
# The falling piece's lowest row in the picture, reached by gravity alone once
# Down has brought it near, so that the picture is taken at the same step.
FILA_FINAL = 8


def capturar(binario, fuentes, destino):
    with v.Pantalla() as pantalla, v.Juego(pantalla, binario, fuentes,
                                         entorno_extra={"GRAVANE_SEMILLA": v.SEMILLA_SIETE}) as juego:
        juego.esperar_ventana()
        juego.enfocar()
        captura = juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
        asentadas = {}
        for n in range(PIEZAS):
            v.mover_a_la_pared(juego, captura, asentadas, "Left" if n % 2 == 0 else "Right")
            captura = v.bajar_hasta_la_siguiente(juego, ENTRADA)
            asentadas = {c: k for c, k in captura.tablero().items() if c[0] not in ENTRADA}
        # The new piece a few rows down, wholly in view.
        juego.pulsar_hasta("Down", lambda s: v.fila_mas_baja(v.pieza_que_cae(s, asentadas)) >= FILA_FINAL - 2,
                         que="the new piece in view")
        captura = juego.esperar_pantalla(lambda s: v.fila_mas_baja(v.pieza_que_cae(s, asentadas)) == FILA_FINAL,
                                que="the new piece at row %d" % FILA_FINAL)
        captura.guardar_png(destino)
        return juego.esc_hasta_salir()


def principal():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: captura.py GAME_BINARY FONTS_FOLDER [PNG]")
    raiz = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    destino = sys.argv[3] if len(sys.argv) == 4 else os.path.join(raiz, "docs", "captura.png")
    estado = capturar(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), destino)
    if estado != 0:
        sys.exit("captura.py: the game ended with status %d" % estado)
    print("captura.py: wrote", os.path.normpath(destino))


if __name__ == "__main__":
    principal()
