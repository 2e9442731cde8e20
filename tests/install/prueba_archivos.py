"""The desktop files of the installed game: entry, icons, manual page.

Usage: prueba_archivos.py PREFIX ICONO_TOOL SOURCE_DIR.
"""

import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PREFIJO = ICONO = FUENTES = None
TAMANOS = (48, 64)


def correr(*orden, **kw):
    return subprocess.run(orden, capture_output=True, text=True, timeout=120, **kw)


class Escritorio(unittest.TestCase):
    def setUp(self):
        self.entrada = os.path.join(PREFIJO, "share/applications/gravane.desktop")

    def test_entry_passes_desktop_file_validate(self):
        r = correr("desktop-file-validate", self.entrada)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))

    def test_entry_names_the_installed_command_and_icon(self):
        ini = configparser.ConfigParser(interpolation=None)
        ini.optionxform = str
        ini.read(self.entrada)
        e = ini["Desktop Entry"]
        self.assertEqual((e["Type"], e["Terminal"]), ("Application", "false"))
        self.assertEqual(e["Categories"].split(";"), ["Game", "BlocksGame", ""])
        self.assertTrue(e["Name"] and e["Comment"])
        comando = os.path.join(PREFIJO, "bin", e["Exec"].split()[0])
        self.assertTrue(os.access(comando, os.X_OK), comando)
        for lado in TAMANOS:
            icono = os.path.join(PREFIJO, "share/icons/hicolor/%dx%d/apps/%s.png"
                                 % (lado, lado, e["Icon"]))
            self.assertTrue(os.path.isfile(icono), icono)

    def test_game_is_executable(self):
        self.assertTrue(os.access(os.path.join(PREFIJO, "libexec/gravane/gravane"), os.X_OK))


class Manual(unittest.TestCase):
    def test_man_finds_section_6_page(self):
        r = correr("man", "-M", os.path.join(PREFIJO, "share/man"), "-w", "6", "gravane")
        self.assertEqual(r.stdout.strip(), os.path.join(PREFIJO, "share/man/man6/gravane.6"))

    def test_page_formats_without_warnings(self):
        r = correr("groff", "-man", "-ww", "-z", "-Tutf8",
                   os.path.join(PREFIJO, "share/man/man6/gravane.6"))
        self.assertEqual((r.returncode, r.stderr), (0, ""))


class Iconos(unittest.TestCase):
    """The committed icons are what tools/icono draws from the game's tiles today."""

    def test_committed_icons_match_a_fresh_drawing(self):
        temp = tempfile.mkdtemp(prefix="gravane-icono-")
        self.addCleanup(shutil.rmtree, temp, True)
        convert = shutil.which("convert")
        self.assertIsNotNone(convert, "ImageMagick's convert is needed")
        for lado in TAMANOS:
            with self.subTest(lado=lado):
                bmp = os.path.join(temp, "%d.bmp" % lado)
                png = os.path.join(temp, "%d.png" % lado)
                r = correr(ICONO, str(lado), bmp)
                self.assertEqual(r.returncode, 0, r.stderr)
                r = correr("cmake", "-DCONVERT=" + convert, "-DBMP=" + bmp, "-DPNG=" + png,
                           "-P", os.path.join(FUENTES, "cmake/bmp_a_png.cmake"))
                self.assertEqual(r.returncode, 0, r.stderr)
                guardado = os.path.join(FUENTES, "data/icons/gravane-%d.png" % lado)
                r = correr("identify", "-format", "%wx%h %A", guardado)
                self.assertEqual(r.stdout.split()[0], "%dx%d" % (lado, lado))
                self.assertIn(r.stdout.split()[1].lower(), ("blend", "true"))  # has alpha
                # Every pixel, transparency included, must be the same.
                r = correr("compare", "-metric", "AE", guardado, png, "null:")
                self.assertEqual(r.stderr.strip(), "0",
                                 "data/icons/gravane-%d.png is out of date: "
                                 "cmake --build build --target iconos" % lado)
                instalado = os.path.join(PREFIJO, "share/icons/hicolor/%dx%d/apps/gravane.png"
                                         % (lado, lado))
                with open(instalado, "rb") as a, open(guardado, "rb") as b:
                    self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: prueba_archivos.py PREFIX ICONO_TOOL SOURCE_DIR [unittest options]")
    PREFIJO, ICONO, FUENTES = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
