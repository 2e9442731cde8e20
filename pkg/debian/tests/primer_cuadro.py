"""The installed game, started by its command from any folder, opens its
window on an X server of the test's own and draws its first frame: the
background, the playfield's black frame and the empty rows at the bottom.
It is read back with xwd; the test waits for each step, with a generous limit.
A game that cannot start (its message box, from xmessage, shows instead of
the window; or it ends) fails the test at once, with the game's standard
error.

The server is Xvfb, which picks a free display number itself and says it on
a pipe (-displayfd): xvfb-run -a instead guesses a number from the lock files
in /tmp, and a server started meanwhile by someone else, or one whose lock is
in another /tmp (a chroot beside the host's own tests), takes it first, so
the game found no display."""

import os
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time

LIMITE = 120.0
ANCHO, ALTO = 680, 480
# Colours of the first frame (red, green, blue) at window pixels (x, y).
FONDO = (200, 150, 80)
NEGRO = (0, 0, 0)
VACIA = (140, 70, 70)
PUNTOS = [((2, 2), FONDO, "the background"),
          ((ANCHO - 3, ALTO - 3), FONDO, "the background"),
          ((239, 39), NEGRO, "the playfield's frame"),
          ((250, 430), VACIA, "the bottom row's first cell, empty"),
          ((430, 430), VACIA, "the bottom row's last cell, empty")]


def errores(juego):
    """What the game has written on its standard error so far."""
    juego.errores.seek(0)
    return juego.errores.read().decode(errors="replace")


def esperar(condicion, que, juego):
    """Calls condicion() until it gives something true, which it returns."""
    final = time.monotonic() + LIMITE
    while True:
        if juego.poll() is not None:
            sys.exit("the game ended (status %d) while waiting for %s:\n%s"
                     % (juego.returncode, que, errores(juego)))
        # The library's message box, which waits for a click that never comes.
        if ventana("xmessage"):
            sys.exit("the game showed its message box while waiting for %s:\n%s"
                     % (que, errores(juego)))
        valor = condicion()
        if valor:
            return valor
        if time.monotonic() > final:
            sys.exit("no %s after %d s" % (que, LIMITE))
        time.sleep(0.1)


def ventana(titulo):
    """(id, width, height) of the window titled exactly titulo, or None."""
    arbol = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True,
                           text=True).stdout
    for linea in arbol.splitlines():
        m = re.match(r'\s*(0x[0-9a-f]+) "(.*)": .*?\s(\d+)x(\d+)\+-?\d+\+-?\d+', linea)
        if m and m.group(2) == titulo:
            return m.group(1), int(m.group(3)), int(m.group(4))
    return None


def pixeles(id_ventana):
    """A function (x, y) -> (red, green, blue) over xwd's image of the
    window, or None while it cannot be read."""
    r = subprocess.run(["xwd", "-silent", "-id", id_ventana], capture_output=True)
    if r.returncode != 0 or len(r.stdout) < 100:
        return None
    d = r.stdout
    campos = struct.unpack(">25I", d[:100])
    cabecera, orden, bits, fila = campos[0], campos[7], campos[11], campos[12]
    mascaras, colores = campos[14:17], campos[19]
    if bits != 32:
        sys.exit("xwd gave %d bits a pixel; the test reads 32" % bits)
    inicio = cabecera + 12 * colores

    def pixel(x, y):
        p = inicio + y * fila + 4 * x
        valor = struct.unpack("<I" if orden == 0 else ">I", d[p:p + 4])[0]
        return tuple((valor & m) >> (m & -m).bit_length() - 1 for m in mascaras)
    return pixel


def servidor_x():
    """Starts Xvfb on a display number it chooses and returns (process, name)."""
    leer, escribir = os.pipe()
    registro = tempfile.TemporaryFile()
    try:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(escribir), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp"], pass_fds=(escribir,),
                                stdout=subprocess.DEVNULL, stderr=registro,
                                start_new_session=True)
        os.close(escribir)
        escribir = None
        numero = b""
        final = time.monotonic() + LIMITE
        while not numero.endswith(b"\n"):
            if xvfb.poll() is not None:
                registro.seek(0)
                sys.exit("Xvfb ended (status %d) at start-up:\n%s"
                         % (xvfb.returncode, registro.read().decode(errors="replace")))
            if time.monotonic() > final:
                xvfb.kill()
                sys.exit("Xvfb gave no display number after %d s" % LIMITE)
            if select.select([leer], [], [], 0.5)[0]:
                trozo = os.read(leer, 16)
                if not trozo:
                    time.sleep(0.5)  # closed: poll() tells why at the next turn
                numero += trozo
        return xvfb, ":" + numero.decode().strip()
    finally:
        if escribir is not None:
            os.close(escribir)
        os.close(leer)
        registro.close()


def principal():
    xvfb, pantalla = servidor_x()
    os.environ["DISPLAY"] = pantalla
    print("ok: Xvfb on " + pantalla)
    try:
        probar()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)


def probar():
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "gravane"],
                             capture_output=True, text=True, check=True).stdout
    version = version.rsplit("-", 1)[0].split(":")[-1]
    titulo = "Orvel's Gravane Remake " + version
    with tempfile.TemporaryDirectory() as otra, tempfile.TemporaryFile() as salida_errores:
        # Standard error to a file, readable at any moment: the message box's
        # xmessage would hold a pipe open after the game.
        juego = subprocess.Popen(["/usr/games/gravane"], cwd=otra, stdout=subprocess.DEVNULL,
                                 stderr=salida_errores, start_new_session=True)
        juego.errores = salida_errores
        try:
            id_ventana, ancho, alto = esperar(lambda: ventana(titulo),
                                              'window titled "%s"' % titulo, juego)
            print("ok: the window %s, %dx%d" % (id_ventana, ancho, alto))
            if (ancho, alto) != (ANCHO, ALTO):
                sys.exit("the window is %dx%d, not %dx%d" % (ancho, alto, ANCHO, ALTO))
            ultimo = []

            def cuadro():
                pixel = pixeles(id_ventana)
                if pixel is None:
                    return False
                ultimo[:] = [(que, posicion, pixel(*posicion), color) for posicion, color, que in PUNTOS]
                return all(visto == color for _, _, visto, color in ultimo)
            try:
                esperar(cuadro, "first frame", juego)
            except SystemExit:
                for que, posicion, visto, color in ultimo:
                    print("%s at %s: %s, expected %s" % (que, posicion, visto, color), file=sys.stderr)
                raise
            print("ok: the first frame: " + "; ".join(sorted({q for _, _, q in PUNTOS})))
        finally:
            # The game and its message box, if any.
            try:
                os.killpg(juego.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            juego.wait(timeout=30)


if __name__ == "__main__":
    principal()
