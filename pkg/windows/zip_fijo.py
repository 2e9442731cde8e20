"""Packs files into a zip that depends only on their names, their contents and
the commit they come from.

    zip_fijo.py ZIP BASE TIME_FILE ENTRY...
    zip_fijo.py --fecha SOURCE_DIR TIME_FILE

Each ENTRY is a path relative to BASE and is stored under that name, in sorted
order, with fixed permissions and dated at the time TIME_FILE holds (seconds
since 1970, in UTC), so the same files of the same commit always give the
same bytes. --fecha writes that time into TIME_FILE, only when it changes: the
commit's, as tools/run.sh package takes it ($SOURCE_DATE_EPOCH, else the one a
source tarball's tools/fecha_del_commit carries, else git's last commit).
"""

import os
import subprocess
import sys
import time
import zipfile


def fecha_del_commit(fuentes):
    if os.environ.get("SOURCE_DATE_EPOCH", "").isdigit():
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        with open(os.path.join(fuentes, "tools", "fecha_del_commit")) as f:
            escrita = f.read().strip()
        if escrita.isdigit():
            return int(escrita)
    except OSError:
        pass
    r = subprocess.run(["git", "-C", fuentes, "log", "-1", "--format=%ct"],
                       capture_output=True, text=True)
    if r.returncode != 0 or not r.stdout.strip().isdigit():
        sys.exit("zip_fijo.py: neither a git checkout nor a source tarball; set SOURCE_DATE_EPOCH")
    return int(r.stdout.strip())


def escribir_fecha(fuentes, archivo):
    texto = "%d\n" % fecha_del_commit(fuentes)
    try:
        with open(archivo) as f:
            if f.read() == texto:
                return
    except OSError:
        pass
    with open(archivo, "w") as f:
        f.write(texto)


def empaquetar(salida, base, archivo_fecha, entradas):
    with open(archivo_fecha) as f:
        # A zip's times start in 1980.
        fecha = time.gmtime(max(int(f.read()), 315532800))[:6]
    temporal = salida + ".nuevo"
    with zipfile.ZipFile(temporal, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for nombre in sorted(entradas):
            datos_info = zipfile.ZipInfo(nombre, fecha)
            datos_info.compress_type = zipfile.ZIP_DEFLATED
            datos_info.create_system = 3  # Unix, so the permissions below are read
            modo = 0o755 if nombre.endswith(".exe") else 0o644
            datos_info.external_attr = (0o100000 | modo) << 16
            with open(os.path.join(base, nombre), "rb") as f:
                z.writestr(datos_info, f.read())
    os.replace(temporal, salida)


def principal():
    if sys.argv[1:2] == ["--fecha"]:
        escribir_fecha(sys.argv[2], sys.argv[3])
    else:
        empaquetar(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])


if __name__ == "__main__":
    principal()
