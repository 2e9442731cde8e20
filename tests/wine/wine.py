"""Runs the Windows build under Wine, on the private X servers of ../window/ventana.py.

Prefix      a fresh WINEPREFIX in a temporary folder (wineboot -i; made again
            when it fails to start), its environment, and wineserver -k plus
            removal on close().
lanzador()  a small script that runs a Windows program under Wine from its
            working folder, to stand where ventana.Juego expects a binary.
cajas()     the message boxes open on Wine's desktop: title, texts and the
            screen rectangle of each button, read by sonda.exe (cross-built
            from sonda.c).
clic()      a mouse press and release 100 ms apart, as a player's click: with
            no window manager this is what gives a Wine window the keyboard,
            and what a Wine message box's button answers to.
dar_teclado_con_gestor()
            the same under a window manager, which activates the window first.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "window"))

import ventana as v  # noqa: E402

MENSAJE = "Unable to load the game's fonts"

# Quiet, and no menu entries written into the home folder for the shortcuts.
ENTORNO = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "winemenubuilder.exe=d;mscoree,mshtml="}


# Making a prefix fails now and then when several are made at once on a busy machine
# (wineboot -i ends with status 53, "could not load kernel32.dll"): such a prefix is
# thrown away and made again, the next tries one at a time. A prefix that never
# starts is the machine's fault, not the cases': the error says so.
INTENTOS = 3
_uno_a_la_vez = threading.Lock()


class PrefijoFallido(AssertionError):
    """Wine could not make a prefix, INTENTOS times over."""


# The prefix ventana_wine.py runs the window tests in, and the probe
# (sonda.exe, by a path Wine understands) when it was built.
prefijo = None
sonda = None


class Prefijo:
    """A fresh Wine prefix, ready to run programs on `display` (None: no display)."""

    def __init__(self, pantalla=None, plazo=600):
        for intento in range(1, INTENTOS + 1):
            try:
                if intento == 1:
                    self._crear(pantalla, plazo)
                else:
                    with _uno_a_la_vez:
                        self._crear(pantalla, plazo)
                return
            except AssertionError as e:
                if intento == INTENTOS:
                    raise PrefijoFallido("Wine could not make a prefix in %d tries; the last:\n%s"
                                         % (INTENTOS, e)) from e
                print("wine.py: making a Wine prefix failed (try %d of %d), making a fresh one:\n%s"
                      % (intento, INTENTOS, e), file=sys.stderr, flush=True)

    def _crear(self, pantalla, plazo):
        self.temp = tempfile.mkdtemp(prefix="gravane-wine-")
        self.ruta = os.path.join(self.temp, "prefijo")
        if pantalla is not None:
            self.entorno = dict(pantalla.entorno)
        else:
            # None means none: not the caller's own screen, where Wine's "configuration is
            # being updated" box would show.
            self.entorno = {k: v for k, v in os.environ.items()
                        if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.entorno.update(ENTORNO)
        self.entorno["WINEPREFIX"] = self.ruta
        # Wine keeps its own files under HOME as well; keep them in the temporary folder.
        self.entorno["XDG_CACHE_HOME"] = os.path.join(self.temp, "cache")
        self.entorno["XDG_DATA_HOME"] = os.path.join(self.temp, "datos")
        self.entorno["XDG_CONFIG_HOME"] = os.path.join(self.temp, "config")
        try:
            self.ejecutar(["wineboot", "-i"], plazo=plazo)
            self.ejecutar(["wineserver", "-w"], plazo=plazo)
        except BaseException:
            self.cerrar()
            raise
        self.drive_c = os.path.join(self.ruta, "drive_c")

    def ejecutar(self, comando, plazo=300, comprobar=True, carpeta=None, entorno=None):
        """Runs a command in the prefix (`env` added to its environment); its
        output goes through files, not pipes, since Wine's own processes
        started on the way keep inherited pipes open long after the command
        has ended."""
        with tempfile.TemporaryFile() as salida, tempfile.TemporaryFile() as errores:
            r = subprocess.run(comando, env=dict(self.entorno, **(entorno or {})), cwd=carpeta, stdin=subprocess.DEVNULL, stdout=salida,
                               stderr=errores, timeout=plazo)
            salida.seek(0)
            errores.seek(0)
            r.stdout = salida.read().decode(errors="replace")
            r.stderr = errores.read().decode(errors="replace")
        if comprobar and r.returncode != 0:
            raise AssertionError("%s ended with status %d:\n%s%s"
                                 % (comando, r.returncode, r.stdout, r.stderr))
        return r

    def wine(self, args, **opciones):
        return self.ejecutar(["wine"] + list(args), **opciones)

    def ruta_unix(self, ruta_windows):
        """The Unix path of a C:\\ path of this prefix."""
        assert ruta_windows[:3].upper() == "C:\\", ruta_windows
        return os.path.join(self.drive_c, *ruta_windows[3:].split("\\"))

    def cerrar(self):
        try:
            subprocess.run(["wineserver", "-k"], env=self.entorno, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except (OSError, subprocess.TimeoutExpired):
            pass
        quitar_carpeta_del_servidor(self.ruta)
        shutil.rmtree(self.temp, ignore_errors=True)


def quitar_carpeta_del_servidor(prefijo):
    """Removes the folder wineserver made for a prefix and leaves behind:
    server-DEV-INODE (the prefix's, in hex) inside a wine-XXXXXX folder of
    the temporary folder. It cannot be sent elsewhere: Wine 10 aborts when
    TMPDIR is set."""
    try:
        st = os.stat(prefijo)
    except OSError:
        return
    nombre = "server-%x-%x" % (st.st_dev, st.st_ino)
    for carpeta in glob.glob(os.path.join(tempfile.gettempdir(), "wine-*", nombre)):
        shutil.rmtree(carpeta, ignore_errors=True)
        try:
            os.rmdir(os.path.dirname(carpeta))  # only if nothing else is in it
        except OSError:
            pass


def lanzador(carpeta, prefijo_wine, programa, *args):
    """Writes a script into `carpeta` that runs `programa` (a Windows program
    by a path Wine understands) under Wine in `prefix`, with its current
    folder as the program's working folder; returns its path."""
    ruta = os.path.join(carpeta, "lanzador-wine")
    citado = " ".join("'%s'" % a.replace("'", "'\\''") for a in (programa,) + args)
    with open(ruta, "w") as f:
        f.write("#!/bin/sh\n")
        for nombre in ("WINEPREFIX",) + tuple(ENTORNO) + ("XDG_CACHE_HOME", "XDG_DATA_HOME",
                                                           "XDG_CONFIG_HOME"):
            f.write("export %s='%s'\n" % (nombre, prefijo_wine.entorno[nombre]))
        f.write("exec wine %s\n" % citado)
    os.chmod(ruta, 0o755)
    return ruta


def clic(pantalla, x, y):
    """Press and release of button 1 at root position (x, y), 100 ms apart."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1", "sleep", "0.1",
                    "mouseup", "1"], env=pantalla.entorno, check=True, timeout=20)


def dar_teclado(juego):
    """Gives a Wine window the keyboard: a click inside it, near its bottom-right
    corner, away from everything the tests look at."""
    ox, oy = juego.origen
    clic(juego.pantalla, ox + v.ANCHO - 4, oy + v.ALTO - 4)


def dar_teclado_con_gestor(juego):
    """Under a window manager the focus goes through it: the window is
    activated, its client area's place read anew (the frame moved it), and
    then clicked as dar_teclado() does."""
    subprocess.run(["xdotool", "windowactivate", "--sync", str(juego.ventana)],
                   env=juego.pantalla.entorno, check=True, stderr=subprocess.DEVNULL, timeout=20)
    v.esperar_a(lambda: "=" in juego.xprop("_NET_FRAME_EXTENTS"), que="the frame's extents")
    juego.origen = juego.pantalla.origen_de(juego.ventana)
    dar_teclado(juego)


def cajas(prefijo_wine, sonda, entorno=None):
    """[{"titulo": str, "textos": [str], "botones": {text: (x, y) centre}}] of
    the message boxes now open."""
    r = prefijo_wine.wine([sonda, "cajas"], comprobar=False, plazo=60, entorno=entorno)
    lista = []
    for linea in r.stdout.splitlines():
        palabra, _, resto = linea.rstrip("\r").partition(" ")
        if palabra == "caja":
            lista.append({"titulo": resto, "textos": [], "botones": {}})
        elif palabra == "texto" and lista:
            lista[-1]["textos"].append(resto)
        elif palabra == "boton" and lista:
            izq, arr, der, aba, texto = resto.split(" ", 4)
            lista[-1]["botones"][texto.replace("&", "")] = ((int(izq) + int(der)) // 2,
                                                           (int(arr) + int(aba)) // 2)
    return lista


def esperar_caja(prefijo_wine, sonda, juego=None, plazo=v.PLAZO):
    """Waits for one message box and returns it (see cajas())."""
    def una():
        if juego is not None and juego.proceso.poll() is not None:
            raise AssertionError("the game ended (status %d) before its message box showed:\n%s"
                                 % (juego.proceso.returncode, juego.salida_de_errores()))
        hay = cajas(prefijo_wine, sonda)
        return hay[0] if hay else None
    return v.esperar_a(una, plazo, intervalo=0.2, que="a message box")


def pulsar_ok(pantalla, caja):
    """Clicks the box's OK button as a player does."""
    x, y = caja["botones"]["OK"]
    clic(pantalla, x, y)


def limpiar_ventanas(juego):
    """Kills a game still running at the end of a test; its prefix stays usable."""
    if juego.en_marcha():
        juego.cerrar()
        time.sleep(0.2)
