"""The desktop files and documents of the installed game: entry, icons,
metainfo, manual page, copyright file and changelog.

Usage: prueba_archivos.py PREFIX ICONO_TOOL SOURCE_DIR APPSTREAM_ID BUILD_DIR. The
version is the build's (BUILD_DIR/version.txt), or $GRAVANE_VERSION when set.
"""

import configparser
import fnmatch
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

PREFIJO = ICONO = FUENTES = ID = CONSTRUCCION = VERSION = None
TAMANOS = (16, 22, 24, 32, 48, 64, 128, 256)
FORMATO_DEP5 = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def correr(*orden, **opciones):
    return subprocess.run(orden, capture_output=True, text=True, timeout=120, **opciones)


def leer_entrada():
    ini = configparser.ConfigParser(interpolation=None)
    ini.optionxform = str
    ini.read(os.path.join(PREFIJO, "share/applications/gravane.desktop"))
    return ini["Desktop Entry"]


class Escritorio(unittest.TestCase):
    def setUp(self):
        self.entrada = os.path.join(PREFIJO, "share/applications/gravane.desktop")

    def test_entry_passes_desktop_file_validate(self):
        r = correr("desktop-file-validate", self.entrada)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))

    def test_entry_names_the_installed_command_and_icon(self):
        e = leer_entrada()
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


class Metainfo(unittest.TestCase):
    """What software centres read: valid, and naming what the tree installs."""

    def setUp(self):
        self.ruta = os.path.join(PREFIJO, "share/metainfo/%s.metainfo.xml" % ID)
        self.raiz = ET.parse(self.ruta).getroot()

    def test_appstreamcli_validates_without_warnings(self):
        r = correr("appstreamcli", "validate", "--no-net", self.ruta)
        avisos = re.findall(r"(?m)^\s*([WE]): [^:]+:\S*: (\S+)", r.stdout + r.stderr)
        # Newer validators want a home page, which the project does not have yet.
        if self.raiz.find("url[@type='homepage']") is None:
            avisos = [a for a in avisos if a != ("W", "url-homepage-missing")]
        self.assertEqual(avisos, [], r.stdout)
        self.assertIn("Validation", r.stdout)

    def test_names_the_installed_entry_command_and_icon(self):
        e = leer_entrada()
        self.assertEqual(self.raiz.get("type"), "desktop-application")
        self.assertEqual(self.raiz.findtext("id"), ID)
        lanzable = self.raiz.find("launchable")
        self.assertEqual(lanzable.get("type"), "desktop-id")
        self.assertTrue(os.path.isfile(os.path.join(PREFIJO, "share/applications",
                                                    lanzable.text)))
        self.assertEqual(self.raiz.findtext("provides/binary"), e["Exec"].split()[0])
        # The icon is the entry's, found through the launchable; one named
        # here too could differ from it (and Fedora's validator refuses a
        # stock icon that the desktop itself does not have).
        self.assertIsNone(self.raiz.find("icon"))
        self.assertTrue(e["Icon"])
        self.assertTrue(ID.startswith(self.raiz.find("developer").get("id") + "."))
        self.assertEqual([c.text for c in self.raiz.iterfind("categories/category")],
                         [c for c in e["Categories"].split(";") if c])

    def test_game_facts(self):
        # (path, expected text or attribute)
        casos = [
            ("metadata_license", "FSFAP"),
            ("project_license", "MIT AND OFL-1.1 AND LicenseRef-public-domain"),
            ("name", "Orvel's Gravane Remake"),
            ("supports/control", "keyboard"),
        ]
        for ruta, esperado in casos:
            with self.subTest(ruta=ruta):
                self.assertEqual(self.raiz.findtext(ruta), esperado)
        self.assertEqual(self.raiz.find("content_rating").get("type"), "oars-1.1")
        # Every release that NEWS.md names, newest first, the build's own leading.
        with open(os.path.join(FUENTES, "NEWS.md")) as f:
            lanzamientos = re.findall(r"(?m)^## (\S+) \((\d{4}-\d\d-\d\d)\)$", f.read())
        self.assertEqual(lanzamientos[0][0], VERSION)
        self.assertEqual([(r.get("version"), r.get("date"))
                          for r in self.raiz.iterfind("releases/release")], lanzamientos)
        self.assertGreaterEqual(len(self.raiz.findall("description/p")), 2)


class Manual(unittest.TestCase):
    def setUp(self):
        self.pagina = os.path.join(PREFIJO, "share/man/man6/gravane.6.gz")

    def test_man_finds_section_6_page(self):
        r = correr("man", "-M", os.path.join(PREFIJO, "share/man"), "-w", "6", "gravane")
        self.assertEqual(r.stdout.strip(), self.pagina)

    def test_page_formats_without_warnings(self):
        with gzip.open(self.pagina, "rt") as f:
            texto = f.read()
        r = correr("groff", "-man", "-ww", "-z", "-Tutf8", input=texto)
        self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_page_is_the_source_compressed_as_gzip_9n(self):
        with open(self.pagina, "rb") as f:
            crudo = f.read()
        # Header: no file name (FLG bit 3), time 0, best compression (XFL 2).
        self.assertEqual((crudo[3] & 0x08, crudo[4:8], crudo[8]), (0, b"\0\0\0\0", 2))
        with open(os.path.join(CONSTRUCCION, "paquete/gravane.6"), "rb") as f:
            self.assertEqual(gzip.decompress(crudo), f.read())


def parrafos_deb822(texto):
    """The paragraphs of a deb822 file, as lists of (field, value) in order."""
    parrafos, actual = [], []
    for linea in texto.split("\n"):
        if not linea.strip():
            if actual:
                parrafos.append(actual)
            actual = []
        elif linea[0] in " \t":
            campo, valor = actual[-1]
            actual[-1] = (campo, valor + "\n" + linea[1:])
        else:
            campo, _, valor = linea.partition(":")
            actual.append((campo, valor.strip()))
    if actual:
        parrafos.append(actual)
    return [dict(p) for p in parrafos]


def en_fuentes(ruta):
    """A path of the source package as the source tree has it: its debian/
    is pkg/debian/."""
    return "pkg/" + ruta if ruta.startswith("debian/") else ruta


def texto_de_licencia(valor):
    """The licence text of a License field, its first line (the name) left out."""
    lineas = valor.split("\n")[1:]
    return "\n".join("" if l == "." else l for l in lineas).strip()


class Copyright(unittest.TestCase):
    """share/doc/gravane/copyright, in Debian's machine-readable format."""

    @classmethod
    def setUpClass(cls):
        with open(os.path.join(PREFIJO, "share/doc/gravane/copyright")) as f:
            cls.parrafos = parrafos_deb822(f.read())
        cls.archivos = [p for p in cls.parrafos if "Files" in p]
        cls.licencias = {p["License"].split("\n")[0]: texto_de_licencia(p["License"])
                         for p in cls.parrafos if "License" in p and "Files" not in p}
        r = correr("git", "-C", FUENTES, "ls-files")
        cls.fuentes = r.stdout.split() if r.returncode == 0 else []

    def licencia_de(self, ruta):
        # The last paragraph that matches a file is the one that holds.
        encontrada = None
        for p in self.archivos:
            if any(fnmatch.fnmatchcase(ruta, patron) for patron in p["Files"].split()):
                encontrada = p["License"].split("\n")[0]
        return encontrada

    def test_header_and_every_files_paragraph(self):
        self.assertEqual(self.parrafos[0]["Format"], FORMATO_DEP5)
        self.assertTrue(self.parrafos[0]["Upstream-Name"])
        for p in self.archivos:
            with self.subTest(files=p["Files"]):
                self.assertTrue(p.get("Copyright"))
                self.assertIn(p["License"].split("\n")[0], self.licencias)
        for nombre, texto in self.licencias.items():
            with self.subTest(licencia=nombre):
                self.assertTrue(texto)

    def test_licence_of_each_file(self):
        # (file of the source tree, licence)
        casos = [
            ("src/shell/main.cpp", "Expat"),
            ("tools/icono.cpp", "Expat"),
            ("tests/install/prueba_archivos.py", "Expat"),
            ("pkg/linux/icons/gravane-256.png", "Expat"),
            ("assets/fuente.pcx", "OFL-1.1"),
            ("tools/glifos_grandes.inc", "OFL-1.1"),
            ("assets/fuente2.pcx", "public-domain"),
            ("tools/glifos_pequenos.inc", "public-domain"),
            # The OFL's text itself, and the source package's debian/.
            ("assets/LICENCIA-FUENTES.txt", "OFL-1.1"),
            ("debian/rules", "Expat"),
            # Allegro's code, changed or new, for the Windows and browser
            # builds; beside it, the browser build's own files.
            ("pkg/windows/dinput-sin-emulados.patch", "Allegro-gift-ware"),
            ("pkg/web/descanso-directo.patch", "Allegro-gift-ware"),
            ("pkg/web/allegro/src/web/wkey.c", "Allegro-gift-ware"),
            ("pkg/web/fallos.js", "Expat"),
            ("pkg/web/pagina.js", "Expat"),
            ("pkg/web/biblioteca.sh", "Expat"),
            ("pkg/windows/gravane.nsi", "Expat"),
        ]
        for ruta, licencia in casos:
            with self.subTest(ruta=ruta):
                self.assertTrue(os.path.exists(os.path.join(FUENTES, en_fuentes(ruta))), ruta)
                self.assertEqual(self.licencia_de(ruta), licencia)

    def test_every_pattern_names_files_that_exist(self):
        if not self.fuentes:
            self.skipTest("not a git checkout")
        for p in self.archivos:
            for patron in p["Files"].split():
                with self.subTest(patron=patron):
                    self.assertTrue(fnmatch.filter(self.fuentes, en_fuentes(patron)), patron)

    def test_contact_and_holders_are_the_identity_s(self):
        # cmake/identidad.cmake, the one place they are written; the licence
        # names the same holder.
        with open(os.path.join(FUENTES, "cmake/identidad.cmake")) as f:
            identidad = dict(re.findall(r'(?m)^set\((GRAVANE_\w+) "(.*)"\)$', f.read()))
        self.assertEqual(self.parrafos[0]["Upstream-Contact"], identidad["GRAVANE_MANTENEDOR"])
        with open(os.path.join(FUENTES, "LICENSE")) as f:
            titular = re.search(r"(?m)^Copyright \(c\) \d+ (.+)$", f.read()).group(1)
        self.assertEqual(titular, identidad["GRAVANE_AUTORES"])
        propios = [p for p in self.archivos if p["Files"].split()[0] in ("*", "debian/*")]
        self.assertEqual(len(propios), 2)
        for p in propios:
            with self.subTest(files=p["Files"]):
                self.assertRegex(p["Copyright"], r"^\d{4} %s$" % re.escape(titular))

    def test_licence_texts_are_the_ones_the_sources_carry(self):
        with open(os.path.join(FUENTES, "LICENSE")) as f:
            mit = f.read()
        self.assertTrue(mit.startswith("MIT License\n\nCopyright (c) 2026 Gravane developers\n"))
        self.assertIn(self.licencias["Expat"], mit)
        self.assertIn("2026 Gravane developers", self.archivos[0]["Copyright"])
        with open(os.path.join(FUENTES, "assets/LICENCIA-FUENTES.txt")) as f:
            fuentes = f.read()
        self.assertIn(self.licencias["OFL-1.1"], fuentes)
        self.assertIn("Share and enjoy.", self.licencias["public-domain"])


class Cambios(unittest.TestCase):
    def test_changelog_names_this_release(self):
        with gzip.open(os.path.join(PREFIJO, "share/doc/gravane/changelog.gz"), "rt") as f:
            self.assertRegex(f.readline(), r"^Orvel's Gravane Remake %s \(\d{4}-\d\d-\d\d\)$"
                             % re.escape(VERSION))


class Iconos(unittest.TestCase):
    """The committed icons are what tools/icono draws from the game's tiles today."""

    def dibujar(self, lado, temp):
        """The PNG tools/icono draws today at that size, made as the target
        "iconos" makes it."""
        convert = shutil.which("convert")
        self.assertIsNotNone(convert, "ImageMagick's convert is needed")
        bmp = os.path.join(temp, "%s.bmp" % lado)
        png = os.path.join(temp, "%s.png" % lado)
        r = correr(ICONO, str(lado), bmp)
        self.assertEqual(r.returncode, 0, r.stderr)
        r = correr("cmake", "-DCONVERT=" + convert, "-DBMP=" + bmp, "-DPNG=" + png,
                   "-P", os.path.join(FUENTES, "cmake/bmp_a_png.cmake"))
        self.assertEqual(r.returncode, 0, r.stderr)
        return png

    def test_committed_icons_match_a_fresh_drawing(self):
        temp = tempfile.mkdtemp(prefix="gravane-icono-")
        self.addCleanup(shutil.rmtree, temp, True)
        carpeta = "pkg/linux/icons"
        for lado in TAMANOS:
            with self.subTest(lado=lado):
                png = self.dibujar(lado, temp)
                guardado = os.path.join(FUENTES, carpeta, "gravane-%d.png" % lado)
                r = correr("identify", "-format", "%wx%h %A", guardado)
                self.assertEqual(r.stdout.split()[0], "%dx%d" % (lado, lado))
                self.assertIn(r.stdout.split()[1].lower(), ("blend", "true"))  # has alpha
                # Every pixel, transparency included, must be the same.
                r = correr("compare", "-metric", "AE", guardado, png, "null:")
                self.assertEqual(r.stderr.strip(), "0",
                                 "%s/gravane-%d.png is out of date: "
                                 "cmake --build build --target iconos" % (carpeta, lado))
                instalado = os.path.join(PREFIJO, "share/icons/hicolor/%dx%d/apps/gravane.png"
                                         % (lado, lado))
                with open(instalado, "rb") as a, open(guardado, "rb") as b:
                    self.assertEqual(a.read(), b.read())
        # Every size drawn is one of these: none is left out of the install.
        self.assertEqual(sorted(n for n in os.listdir(os.path.join(FUENTES, carpeta))),
                         sorted(["gravane-%d.png" % l for l in TAMANOS] + ["gravane.svg"]))

    def test_committed_page_icons_match_a_fresh_drawing(self):
        """The browser page's own icons (its manifest's): 192 and 512 drawn
        whole, the maskable one opaque to its corners."""
        temp = tempfile.mkdtemp(prefix="gravane-icono-")
        self.addCleanup(shutil.rmtree, temp, True)
        carpeta = "pkg/web/iconos"
        for lado, medida in (("192", 192), ("512", 512), ("adaptable", 512)):
            with self.subTest(lado=lado):
                guardado = os.path.join(FUENTES, carpeta, "icono-%s.png" % lado)
                r = correr("identify", "-format", "%wx%h", guardado)
                self.assertEqual(r.stdout.strip(), "%dx%d" % (medida, medida))
                r = correr("compare", "-metric", "AE", guardado, self.dibujar(lado, temp), "null:")
                self.assertEqual(r.stderr.strip(), "0", "%s/icono-%s.png is out of date: "
                                 "cmake --build build --target iconos" % (carpeta, lado))
                if lado == "adaptable":
                    r = correr("convert", guardado, "-alpha", "extract", "-format", "%[min]",
                               "info:")
                    self.assertEqual(r.stdout.strip(), "65535", "a transparent pixel")
        self.assertEqual(sorted(os.listdir(os.path.join(FUENTES, carpeta))),
                         ["icono-192.png", "icono-512.png", "icono-adaptable.png"])

    def test_committed_svg_is_a_fresh_drawing_of_the_64_icon(self):
        temp = tempfile.mkdtemp(prefix="gravane-icono-")
        self.addCleanup(shutil.rmtree, temp, True)
        svg = os.path.join(temp, "gravane.svg")
        r = correr(ICONO, "svg", svg)
        self.assertEqual(r.returncode, 0, r.stderr)
        guardado = os.path.join(FUENTES, "pkg/linux/icons/gravane.svg")
        with open(svg, "rb") as a, open(guardado, "rb") as b:
            self.assertEqual(a.read(), b.read(), "pkg/linux/icons/gravane.svg is out of date: "
                             "cmake --build build --target iconos")
        instalado = os.path.join(PREFIJO, "share/icons/hicolor/scalable/apps/gravane.svg")
        with open(instalado, "rb") as a, open(guardado, "rb") as b:
            self.assertEqual(a.read(), b.read())
        # Its rectangles, painted on a transparent square, are the 64-pixel
        # icon pixel for pixel.
        raiz = ET.parse(guardado).getroot()
        self.assertEqual(raiz.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(raiz.get("viewBox"), "0 0 64 64")
        pintado = bytearray(64 * 64 * 4)
        for rect in raiz:
            self.assertEqual(rect.tag, "{http://www.w3.org/2000/svg}rect")
            x, y, ancho, alto = (int(rect.get(a)) for a in ("x", "y", "width", "height"))
            color = bytes.fromhex(rect.get("fill")[1:]) + b"\xff"
            for fila in range(y, y + alto):
                for columna in range(x, x + ancho):
                    o = (fila * 64 + columna) * 4
                    pintado[o:o + 4] = color
        r = subprocess.run(["convert", os.path.join(FUENTES, "pkg/linux/icons/gravane-64.png"),
                            "-depth", "8", "rgba:-"], capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        # Transparent pixels compare by their alpha alone.
        png = bytearray(r.stdout)
        for o in range(0, len(png), 4):
            if png[o + 3] == 0:
                png[o:o + 4] = b"\0\0\0\0"
        self.assertEqual(bytes(pintado), bytes(png))

    def test_committed_installer_picture_matches_a_fresh_drawing(self):
        temp = tempfile.mkdtemp(prefix="gravane-icono-")
        self.addCleanup(shutil.rmtree, temp, True)
        bmp = os.path.join(temp, "asistente.bmp")
        r = correr(ICONO, "asistente", bmp)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(bmp, "rb") as a, open(os.path.join(FUENTES, "pkg/windows/asistente.bmp"), "rb") as b:
            self.assertEqual(a.read(), b.read(), "pkg/windows/asistente.bmp is out of date: "
                             "cmake --build build --target iconos")
        r = correr("identify", "-format", "%wx%h", bmp)
        self.assertEqual(r.stdout, "164x314")  # the size Modern UI's side picture has

    def test_large_icons_are_the_64_drawing_enlarged(self):
        # Each pixel of the 64-pixel icon becomes a square of 2 x 2 or 4 x 4.
        temp = tempfile.mkdtemp(prefix="gravane-icono-")
        self.addCleanup(shutil.rmtree, temp, True)
        for lado in (128, 256):
            with self.subTest(lado=lado):
                ampliado = os.path.join(temp, "%d.png" % lado)
                r = correr("convert", os.path.join(FUENTES, "pkg/linux/icons/gravane-64.png"),
                           "-filter", "point", "-resize", "%dx%d" % (lado, lado), ampliado)
                self.assertEqual(r.returncode, 0, r.stderr)
                r = correr("compare", "-metric", "AE",
                           os.path.join(FUENTES, "pkg/linux/icons/gravane-%d.png" % lado), ampliado,
                           "null:")
                self.assertEqual(r.stderr.strip(), "0")

    def test_tool_refuses_other_sizes(self):
        for argumentos in (["40", "x.bmp"], ["64"], []):
            with self.subTest(argumentos=argumentos):
                r = correr(ICONO, *argumentos)
                self.assertEqual(r.returncode, 1)
                self.assertIn("usage: icono 16|22|24|32|48|64|128|192|256|512|adaptable", r.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit("usage: prueba_archivos.py PREFIX ICONO_TOOL SOURCE_DIR APPSTREAM_ID BUILD_DIR "
                 "[unittest options]")
    PREFIJO, ICONO, FUENTES = (os.path.abspath(a) for a in sys.argv[1:4])
    ID = sys.argv[4]
    CONSTRUCCION = os.path.abspath(sys.argv[5])
    VERSION = os.environ.get("GRAVANE_VERSION")
    if not VERSION:
        with open(os.path.join(CONSTRUCCION, "version.txt")) as f:
            VERSION = f.read().strip()
    unittest.main(argv=[sys.argv[0]] + sys.argv[6:], verbosity=2)
