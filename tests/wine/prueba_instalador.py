"""The Windows installer under Wine, in a fresh prefix: a silent install into
Program Files, the Start-menu shortcut, the game started through it, the entry
in Add/Remove Programs, and a silent uninstall that leaves nothing behind: no
file, folder, registry key or value that was not there before the install;
the installer's version information; its pages clicked through as a player
does, the game started from the finish page and the desktop shortcut it offers;
a custom folder remembered by the next run, and a run into another folder
leaving one copy; a running game stopping a silent install and uninstall.

    prueba_instalador.py BUILD_WINDOWS [unittest options]

BUILD_WINDOWS/pruebas/sonda.exe (built by tests/etapas/40-windows.sh) reads
the installer's version information and its pages. With GRAVANE_CAPTURAS=FOLDER
the pages are saved there as PNG screenshots.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import wine

import ventana as v  # on the path through wine

NOMBRE = "Orvel's Gravane Remake"
CARPETA = "C:\\Program Files\\" + NOMBRE
ATAJO = ("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\%s\\%s.lnk"
         % (NOMBRE, NOMBRE))
CLAVE = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gravane"
# The all-users desktop, where the finish page puts its shortcut.
ESCRITORIO = "C:\\users\\Public\\Desktop\\%s.lnk" % NOMBRE
TITULO = NOMBRE + " " + v.VERSION + " Setup"
RAIZ = os.path.abspath(os.path.join(wine.AQUI, "..", ".."))


def autores():
    """Who the licence names as the game's copyright holder: the publisher."""
    with open(os.path.join(RAIZ, "LICENSE")) as f:
        return re.search(r"(?m)^Copyright \(c\) \d+ (.+)$", f.read()).group(1).strip()


def leer_atajo(ruta):
    """(target, working folder) of a Windows shell link (.lnk) file."""
    with open(ruta, "rb") as f:
        datos = f.read()
    banderas = struct.unpack_from("<I", datos, 0x14)[0]
    i = 0x4C
    if banderas & 0x1:  # the target as a list of shell items
        i += 2 + struct.unpack_from("<H", datos, i)[0]
    destino = None
    if banderas & 0x2:  # the target as a path
        largo, _, _, _, base = struct.unpack_from("<IIIII", datos, i)
        bloque = datos[i:i + largo]
        destino = bloque[base:bloque.index(b"\0", base)].decode("latin-1")
        i += largo
    textos = {}
    unicode_ = banderas & 0x80
    for bit, nombre in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "args"),
                        (0x40, "icon")):
        if banderas & bit:
            n = struct.unpack_from("<H", datos, i)[0]
            i += 2
            if unicode_:
                textos[nombre] = datos[i:i + 2 * n].decode("utf-16-le")
                i += 2 * n
            else:
                textos[nombre] = datos[i:i + n].decode("latin-1")
                i += n
    return destino, textos.get("workdir", "").rstrip("\0")


def arbol(raiz):
    """Every folder and file under raiz, as relative paths."""
    todo = set()
    for base, carpetas, archivos in os.walk(raiz):
        for n in carpetas + archivos:
            todo.add(os.path.relpath(os.path.join(base, n), raiz))
    return todo


# Wine's plug-and-play set-up: the device tree and the driver store, which
# Wine fills in (display adapters, monitors, input and HID devices) whenever
# it meets a device, in the background of whatever program runs. No installer
# of a game writes there; left in, the pictures would differ by when Wine
# happened to finish. Wine 8 writes these keys under CurrentControlSet, Wine 10
# under ControlSet001 (CurrentControlSet being a link to it).
DISPOSITIVOS_REGISTRO = tuple(
    "System\\\\%s\\\\%s" % (conjunto, rama)
    for conjunto in ("CurrentControlSet", "ControlSet001")
    for rama in ("Enum", "Control\\\\Class", "Control\\\\DeviceClasses", "Control\\\\Video"))
DISPOSITIVOS_ARCHIVOS = ("windows/system32/driverstore/", "windows/inf/")


def de_dispositivos(clave):
    return any(clave == d or clave.startswith(d + "\\\\") for d in DISPOSITIVOS_REGISTRO)


def registro(prefijo_wine):
    """{(file, key): frozenset of value names} of the prefix's registry, read
    from its files, which wineserver writes when it ends; Wine's device tree
    left out."""
    claves = {}
    for archivo in ("system.reg", "user.reg", "userdef.reg"):
        actual = None
        with open(os.path.join(prefijo_wine.ruta, archivo), encoding="utf-8", errors="replace") as f:
            for linea in f:
                m = re.match(r"^\[(.*)\](?: \d+)?\s*$", linea)
                if m:
                    actual = (archivo, m.group(1))
                    claves[actual] = set()
                    continue
                m = re.match(r'^("(?:[^"\\]|\\.)*"|@)=', linea)
                if m and actual is not None:
                    claves[actual].add(m.group(1))
    return {k: frozenset(nombres) for k, nombres in claves.items() if not de_dispositivos(k[1])}


def foto(prefijo_wine):
    """(files and folders of drive_c, registry) once every Wine process has
    ended; Wine's driver store left out."""
    prefijo_wine.ejecutar(["wineserver", "-w"])
    archivos = {n for n in arbol(prefijo_wine.drive_c)
                if not any((n + "/").lower().startswith(d) for d in DISPOSITIVOS_ARCHIVOS)}
    return archivos, registro(prefijo_wine)


def reiniciada(prefijo_wine):
    """Restarts Wine's Windows, as after an uninstall, and takes a picture."""
    prefijo_wine.ejecutar(["wineserver", "-w"])
    prefijo_wine.ejecutar(["wineboot", "-r"])
    return foto(prefijo_wine)


def asentada(prefijo_wine, sonda, vueltas=6):
    """The prefix's picture after a restart, once Wine's own set-up has
    finished. Wine sets up the display devices the first time a program looks
    at the desktop (the game will), and what its first starts still add or
    take away (network cards, input devices) settles within a restart or two;
    so a program looks at the desktop, then restarts go on until one changes
    nothing."""
    prefijo_wine.wine([sonda, "cajas"], comprobar=False)
    antes = foto(prefijo_wine)
    for _ in range(vueltas):
        despues = reiniciada(prefijo_wine)
        if despues == antes:
            return despues
        antes = despues
    raise AssertionError("the fresh prefix still changed after %d restarts" % vueltas)


def diferencias(antes, despues):
    """What is in one picture and not in the other: files and folders, registry
    keys, and value names of the keys in both."""
    (archivos0, registro0), (archivos1, registro1) = antes, despues
    valores = {k: sorted(registro0[k] ^ registro1[k]) for k in set(registro0) & set(registro1)
               if registro0[k] != registro1[k]}
    return {"files added": archivos1 - archivos0, "files removed": archivos0 - archivos1,
            "keys added": set(registro1) - set(registro0),
            "keys removed": set(registro0) - set(registro1), "values changed": valores}


def leer_bmp(ruta):
    """(width, height, rows top to bottom as BGR bytes) of a 24-bit BMP."""
    with open(ruta, "rb") as f:
        datos = f.read()
    inicio = struct.unpack_from("<I", datos, 10)[0]
    ancho, alto = struct.unpack_from("<ii", datos, 18)
    paso = (ancho * 3 + 3) & ~3
    return ancho, alto, [datos[inicio + y * paso:inicio + y * paso + ancho * 3]
                         for y in range(alto - 1, -1, -1)]


def patrones_de(filas, ancho):
    """A pattern for each row, as a screenshot's BGRX bytes show it (X, the
    padding, any), for the row's first `ancho` pixels."""
    return [re.compile(b"".join(re.escape(f[x:x + 3]) + b"." for x in range(0, ancho * 3, 3)),
                       re.DOTALL) for f in filas]


def donde_esta(captura, patrones):
    """The root position at which the screenshot shows the picture's rows
    one under the other, from its top to at least three quarters of its
    height (the page's control cuts the rest at the bottom on some
    systems); None when it shows them nowhere. Found by the middle row,
    whose blocks make it one of a kind."""
    medio = len(patrones) // 2
    datos, paso = bytes(captura._datos), captura._paso
    for y in range(medio, captura.alto):
        for m in patrones[medio].finditer(datos, y * paso, (y + 1) * paso):
            if (m.start() - y * paso) % 4:
                continue
            x0, y0 = (m.start() - y * paso) // 4, y - medio
            vistas = 0
            while (vistas < len(patrones) and y0 + vistas < captura.alto
                   and patrones[vistas].match(datos, (y0 + vistas) * paso + x0 * 4)):
                vistas += 1
            if vistas >= len(patrones) * 3 // 4:
                return x0, y0
    return None


class Suelta(v.Juego):
    """The game's window when Wine's start command started the game: found
    by its title, with no process of ours behind it."""

    def __init__(self, pantalla):
        self.pantalla = pantalla
        self.ventana = None
        self.origen = (0, 0)
        self.proceso = None

    def buscar(self):
        r = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(v.TITULO) + "$"],
                           env=self.pantalla.entorno, capture_output=True, text=True)
        ids = r.stdout.split()
        return int(ids[0]) if ids else None

    def esperar_ventana(self, plazo=v.PLAZO):
        self.ventana = v.esperar_a(self.buscar, plazo, intervalo=0.1, que="the game's window")
        self.origen = self.pantalla.origen_de(self.ventana)
        return self.ventana

    def esperar_pantalla(self, condicion, plazo=v.PLAZO, que="the screen"):
        def probar():
            try:
                captura = self.capturar()
                return captura if condicion(captura) else None
            except AssertionError:
                return None
        return v.esperar_a(probar, plazo, que=que)

    def esc_hasta_que_se_vaya(self):
        """Esc held until the window has gone (see ventana.Juego.esc_until_exit):
        there is no process of ours to wait for."""
        with self.sostenida("Escape"):
            v.esperar_a(lambda: not self.buscar(), que="the game to end after Esc")

    def cerrar_si_sigue(self):
        if self.ventana is not None and self.buscar():
            self.boton_cerrar()


class Instalador(unittest.TestCase):
    construccion = None

    @classmethod
    def setUpClass(cls):
        # Room for the installer's window at 3 x.
        cls.pantalla = v.Pantalla(ancho=1680, alto=1280)
        # Wine reads a folder's name in the arguments, and writes what reg
        # prints, in the locale's character set.
        cls.pantalla.entorno["LC_ALL"] = "C.UTF-8"
        try:
            cls.prefijo_wine = wine.Prefijo(cls.pantalla)
        except BaseException:
            cls.pantalla.cerrar()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.prefijo_wine.cerrar()
        cls.pantalla.cerrar()

    def clave(self):
        """{value name: data} of the Add/Remove Programs entry, or None."""
        r = self.prefijo_wine.wine([self.sonda(), "registro", CLAVE.split("\\", 1)[1]], comprobar=False)
        if r.returncode != 0:
            return None
        return dict(l.rstrip("\r").split(" ", 1) for l in r.stdout.splitlines() if " " in l)

    def test_install_play_uninstall(self):
        # Before and after are both taken after a restart of Wine's Windows.
        antes = asentada(self.prefijo_wine, self.sonda())
        self.assertIsNone(self.clave())
        setup = os.path.join(self.construccion, "gravane-%s-win64-setup.exe" % v.VERSION)
        self.prefijo_wine.wine(["Z:" + setup.replace("/", "\\"), "/S"])

        # The zip's files, the same bytes, plus the uninstaller.
        instalada = self.prefijo_wine.ruta_unix(CARPETA)
        with zipfile.ZipFile(os.path.join(self.construccion, "gravane-%s-win64.zip" % v.VERSION)) as z:
            del_zip = {os.path.basename(n): z.read(n) for n in z.namelist()}
        self.assertEqual(sorted(os.listdir(instalada)), sorted(list(del_zip) + ["uninstall.exe"]))
        for nombre, contenido in del_zip.items():
            with open(os.path.join(instalada, nombre), "rb") as f:
                self.assertEqual(f.read(), contenido, nombre)

        clave = self.clave()
        self.assertIsNotNone(clave, "no Add/Remove Programs entry")
        self.assertEqual(clave["DisplayName"], NOMBRE + " " + v.VERSION)
        self.assertEqual(clave["DisplayVersion"], v.VERSION)
        self.assertEqual(clave["InstallLocation"], CARPETA)
        self.assertEqual(clave["UninstallString"], '"%s\\uninstall.exe"' % CARPETA)
        self.assertEqual(clave["QuietUninstallString"], '"%s\\uninstall.exe" /S' % CARPETA)
        self.assertEqual(clave["Publisher"], autores())
        self.assertEqual(clave["Readme"], CARPETA + "\\README.txt")
        # What the installed files take, the uninstaller included, in KB.
        tamano = sum(os.path.getsize(os.path.join(instalada, n)) for n in os.listdir(instalada))
        self.assertEqual(int(clave["EstimatedSize"], 0), tamano // 1024)

        destino, trabajo = leer_atajo(self.prefijo_wine.ruta_unix(ATAJO))
        self.assertEqual(destino, CARPETA + "\\gravane.exe")
        self.assertEqual(trabajo, CARPETA)

        # Started through the shortcut, as the Start menu starts it, by a
        # command run in a folder without fonts: the game finds them only if
        # the shortcut sets the install folder as its working folder.
        vacia = tempfile.mkdtemp(dir=self.prefijo_wine.temp)
        self.prefijo_wine.ejecutar(["wine", "start", ATAJO], carpeta=vacia)
        juego = Suelta(self.pantalla)
        self.addCleanup(juego.cerrar_si_sigue)
        juego.esperar_ventana()
        self.assertEqual(juego.geometria(), (v.ANCHO, v.ALTO))
        wine.dar_teclado(juego)
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
        juego.esc_hasta_que_se_vaya()

        despues = self.desinstalar()
        self.assertFalse(os.path.exists(instalada), "the install folder is still there")
        self.assertIsNone(self.clave(), "the Add/Remove Programs entry is still there")
        self.sin_rastro(antes, despues)

    def setup(self):
        return "Z:" + os.path.join(self.construccion, "gravane-%s-win64-setup.exe"
                                   % v.VERSION).replace("/", "\\")

    def sonda(self):
        return "Z:" + os.path.join(self.construccion, "pruebas", "sonda.exe").replace("/", "\\")

    def desinstalar(self, carpeta=CARPETA):
        """A silent uninstall, waited for to its end; returns the prefix's
        picture after the restart that ends it."""
        self.prefijo_wine.wine([carpeta + "\\uninstall.exe", "/S"])
        # The uninstaller goes on from a copy of itself in the temporary folder,
        # which it leaves to be deleted at the next start of Windows: wait for
        # every process to end, then restart Wine's Windows.
        return reiniciada(self.prefijo_wine)

    def sin_rastro(self, antes, despues):
        """Nothing left that was not there before but the empty folder the
        uninstaller's copy ran from, as NSIS leaves it; the temporary folder is
        users/NAME/Temp in Wine 8 and users/NAME/AppData/Local/Temp in Wine 10."""
        cambios = diferencias(antes, despues)
        cambios["files added"] = {
            n for n in cambios["files added"]
            if not re.fullmatch(r"users/[^/]+/(AppData/Local/)?Temp/~nsu\w*\.tmp", n)}
        self.assertEqual({k: c for k, c in cambios.items() if c}, {})

    def instalar_en(self, carpeta):
        """A silent install into carpeta. NSIS reads /D= to the line's end,
        spaces and all but no quotes, which Wine puts around an argument with
        spaces: cmd passes the line on as it is."""
        self.prefijo_wine.wine(["cmd", "/c", "%s /S /D=%s" % (self.setup(), carpeta)])

    def por_cmd(self, linea):
        """Runs a command line as it is written, through a batch file."""
        bat = os.path.join(tempfile.mkdtemp(dir=self.prefijo_wine.temp), "orden.bat")
        with open(bat, "w", newline="\r\n") as f:
            f.write("@%s\nexit /b %%errorlevel%%\n" % linea)
        return self.prefijo_wine.wine(["cmd", "/c", "Z:" + bat.replace("/", "\\")], comprobar=False)

    def copias(self):
        """The folders of drive_c holding a gravane.exe or an uninstall.exe."""
        return sorted({os.path.dirname(n) for n in arbol(self.prefijo_wine.drive_c)
                       if os.path.basename(n) in ("gravane.exe", "uninstall.exe")})

    def test_second_run_keeps_the_custom_folder_and_one_copy(self):
        propia = "C:\\Juegos de Jürgen\\" + NOMBRE
        self.instalar_en(propia)
        self.addCleanup(lambda: self.clave() and self.desinstalar(self.clave()["InstallLocation"]))
        self.assertEqual(self.clave()["InstallLocation"], propia)
        self.assertEqual(self.copias(), ["Juegos de Jürgen/" + NOMBRE])
        # Run again without a folder: the one used before, not Program Files.
        self.prefijo_wine.wine([self.setup(), "/S"])
        self.assertEqual(self.clave()["InstallLocation"], propia)
        self.assertEqual(self.copias(), ["Juegos de Jürgen/" + NOMBRE])
        self.assertFalse(os.path.exists(self.prefijo_wine.ruta_unix(CARPETA)))
        # Into another folder: the copy before is uninstalled first.
        otra = "C:\\Games\\" + NOMBRE
        self.instalar_en(otra)
        self.assertEqual(self.clave()["InstallLocation"], otra)
        self.assertEqual(self.clave()["UninstallString"], '"%s\\uninstall.exe"' % otra)
        self.assertEqual(self.copias(), ["Games/" + NOMBRE])
        self.assertFalse(os.path.exists(self.prefijo_wine.ruta_unix(propia)))
        destino, trabajo = leer_atajo(self.prefijo_wine.ruta_unix(ATAJO))
        self.assertEqual((destino, trabajo), (otra + "\\gravane.exe", otra))

    def test_running_game_stops_silent_install_and_uninstall(self):
        self.prefijo_wine.wine([self.setup(), "/S"])
        self.addCleanup(self.desinstalar)
        instalada = self.prefijo_wine.ruta_unix(CARPETA)

        def estado():
            todo = {}
            for n in sorted(os.listdir(instalada)):
                with open(os.path.join(instalada, n), "rb") as f:
                    todo[n] = (os.stat(os.path.join(instalada, n)).st_mtime_ns, f.read())
            return todo
        antes = estado()
        self.prefijo_wine.ejecutar(["wine", "start", ATAJO], carpeta=tempfile.mkdtemp(dir=self.prefijo_wine.temp))
        juego = Suelta(self.pantalla)
        self.addCleanup(juego.cerrar_si_sigue)
        juego.esperar_ventana()
        # The uninstaller run in place (_?=), as the installer runs the one
        # before: run plainly, it hands over to a copy of itself and ends at once.
        for nombre, linea in (("install", self.setup() + " /S"),
                              ("uninstall", '"%s\\uninstall.exe" /S _?=%s' % (CARPETA, CARPETA))):
            with self.subTest(nombre):
                r = self.por_cmd(linea)
                self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                self.assertEqual(estado(), antes)
                self.assertIsNotNone(self.clave())
        # By hand: the pages, then a box asking to close the game; Cancel
        # ends the installer as the silent run ends.
        instalador, caja = self.abrir_instalador()
        wine.clic(self.pantalla, *caja["botones"]["Next >"])
        for texto, boton in (("License Agreement", "Next >"), ("Choose Install Location", "Install")):
            caja = self.esperar_pagina(texto, boton, None, None, instalador)
            wine.clic(self.pantalla, *caja["botones"][boton])

        def aviso():
            return next((c for c in wine.cajas(self.prefijo_wine, self.sonda())
                         if any("is running" in t for t in c["textos"])), None)
        caja = v.esperar_a(aviso, 90, intervalo=0.3, que="the box asking to close the game")
        self.assertEqual(sorted(caja["botones"]), ["Cancel", "Retry"])
        wine.clic(self.pantalla, *caja["botones"]["Cancel"])
        self.assertEqual(instalador.wait(timeout=120), 2)
        self.assertEqual(estado(), antes)
        wine.dar_teclado(juego)
        juego.esc_hasta_que_se_vaya()

    def test_a_copy_running_elsewhere_does_not_stop_an_install(self):
        # The zip's copy, unpacked and running in a folder of its own.
        suelta = self.prefijo_wine.ruta_unix("C:\\Suelta")
        os.makedirs(suelta)
        self.addCleanup(shutil.rmtree, suelta, True)
        with zipfile.ZipFile(os.path.join(self.construccion, "gravane-%s-win64.zip" % v.VERSION)) as z:
            for n in z.namelist():
                if not n.endswith("/"):
                    with open(os.path.join(suelta, os.path.basename(n)), "wb") as f:
                        f.write(z.read(n))
        self.prefijo_wine.ejecutar(["wine", "start", "/d", "C:\\Suelta", "C:\\Suelta\\gravane.exe"],
                        carpeta=tempfile.mkdtemp(dir=self.prefijo_wine.temp))
        juego = Suelta(self.pantalla)
        self.addCleanup(juego.cerrar_si_sigue)
        juego.esperar_ventana()
        r = self.por_cmd(self.setup() + " /S")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.addCleanup(self.desinstalar)
        self.assertEqual(self.clave()["InstallLocation"], CARPETA)
        self.assertTrue(os.path.exists(os.path.join(self.prefijo_wine.ruta_unix(CARPETA), "gravane.exe")))
        wine.dar_teclado(juego)
        juego.esc_hasta_que_se_vaya()

    def test_uninstall_takes_the_folders_it_made_and_no_other(self):
        # C:\Juegos is the player's; C:\Juegos\Nuevos\Mas is made by the install.
        propia = "C:\\Juegos\\Nuevos\\Mas\\" + NOMBRE
        juegos = self.prefijo_wine.ruta_unix("C:\\Juegos")
        os.makedirs(juegos)
        self.addCleanup(shutil.rmtree, juegos, True)
        self.instalar_en(propia)
        self.assertEqual(self.clave()["InstallLocation"], propia)
        self.desinstalar(propia)
        self.assertEqual(os.listdir(juegos), [])

        # Installed again, then once more into the same folder, now holding
        # 5 MB of the player's: the size counts the installed files alone,
        # and the player's file keeps its folder, and so the folders above.
        self.instalar_en(propia)
        instalada = self.prefijo_wine.ruta_unix(propia)
        tamano = sum(os.path.getsize(os.path.join(instalada, n)) for n in os.listdir(instalada))
        with open(os.path.join(instalada, "partidas.dat"), "wb") as f:
            f.write(b"\0" * (5 << 20))
        self.instalar_en(propia)
        self.assertEqual(int(self.clave()["EstimatedSize"], 0), tamano // 1024)
        self.desinstalar(propia)
        self.assertEqual(sorted(os.listdir(instalada)), ["partidas.dat"])

    def test_side_picture_is_whole_blocks_on_scaled_displays(self):
        # At 2 x and 3 x the welcome page shows the picture enlarged by
        # whole pixels, not stretched smoothly from the 1 x one; the page's
        # control may cut a few pixels at its right, and more at its bottom.
        self.addCleanup(self.fijar_dpi, 96)
        for n in (2, 3):
            with self.subTest(escala=n):
                self.fijar_dpi(96 * n)
                ancho, alto, filas = leer_bmp(os.path.join(self.construccion, "asistente-%dx.bmp" % n))
                patrones = patrones_de(filas, ancho - 4)
                instalador, _ = self.abrir_instalador()
                visto = {}

                def dibujada():
                    visto["foto"] = self.pantalla.capturar()
                    return donde_esta(visto["foto"], patrones)
                try:
                    v.esperar_a(dibujada, 90, intervalo=0.5,
                               que="the welcome page's picture at %d x, every pixel" % n)
                except v.TiempoAgotado:
                    ruta = os.path.join(tempfile.mkdtemp(prefix="gravane-instalador-"),
                                        "pagina-%dx.png" % n)
                    visto["foto"].guardar_png(ruta, 0, 0, self.pantalla.tamano[0] - 1,
                                           self.pantalla.tamano[1] - 1)
                    raise AssertionError("no whole %d x picture on the screen (kept in %s)"
                                         % (n, ruta))
                instalador.kill()
                instalador.wait()

    def fijar_dpi(self, dpi):
        """LogPixels, read by the next Wine program: Wine 10 keeps a
        monitor's DPI while its server runs, so the server ends first."""
        self.prefijo_wine.wine(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                          "REG_DWORD", "/d", str(dpi), "/f"])
        self.prefijo_wine.ejecutar(["wineserver", "-k"], comprobar=False)
        self.prefijo_wine.ejecutar(["wineserver", "-w"], comprobar=False)

    def test_installer_names_its_publisher_and_version(self):
        # The status says whether the exe has the game's icon group, which the
        # installer has not; its version strings are what this reads.
        r = self.prefijo_wine.wine([self.sonda(), "recursos", self.setup()], comprobar=False)
        version = dict(l.rstrip("\r").split(" ", 2)[1:] for l in r.stdout.splitlines()
                       if l.startswith("version ") and l.count(" ") >= 2)
        self.assertEqual(version.get("CompanyName"), autores(), r.stdout)
        # A proper noun, as the licence names them.
        self.assertRegex(autores(), r"^[A-Z]")
        # What Task Manager shows for the running installer: short.
        self.assertEqual(version.get("FileDescription"), NOMBRE + " Setup")
        self.assertEqual(version.get("ProductName"), NOMBRE)
        self.assertEqual(version.get("ProductVersion"), v.VERSION)
        self.assertEqual(version.get("FileVersion"), v.VERSION)
        self.assertIn("MIT", version.get("LegalCopyright", ""))

    def test_licence_page_is_both_licences_with_windows_line_ends(self):
        # The text the installer packs for its licence page: Windows 7's
        # RichEdit shows Unix line ends as one long line.
        with open(os.path.join(self.construccion, "licencias.txt"), "rb") as f:
            datos = f.read()
        self.assertNotIn(b"\n", datos.replace(b"\r\n", b""), "a line ends in LF alone")
        self.assertNotIn(b"\r", datos.replace(b"\r\n", b""), "a line ends in CR alone")
        with open(os.path.join(self.construccion, "textos", "LICENSE.txt"), "rb") as a, \
                open(os.path.join(RAIZ, "assets", "LICENCIA-FUENTES.txt"), "rb") as b:
            self.assertEqual(datos, a.read() + b"\r\n\r\n" + b.read().replace(b"\n", b"\r\n"))
        # The files it names are those the player gets.
        nombrados = set(re.findall(r"[\w-]+\.(?:txt|exe|pcx)\b", datos.decode()))
        self.assertLessEqual(nombrados, {"LICENSE.txt", "FONTS-LICENSE.txt", "README.txt",
                                         "gravane.exe", "fuente.pcx", "fuente2.pcx"})

    def test_silent_install_puts_no_shortcut_on_the_desktop(self):
        self.prefijo_wine.wine([self.setup(), "/S"])
        self.addCleanup(self.desinstalar)
        self.assertTrue(os.path.exists(self.prefijo_wine.ruta_unix(ATAJO)))
        self.assertFalse(os.path.exists(self.prefijo_wine.ruta_unix(ESCRITORIO)),
                         "a silent install put a shortcut on the desktop")

    def abrir_instalador(self, capturas=None):
        """Starts the installer by hand and waits for its first page; returns
        the process and that page. Once in a while on a busy machine Wine
        starts the installer's process but never shows its window: such a
        start is told on standard error, ended and made again, once."""
        for intento in (1, 2):
            instalador = subprocess.Popen(["wine", self.setup()], env=self.prefijo_wine.entorno,
                                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
            self.addCleanup(lambda p=instalador: p.poll() is None and p.kill())
            try:
                caja = self.esperar_pagina("Welcome to " + NOMBRE, "Next >", capturas,
                                           "1-bienvenida", instalador, 45 if intento == 1 else 90)
                return instalador, caja
            except v.TiempoAgotado:
                if intento == 2:
                    raise
                print("prueba_instalador: the installer's window did not show in 45 s;"
                      " Wine's start of it is made again", file=sys.stderr)
                instalador.kill()
                instalador.wait()

    def esperar_pagina(self, texto, boton, capturas, nombre, instalador=None, limite=90):
        """Waits for the installer's page showing `texto` and its button
        `boton`; saves a screenshot as nombre.png into capturas (if given).
        An installer that has ended fails it at once, with its status."""
        def pagina():
            if instalador is not None and instalador.poll() is not None:
                raise AssertionError("the installer ended (status %d) before its page '%s'"
                                     % (instalador.returncode, texto))
            for caja in wine.cajas(self.prefijo_wine, self.sonda()):
                # Modern UI adds a space to the title on the pages after the first.
                if (caja["titulo"].strip() == TITULO and boton in caja["botones"]
                        and any(texto in t for t in caja["textos"])):
                    return caja
            return None
        caja = v.esperar_a(pagina, limite, intervalo=0.3, que="the page '%s'" % texto)
        if capturas:
            # Drawn a moment after its controls exist; only for a person to look at.
            time.sleep(0.5)
            self.pantalla.capturar().guardar_png(os.path.join(capturas, nombre + ".png"), 0, 0,
                                               self.pantalla.tamano[0] - 1,
                                               self.pantalla.tamano[1] - 1)
        return caja

    def test_pages_then_play_and_desktop_shortcut(self):
        capturas = os.environ.get("GRAVANE_CAPTURAS")
        if capturas:
            os.makedirs(capturas, exist_ok=True)
        antes = asentada(self.prefijo_wine, self.sonda())
        instalador, caja = self.abrir_instalador(capturas)
        wine.clic(self.pantalla, *caja["botones"]["Next >"])
        # The licences ask no agreement: the page reads them, and Next goes on.
        caja = self.esperar_pagina("License Agreement", "Next >", capturas, "2-licencia",
                                   instalador)
        self.assertNotIn("I Agree", caja["botones"])
        self.assertFalse(any("accept" in t.lower() for t in caja["textos"]), caja["textos"])
        wine.clic(self.pantalla, *caja["botones"]["Next >"])
        caja = self.esperar_pagina("Choose Install Location", "Install", capturas, "3-carpeta",
                                   instalador)
        wine.clic(self.pantalla, *caja["botones"]["Install"])
        # Both offers are ticked: play now, and the desktop shortcut.
        caja = self.esperar_pagina("Completing", "Finish", capturas, "4-fin")
        self.assertIn("Play %s now" % NOMBRE, caja["botones"])
        self.assertIn("Put a shortcut on the desktop", caja["botones"])
        juego = Suelta(self.pantalla)
        self.addCleanup(juego.cerrar_si_sigue)
        wine.clic(self.pantalla, *caja["botones"]["Finish"])
        self.assertEqual(instalador.wait(timeout=120), 0)

        # The game the finish page started finds its fonts: it was started in
        # the install folder.
        juego.esperar_ventana(plazo=60)
        wine.dar_teclado(juego)
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
        juego.esc_hasta_que_se_vaya()

        destino, trabajo = leer_atajo(self.prefijo_wine.ruta_unix(ESCRITORIO))
        self.assertEqual(destino, CARPETA + "\\gravane.exe")
        self.assertEqual(trabajo, CARPETA)

        despues = self.desinstalar()
        self.assertFalse(os.path.exists(self.prefijo_wine.ruta_unix(ESCRITORIO)),
                         "the desktop shortcut is still there")
        self.assertFalse(os.path.exists(self.prefijo_wine.ruta_unix(CARPETA)))
        self.assertIsNone(self.clave())
        self.sin_rastro(antes, despues)

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: %s BUILD_WINDOWS [unittest options]" % sys.argv[0])
    Instalador.construccion = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
