"""The installed `gravane` command, started from a folder without the fonts.

Usage: prueba_lanzador.py PREFIX. Each test copies the installed tree to a new
place first, so the launcher must find the game and its fonts from where it
lies, not from where it was installed; it is started through a symbolic link
in yet another folder, as a link in /usr/local/bin or ~/bin would start it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import ventana as v

PREFIJO = None

# The legend of keys, drawn once at start-up with both fonts.
LEYENDA = (475, 350, v.ANCHO - 1, 440)


def copiar_arbol(prueba):
    """A copy of the installed tree, and a link to its command in another folder."""
    temp = tempfile.mkdtemp(prefix="gravane-instalado-")
    prueba.addCleanup(shutil.rmtree, temp, True)
    arbol = os.path.join(temp, "movido")
    shutil.copytree(PREFIJO, arbol, symlinks=True)
    enlaces = os.path.join(temp, "enlaces")
    os.mkdir(enlaces)
    comando = os.path.join(enlaces, "gravane")
    os.symlink(os.path.join(arbol, "bin", "gravane"), comando)
    return temp, arbol, comando


class Respuestas(unittest.TestCase):
    """--help and --version are answered without a display and without the game;
    anything else is refused. The game program is replaced by a stand-in that
    records that it started and with which arguments."""

    def setUp(self):
        self.temp, arbol, self.comando = copiar_arbol(self)
        self.marca = os.path.join(self.temp, "arranco")
        juego = os.path.join(arbol, "libexec/gravane/gravane")
        with open(juego, "w") as f:
            f.write('#!/bin/sh\necho "$#" > "%s"\n' % self.marca)
        # No display: the answers must not need one.
        self.entorno = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XAUTHORITY")}

    def correr(self, *argumentos):
        return subprocess.run((self.comando,) + argumentos, capture_output=True, text=True,
                              timeout=30, env=self.entorno, cwd=self.temp)

    def test_help_and_version(self):
        r = self.correr("--version")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "gravane %s\n" % v.VERSION, ""))
        r = self.correr("--help")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith("usage: gravane [--help | --version]\n"), r.stdout)
        for tecla in ("Left, Right", "Up, Space", "Down", "P ", "Esc", "Enter"):
            self.assertIn("\n  " + tecla, r.stdout)
        self.assertFalse(os.path.exists(self.marca), "the game was started")

    def test_other_arguments_are_a_usage_error(self):
        for argumentos in (["-h"], ["--versión"], ["--help", "--version"], ["juego.sav"], [""]):
            with self.subTest(argumentos=argumentos):
                r = self.correr(*argumentos)
                self.assertEqual((r.returncode, r.stdout), (2, ""))
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertRegex(r.stderr, r"^gravane: .*usage: gravane \[--help \| --version\]\n$")
                self.assertFalse(os.path.exists(self.marca), "the game was started")

    def test_without_arguments_starts_the_game_with_none(self):
        r = self.correr()
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.marca) as f:
            self.assertEqual(f.read(), "0\n")


class Lanzador(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pantalla = v.Pantalla()

    @classmethod
    def tearDownClass(cls):
        cls.pantalla.cerrar()

    def setUp(self):
        self.temp, self.arbol, self.comando = copiar_arbol(self)
        # The player's folder: no fonts here.
        self.carpeta = os.path.join(self.temp, "casa")
        os.mkdir(self.carpeta)

    def arrancar(self, **opciones):
        juego = v.Juego(self.pantalla, self.comando, carpeta_de_trabajo=self.carpeta, **opciones)
        self.addCleanup(juego.cerrar)
        return juego

    def test_plays_from_another_folder_and_quits_with_0(self):
        juego = self.arrancar(strace=True)
        juego.esperar_ventana()
        # Legend pixels in its colour mean both fonts were found and loaded.
        captura = juego.esperar_pantalla(lambda s: s.contar(v.TECLAS, *LEYENDA) > 200,
                                que="the legend drawn in the installed fonts")
        self.assertEqual({c for _, _, c in captura.pixeles(*LEYENDA)}, {v.FONDO, v.TECLAS})
        juego.boton_cerrar()
        self.assertEqual(juego.esperar_salida(), 0)
        self.assertEqual(juego.mensajes(), [])
        self.assertEqual(os.listdir(self.carpeta), [])
        # Each font is read once, and the font is made from the bytes that were checked.
        abiertos = [os.path.basename(f) for f in juego.archivos_abiertos()]
        for fuente in v.ARCHIVOS_FUENTE:
            self.assertEqual(abiertos.count(fuente), 1, (fuente, abiertos))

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
                    juego = self.arrancar()
                    self.assertEqual(juego.esperar_salida(), 255)
                    self.assertEqual([m[-1:] for m in juego.mensajes()], mensajes)
                    self.assertIn(en_stderr, juego.salida_de_errores())
                finally:
                    os.rename(respaldo, ruta)

    def test_fonts_error_without_xmessage_still_on_stderr(self):
        # x11-utils is only recommended: with no xmessage anywhere on PATH the
        # message box cannot open, and the message still reaches the player.
        herramientas = os.path.join(self.temp, "herramientas")
        os.mkdir(herramientas)
        for nombre in ("dirname", "readlink"):  # all the launcher runs
            os.symlink(shutil.which(nombre), os.path.join(herramientas, nombre))
        ruta = os.path.join(self.arbol, "share/gravane/fuente.pcx")
        os.remove(ruta)
        juego = self.arrancar(entorno_extra={"PATH": herramientas})
        self.assertEqual(juego.esperar_salida(), 255)
        self.assertIn("Unable to load the game's fonts", juego.salida_de_errores())
        self.assertEqual(juego.mensajes(), [])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: prueba_lanzador.py PREFIX [unittest options]")
    PREFIJO = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
