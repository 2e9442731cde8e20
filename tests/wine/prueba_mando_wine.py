"""The gamepad in the Windows build, under Wine: a fake Xbox 360 pad read through XInput.

    prueba_mando_wine.py GRAVANE_EXE FONTS [unittest options]

The cases are ../comun/casos_mando.py's: the moves, the turn, Start's pause,
the game-over box's A and B, a pad plugged in after the start and pulled out
in play. The pad is ../comun/mando_falso.py's, which Wine's bus driver sees
as the kernel's: this script runs itself under umockdev's preload library,
so that everything it starts (the X server, Wine's server and the device
process that holds the bus driver, the game) shares one test bed. Wine's
prefix is made inside it, and its server started there, for that reason.
"""

import os
import shutil
import sys
import tempfile
import time
import types
import unittest

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "comun"))
import mando_falso  # noqa: E402

mando_falso.en_el_banco()  # runs this script again under the preload, when it is not

import wine  # noqa: E402
import casos_mando  # noqa: E402

import ventana as v  # noqa: E402  (on the path through wine)


class MandoWine(casos_mando.CasosMando, v.CasoDeJuego):
    sin_xinput = None  # the launcher of a Windows without XInput's DLLs

    def test_without_xinput_the_keys_play_and_the_pad_is_left_aside(self):
        self.binario = self.sin_xinput
        juego = self.con_pad()
        antes = v.pieza(juego.esperar_pantalla(
            lambda s: len(v.pieza(s)) == 4 and v.columna_izquierda(s.tablero()) > 0,
            que="the first piece"))
        juego.pulsar_hasta("Left", lambda s: v.columna_izquierda(s.tablero()) < v.columna_izquierda(antes),
                         que="the piece moved by the keyboard")
        # Start, pressed again and again for longer than Wine takes to show a
        # pad to a game that reads XInput (a second or two), pauses nothing.
        for _ in range(12):
            self.pad.pulsar(self.numero, "START")
            time.sleep(0.3)
            self.pad.soltar(self.numero, "START")
            time.sleep(0.2)
            self.assertFalse(v.esta_en_pausa(juego.capturar()), "the pad was read with no XInput")
        self.assertTrue(juego.en_marcha())
        self.assertEqual(juego.esc_hasta_salir(), 0)
        self.assertEqual(juego.salida_de_errores().strip(), "")


def principal():
    if len(sys.argv) < 3:
        sys.exit("usage: %s GRAVANE_EXE FONTS [unittest options]" % sys.argv[0])
    exe, fuentes = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pad = mando_falso.MandoFalso()
    MandoWine.pad = pad
    prefijo_wine = wine.Prefijo()
    carpeta = tempfile.mkdtemp(prefix="gravane-mando-wine-")
    try:
        juego = os.path.join(carpeta, "juego")
        os.mkdir(juego)
        shutil.copy(exe, juego)
        for nombre in v.ARCHIVOS_FUENTE:
            shutil.copy(os.path.join(fuentes, nombre), juego)
        copia = os.path.join(juego, os.path.basename(exe))
        v.CasoDeJuego.binario = wine.lanzador(carpeta, prefijo_wine, "Z:" + copia.replace("/", "\\"))
        # The same prefix with Wine's three XInput DLLs switched off, as on a
        # Windows that has none.
        sin = os.path.join(carpeta, "sin-xinput")
        os.mkdir(sin)
        apagadas = types.SimpleNamespace(entorno=dict(
            prefijo_wine.entorno,
            WINEDLLOVERRIDES=prefijo_wine.entorno["WINEDLLOVERRIDES"] + ";xinput1_4,xinput1_3,xinput9_1_0=d"))
        MandoWine.sin_xinput = wine.lanzador(sin, apagadas, "Z:" + copia.replace("/", "\\"))
        v.CasoDeJuego.fuentes = fuentes
        v.Juego.enfocar = wine.dar_teclado
        programa = unittest.main(module=__name__, argv=[sys.argv[0]] + sys.argv[3:],
                                 verbosity=2, exit=False)
    finally:
        prefijo_wine.cerrar()
        pad.cerrar()
        shutil.rmtree(carpeta, ignore_errors=True)
    sys.exit(0 if programa.result.wasSuccessful() else 1)


if __name__ == "__main__":
    principal()
