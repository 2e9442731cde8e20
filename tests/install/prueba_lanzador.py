"""The installed `gravane` command, started from a folder without the fonts.

Usage: prueba_lanzador.py PREFIX. Each test copies the installed tree to a new
place first, so the launcher must find the game and its fonts from where it
lies, not from where it was installed; it is started through a symbolic link
in yet another folder, as a link in /usr/local/bin or ~/bin would start it.
"""

import os
import shutil
import sys
import tempfile
import unittest

import ventana as v

PREFIJO = None

# The legend of keys, drawn once at start-up with both fonts.
LEYENDA = (475, 350, v.WIDTH - 1, 440)


class Lanzador(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = v.Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="gravane-instalado-")
        self.addCleanup(shutil.rmtree, self.temp, True)
        self.arbol = os.path.join(self.temp, "movido")
        shutil.copytree(PREFIJO, self.arbol, symlinks=True)
        enlaces = os.path.join(self.temp, "enlaces")
        os.mkdir(enlaces)
        self.comando = os.path.join(enlaces, "gravane")
        os.symlink(os.path.join(self.arbol, "bin", "gravane"), self.comando)
        # The player's folder: no fonts here.
        self.carpeta = os.path.join(self.temp, "casa")
        os.mkdir(self.carpeta)

    def start(self):
        game = v.Game(self.display, self.comando, workdir=self.carpeta)
        self.addCleanup(game.close)
        return game

    def test_plays_from_another_folder_and_quits_with_0(self):
        game = self.start()
        game.wait_window()
        # Legend pixels in its colour mean both fonts were found and loaded.
        shot = game.wait_screen(lambda s: s.count(v.TECLAS, *LEYENDA) > 200,
                                what="the legend drawn in the installed fonts")
        self.assertEqual({c for _, _, c in shot.pixels(*LEYENDA)}, {v.FONDO, v.TECLAS})
        game.close_button()
        self.assertEqual(game.wait_exit(), 0)
        self.assertEqual(game.messages(), [])
        self.assertEqual(os.listdir(self.carpeta), [])

    def test_failures_end_with_255(self):
        # (what is taken from the installed tree, expected message box, expected on stderr)
        casos = [
            ("share/gravane/fuente2.pcx", [["Unable to load the game's fonts"]],
             "Unable to load the game's fonts"),
            ("share/gravane", [], "data folder"),
        ]
        for quitado, mensajes, en_stderr in casos:
            with self.subTest(quitado=quitado):
                ruta = os.path.join(self.arbol, quitado)
                respaldo = ruta + ".aparte"
                os.rename(ruta, respaldo)
                try:
                    game = self.start()
                    self.assertEqual(game.wait_exit(), 255)
                    self.assertEqual([m[-1:] for m in game.messages()], mensajes)
                    self.assertIn(en_stderr, game.stderr())
                finally:
                    os.rename(respaldo, ruta)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: prueba_lanzador.py PREFIX [unittest options]")
    PREFIJO = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
