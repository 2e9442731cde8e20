"""Damaged font files.

    fuentes_danadas.py semillas FONTS DEST      writes the damaged variants of the two fonts
                                                 into DEST (seed corpus of the font fuzzer)
    fuentes_danadas.py ventana GAME FONTS       runs the built game under Xvfb with each
                                                 damaged file in place of one of its fonts

In the game every case must either play normally (it is then closed with the close button
and ends with status 0) or end with "Unable to load the game's fonts" in the message box and
status -1 (255); never a signal, never a hang.
"""

import os
import random
import struct
import sys
import tempfile
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "window"))

MENSAJE = "Unable to load the game's fonts"
CARPETA = object()  # the font's name is a folder
FIFO = object()  # the font's name is a named pipe nobody writes to
A_CERO = object()  # the font's name is a link to /dev/zero


def con_cabecera(datos, cambios):
    """A copy of the image with header fields replaced: [(offset, struct format, value)]."""
    b = bytearray(datos)
    for pos, formato, valor in cambios:
        struct.pack_into(formato, b, pos, valor)
    return bytes(b)


def pcx_8bit(ancho, alto, pixel):
    """A well-formed 8-bit single-plane PCX image, each pixel given by pixel(x, y)."""
    por_fila = ancho + (ancho & 1)
    cab = bytearray(128)
    cab[0:4] = bytes([10, 5, 1, 8])
    struct.pack_into("<HHHH", cab, 4, 0, 0, ancho - 1, alto - 1)
    cab[65] = 1
    struct.pack_into("<H", cab, 66, por_fila)
    cuerpo = bytearray()
    for y in range(alto):
        for x in range(por_fila):
            v = pixel(x, y) if x < ancho else 0
            cuerpo += bytes([0xC1, v]) if v >= 0xC0 else bytes([v])
    return bytes(cab) + bytes(cuerpo) + bytes([12]) + bytes(768)


def rejilla(glifos, lado=6):
    """An image in the library's font layout (border colour 255, glyph boxes of `lado`
    pixels with a single ink pixel each) holding `glifos` glyphs on one row."""
    ancho = 1 + glifos * (lado + 1)
    alto = lado + 2

    def pixel(x, y):
        if y == 0 or y == alto - 1 or x % (lado + 1) == 0:
            return 255
        return 1 if (x % (lado + 1), y) == (2, 2) else 0

    return pcx_8bit(ancho, alto, pixel)


def casos(carpeta_fuentes):
    """(name, font file it replaces, content) for every damaged variant."""
    lista = []
    for fuente in ("fuente.pcx", "fuente2.pcx"):
        with open(os.path.join(carpeta_fuentes, fuente), "rb") as f:
            buena = f.read()
        n = len(buena)
        corto = fuente.split(".")[0]
        azar = random.Random(fuente)

        def caso(nombre, contenido):
            lista.append(("%s-%s" % (corto, nombre), fuente, contenido))

        caso("intacta", buena)
        caso("vacia", b"")
        for corte in sorted({1, 4, 64, 127, 128, 129, 200, 500, n // 4, n // 2, n - 1000,
                             n - 770, n - 769, n - 1}):
            caso("cortada-%d" % corte, buena[:corte])
        # Absurd sizes, windows and row lengths.
        caso("ancho-65535", con_cabecera(buena, [(8, "<H", 65535)]))
        caso("alto-65535", con_cabecera(buena, [(10, "<H", 65535)]))
        caso("xmin-mayor", con_cabecera(buena, [(4, "<H", 5000)]))
        caso("ymin-mayor", con_cabecera(buena, [(6, "<H", 5000)]))
        caso("4096x4096", con_cabecera(buena, [(4, "<H", 0), (6, "<H", 0), (8, "<H", 4095),
                                               (10, "<H", 4095), (66, "<H", 4096)]))
        caso("1x1", con_cabecera(buena, [(8, "<H", 0), (10, "<H", 0), (66, "<H", 2)]))
        caso("fila-0", con_cabecera(buena, [(66, "<H", 0)]))
        caso("fila-65535", con_cabecera(buena, [(66, "<H", 65535)]))
        caso("fila-impar", con_cabecera(buena, [(66, "<H", struct.unpack_from("<H", buena, 66)[0] + 1)]))
        # Wrong format fields.
        for bits in (0, 1, 4, 24, 255):
            caso("bits-%d" % bits, con_cabecera(buena, [(3, "B", bits)]))
        for planos in (0, 3, 4, 255):
            caso("planos-%d" % planos, con_cabecera(buena, [(65, "B", planos)]))
        caso("fabricante-0", con_cabecera(buena, [(0, "B", 0)]))
        caso("sin-rle", con_cabecera(buena, [(2, "B", 0)]))
        # Random bytes in the header and in the body.
        for k in range(6):
            b = bytearray(buena)
            for _ in range(1 + k * 3):
                b[azar.randrange(128)] = azar.randrange(256)
            caso("cabecera-azar-%d" % k, bytes(b))
        for k in range(6):
            b = bytearray(buena)
            for _ in range(1 + k * 20):
                b[azar.randrange(128, n)] = azar.randrange(256)
            caso("cuerpo-azar-%d" % k, bytes(b))
        caso("todo-azar", bytes(azar.randrange(256) for _ in range(n)))
        # Layouts that are valid images but not usable fonts.
        caso("sin-glifos-129x1", pcx_8bit(129, 1, lambda x, y: 0))
        caso("sin-glifos-liso", pcx_8bit(64, 16, lambda x, y: 7))
        caso("94-glifos", rejilla(94))
        caso("95-glifos", rejilla(95))
        # Not an image at all, or not a file.
        caso("texto", b"This is not a picture of any font.\n" * 40)
        caso("png", b"\x89PNG\r\n\x1a\n" + bytes(200))
        caso("grande", buena + bytes(2 * 1024 * 1024))
        caso("carpeta", CARPETA)
        caso("fifo", FIFO)
        caso("dev-zero", A_CERO)
    return lista


def colocar(carpeta, nombre, contenido):
    ruta = os.path.join(carpeta, nombre)
    if os.path.lexists(ruta):
        os.remove(ruta)
    if contenido is CARPETA:
        os.mkdir(ruta)
    elif contenido is FIFO:
        os.mkfifo(ruta)
    elif contenido is A_CERO:
        os.symlink("/dev/zero", ruta)
    else:
        with open(ruta, "wb") as f:
            f.write(contenido)


def semillas(carpeta_fuentes, destino):
    os.makedirs(destino, exist_ok=True)
    escritas = 0
    for nombre, _, contenido in casos(carpeta_fuentes):
        if isinstance(contenido, bytes):
            with open(os.path.join(destino, nombre + ".pcx"), "wb") as f:
                f.write(contenido)
            escritas += 1
    print("fuentes_danadas: %d seed files in %s" % (escritas, destino))


def jugar_o_fallar(pantalla, juego, limite=60.0):
    """Waits until the game has ended or shows its first frame. Returns ('salida', status)
    or ('juega', None); ('colgada', None) if neither happens within the limit."""
    import ventana as v
    fin = time.monotonic() + limite
    while time.monotonic() < fin:
        rc = juego.proceso.poll()
        if rc is not None:
            return "salida", rc
        ventana = juego.buscar_ventana()
        if ventana:
            juego.ventana = ventana
            foto = pantalla.capturar()
            try:
                if foto.pixel(v.TABLERO_X - 1, v.TABLERO_Y - 1) == v.NEGRO and foto.tablero():
                    return "juega", None
            except AssertionError:
                pass  # a frame only half copied to the screen yet

        time.sleep(0.05)
    return "colgada", None


def ventana(binario, carpeta_fuentes):
    import ventana as v
    fallos = []
    cuenta = {"juega": 0, "mensaje": 0}
    jugadas = []
    mas_lento = (0.0, "")
    inicio = time.monotonic()
    with v.Pantalla() as pantalla:
        for nombre, fuente, contenido in casos(carpeta_fuentes):
            trabajo = tempfile.mkdtemp(prefix="gravane-danada-")
            for f in v.ARCHIVOS_FUENTE:
                with open(os.path.join(carpeta_fuentes, f), "rb") as src:
                    colocar(trabajo, f, src.read())
            colocar(trabajo, fuente, contenido)
            t0 = time.monotonic()
            with v.Juego(pantalla, binario, carpeta_de_trabajo=trabajo) as juego:
                que, rc = jugar_o_fallar(pantalla, juego)
                if que == "juega":
                    juego.boton_cerrar()
                    try:
                        rc = juego.esperar_salida(60)
                    except v.TiempoAgotado:
                        rc = None
                    if rc != 0:
                        fallos.append("%s: played but the close button gave status %s" % (nombre, rc))
                    cuenta["juega"] += 1
                    jugadas.append(nombre)
                elif que == "colgada":
                    fallos.append("%s: neither played nor ended within the limit" % nombre)
                else:
                    mensajes = juego.mensajes()
                    if rc != 255:
                        fallos.append("%s: status %d (negative: signal)\n%s" % (nombre, rc, juego.salida_de_errores()))
                    elif len(mensajes) != 1 or MENSAJE not in " ".join(mensajes[0]):
                        fallos.append("%s: message box %r" % (nombre, mensajes))
                    else:
                        cuenta["mensaje"] += 1
                if nombre.endswith("-intacta") and que != "juega":
                    fallos.append("%s: the intact font did not play" % nombre)
            dt = time.monotonic() - t0
            mas_lento = max(mas_lento, (dt, nombre))
            for f in v.ARCHIVOS_FUENTE:
                ruta = os.path.join(trabajo, f)
                if os.path.isdir(ruta) and not os.path.islink(ruta):
                    os.rmdir(ruta)
                elif os.path.lexists(ruta):
                    os.remove(ruta)
            os.rmdir(trabajo)
    total = cuenta["juega"] + cuenta["mensaje"] + len(fallos)
    print("fuentes_danadas: %d cases in %.0f s: %d played and closed with status 0, %d ended "
          "with the fonts message and status 255; slowest %.1f s (%s)"
          % (total, time.monotonic() - inicio, cuenta["juega"], cuenta["mensaje"],
             mas_lento[0], mas_lento[1]))
    print("  played: " + " ".join(jugadas))
    for f in fallos:
        print("FAIL " + f)
    return 1 if fallos else 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "semillas":
        semillas(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "ventana":
        sys.exit(ventana(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])))
    else:
        sys.exit(__doc__)
