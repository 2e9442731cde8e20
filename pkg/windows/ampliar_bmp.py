"""Enlarges a 24-bit BMP a whole number of times, each pixel a square block of
the same colour: the installer's side picture for displays at 2 x and 3 x,
where Windows would otherwise stretch the 1 x picture smoothly.

    python3 ampliar_bmp.py IN.bmp N OUT.bmp
"""

import struct
import sys


def ampliar(datos, n):
    desplazamiento = struct.unpack_from("<I", datos, 10)[0]
    cabecera, ancho, alto, planos, bits, compresion = struct.unpack_from("<IiiHHI", datos, 14)
    if cabecera < 40 or bits != 24 or compresion != 0 or alto <= 0:
        raise ValueError("not an uncompressed bottom-up 24-bit BMP")
    fila = (ancho * 3 + 3) & ~3
    nueva = (ancho * n * 3 + 3) & ~3
    filas = []
    for y in range(alto):
        linea = datos[desplazamiento + y * fila:desplazamiento + y * fila + ancho * 3]
        grande = b"".join(linea[x:x + 3] * n for x in range(0, ancho * 3, 3))
        filas.extend([grande + b"\0" * (nueva - len(grande))] * n)
    pixeles = b"".join(filas)
    datos_info = struct.pack("<IiiHHIIiiII", 40, ancho * n, alto * n, 1, 24, 0, len(pixeles),
                       2834, 2834, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 14 + len(datos_info) + len(pixeles), 0, 0,
                       14 + len(datos_info)) + datos_info + pixeles


if __name__ == "__main__":
    if len(sys.argv) != 4 or not sys.argv[2].isdigit() or int(sys.argv[2]) < 1:
        sys.exit("usage: ampliar_bmp.py IN.bmp N OUT.bmp")
    with open(sys.argv[1], "rb") as f:
        entrada = f.read()
    with open(sys.argv[3], "wb") as f:
        f.write(ampliar(entrada, int(sys.argv[2])))
