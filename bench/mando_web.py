#!/usr/bin/env python3
"""The gamepad in the browser page: pad to screen beside key to screen, and what
play and the pause cost with a pad plugged in and without.

    python3 bench/mando_web.py CARPETA_WEB [--segundos S] [--veces N]

The pad is tests/comun/mando_falso.py's fake Xbox 360 pad, which chromium's
own gamepad backend reads; the script runs itself under umockdev's preload
library, and so does every chromium it starts, both measures alike.
  key    keydown to the first browser frame whose canvas shows the piece a
         column over (bench/web.py's measure)
  pad    from the pad's change as the browser stamped it (Gamepad.timestamp,
         on the page's clock) to that frame
  play, paused   processor time per second of chromium's process tree
         (bench/web.py's measure), with the pad plugged in and without
"""

import argparse
import os
import statistics
import sys
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "tests", "comun"))
import mando_falso  # noqa: E402

mando_falso.en_el_banco()

import web as b  # noqa: E402  bench/web.py

w, v = b.w, b.v

# Pad to screen: as bench/web.py's key to screen, from the timestamp of the
# first standard pad whose d-pad left or right is down, read each frame.
_ESPERAR_MOVIMIENTO_PAD = b._ESPERAR_MOVIMIENTO.replace(
    "  addEventListener(%r, () => { if (t0 === null) t0 = performance.now(); },\n"
    "                   {capture: true, once: true});\n", "").replace(
    "  function mirar(t) {\n",
    "  function mirar(t) {\n"
    "    if (t0 === null) for (const p of navigator.getGamepads())\n"
    "      if (p && p.mapping === 'standard' && (p.buttons[14].pressed || p.buttons[15].pressed))\n"
    "        t0 = p.timestamp;\n")
assert _ESPERAR_MOVIMIENTO_PAD.count("%r") == 1, "bench/web.py's measure changed"


def mostrar_pad(juego, banco, numero):
    """The browser shows the pad once a button is pressed: B, which play ignores."""
    def visto():
        banco.pulsar(numero, "B")
        time.sleep(0.1)
        banco.soltar(numero, "B")
        return juego.pagina.evaluar("navigator.getGamepads().some(p => p)")
    v.esperar_a(visto, que="the pad on the page")


def medir_juego(carpeta, segundos, banco=None, numero=None):
    """bench/web.py's play and pause, the pad shown to the page first."""
    s = b.Sesion(carpeta, True)
    try:
        if banco is not None:
            mostrar_pad(s.juego, banco, numero)
        juego = b.cpu_por_segundo(s.pantalla.navegador, segundos, s.pulsar)
        s.juego.pulsar_hasta("p", v.esta_en_pausa, que="the pause")
        time.sleep(1)
        return juego, b.cpu_por_segundo(s.pantalla.navegador, segundos)
    finally:
        s.cerrar()


def pad_a_pantalla(carpeta, banco, numero, veces):
    def mover(juego, n):
        boton = "DPAD_LEFT" if n % 2 == 0 else "DPAD_RIGHT"
        banco.pulsar(numero, boton)
        try:
            return juego.pagina.evaluar("window.__movimiento", promesa=True)
        finally:
            banco.soltar(numero, boton)
    s = b.Sesion(carpeta, True)
    tiempos = []
    try:
        mostrar_pad(s.juego, banco, numero)
        for n in range(veces):
            if len(s.juego.capturar().tablero()) > 4:
                break
            s.juego.pagina.evaluar(_ESPERAR_MOVIMIENTO_PAD % (w.LIENZO,))
            ms = mover(s.juego, n)
            if ms is not None:
                tiempos.append(ms)
    finally:
        s.cerrar()
    return tiempos


def principal():
    p = argparse.ArgumentParser()
    p.add_argument("carpeta")
    p.add_argument("--segundos", type=float, default=10)
    p.add_argument("--veces", type=int, default=12)
    a = p.parse_args()
    carpeta = os.path.abspath(a.carpeta)
    banco = mando_falso.MandoFalso()
    try:
        sin = medir_juego(carpeta, a.segundos)
        tecla = b.tecla_a_pantalla(carpeta, a.veces)
        numero = banco.enchufar()
        con = medir_juego(carpeta, a.segundos, banco, numero)
        mando = pad_a_pantalla(carpeta, banco, numero, a.veces)
    finally:
        banco.cerrar()
    med = lambda xs: statistics.median(xs) if xs else float("nan")
    print("| measure | without a pad | with a pad plugged in |")
    print("| --- | --- | --- |")
    print("| play, processor s per s | %.3f | %.3f |" % (sin[0], con[0]))
    print("| paused, processor s per s | %.3f | %.3f |" % (sin[1], con[1]))
    print("| key to screen, median | %.1f ms (%d) | |" % (med(tecla), len(tecla)))
    print("| pad to screen, median | | %.1f ms (%d) |" % (med(mando), len(mando)))


if __name__ == "__main__":
    principal()
