"""favicon.ico made of PNG icons, each stored as it is (an ICO may hold PNGs).

    favicon.py SALIDA.ico ICONO.png...
"""
import struct
import sys


def principal():
    salida, pngs = sys.argv[1], [open(r, "rb").read() for r in sys.argv[2:]]
    cabeza = struct.pack("<HHH", 0, 1, len(pngs))
    entradas, cuerpo = b"", b""
    lugar = 6 + 16 * len(pngs)
    for png in pngs:
        ancho, alto = struct.unpack(">II", png[16:24])
        entradas += struct.pack("<BBBBHHII", ancho % 256, alto % 256, 0, 0, 1, 32, len(png),
                                lugar + len(cuerpo))
        cuerpo += png
    with open(salida, "wb") as f:
        f.write(cabeza + entradas + cuerpo)


if __name__ == "__main__":
    principal()
