"""wine.Prefijo against a wineboot that fails as a busy machine's does.

    prueba_prefijo.py

A stand-in wineboot and wineserver on PATH: wineboot ends with status 53 and
"could not load kernel32.dll" for its first N calls. With N below wine.INTENTOS
the prefix is made in a fresh folder, the failed ones removed; with N at
INTENTOS it raises PrefijoFallido, naming Wine, and leaves nothing behind.
No Wine runs: this checks the retrying alone, in a second.
"""

import contextlib
import glob
import io
import os
import sys
import tempfile
import unittest

import wine

WINEBOOT = """#!/bin/sh
n=$(cat "$CUENTA" 2>/dev/null || echo 0)
echo $((n + 1)) >"$CUENTA"
if [ "$n" -lt "$FALLOS" ]; then
    echo "wine: could not load kernel32.dll, status c0000135" >&2
    exit 53
fi
mkdir -p "$WINEPREFIX/drive_c"
"""


class Reintento(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="gravane-prefijo-")
        binarios = os.path.join(self.temp, "bin")
        os.mkdir(binarios)
        for nombre, texto in (("wineboot", WINEBOOT), ("wineserver", "#!/bin/sh\nexit 0\n")):
            with open(os.path.join(binarios, nombre), "w") as f:
                f.write(texto)
            os.chmod(os.path.join(binarios, nombre), 0o755)
        self.cuenta = os.path.join(self.temp, "cuenta")
        self.entorno = {k: os.environ.get(k) for k in ("PATH", "CUENTA", "FALLOS")}
        os.environ["PATH"] = binarios + os.pathsep + os.environ["PATH"]
        os.environ["CUENTA"] = self.cuenta
        self.antes = set(glob.glob(os.path.join(tempfile.gettempdir(), "gravane-wine-*")))

    def tearDown(self):
        for k, valor in self.entorno.items():
            if valor is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = valor
        wine.shutil.rmtree(self.temp, ignore_errors=True)

    def nuevas(self):
        return set(glob.glob(os.path.join(tempfile.gettempdir(), "gravane-wine-*"))) - self.antes

    def llamadas(self):
        with open(os.environ["CUENTA"]) as f:
            return int(f.read())

    def test_falla_y_se_rehace(self):
        for fallos in range(wine.INTENTOS):
            with self.subTest(fallos=fallos):
                os.environ["FALLOS"] = str(fallos)
                os.environ["CUENTA"] = self.cuenta + str(fallos)
                with contextlib.redirect_stderr(io.StringIO()) as notas:
                    prefijo = wine.Prefijo(None)
                try:
                    self.assertEqual(self.llamadas(), fallos + 1)
                    self.assertEqual(notas.getvalue().count("making a fresh one"), fallos)
                    self.assertTrue(os.path.isdir(prefijo.drive_c))
                    self.assertEqual(self.nuevas(), {prefijo.temp})
                finally:
                    prefijo.cerrar()
                self.assertEqual(self.nuevas(), set())

    def test_nunca_arranca(self):
        os.environ["FALLOS"] = str(wine.INTENTOS)
        with self.assertRaises(wine.PrefijoFallido) as e, \
                contextlib.redirect_stderr(io.StringIO()):
            wine.Prefijo(None)
        self.assertIn("kernel32.dll", str(e.exception))
        self.assertEqual(self.llamadas(), wine.INTENTOS)
        self.assertEqual(self.nuevas(), set())


if __name__ == "__main__":
    sys.exit(unittest.main())
