#!/usr/bin/env python3
"""Runs the browser build's link, given as the arguments after the first, and
fails it unless the game's script it writes still defines every name of
Emscripten's own that pkg/web/fallos.js (the first argument) relies on: they
are no part of Emscripten's interface, and an Emscripten that renamed one
would leave the page unable to report a failure at play, with nothing but a
ReferenceError in the console. fallos.js lists them on its line
"// Uses Emscripten's own: NAME ...".

    comprobar_internos.py FALLOS_JS LINK_COMMAND...
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from comprobar_dormir import quitar_salida  # noqa: E402

MARCA = re.compile(r"^// Uses Emscripten's own: (.+)$", re.M)


def nombres_usados(fallos):
    """The names fallos.js says it relies on; none when it says none."""
    with open(fallos) as f:
        m = MARCA.search(f.read())
    return m.group(1).split() if m else []


def definido(js, nombre):
    """Whether the script declares `nombre` at all (var, let, const, function or class)."""
    return re.search(r"(?<![\w$.])(?:var|let|const|function|class)\s+%s(?![\w$])"
                     % re.escape(nombre), js) is not None


def principal():
    fallos, orden = sys.argv[1], sys.argv[2:]
    enlace = subprocess.run(orden)
    if enlace.returncode != 0:
        return enlace.returncode
    nombres = nombres_usados(fallos)
    salida = orden[orden.index("-o") + 1] if "-o" in orden else None
    if not nombres or not salida:
        quitar_salida(orden)
        print("comprobar_internos.py: %s" % (
            "%s has no line \"// Uses Emscripten's own: NAME ...\"" % fallos if not nombres
            else "the link command has no -o OUTPUT"), file=sys.stderr)
        return 1
    with open(salida) as f:
        js = f.read()
    faltan = [n for n in nombres if not definido(js, n)]
    if faltan:
        quitar_salida(orden)
        print("comprobar_internos.py: this Emscripten's %s does not define %s, which %s "
              "relies on to bring a failure after the first sleep to the page: see how this "
              "Emscripten's own script now names them (its abort and quit), and update %s "
              "and its line \"// Uses Emscripten's own:\"."
              % (os.path.basename(salida), ", ".join(faltan), fallos, fallos), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(principal())
