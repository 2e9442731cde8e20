"""The Debian package that `cpack -G DEB` makes from the build folder.

Usage: prueba_paquete.py BUILD_DIR OUTPUT_DIR.
"""

import glob
import os
import shutil
import subprocess
import sys
import unittest

CONSTRUCCION = SALIDA = None

# Everything a player needs, under /usr, and the permissions it needs.
ARCHIVOS = {
    "./usr/bin/gravane": "-rwxr-xr-x",
    "./usr/libexec/gravane/gravane": "-rwxr-xr-x",
    "./usr/share/gravane/fuente.pcx": "-rw-r--r--",
    "./usr/share/gravane/fuente2.pcx": "-rw-r--r--",
    "./usr/share/applications/gravane.desktop": "-rw-r--r--",
    "./usr/share/icons/hicolor/48x48/apps/gravane.png": "-rw-r--r--",
    "./usr/share/icons/hicolor/64x64/apps/gravane.png": "-rw-r--r--",
    "./usr/share/man/man6/gravane.6": "-rw-r--r--",
}


def correr(*orden):
    r = subprocess.run(orden, capture_output=True, text=True, timeout=240)
    if r.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(orden), r.returncode,
                                                      r.stdout, r.stderr))
    return r.stdout


class Paquete(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SALIDA, ignore_errors=True)
        os.makedirs(SALIDA)
        correr("cpack", "-G", "DEB", "--config", os.path.join(CONSTRUCCION, "CPackConfig.cmake"),
               "-B", SALIDA)
        debs = glob.glob(os.path.join(SALIDA, "*.deb"))
        if len(debs) != 1:
            raise AssertionError("cpack made %s" % debs)
        cls.deb = debs[0]

    def campo(self, nombre):
        return correr("dpkg-deb", "-f", self.deb, nombre).strip()

    def test_control_fields(self):
        self.assertEqual(os.path.basename(self.deb), "gravane_1.0_%s.deb" % self.campo("Architecture"))
        self.assertEqual(self.campo("Package"), "gravane")
        self.assertEqual(self.campo("Section"), "games")
        self.assertRegex(self.campo("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        self.assertTrue(self.campo("Description"))
        # The graphics library's runtime, and xmessage for the message box.
        depende = [d.split()[0] for d in self.campo("Depends").split(", ")]
        for paquete in ("liballegro4.4", "x11-utils"):
            self.assertIn(paquete, depende)

    def test_file_list(self):
        lista = {}
        for linea in correr("dpkg-deb", "-c", self.deb).splitlines():
            partes = linea.split()
            lista[partes[5]] = partes[0]
        for ruta, permisos in ARCHIVOS.items():
            with self.subTest(ruta=ruta):
                self.assertEqual(lista.get(ruta), permisos)
        # Nothing of the build or of the tests gets in.
        for ruta in lista:
            self.assertTrue(ruta.startswith("./usr/"), ruta)
            self.assertNotRegex(ruta, r"prueba|icono|generar|muestra|gtest")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: prueba_paquete.py BUILD_DIR OUTPUT_DIR [unittest options]")
    CONSTRUCCION, SALIDA = (os.path.abspath(a) for a in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
