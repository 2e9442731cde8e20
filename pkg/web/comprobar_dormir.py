#!/usr/bin/env python3
"""Runs the browser build's link, given as the arguments, with Asyncify's
advice on (-sASYNCIFY_ADVISE=1), and fails it unless main is among the
functions made able to sleep: then every function on the way from main to a
rest() is too. Asyncify follows direct calls only; a wait reached through a
pointer would leave its callers unable to unwind, and the page would freeze
at that sleep. The advice's lines are kept from the build's output, the
rest of it passes through."""
import os
import re
import subprocess
import sys

CONSEJO = re.compile(r"^\[asyncify\] (\S+) (can change the state|is an import)")


def quitar_salida(orden):
    """The link's outputs go, so that the next build links again."""
    if "-o" in orden:
        salida = orden[orden.index("-o") + 1]
        for archivo in (salida, os.path.splitext(salida)[0] + ".wasm"):
            if os.path.exists(archivo):
                os.remove(archivo)


def principal():
    orden = sys.argv[1:]
    enlace = subprocess.run(orden, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    dormilones = set()
    for linea in enlace.stdout.splitlines():
        m = CONSEJO.match(linea)
        if m:
            # Binaryen escapes a name's punctuation as \XX (hex).
            dormilones.add(re.sub(r"\\([0-9a-f]{2})", lambda x: chr(int(x.group(1), 16)), m.group(1)))
        else:
            print(linea)
    if enlace.returncode != 0:
        return enlace.returncode
    if "main" not in dormilones:
        quitar_salida(orden)
        print("comprobar_dormir.py: Asyncify did not make main able to sleep: a function on the "
              "way from main to rest() reaches the next through a pointer, and the page would "
              "freeze at that sleep. In the browser build only direct calls may lead to a rest(). "
              f"Functions made able to sleep: {', '.join(sorted(dormilones)) or 'none'}.",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(principal())
