"""Packs files into a zip that depends only on their names and contents.

    zip_fijo.py ZIP BASE ENTRY...

Each ENTRY is a path relative to BASE and is stored under that name, in sorted
order, with a fixed time and fixed permissions, so the same files always give
the same bytes.
"""

import os
import sys
import zipfile

FECHA = (2000, 1, 1, 0, 0, 0)


def main():
    salida, base, entradas = sys.argv[1], sys.argv[2], sorted(sys.argv[3:])
    temporal = salida + ".nuevo"
    with zipfile.ZipFile(temporal, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for nombre in entradas:
            info = zipfile.ZipInfo(nombre, FECHA)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so the permissions below are read
            modo = 0o755 if nombre.endswith(".exe") else 0o644
            info.external_attr = (0o100000 | modo) << 16
            with open(os.path.join(base, nombre), "rb") as f:
                z.writestr(info, f.read())
    os.replace(temporal, salida)


if __name__ == "__main__":
    main()
