"""The facts written once: the keys in pkg/teclas.txt, the releases in NEWS.md,
the colours in src/presentation/recursos.h.

Usage: prueba_hechos.py SOURCE_DIR. The README's Keys table, the in-game
legend and the metainfo's description must agree with the key table; the
changelogs that cmake/hechos.cmake makes from NEWS.md must name each release
with its date, and a NEWS.md that does not name project()'s version must stop
the configure. The package's first-frame test, which runs on the installed game
alone, keeps its own copy of three colours: it must hold the game's.
"""

import datetime
import email.utils
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

FUENTES = None


def leer(ruta):
    with open(os.path.join(FUENTES, ruta)) as f:
        return f.read()


def tabla_de_teclas():
    """[(key, gamepad, action)] of pkg/teclas.txt, in order."""
    filas = []
    for linea in leer("pkg/teclas.txt").splitlines():
        if linea.strip() and not linea.startswith("#"):
            campos = linea.split(" | ")
            filas.append((campos[0], campos[1], campos[2]))
    return filas


def nombres_de_teclas(teclas):
    """The single keys that "Left, Right" or "Up or Space" name, in lower case."""
    return {n.strip().lower() for n in re.split(r",| or ", teclas) if n.strip()}


class Teclas(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tabla = tabla_de_teclas()
        cls.nombres = set().union(*(nombres_de_teclas(t) for t, _, _ in cls.tabla))

    def test_table_has_every_key_once(self):
        self.assertTrue(self.tabla)
        teclas = [n for t, _, _ in self.tabla for n in nombres_de_teclas(t)]
        self.assertEqual(len(teclas), len(set(teclas)), teclas)

    def test_readme_keys_table_is_the_key_file(self):
        seccion = re.search(r"(?ms)^## Keys\n(.*?)^## ", leer("README.md")).group(1)
        filas = [tuple(c.strip() for c in l.strip().strip("|").split("|"))
                 for l in seccion.splitlines() if l.startswith("|")]
        self.assertEqual(filas[:2], [("Key", "Gamepad", "Action"), ("---", "---", "---")])
        self.assertEqual(filas[2:], self.tabla,
                         "README.md's Keys table differs from pkg/teclas.txt")

    def test_legend_names_only_keys_of_the_table(self):
        # The legend's lines, "KEYS: ACTION", as dibujarTeclas draws them.
        codigo = leer("src/presentation/recursos.cpp")
        cuerpo = re.search(r"(?s)void dibujarTeclas\(\) \{(.*?)\n\}", codigo).group(1)
        lineas = [t for t in re.findall(r'"([^"]*)"', cuerpo) if ": " in t]
        self.assertGreaterEqual(len(lineas), 4, cuerpo)
        for linea in lineas:
            with self.subTest(linea=linea):
                nombres = nombres_de_teclas(linea.split(": ")[0])
                self.assertTrue(nombres)
                self.assertEqual(nombres - self.nombres, set())

    def test_metainfo_names_only_keys_of_the_table(self):
        raiz = ET.fromstring(leer("pkg/linux/gravane.metainfo.xml.in"))
        frases = [" ".join(p.text.split()) for p in raiz.iterfind("description/p")
                  if "key" in p.text]
        self.assertEqual(len(frases), 1, frases)
        frase = frases[0].replace("the arrow keys", "Left, Right, Up, Down")
        # The keys are the words in capitals after "played with".
        nombres = {n.lower() for n in re.findall(r"\b[A-Z][a-z]*\b", frase.split("played with")[1])}
        self.assertGreaterEqual(len(nombres), 4, frase)
        self.assertEqual(nombres - self.nombres, set(), frase)


NOTAS = "- A note\n  on two lines.\n- Another; with [brackets].\n"


class ConHechos:
    """cmake/hechos.cmake in script mode, on a NEWS.md of the test's own."""

    def configurar(self, novedades, version, *definiciones, teclas=None, descripcion=None):
        temp = tempfile.mkdtemp(prefix="gravane-hechos-")
        self.addCleanup(shutil.rmtree, temp, True)
        fuentes, obra = os.path.join(temp, "src"), os.path.join(temp, "build")
        os.makedirs(os.path.join(fuentes, "pkg/windows"))
        for ruta in ("pkg/teclas.txt", "pkg/descripcion.txt", "pkg/windows/README.txt.in"):
            shutil.copy(os.path.join(FUENTES, ruta), os.path.join(fuentes, ruta))
        for ruta, texto in (("pkg/teclas.txt", teclas), ("pkg/descripcion.txt", descripcion)):
            if texto is not None:
                with open(os.path.join(fuentes, ruta), "w") as f:
                    f.write(texto)
        with open(os.path.join(fuentes, "NEWS.md"), "w") as f:
            f.write(novedades)
        r = subprocess.run(["cmake", *definiciones, "-DPROJECT_VERSION=" + version,
                            "-DPROJECT_SOURCE_DIR=" + fuentes, "-DPROJECT_BINARY_DIR=" + obra,
                            "-P", os.path.join(FUENTES, "cmake/hechos.cmake")],
                           capture_output=True, text=True, timeout=60)
        return r, obra


class Novedades(ConHechos, unittest.TestCase):
    """The release notes and the keys, as hechos.cmake takes them."""

    def test_news_that_does_not_lead_with_the_version_stops_the_configure(self):
        # (NEWS.md, project() version, part of the message)
        casos = [
            ("# News\n\n## 3.0 (2026-12-21)\n\n" + NOTAS, "3.1",
             "NEWS.md's newest release is 3.0, but project() says 3.1"),
            ("# News\n\n## 3.0 (2026-12-21)\n\n" + NOTAS + "\n## 3.1 (2027-01-02)\n\n" + NOTAS,
             "3.1", "NEWS.md's newest release is 3.0, but project() says 3.1"),
            ("# News\n\nNothing yet.\n", "3.0", "NEWS.md names no release"),
            ("# News\n\n## 3.0 - 2026-12-21\n\n" + NOTAS, "3.0", "a release heading is"),
            ("# News\n\n## 3.0 (21-12-2026)\n\n" + NOTAS, "3.0", "a release heading is"),
            ("# News\n\n## 3.0 (2026-12-21)\n\n", "3.0", "release 3.0 has no notes"),
            ("# News\n\n## 3.0 (2026-12-21)\n\nA note without its dash.\n", "3.0",
             "a note starts with"),
        ]
        for novedades, version, mensaje in casos:
            with self.subTest(novedades=novedades, version=version):
                r, _ = self.configurar(novedades, version)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(mensaje, " ".join(r.stderr.split()))

    def test_changelogs_name_every_release_with_its_date(self):
        # Dates on every day of the week, a leap day and both sides of a year.
        fechas = ["2028-02-29", "2027-03-01", "2027-01-02", "2026-12-31", "2026-12-21",
                  "2025-06-04", "2024-01-05",
                  "2023-07-09"]
        versiones = ["1.%d" % (len(fechas) - i) for i in range(len(fechas))]
        novedades = "# News\n\n" + "\n".join("## %s (%s)\n\n%s" % (v, f, NOTAS)
                                             for v, f in zip(versiones, fechas))
        r, obra = self.configurar(novedades, versiones[0])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(obra, "version.txt")) as f:
            self.assertEqual(f.read(), versiones[0] + "\n")
        cambios = subprocess.run(["dpkg-parsechangelog", "-l",
                                  os.path.join(obra, "paquete/changelog.Debian"), "--all",
                                  "--format", "rfc822"],
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual((cambios.returncode, cambios.stderr), (0, ""))
        dias = [datetime.datetime.strptime(f, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
                for f in fechas]
        self.assertEqual(re.findall(r"(?m)^Version: (.*)$", cambios.stdout),
                         [v + "-1" for v in versiones])
        self.assertEqual(re.findall(r"(?m)^Date: (.*)$", cambios.stdout),
                         [email.utils.format_datetime(d).replace("-0000", "+0000") for d in dias])
        self.assertIn("\n   * A note\n     on two lines.\n   * Another; with [brackets].\n",
                      cambios.stdout)
        with open(os.path.join(obra, "paquete/changelog.rpm")) as f:
            rpm = f.read()
        self.assertEqual(re.findall(r"(?m)^\* (\w{3} \w{3} \d\d \d{4}) .* - (\S+)$", rpm),
                         [(d.strftime("%a %b %d %Y"), v + "-1") for d, v in zip(dias, versiones)])
        with open(os.path.join(obra, "paquete/changelog")) as f:
            sencilla = f.read()
        self.assertEqual(re.findall(r"(?m)^Orvel's Gravane Remake (\S+) \((\S+)\)$", sencilla),
                         list(zip(versiones, fechas)))
        self.assertIn("\n  * A note\n    on two lines.\n  * Another; with [brackets].\n", sencilla)


    def test_a_packaging_fix_renumbers_the_newest_debian_entry_alone(self):
        novedades = "# News\n\n" + "\n".join("## %s (%s)\n\n%s" % (v, f, NOTAS) for v, f in
                                             (("1.1", "2027-01-02"), ("1.0", "2026-12-21")))
        r, obra = self.configurar(novedades, "1.1", "-DGRAVANE_REVISION_DEBIAN=2~deb12u1")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(obra, "paquete/changelog.Debian")) as f:
            self.assertEqual(re.findall(r"(?m)^gravane \((\S+)\)", f.read()),
                             ["1.1-2~deb12u1", "1.0-1~deb12u1"])

    def test_package_refuses_a_bad_revision_before_removing_old_packages(self):
        for valor in ("0", "2x", "-1", "1~deb12u1"):
            with self.subTest(valor=valor), tempfile.TemporaryDirectory() as carpeta:
                viejo = os.path.join(carpeta, "gravane_0.9-1_amd64.deb")
                open(viejo, "w").close()
                r = subprocess.run(["bash", os.path.join(FUENTES, "tools/run.sh"), "package", carpeta],
                                   env=dict(os.environ, GRAVANE_REVISION=valor),
                                   capture_output=True, text=True, timeout=600)
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn("GRAVANE_REVISION takes a whole number from 1", r.stderr)
                self.assertTrue(os.path.exists(viejo))


    def test_a_key_longer_than_the_column_widens_it(self):
        largo = "Ctrl+Shift+Left or Ctrl+Shift+Right"
        teclas = leer("pkg/teclas.txt") + "%s | LB, RB | move the piece to the wall\n" % largo
        r, obra = self.configurar("# News\n\n## 1.0 (2026-12-21)\n\n" + NOTAS, "1.0",
                                  teclas=teclas)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(obra, "paquete/README.txt")) as f:
            filas = [l for l in f.read().splitlines()
                     if any(l.startswith("  " + t + " ") for t, _, _ in tabla_de_teclas())
                     or l.startswith("  " + largo + " ")]
        columnas = {len(l) - len(l[2:].split("  ", 1)[1].lstrip()) for l in filas}
        self.assertEqual(len(filas), len(tabla_de_teclas()) + 1, filas)
        self.assertEqual(columnas, {len(largo) + 4}, filas)


class Configuracion(unittest.TestCase):
    """The build folder of a configure that failed."""

    def test_ctest_refuses_after_a_failed_configure(self):
        temp = tempfile.mkdtemp(prefix="gravane-configura-")
        self.addCleanup(shutil.rmtree, temp, True)
        fuentes, obra = os.path.join(temp, "src"), os.path.join(temp, "build")
        shutil.copytree(FUENTES, fuentes, ignore=lambda carpeta, nombres: [
            n for n in nombres if n.startswith(("build", "dist", ".git"))])
        configura = ["cmake", "-S", fuentes, "-B", obra, "-DGRAVANE_TESTS=ON"]
        r = subprocess.run(configura, capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(fuentes, "pkg/teclas.txt"), "a") as f:
            f.write("a line without its bar\n")
        r = subprocess.run(configura, capture_output=True, text=True, timeout=300)
        self.assertNotEqual(r.returncode, 0, r.stdout)
        for carpeta in (obra, os.path.join(obra, "tests", "unit")):
            with self.subTest(carpeta=carpeta):
                r = subprocess.run(["ctest", "-L", "quick"], cwd=carpeta, capture_output=True,
                                   text=True, timeout=300)
                dicho = " ".join((r.stdout + r.stderr).split())
                self.assertNotEqual(r.returncode, 0, dicho[-2000:])
                self.assertIn("the last configure of this build folder failed", dicho[-2000:])


class Descripcion(ConHechos, unittest.TestCase):
    """pkg/descripcion.txt, the game's description: the .rpm's, the metainfo's
    and the Windows README's are made from it; the others are checked here."""

    def test_copies_written_by_hand_are_the_description(self):
        descripcion = leer("pkg/descripcion.txt").rstrip("\n")
        control = leer("pkg/debian/control").split("\nDescription: ", 1)[1].split("\n", 1)[1]
        larga = "\n".join(l[1:] for l in control.rstrip("\n").split("\n"))
        self.assertEqual(larga, descripcion, "pkg/debian/control's long description")
        self.assertIn(" ".join(descripcion.split()), " ".join(leer("README.md").split()),
                      "README.md's opening paragraph")

    def test_made_copies_take_it_whole(self):
        noticias = "# News\n\n## 1.0 (2026-12-21)\n\n" + NOTAS
        r, obra = self.configurar(noticias, "1.0")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(obra, "paquete/README.txt")) as f:
            self.assertIn(leer("pkg/descripcion.txt"), f.read())
        # What the templates could not take as it is stops the configure.
        for texto in ("two\n\nparagraphs\n", "a & b\n", "x" * 80 + "\n"):
            with self.subTest(texto=texto):
                r, _ = self.configurar(noticias, "1.0", descripcion=texto)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn("pkg/descripcion.txt: one paragraph", " ".join(r.stderr.split()))


class Colores(unittest.TestCase):
    # Its names for the game's colours, as recursos.h names them.
    PRIMER_CUADRO = {"FONDO": "FONDO", "NEGRO": "RECUADRO", "VACIA": "VACIA"}

    def test_first_frame_test_of_the_package_has_the_games_colours(self):
        sys.path.insert(0, os.path.join(FUENTES, "tests", "window"))
        import ventana
        copia = {m.group(1): tuple(int(m.group(k)) for k in (2, 3, 4)) for m in re.finditer(
            r"^(\w+) = \((\d+), (\d+), (\d+)\)$", leer("pkg/debian/tests/primer_cuadro.py"),
            re.M)}
        for suyo, del_juego in self.PRIMER_CUADRO.items():
            self.assertEqual(copia.get(suyo), ventana.COLORES[del_juego],
                             "pkg/debian/tests/primer_cuadro.py's %s is not the game's RGB_%s "
                             "(src/presentation/recursos.h)" % (suyo, del_juego))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: prueba_hechos.py SOURCE_DIR [unittest options]")
    FUENTES = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
