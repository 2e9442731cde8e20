"""The Linux build's real-window tests, run against the Windows exe under Wine.

    ventana_wine.py [--gestor] GRAVANE_EXE FONTS TEST...

(TEST: a module, or module.Class, or module.Class.test_name)

Runs the test modules of ../window (prueba_arranque, prueba_mandos, ...) as
they are, with the game started by Wine in a fresh prefix: the same title and
size, the same frames, keys, pause, game-over box, Esc and close button. Two
things differ in how they are watched: with no window manager a Wine window
takes the keyboard from a click inside it; and what the game draws straight
onto the screen (the game-over box) shows there primitive by primitive, so a
picture is taken as the answer only once two screenshots in a row agree.

--gestor runs them with openbox managing the screen, as on a desktop: the
focus then goes through it (wine.dar_teclado_con_gestor).
"""

import os
import shutil
import sys
import tempfile
import unittest

import wine

import ventana as v  # on the path through wine


_esperar_pantalla = v.Game.wait_screen


def esperar_pantalla_quieta(game, condition, timeout=v.DEFAULT_TIMEOUT, what="the screen"):
    """Game.wait_screen, but only for a screenshot equal to the one before it."""
    anterior = [None]

    def quieta(shot):
        cumple = condition(shot)
        previa, anterior[0] = anterior[0], shot.window()
        return cumple and previa == anterior[0]
    return _esperar_pantalla(game, quieta, timeout, what)


def main():
    gestor = sys.argv[1:2] == ["--gestor"]
    if gestor:
        del sys.argv[1]
    if len(sys.argv) < 4:
        sys.exit("usage: %s [--gestor] GRAVANE_EXE FONTS TEST..." % sys.argv[0])
    exe, fuentes = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    prefix = wine.Prefix()
    carpeta = tempfile.mkdtemp(prefix="gravane-lanzador-")
    try:
        v.GameTestCase.binary = wine.lanzador(carpeta, prefix, "Z:" + exe.replace("/", "\\"))
        v.GameTestCase.fonts = fuentes
        v.Game.focus = wine.dar_teclado_con_gestor if gestor else wine.dar_teclado
        if gestor:
            v.GameTestCase.display_options = {"window_manager": True}
        v.Game.wait_screen = esperar_pantalla_quieta
        pruebas = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[3:])
        resultado = unittest.TextTestRunner(verbosity=2).run(pruebas)
    finally:
        prefix.close()
        shutil.rmtree(carpeta, ignore_errors=True)
    sys.exit(0 if resultado.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
