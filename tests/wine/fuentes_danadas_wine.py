"""Damaged font files against the Windows exe under Wine.

    fuentes_danadas_wine.py GRAVANE_EXE FONTS SONDA_EXE

The cases of ../reliability/fuentes_danadas.py (truncated files, absurd
headers, random bytes, images that are not fonts, a folder, a named pipe, a
link to /dev/zero), a sample of them: every third case of each font plus every
case that is not a plain file; GRAVANE_TODAS=1 runs them all. GRAVANE_HILOS
cases (4) run at a time, each on an X server and a Wine prefix of its own. Every case must
either play (it is then closed with the close button and ends with status 0)
or show the message box "Unable to load the game's fonts" and end with status
-1 (255) once its OK is clicked; never a crash, never a hang.
"""

import os
import shutil
import sys
import tempfile
import threading
import time

import wine

import ventana as v  # on the path through wine

sys.path.insert(0, os.path.join(wine.AQUI, "..", "reliability"))
import fuentes_danadas as fd  # noqa: E402


def muestra(carpeta_fuentes):
    todas = fd.casos(carpeta_fuentes)
    if os.environ.get("GRAVANE_TODAS") == "1":
        return todas
    elegidas = []
    for fuente in v.ARCHIVOS_FUENTE:
        suyas = [c for c in todas if c[1] == fuente]
        elegidas += [c for i, c in enumerate(suyas)
                     if i % 3 == 0 or not isinstance(c[2], bytes)]
    return elegidas


def esperar_desenlace(pantalla, prefijo_wine, sonda, juego, limite=120.0):
    """('juega', None) once the first frame shows, ('caja', box) once a message
    box is open, ('salida', status) if the game ended first, ('colgada', None)
    if none of these within the limit."""
    fin = time.monotonic() + limite
    while time.monotonic() < fin:
        rc = juego.proceso.poll()
        if rc is not None:
            return "salida", rc
        try:
            juego.ventana = None
            juego.esperar_ventana(plazo=0.1)
            if v.es_cuadro_de_juego(juego.capturar()):
                return "juega", None
        except AssertionError:
            pass  # no window yet, or a frame only half copied to the screen
        cajas = wine.cajas(prefijo_wine, sonda)
        if cajas:
            return "caja", cajas[0]
    return "colgada", None


def probar(pantalla, prefijo_wine, sonda, exe, carpeta_fuentes, nombre, fuente, contenido, temp):
    """None if the case behaved, else what went wrong; and what it did."""
    trabajo = tempfile.mkdtemp(dir=temp)
    shutil.copy(exe, trabajo)
    for f in v.ARCHIVOS_FUENTE:
        shutil.copy(os.path.join(carpeta_fuentes, f), trabajo)
    fd.colocar(trabajo, fuente, contenido)
    lanzador = wine.lanzador(tempfile.mkdtemp(dir=temp), prefijo_wine, "gravane.exe")
    with v.Juego(pantalla, lanzador, carpeta_de_trabajo=trabajo) as juego:
        que, dato = esperar_desenlace(pantalla, prefijo_wine, sonda, juego)
        if que == "colgada":
            return "neither played nor ended within the limit", que
        if que == "salida":
            return "ended with status %d and no message box\n%s" % (dato, juego.salida_de_errores()), que
        if que == "juega":
            juego.boton_cerrar()
            rc = juego.esperar_salida(60)
            return (None if rc == 0 else "played, but the close button gave status %d" % rc), que
        if dato["textos"] != [wine.MENSAJE]:
            return "message box %r" % dato, que
        wine.pulsar_ok(pantalla, dato)
        rc = juego.esperar_salida(60)
        if rc != 255:
            return "status %d after the message box" % rc, que
        if "gravane: " + wine.MENSAJE not in juego.salida_de_errores():
            return "no line on stderr: %r" % juego.salida_de_errores(), que
        return None, que


# Workers whose Wine prefix could not be made (wine.Prefijo tried again first).
fallos_de_wine = []


def trabajar(casos, exe, carpeta_fuentes, sonda, resultados):
    """Runs the cases one after the other on a Pantalla and a prefix of its own."""
    temp = tempfile.mkdtemp(prefix="gravane-danadas-wine-")
    try:
        with v.Pantalla() as pantalla:
            prefijo_wine = wine.Prefijo(pantalla)
            try:
                for nombre, fuente, contenido in casos:
                    t0 = time.monotonic()
                    try:
                        fallo, que = probar(pantalla, prefijo_wine, sonda, exe, carpeta_fuentes,
                                            nombre, fuente, contenido, temp)
                    except v.TiempoAgotado as e:
                        fallo, que = str(e), "colgada"
                    if nombre.endswith("-intacta") and que != "juega":
                        fallo = fallo or "the intact font did not play"
                    resultados.append((nombre, fallo, que, time.monotonic() - t0))
            finally:
                prefijo_wine.cerrar()
    except wine.PrefijoFallido as e:  # the machine's failure, told once, not as the cases'
        hechos = {r[0] for r in resultados}
        fallos_de_wine.append("a worker's Wine prefix (its %d cases not run): %s"
                              % (sum(1 for c in casos if c[0] not in hechos), e))
    except Exception as e:  # a worker that could not start fails its cases
        resultados.extend((c[0], "worker failed: %r" % e, None, 0.0) for c in casos
                          if c[0] not in {r[0] for r in resultados})
    finally:
        shutil.rmtree(temp, ignore_errors=True)


def principal():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    exe, carpeta_fuentes = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sonda = "Z:" + os.path.abspath(sys.argv[3]).replace("/", "\\")
    inicio = time.monotonic()
    casos = muestra(carpeta_fuentes)
    # A few X servers and prefixes side by side: each case waits mostly on Wine.
    n = max(1, min(int(os.environ.get("GRAVANE_HILOS", "4")), len(casos)))
    resultados = []
    hilos = [threading.Thread(target=trabajar, args=(casos[i::n], exe, carpeta_fuentes, sonda,
                                                     resultados)) for i in range(n)]
    for h in hilos:
        h.start()
    for h in hilos:
        h.join()
    fallos = ["%s: %s" % (nombre, fallo) for nombre, fallo, _, _ in resultados if fallo]
    cuenta = {que: sum(1 for _, f, q, _ in resultados if not f and q == que)
              for que in ("juega", "caja")}
    lento = max(((t, nombre) for nombre, _, _, t in resultados), default=(0.0, "none"))
    print("fuentes_danadas_wine: %d of %d cases in %.0f s (%d at a time): %d played and closed "
          "with status 0, %d ended with the fonts message box and status 255; slowest %.1f s (%s)"
          % (len(resultados), len(fd.casos(carpeta_fuentes)), time.monotonic() - inicio, n,
             cuenta["juega"], cuenta["caja"], lento[0], lento[1]))
    for f in fallos_de_wine:
        print("FAIL Wine, not the game: " + f)
    for f in fallos:
        print("FAIL " + f)
    sys.exit(1 if fallos or fallos_de_wine or len(resultados) != len(casos) else 0)


if __name__ == "__main__":
    principal()
