"""The Linux build's real-window tests, run against the Windows exe under Wine.

    ventana_wine.py [--gestor] GRAVANE_EXE FONTS TEST...

(TEST: a module, or module.Class, or module.Class.test_name)

Runs the test modules of ../window (prueba_arranque, prueba_mandos, ...) as
they are, with the game started by Wine in a fresh prefix: the same title and
size, the same frames, keys, pause, game-over box, Esc and close button. One
thing differs in how they are driven: with no window manager a Wine window
takes the keyboard from a click inside it. What the game draws straight onto
the screen (the game-over box) shows there primitive by primitive under Wine;
the tests wait for such a picture to be complete by what it holds, so they
need nothing else here. The exe reads the fonts beside it, not those of the
working folder: it runs as a copy in a folder with FONTS' two fonts.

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


def principal():
    gestor = sys.argv[1:2] == ["--gestor"]
    if gestor:
        del sys.argv[1]
    if len(sys.argv) < 4:
        sys.exit("usage: %s [--gestor] GRAVANE_EXE FONTS TEST..." % sys.argv[0])
    exe, fuentes = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    prefijo_wine = wine.Prefijo()
    wine.prefijo = prefijo_wine  # for the modules that change its settings
    # The probe the Windows stage builds beside the exe, for the modules that use it.
    sonda = os.path.join(os.path.dirname(exe), "pruebas", "sonda.exe")
    wine.sonda = "Z:" + sonda.replace("/", "\\") if os.path.exists(sonda) else None
    carpeta = tempfile.mkdtemp(prefix="gravane-lanzador-")
    try:
        # The exe reads the fonts of its own folder: a copy of it beside them.
        juego = os.path.join(carpeta, "juego")
        os.mkdir(juego)
        for nombre in ("gravane.exe",) + v.ARCHIVOS_FUENTE:
            shutil.copy(exe if nombre == "gravane.exe" else os.path.join(fuentes, nombre), juego)
        copia = os.path.join(juego, "gravane.exe")
        v.CasoDeJuego.binario = wine.lanzador(carpeta, prefijo_wine, "Z:" + copia.replace("/", "\\"))
        v.CasoDeJuego.fuentes = fuentes
        v.Juego.enfocar = wine.dar_teclado_con_gestor if gestor else wine.dar_teclado
        if gestor:
            v.CasoDeJuego.opciones_de_pantalla = {"gestor_de_ventanas": True}
        pruebas = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[3:])
        resultado = unittest.TextTestRunner(verbosity=2).run(pruebas)
    finally:
        prefijo_wine.cerrar()
        shutil.rmtree(carpeta, ignore_errors=True)
    sys.exit(0 if resultado.wasSuccessful() else 1)


if __name__ == "__main__":
    principal()
