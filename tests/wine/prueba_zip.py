"""The Windows zip, unpacked into a new folder and played from there under Wine.

    prueba_zip.py BUILD_WINDOWS LINUX_GAME SONDA_EXE [unittest options]

What it holds; the exe's version information, icon and manifest, and no
debug information in it; the window's exact
title, size and icon; its unchanging picture pixel for pixel the Linux
build's, also when started from another folder (it reads the fonts beside
it); and missing fonts: the message box, the line on stderr, status -1.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zipfile

import wine

import ventana as v  # on the path through wine

RAIZ = os.path.abspath(os.path.join(wine.AQUI, "..", ".."))
CARPETA = "gravane-%s-win64" % v.VERSION

fija = v.fija  # outside the playfield, the score and the next piece


def fecha_del_commit():
    """The time of the commit built, as the build takes it: $SOURCE_DATE_EPOCH,
    else the one a source tarball carries, else git's."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    with open(os.path.join(RAIZ, "tools", "fecha_del_commit")) as f:
        escrita = f.read().strip()
    if escrita.isdigit():
        return int(escrita)
    return int(subprocess.run(["git", "-C", RAIZ, "log", "-1", "--format=%ct"],
                              capture_output=True, text=True, check=True).stdout)


def autores():
    """Who the licence names as the game's copyright holder."""
    with open(os.path.join(RAIZ, "LICENSE")) as f:
        return re.search(r"(?m)^Copyright \(c\) \d+ (.+)$", f.read()).group(1).strip()


def nombrados(texto):
    """The names of files (name.ext) that a text mentions."""
    return set(re.findall(r"[\w-]+\.(?:txt|exe|pcx)\b", texto))


def icono_de_ventana(pantalla, ventana, lado):
    """The ARGB pixels of the window's _NET_WM_ICON of that size, or None."""
    r = subprocess.run(["xprop", "-id", str(ventana), "-notype", "32c", "_NET_WM_ICON"],
                       env=pantalla.entorno, capture_output=True, text=True, check=True)
    if "=" not in r.stdout:
        return None
    valores = [int(x) for x in re.findall(r"\d+", r.stdout.split("=", 1)[1])]
    i = 0
    while i + 2 <= len(valores):
        ancho, alto = valores[i], valores[i + 1]
        if (ancho, alto) == (lado, lado):
            return valores[i + 2:i + 2 + ancho * alto]
        i += 2 + ancho * alto
    return None


class Zip(unittest.TestCase):
    construccion = linux = sonda = None
    de_linux = None  # the Linux build's first frame, once taken

    @classmethod
    def setUpClass(cls):
        cls.pantalla = v.Pantalla()
        cls.prefijo_wine = None
        cls.temp = tempfile.mkdtemp(prefix="gravane-zip-")
        try:
            cls.prefijo_wine = wine.Prefijo(cls.pantalla)
            # Unpacked "anywhere": a folder with spaces, far from the build.
            cls.destino = os.path.join(cls.temp, "Some games folder")
            with zipfile.ZipFile(os.path.join(cls.construccion, CARPETA + ".zip")) as z:
                cls.nombres = z.namelist()
                z.extractall(cls.destino)
            cls.juego = os.path.join(cls.destino, CARPETA)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.prefijo_wine is not None:
            cls.prefijo_wine.cerrar()
        cls.pantalla.cerrar()
        shutil.rmtree(cls.temp, ignore_errors=True)

    def jugar(self, carpeta, exe="gravane.exe"):
        """The gravane.exe of `carpeta` started by Wine from there, as a double
        click starts it from its folder; or `exe`, by a path Wine understands,
        started from `carpeta`."""
        lanzador = wine.lanzador(tempfile.mkdtemp(dir=self.temp), self.prefijo_wine, exe)
        juego = v.Juego(self.pantalla, lanzador, carpeta_de_trabajo=carpeta)
        self.addCleanup(juego.cerrar)
        return juego

    def primer_cuadro_de_linux(self):
        """The Linux build's first frame, taken once, before a test starts its
        own game (which plays on meanwhile)."""
        if Zip.de_linux is None:
            with v.Juego(self.pantalla, self.linux, os.path.join(RAIZ, "assets")) as linux:
                linux.esperar_ventana()
                linux.enfocar()
                Zip.de_linux = linux.esperar_pantalla(v.es_cuadro_de_juego,
                                                 que="the Linux build's first frame")
                linux.boton_cerrar()
                self.assertEqual(linux.esperar_salida(), 0)
        return Zip.de_linux

    def esperar_imagen_de_linux(self, juego):
        """Waits for the game to show the Linux build's unchanging picture,
        fonts and all; if it never comes, the last frame is kept and reported."""
        de_linux = self.primer_cuadro_de_linux()
        ultima = []

        def distintos(captura):
            ultima[:] = [captura]
            return [(x, y, c, de_linux.pixel(x, y))
                    for x, y, c in captura.pixeles(0, 0, v.ANCHO - 1, v.ALTO - 1)
                    if fija(x, y) and c != de_linux.pixel(x, y)]
        try:
            juego.esperar_pantalla(lambda s: v.es_cuadro_de_juego(s) and not distintos(s),
                             que="the Linux build's unchanging picture")
        except v.TiempoAgotado:
            if not ultima:
                raise
            diferencia = distintos(ultima[0])
            ultima[0].guardar_png(os.path.join(tempfile.gettempdir(), "gravane-windows-distinto.png"))
            self.fail("%d pixels differ: %s" % (len(diferencia), diferencia[:10]))

    def copia_del_juego(self):
        carpeta = tempfile.mkdtemp(dir=self.temp)
        for nombre in os.listdir(self.juego):
            shutil.copy(os.path.join(self.juego, nombre), carpeta)
        return carpeta

    def test_zip_holds_one_folder_with_the_game(self):
        # English names a player reads; the fonts keep theirs, which the game opens.
        esperados = {"gravane.exe", "fuente.pcx", "fuente2.pcx", "FONTS-LICENSE.txt",
                     "README.txt", "LICENSE.txt"}
        self.assertEqual(sorted(self.nombres), sorted(CARPETA + "/" + n for n in esperados))
        for nombre, origen in (("gravane.exe", os.path.join(self.construccion, "gravane.exe")),
                               ("fuente.pcx", os.path.join(RAIZ, "assets", "fuente.pcx")),
                               ("fuente2.pcx", os.path.join(RAIZ, "assets", "fuente2.pcx"))):
            with open(os.path.join(self.juego, nombre), "rb") as a, open(origen, "rb") as b:
                self.assertEqual(a.read(), b.read(), nombre)
        with open(os.path.join(self.juego, "README.txt")) as f:
            texto = f.read()
        for palabra in ("Orvel's Gravane Remake", "gravane.exe", "Esc", "Space", "Enter",
                        "LICENSE.txt", "FONTS-LICENSE.txt"):
            self.assertIn(palabra, texto)
        # What this build does: the close button waits for the pause and the
        # game-over box to end, the installer's shortcut box starts ticked,
        # and the exe has no --help or --version.
        plano = " ".join(texto.split())
        for frase in ("during the pause or the game-over box it takes effect once that wait has ended",
                      "starts ticked", "gravane.exe takes no options"):
            self.assertIn(frase, plano)
        # Every file a text names is one the player has beside it.
        for nombre in ("README.txt", "LICENSE.txt"):
            with self.subTest(nombre=nombre), open(os.path.join(self.juego, nombre)) as f:
                self.assertEqual(nombrados(f.read()) - esperados, set())

    def test_texts_have_windows_line_ends_and_entries_the_commit_s_time(self):
        # (entry, the text it is made from)
        casos = [("README.txt", os.path.join(self.construccion, "paquete", "README.txt")),
                 ("LICENSE.txt", os.path.join(RAIZ, "LICENSE")),
                 ("FONTS-LICENSE.txt", os.path.join(RAIZ, "assets", "LICENCIA-FUENTES.txt"))]
        with zipfile.ZipFile(os.path.join(self.construccion, CARPETA + ".zip")) as z:
            for nombre, origen in casos:
                with self.subTest(nombre=nombre), open(origen, "rb") as f:
                    datos = z.read(CARPETA + "/" + nombre)
                    esperado = f.read()
                    if nombre == "LICENSE.txt":
                        # The fonts' licence by the name it has beside the exe.
                        esperado = esperado.replace(b"font images in assets/ (", b"font images (")
                        esperado = esperado.replace(b"assets/LICENCIA-FUENTES.txt",
                                                    b"FONTS-LICENSE.txt")
                    self.assertIn(b"\r\n", datos)
                    self.assertNotIn(b"\n", datos.replace(b"\r\n", b""), "a line ends in LF alone")
                    self.assertNotIn(b"\r", datos.replace(b"\r\n", b""), "a line ends in CR alone")
                    self.assertEqual(datos.replace(b"\r\n", b"\n"), esperado)
            # Zip times are in steps of two seconds.
            fecha = time.gmtime(fecha_del_commit())
            esperada = tuple(fecha[:5]) + (fecha.tm_sec - fecha.tm_sec % 2,)
            for datos_info in z.infolist():
                with self.subTest(entrada=datos_info.filename):
                    self.assertEqual(datos_info.date_time, esperada)

    def test_exe_carries_version_and_icon(self):
        r = self.prefijo_wine.wine([self.sonda, "recursos",
                              "Z:" + os.path.join(self.juego, "gravane.exe").replace("/", "\\")],
                             comprobar=False)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        version = dict(l.split(" ", 2)[1:] for l in r.stdout.splitlines()
                       if l.startswith("version "))
        self.assertEqual(version["FileVersion"].strip(), v.VERSION)
        self.assertEqual(version["ProductName"].strip(), "Orvel's Gravane Remake")
        self.assertEqual(version["CompanyName"].strip(), autores())
        self.assertRegex(autores(), r"^[A-Z]")
        # Task Manager's name for the running game: the game's name alone.
        self.assertEqual(version["FileDescription"].strip(), "Orvel's Gravane Remake")
        self.assertIn("MIT", version["LegalCopyright"])
        # The licences it names are the files beside it.
        comentario = version["Comments"].strip()
        self.assertEqual(nombrados(comentario), {"LICENSE.txt", "FONTS-LICENSE.txt"}, comentario)
        self.assertLessEqual(nombrados(comentario), {os.path.basename(n) for n in self.nombres})
        lados = sorted(int(l.split()[1]) for l in r.stdout.splitlines() if l.startswith("icono "))
        # Every size drawn in pkg/linux/icons but 22, the size of Linux panels
        # and toolbars, which Windows never shows.
        dibujados = sorted(int(re.search(r"gravane-(\d+)\.png$", n).group(1))
                           for n in os.listdir(os.path.join(RAIZ, "pkg/linux/icons"))
                           if re.search(r"gravane-(\d+)\.png$", n) and n != "gravane-22.png")
        self.assertEqual(lados, dibujados)
        self.assertEqual(lados, [16, 24, 32, 48, 64, 128, 256])

    def test_exe_carries_its_manifest(self):
        r = self.prefijo_wine.wine([self.sonda, "recursos",
                              "Z:" + os.path.join(self.juego, "gravane.exe").replace("/", "\\")],
                             comprobar=False)
        texto = "\n".join(l.rstrip("\r")[len("manifiesto "):] for l in r.stdout.splitlines()
                          if l.startswith("manifiesto "))
        self.assertTrue(texto, "the exe has no manifest:\n" + r.stdout)
        raiz = ET.fromstring(texto.encode())
        ns = {"a1": "urn:schemas-microsoft-com:asm.v1",
              "c": "urn:schemas-microsoft-com:compatibility.v1",
              "a3": "urn:schemas-microsoft-com:asm.v3",
              "w5": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
              "w16": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
        sistemas = {e.get("Id") for e in raiz.findall("c:compatibility/c:application/c:supportedOS", ns)}
        self.assertEqual(sistemas, {
            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
            "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
            "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
            "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
        })
        controles = [e for e in raiz.findall("a1:dependency/a1:dependentAssembly/a1:assemblyIdentity", ns)
                     if e.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual([(e.get("version"), e.get("publicKeyToken")) for e in controles],
                         [("6.0.0.0", "6595b64144ccf1df")])
        # DPI-aware: the fixed 680 x 480 window keeps its exact pixels.
        ajustes = "a3:application/a3:windowsSettings/"
        self.assertEqual(raiz.findtext(ajustes + "w5:dpiAware", namespaces=ns), "true")
        self.assertEqual(raiz.findtext(ajustes + "w16:dpiAwareness", namespaces=ns), "PerMonitorV2")
        nivel = raiz.find("a3:trustInfo/a3:security/a3:requestedPrivileges/"
                          "a3:requestedExecutionLevel", ns)
        self.assertEqual(nivel.get("level"), "asInvoker")

    def test_exe_has_no_debug_information(self):
        r = subprocess.run(["x86_64-w64-mingw32-objdump", "-h",
                            os.path.join(self.juego, "gravane.exe")],
                           capture_output=True, text=True, check=True)
        secciones = re.findall(r"^\s*\d+\s+(\S+)", r.stdout, re.M)
        self.assertIn(".text", secciones)
        self.assertEqual([n for n in secciones if n.startswith((".debug", ".zdebug"))], [])
        # Nor a symbol table: objdump finds no symbols in a stripped exe.
        r = subprocess.run(["x86_64-w64-mingw32-objdump", "-t",
                            os.path.join(self.juego, "gravane.exe")],
                           capture_output=True, text=True, check=True)
        self.assertNotRegex(r.stdout, r"\[\s*\d+\]\(sec")

    def test_window_and_picture_are_the_linux_builds(self):
        self.primer_cuadro_de_linux()
        juego = self.jugar(self.juego)
        juego.esperar_ventana()
        self.assertEqual(juego.titulo(), v.TITULO)
        self.assertEqual(juego.geometria(), (v.ANCHO, v.ALTO))
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")

        # The first frames may still be reaching the screen: the picture is
        # waited for.
        self.esperar_imagen_de_linux(juego)

        # The window shows the exe's icon, which Wine scales from the nearest
        # size (the 32-pixel drawing itself, now that the exe holds one).
        dibujos = {int(re.search(r"(\d+)", n).group(1)): os.path.join(RAIZ, "pkg/linux/icons", n)
                   for n in os.listdir(os.path.join(RAIZ, "pkg/linux/icons"))
                   if n.startswith("gravane-")}
        lado = min(l for l in dibujos if l >= 32)
        icono = icono_de_ventana(self.pantalla, juego.ventana, 32)
        self.assertIsNotNone(icono, "the window has no 32 x 32 icon")
        referencia = subprocess.run(
            ["convert", dibujos[lado],
             "-filter", "box", "-resize", "32x32", "rgba:-"],
            capture_output=True, check=True).stdout
        opacos = [(p, referencia[4 * k:4 * k + 4]) for k, p in enumerate(icono)]
        self.assertEqual([p >> 24 > 0 for p, _ in opacos], [r[3] > 128 for _, r in opacos],
                         "the icon's shape is not the game's")
        diferencia = [abs(((p >> s) & 255) - r[i]) for p, r in opacos if p >> 24
                      for s, i in ((16, 0), (8, 1), (0, 2))]
        self.assertLess(sum(diferencia) / len(diferencia), 30, "the icon's colours are not the game's")

        juego.boton_cerrar()
        self.assertEqual(juego.esperar_salida(), 0)

    def test_exe_started_from_another_folder_reads_the_fonts_beside_it(self):
        # As from a command prompt elsewhere, or a shortcut whose "Start in"
        # is another folder: the working folder has no fonts. The Linux
        # frame first, before this game plays on towards its end.
        self.primer_cuadro_de_linux()
        otra = tempfile.mkdtemp(dir=self.temp)
        exe = "Z:" + os.path.join(self.juego, "gravane.exe").replace("/", "\\")
        juego = self.jugar(otra, exe)
        juego.esperar_ventana()
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
        self.esperar_imagen_de_linux(juego)
        self.assertEqual(os.listdir(otra), [])
        juego.boton_cerrar()
        self.assertEqual(juego.esperar_salida(), 0)

    def test_missing_fonts_give_the_message_box_and_minus_one(self):
        for quitada in ("fuente.pcx", "fuente2.pcx"):
            with self.subTest(quitada=quitada):
                carpeta = self.copia_del_juego()
                os.remove(os.path.join(carpeta, quitada))
                juego = self.jugar(carpeta)
                caja = wine.esperar_caja(self.prefijo_wine, self.sonda, juego)
                self.assertEqual(caja["textos"], [wine.MENSAJE])
                self.assertEqual(list(caja["botones"]), ["OK"])
                # The box waits for the player.
                time.sleep(1)
                self.assertTrue(juego.en_marcha(), "the game did not wait for the box")
                wine.pulsar_ok(self.pantalla, caja)
                # exit(-1): Wine passes the low byte on, as Linux does.
                self.assertEqual(juego.esperar_salida(), 255)
                self.assertIn("gravane: " + wine.MENSAJE, juego.salida_de_errores())


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: %s BUILD_WINDOWS LINUX_GAME SONDA_EXE [unittest options]" % sys.argv[0])
    Zip.construccion = os.path.abspath(sys.argv[1])
    Zip.linux = os.path.abspath(sys.argv[2])
    Zip.sonda = "Z:" + os.path.abspath(sys.argv[3]).replace("/", "\\")
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
