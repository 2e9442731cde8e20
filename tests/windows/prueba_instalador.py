"""The Windows installer under Wine, in a fresh prefix: a silent install into
Program Files, the Start-menu shortcut, the game started through it, the entry
in Add/Remove Programs, and a silent uninstall that leaves nothing behind: no
file, folder, registry key or value that was not there before the install.

    prueba_instalador.py BUILD_WINDOWS SONDA_EXE [unittest options]
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

import wine

import ventana as v  # on the path through wine

NOMBRE = "Orvel's Gravane Remake"
CARPETA = "C:\\Program Files\\" + NOMBRE
ATAJO = ("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\%s\\%s.lnk"
         % (NOMBRE, NOMBRE))
CLAVE = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gravane"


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


def registro(prefix):
    """{(file, key): frozenset of value names} of the prefix's registry, read
    from its files, which wineserver writes when it ends."""
    claves = {}
    for archivo in ("system.reg", "user.reg", "userdef.reg"):
        actual = None
        with open(os.path.join(prefix.path, archivo), encoding="utf-8", errors="replace") as f:
            for linea in f:
                m = re.match(r"^\[(.*)\](?: \d+)?\s*$", linea)
                if m:
                    actual = (archivo, m.group(1))
                    claves[actual] = set()
                    continue
                m = re.match(r'^("(?:[^"\\]|\\.)*"|@)=', linea)
                if m and actual is not None:
                    claves[actual].add(m.group(1))
    return {k: frozenset(nombres) for k, nombres in claves.items()}


def foto(prefix):
    """(files and folders of drive_c, registry) once every Wine process has ended."""
    prefix.run(["wineserver", "-w"])
    return arbol(prefix.drive_c), registro(prefix)


def reiniciada(prefix):
    """Restarts Wine's Windows, as after an uninstall, and takes a picture."""
    prefix.run(["wineserver", "-w"])
    prefix.run(["wineboot", "-r"])
    return foto(prefix)


def asentada(prefix, sonda, vueltas=6):
    """The prefix's picture after a restart, once Wine's own set-up has
    finished. Wine sets up the display devices the first time a program looks
    at the desktop (the game will), and what its first starts still add or
    take away (network cards, input devices) settles within a restart or two;
    so a program looks at the desktop, then restarts go on until one changes
    nothing."""
    prefix.wine([sonda, "cajas"], check=False)
    antes = foto(prefix)
    for _ in range(vueltas):
        despues = reiniciada(prefix)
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


class Suelta(v.Game):
    """The game's window when Wine's start command started the game: found
    by its title, with no process of ours behind it."""

    def __init__(self, display):
        self.display = display
        self.window = None
        self.origin = (0, 0)
        self.proc = None

    def buscar(self):
        r = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(v.TITLE) + "$"],
                           env=self.display.env, capture_output=True, text=True)
        ids = r.stdout.split()
        return int(ids[0]) if ids else None

    def wait_window(self, timeout=v.DEFAULT_TIMEOUT):
        self.window = v.wait_for(self.buscar, timeout, interval=0.1, what="the game's window")
        self.origin = self.display.origin_of(self.window)
        return self.window

    def wait_screen(self, condition, timeout=v.DEFAULT_TIMEOUT, what="the screen"):
        def probar():
            try:
                shot = self.screenshot()
                return shot if condition(shot) else None
            except AssertionError:
                return None
        return v.wait_for(probar, timeout, what=what)

    def cerrar_si_sigue(self):
        if self.window is not None and self.buscar():
            self.close_button()


class Instalador(unittest.TestCase):
    build = sonda = None

    @classmethod
    def setUpClass(cls):
        cls.display = v.Display()
        try:
            cls.prefix = wine.Prefix(cls.display)
        except BaseException:
            cls.display.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.prefix.close()
        cls.display.close()

    def clave(self):
        """{value name: data} of the Add/Remove Programs entry, or None."""
        r = self.prefix.wine(["reg", "query", CLAVE], check=False)
        if r.returncode != 0:
            return None
        return {m.group(1): m.group(2).strip() for m in
                re.finditer(r"^\s+(\w+)\s+REG_\w+\s+(.*)$", r.stdout, re.M)}

    def test_install_play_uninstall(self):
        # Before and after are both taken after a restart of Wine's Windows.
        antes = asentada(self.prefix, self.sonda)
        self.assertIsNone(self.clave())
        setup = os.path.join(self.build, "gravane-%s-win64-setup.exe" % v.VERSION)
        self.prefix.wine(["Z:" + setup.replace("/", "\\"), "/S"])

        # The zip's files, the same bytes, plus the uninstaller.
        instalada = self.prefix.unix_path(CARPETA)
        with zipfile.ZipFile(os.path.join(self.build, "gravane-%s-win64.zip" % v.VERSION)) as z:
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

        destino, trabajo = leer_atajo(self.prefix.unix_path(ATAJO))
        self.assertEqual(destino, CARPETA + "\\gravane.exe")
        self.assertEqual(trabajo, CARPETA)

        # Started through the shortcut, as the Start menu starts it, by a
        # command run in a folder without fonts: the game finds them only if
        # the shortcut sets the install folder as its working folder.
        vacia = tempfile.mkdtemp(dir=self.prefix.temp)
        self.prefix.run(["wine", "start", ATAJO], cwd=vacia)
        juego = Suelta(self.display)
        self.addCleanup(juego.cerrar_si_sigue)
        juego.wait_window()
        self.assertEqual(juego.geometry(), (v.WIDTH, v.HEIGHT))
        wine.dar_teclado(juego)
        juego.wait_screen(v.is_game_frame, what="the first frame")
        juego.key("Escape")
        v.wait_for(lambda: not juego.buscar(), what="the game to end after Esc")

        self.prefix.wine([CARPETA + "\\uninstall.exe", "/S"])
        # The uninstaller goes on from a copy of itself in the temporary folder,
        # which it leaves to be deleted at the next start of Windows: wait for
        # every process to end, then restart Wine's Windows.
        despues = reiniciada(self.prefix)
        self.assertFalse(os.path.exists(instalada), "the install folder is still there")
        self.assertIsNone(self.clave(), "the Add/Remove Programs entry is still there")
        cambios = diferencias(antes, despues)
        # Only the empty folder the uninstaller's copy ran from stays, as NSIS
        # leaves it; the temporary folder is users/NAME/Temp in Wine 8 and
        # users/NAME/AppData/Local/Temp in Wine 10.
        cambios["files added"] = {
            n for n in cambios["files added"]
            if not re.fullmatch(r"users/[^/]+/(AppData/Local/)?Temp/~nsu\w*\.tmp", n)}
        self.assertEqual({k: c for k, c in cambios.items() if c}, {})


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: %s BUILD_WINDOWS SONDA_EXE [unittest options]" % sys.argv[0])
    Instalador.build = os.path.abspath(sys.argv[1])
    Instalador.sonda = "Z:" + os.path.abspath(sys.argv[2]).replace("/", "\\")
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
