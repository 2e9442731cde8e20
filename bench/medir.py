#!/usr/bin/env python3
"""Measures the game against its floor programs on one private X server.

Every figure is taken in the same run, the game and its floor one after the
other, a few times each, and the medians are compared:
  play      processor time per second of play (utime + stime of all threads)
  waiting   the same while paused and on the game-over screen
  memory    peak resident memory (VmHWM)
  start-up  from exec to the first frame on screen
  key       key to screen: from a Left or Right press to the window showing it
plus the frame micro-benchmarks and the no-allocation check.

With --escala N the game and its floors run in a window enlarged N times
(GRAVANE_ESCALA) on a screen with room for it (at least 1920 x 1200), and the
game's play and key are also measured at 1 x, against which the enlarged ones
are read.

With --humo it only checks that both floors start and end by themselves.
"""

import argparse
import ctypes
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "window"))
import ventana as arnes  # noqa: E402  the tests' X server and keys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "comun"))
import mando_falso  # noqa: E402  the tests' fake gamepad
from prueba_escala import reducir_entera  # noqa: E402  an enlarged shot at the game's size

FONDO = arnes.FONDO             # the game's background colour
PIXEL_FONDO = (10, 10)          # outside every panel of the game
CUADRO_FIN = (300, 250)         # inside the game-over box
COLOR_CUADRO_FIN = arnes.FONDO_FIN
TABLERO = (240, 40, 200, 400)   # the playfield on screen
TECLAS_JUEGO = ["Left", "Right", "Up", "Left", "Right", "space"]


def tamano_de_pantalla(escala):
    """A screen with room for the window at `escala` and the frame the game
    counts for it (4 pixels a side and a title bar of 30, times the scale)."""
    return {"width": max(1920, (arnes.ANCHO + 8) * escala + 64),
            "height": max(1200, (arnes.ALTO + 34) * escala + 64)}


class Entorno:
    """The tests' private X server (tests/window/ventana.py), a stand-in
    xmessage and a folder with the fonts."""

    def __init__(self, binarios, assets, escala=1):
        self.binarios = binarios
        self.escala = escala
        self.carpeta = tempfile.mkdtemp(prefix="gravane-bench-")
        if assets:
            for nombre in os.listdir(assets):
                if nombre.endswith(".pcx"):
                    shutil.copy(os.path.join(assets, nombre), self.carpeta)
        bin_falso = os.path.join(self.carpeta, "bin")
        os.mkdir(bin_falso)
        xmessage = os.path.join(bin_falso, "xmessage")
        with open(xmessage, "w") as f:
            f.write('#!/bin/sh\necho "$@" >> "%s/mensajes.txt"\n' % self.carpeta)
        os.chmod(xmessage, 0o755)
        self.pantalla = arnes.Pantalla(**(tamano_de_pantalla(escala) if escala > 1 else {}))
        self.entorno = dict(self.pantalla.entorno, GRAVANE_ESCALA=str(escala),
                        PATH=bin_falso + os.pathsep + os.environ.get("PATH", ""))
        # Keys go to the window under the pointer when there is no window manager.
        self.ejecutar("xdotool", "mousemove", "340", "240")
        # The fake gamepad's testbed, for the runs with a pad plugged in.
        self.banco = mando_falso.MandoFalso()

    def ejecutar(self, *orden):
        try:
            subprocess.run(orden, env=self.entorno, check=False)
        except FileNotFoundError:
            print("missing: " + orden[0], file=sys.stderr)

    def cerrar(self):
        self.banco.cerrar()
        self.pantalla.cerrar()
        shutil.rmtree(self.carpeta, ignore_errors=True)

    def lanzar(self, programa, *args, escala=None):
        """The program, in the gamepad's testbed (where it sees the pads plugged
        into it, if any: without one, a pad costs nothing)."""
        salida = open(os.path.join(self.carpeta, "salida.txt"), "ab")
        entorno = self.entorno if escala is None else dict(self.entorno, GRAVANE_ESCALA=str(escala))
        entorno = dict(entorno, **self.banco.entorno({}))
        return subprocess.Popen([programa, *args], cwd=self.carpeta, env=entorno,
                                stdout=salida, stderr=salida)

    def sondeo(self, *args, limite=None):
        return subprocess.run([os.path.join(self.binarios, "sondeo"), *map(str, args)],
                              env=self.entorno, cwd=self.carpeta, capture_output=True, text=True,
                              timeout=limite)

    def esperar_pixel(self, punto, color, segundos, escala=None):
        punto = [c * (self.escala if escala is None else escala) for c in punto]
        r = self.sondeo("esperar", *punto, *color, segundos, limite=segundos + 10)
        return r.returncode == 0

    def esperar_ausencia(self, punto, color, segundos):
        """Waits until pixel `punto` of the screen no longer shows `color`."""
        fin = time.monotonic() + segundos
        while time.monotonic() < fin:
            if self.sondeo("esperar", *punto, *color, 0.01).returncode != 0:
                return True
            time.sleep(0.05)
        return False

    def suma(self, rect):
        return self.sondeo("suma", *[c * self.escala for c in rect]).stdout.strip()

    def fila(self, y, ancho):
        """Row y of the screen, its raw pixels, from x 0 to ancho - 1."""
        p = arnes._x11.XGetImage(self.pantalla._conexion, self.pantalla.raiz, 0, y, ancho, 1,
                                 0xFFFFFFFF, arnes._ZPIXMAP)
        imagen = arnes._XImage.from_address(p)
        try:
            return ctypes.string_at(imagen.data, imagen.bytes_per_line)
        finally:
            arnes._x11.XFree(imagen.data)
            arnes._x11.XFree(p)

    def foto(self, escala):
        """The game's picture at its own size."""
        if escala > 1:
            return reducir_entera(self.pantalla.capturar, escala)
        return self.pantalla.capturar()

    def tecla(self, nombre, segundos=0.05):
        self.pantalla.pulsar(nombre, segundos * 1000)

    def mantener(self, nombre, abajo):
        self.pantalla.evento_de_tecla(nombre, abajo)


def terminar(proceso):
    if proceso.poll() is None:
        proceso.terminate()
        try:
            proceso.wait(5)
        except subprocess.TimeoutExpired:
            proceso.kill()
            proceso.wait()


def tiempo_cpu(pid):
    """utime + stime of the whole process, all its threads, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        campos = f.read().rsplit(")", 1)[1].split()
    return (int(campos[11]) + int(campos[12])) / os.sysconf("SC_CLK_TCK")


def vm_hwm_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for linea in f:
            if linea.startswith("VmHWM:"):
                return int(linea.split()[1])
    return 0


def ventana(proceso, segundos, con_teclas=None):
    """Processor seconds per wall second over the next `segundos`."""
    c0, t0 = tiempo_cpu(proceso.pid), time.monotonic()
    n = 0
    while time.monotonic() - t0 < segundos:
        if con_teclas is not None:
            con_teclas.tecla(TECLAS_JUEGO[n % len(TECLAS_JUEGO)])
            n += 1
            time.sleep(0.65)
        else:
            time.sleep(min(0.5, max(0.0, segundos - (time.monotonic() - t0))))
        if proceso.poll() is not None:
            raise RuntimeError("the program ended during the measurement")
    c1, t1 = tiempo_cpu(proceso.pid), time.monotonic()
    return (c1 - c0) / (t1 - t0)


def jugando(ent, binario, que, segundos, escala=None):
    """Processor seconds per second of play and peak memory of one run of
    `binario` (at `escala`, else the run's)."""
    p = ent.lanzar(binario, escala=escala)
    try:
        if not ent.esperar_pixel(PIXEL_FONDO, FONDO, 30, escala):
            raise RuntimeError("%s showed no frame" % que)
        time.sleep(1)
        cpu = ventana(p, segundos, con_teclas=ent)
        return cpu, vm_hwm_kb(p.pid)
    finally:
        terminar(p)


def juego_jugando(ent, juego, segundos, escala=None):
    return jugando(ent, juego, "the game", segundos, escala)


class con_mando:
    """A gamepad plugged in for the runs inside the `with`, at rest."""

    def __init__(self, ent):
        self.ent = ent

    def __enter__(self):
        self.numero = self.ent.banco.enchufar()
        return self.numero

    def __exit__(self, *exc):
        self.ent.banco.desenchufar(self.numero)


def piso_jugando(ent, segundos):
    return jugando(ent, os.path.join(ent.binarios, "piso_juego"), "the play floor", segundos)


def juego_esperando(ent, juego, segundos):
    """(paused, game over) processor seconds per second, in one run of the game."""
    p = ent.lanzar(juego)
    try:
        if not ent.esperar_pixel(PIXEL_FONDO, FONDO, 30):
            raise RuntimeError("the game showed no frame")
        time.sleep(1)
        ent.tecla("p")
        time.sleep(1)
        antes = ent.suma(TABLERO)
        time.sleep(1.5)
        if ent.suma(TABLERO) != antes:
            raise RuntimeError("the playfield still moves after P")
        pausa = ventana(p, segundos)
        ent.tecla("p")
        ent.mantener("Down", True)
        try:
            if not ent.esperar_pixel(CUADRO_FIN, COLOR_CUADRO_FIN, 120):
                raise RuntimeError("no game-over box while holding Down")
        finally:
            ent.mantener("Down", False)
        time.sleep(1)
        fin = ventana(p, segundos)
        return pausa, fin
    finally:
        terminar(p)


def piso_esperando(ent, segundos):
    p = ent.lanzar(os.path.join(ent.binarios, "piso_espera"))
    try:
        time.sleep(2)
        return ventana(p, segundos)
    finally:
        terminar(p)


def tecla_a_pantalla(ent, juego, escala, veces, mando=None):
    """Milliseconds from a Left or Right press (of the d-pad of pad `mando`,
    when given) to the first change of the falling piece's top row on the
    screen, for each press that moved the piece sideways and nothing else (a
    gravity step meanwhile spoils one)."""
    # The window of the program before is gone first, or its picture would be read.
    if not ent.esperar_ausencia(PIXEL_FONDO, FONDO, 10):
        raise RuntimeError("the window of the program before stays")
    p = ent.lanzar(juego, escala=escala)
    tiempos = []
    try:
        if not ent.esperar_pixel(PIXEL_FONDO, FONDO, 30):
            raise RuntimeError("the game showed no frame")
        # The keyboard to the game's window, which the one before may have kept.
        ventanas = subprocess.run(["xdotool", "search", "--name", "Gravane Remake"], env=ent.entorno,
                                  capture_output=True, text=True).stdout.split()
        if ventanas:
            ent.pantalla.enfocar(int(ventanas[-1]))
        time.sleep(1)
        for n in range(veces * 3):
            if len(tiempos) == veces:
                break
            antes = ent.foto(escala).tablero()
            if not antes:
                continue
            fila = min(y for _, y in antes)
            y = (arnes.TABLERO_Y + (fila - arnes.PRIMERA_FILA) * arnes.CELDA + arnes.CELDA // 2) * escala
            linea = ent.fila(y, arnes.ANCHO * escala)
            nombre = ("Left", "Right")[n % 2]
            boton = "DPAD_" + nombre.upper()
            t0 = time.monotonic()
            if mando is None:
                ent.mantener(nombre, True)
            else:
                ent.banco.pulsar(mando, boton)
            try:
                while ent.fila(y, arnes.ANCHO * escala) == linea and time.monotonic() - t0 < 1:
                    pass
                t1 = time.monotonic()
            finally:
                if mando is None:
                    ent.mantener(nombre, False)
                else:
                    ent.banco.soltar(mando, boton)
            time.sleep(0.1)
            despues = ent.foto(escala).tablero()
            paso = -1 if nombre == "Left" else 1
            if t1 - t0 < 1 and sorted(despues) == sorted((x + paso, y) for x, y in antes):
                tiempos.append(1000 * (t1 - t0))
        return tiempos
    finally:
        terminar(p)


def arranque(ent, *programa):
    r = ent.sondeo("arranque", *PIXEL_FONDO, *FONDO, 30, "--", *programa, limite=60)
    if r.returncode != 0:
        raise RuntimeError("start-up not seen: " + r.stderr.strip())
    return float(r.stdout.strip())


def micro(binarios):
    programa = os.path.join(binarios, "costes_cuadro")
    if not os.path.exists(programa):
        return {}
    r = subprocess.run([programa, "--benchmark_format=json", "--benchmark_repetitions=5",
                        "--benchmark_report_aggregates_only=true",
                        "--benchmark_min_time=0.2"],
                       capture_output=True, text=True, check=True)
    datos = json.loads(r.stdout)
    return {b["run_name"]: b["cpu_time"] for b in datos["benchmarks"]
            if b.get("aggregate_name") == "median"}


def sin_asignaciones(programa):
    r = subprocess.run([programa], capture_output=True, text=True)
    ultima = [l for l in r.stdout.splitlines() if l.startswith("allocations in the next")]
    return r.returncode == 0, (ultima[0] if ultima else r.stdout.strip()[-200:])


def maquina():
    modelo = "?"
    with open("/proc/cpuinfo") as f:
        for linea in f:
            if linea.startswith("model name"):
                modelo = linea.split(":", 1)[1].strip()
                break
    return "%d processors (nproc), %s, kernel %s" % (len(os.sched_getaffinity(0)), modelo,
                                                      platform.release())


def mediana(valores):
    return statistics.median(valores)


def tabla(r, reps):
    def cumple(ok):
        return "met" if ok else "**missed**"

    filas = []
    juego, piso = mediana(r["jugar"]), mediana(r["piso_jugar"])
    filas.append(("Play: CPU per second of play", "%.2f %%" % (100 * juego),
                  "%.2f %%" % (100 * piso), "%.2f ×" % (juego / piso),
                  "≤ 1.15 ×", cumple(juego <= 1.15 * piso)))
    piso_e = mediana(r["piso_espera"])
    for clave, nombre in (("pausa", "Waiting: paused"), ("fin", "Waiting: game-over box")):
        v = mediana(r[clave])
        filas.append((nombre + ", CPU per second", "%.3f %%" % (100 * v),
                      "%.3f %%" % (100 * piso_e), "%.2f ×" % (v / piso_e), "≤ 1.15 ×",
                      cumple(v <= 1.15 * piso_e)))
    mj, mp = mediana(r["mem"]), mediana(r["piso_mem"])
    filas.append(("Memory: peak resident (VmHWM)", "%.1f MB" % (mj / 1024),
                  "%.1f MB" % (mp / 1024), "+%.1f MB" % ((mj - mp) / 1024), "≤ +6 MB",
                  cumple(mj - mp <= 6 * 1024)))
    aj, ap = mediana(r["arranque"]), mediana(r["piso_arranque"])
    filas.append(("Start-up: exec to first frame", "%.1f ms" % aj, "%.1f ms" % ap,
                  "%+.1f ms" % (aj - ap), "≤ +50 ms", cumple(aj - ap <= 50)))
    if r.get("jugar_mando"):
        v = mediana(r["jugar_mando"])
        filas.append(("Play, a gamepad plugged in: CPU per second", "%.2f %%" % (100 * v),
                      "%.2f %%" % (100 * piso), "%.2f ×" % (v / piso), "≤ 1.15 ×",
                      cumple(v <= 1.15 * piso)))
    for clave, nombre in (("pausa_mando", "Waiting: paused, a gamepad plugged in"),
                          ("fin_mando", "Waiting: game-over box, a gamepad plugged in")):
        if r.get(clave):
            v = mediana(r[clave])
            filas.append((nombre + ", CPU per second", "%.3f %%" % (100 * v),
                          "%.3f %%" % (100 * piso_e), "%.2f ×" % (v / piso_e), "≤ 1.15 ×",
                          cumple(v <= 1.15 * piso_e)))
    if r.get("tecla") and r.get("mando"):
        t, m = mediana(r["tecla"]), mediana(r["mando"])
        filas.append(("Gamepad to screen, median", "%.1f ms" % m, "%.1f ms the key" % t,
                      "%+.1f ms" % (m - t), "≤ +2 ms", cumple(m - t <= 2)))
    if r.get("jugar_1x"):
        j1 = mediana(r["jugar_1x"])
        filas.append(("Play: CPU per second, against the game at 1 ×", "%.2f %%" % (100 * juego),
                      "%.2f %% at 1 ×" % (100 * j1), "%.2f ×" % (juego / j1), "≤ 1.3 ×",
                      cumple(juego <= 1.3 * j1)))
    if r.get("tecla"):
        t = mediana(r["tecla"])
        if r.get("tecla_1x"):
            t1 = mediana(r["tecla_1x"])
            filas.append(("Key to screen, median", "%.1f ms" % t, "%.1f ms at 1 ×" % t1,
                          "%+.1f ms" % (t - t1), "≤ +2 ms", cumple(t - t1 <= 2)))
        else:
            filas.append(("Key to screen, median", "%.1f ms" % t, "", "", "", ""))
    lineas = ["| Figure | Game | Floor | Game vs floor | Goal | |",
              "|---|---|---|---|---|---|"]
    lineas += ["| " + " | ".join(f) + " |" for f in filas]
    lineas.append("")
    lineas.append("Medians of %d runs each (start-up: %d); CPU is utime + stime of all threads "
                  "over the measured window." % (reps, len(r["arranque"])))
    lineas.append("Every run: play %s, waiting %s" % (
        ", ".join("%.2f/%.2f %%" % (100 * a, 100 * b)
                  for a, b in zip(r["jugar"], r["piso_jugar"])),
        ", ".join("%.3f/%.3f/%.3f %%" % (100 * a, 100 * b, 100 * c)
                  for a, b, c in zip(r["pausa"], r["fin"], r["piso_espera"]))) +
        " (game/floor; paused/game-over/floor); start-up game %s ms, floor %s ms." % (
        ", ".join("%.0f" % v for v in r["arranque"]),
        ", ".join("%.0f" % v for v in r["piso_arranque"])))
    if r.get("jugar_mando"):
        lineas.append("With a gamepad plugged in (the game inside the fake pad's testbed, as "
                      "every run): play %s %%, waiting %s %% (paused/game-over)." % (
                          ", ".join("%.2f" % (100 * v) for v in r["jugar_mando"]),
                          ", ".join("%.3f/%.3f" % (100 * a, 100 * b)
                                    for a, b in zip(r["pausa_mando"], r["fin_mando"]))))
    if r.get("mando"):
        lineas.append("Gamepad to screen, every press: %s ms." % (
            ", ".join("%.1f" % v for v in r["mando"])))
    if r.get("jugar_1x"):
        lineas.append("The game's play at 1 ×, every run: %s." % ", ".join(
            "%.2f %%" % (100 * v) for v in r["jugar_1x"]))
    if r.get("tecla"):
        lineas.append("Key to screen, every press: %s ms%s." % (
            ", ".join("%.1f" % v for v in r["tecla"]),
            "; at 1 ×: %s ms" % ", ".join("%.1f" % v for v in r["tecla_1x"])
            if r.get("tecla_1x") else ""))
    if r["micro"]:
        lineas += ["", "| Inside a frame (memory screen, median CPU time) | Time |",
                   "|---|---|"]
        for nombre, ns in r["micro"].items():
            lineas.append("| `%s` | %s |" % (nombre.replace("BM_", ""),
                                           "%.2f µs" % (ns / 1000) if ns >= 1000
                                           else "%.0f ns" % ns))
    ok, texto = r["asignaciones"]
    lineas += ["", "Heap allocations during play: %s (%s)." % (
        "none" if ok else "**found**", texto)]
    return "\n".join(lineas)


def escribir_documento(ruta, texto, escala=1):
    if escala > 1:
        inicio = "<!-- latest table at %d x: written by bench/run.sh --escala %d -->" % (escala,
                                                                                     escala)
        fin = "<!-- end of the table at %d x -->" % escala
    else:
        inicio, fin = "<!-- latest table: written by bench/run.sh -->", "<!-- end of table -->"
    bloque = "%s\n%s\n%s" % (inicio, texto, fin)
    if os.path.exists(ruta):
        with open(ruta) as f:
            viejo = f.read()
        if inicio in viejo and fin in viejo:
            antes, resto = viejo.split(inicio, 1)
            nuevo = antes + bloque + resto.split(fin, 1)[1]
        else:
            nuevo = viejo.rstrip() + "\n\n" + bloque + "\n"
    else:
        nuevo = "# Performance\n\n" + bloque + "\n"
    with open(ruta, "w") as f:
        f.write(nuevo)


def humo(binarios):
    ent = Entorno(binarios, None)
    try:
        for piso in ("piso_juego", "piso_espera"):
            p = ent.lanzar(os.path.join(binarios, piso), "30")
            try:
                codigo = p.wait(60)
            except subprocess.TimeoutExpired:
                terminar(p)
                print("%s did not end by itself" % piso)
                return 1
            if codigo != 0:
                print("%s ended with status %d" % (piso, codigo))
                return 1
            print("%s started and ended" % piso)
        return 0
    finally:
        ent.cerrar()


def principal():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binarios", required=True, help="folder with the bench programs")
    ap.add_argument("--juego", help="the game's executable")
    ap.add_argument("--asignaciones", help="the no-allocation check (tests/reliability/"
                    "sin_asignaciones), if not in the --binarios folder")
    ap.add_argument("--assets", help="folder with the font images")
    ap.add_argument("--segundos", type=float, default=20, help="measured seconds of play")
    ap.add_argument("--espera", type=float, default=10, help="measured seconds of each wait")
    ap.add_argument("--repeticiones", type=int, default=3)
    ap.add_argument("--arranques", type=int, default=11, help="start-ups timed of each")
    ap.add_argument("--documento", help="markdown file that receives the table")
    ap.add_argument("--humo", action="store_true", help="only start and end the floors")
    ap.add_argument("--escala", type=int, default=1, help="the window enlarged this many times")
    ap.add_argument("--teclas", type=int, default=15, help="key presses timed")
    a = ap.parse_args()
    mando_falso.en_el_banco()
    a.binarios = os.path.abspath(a.binarios)
    if a.humo:
        return humo(a.binarios)
    juego = os.path.abspath(a.juego)
    ent = Entorno(a.binarios, a.assets, a.escala)
    r = {k: [] for k in ("jugar", "piso_jugar", "mem", "piso_mem", "pausa", "fin",
                         "piso_espera", "arranque", "piso_arranque", "tecla", "tecla_1x",
                         "jugar_1x", "jugar_mando", "pausa_mando", "fin_mando", "mando")}
    try:
        for n in range(a.repeticiones):
            print("run %d of %d: play" % (n + 1, a.repeticiones), flush=True)
            cpu, mem = piso_jugando(ent, a.segundos)
            r["piso_jugar"].append(cpu)
            r["piso_mem"].append(mem)
            cpu, mem = juego_jugando(ent, juego, a.segundos)
            r["jugar"].append(cpu)
            r["mem"].append(mem)
            if a.escala > 1:
                r["jugar_1x"].append(juego_jugando(ent, juego, a.segundos, 1)[0])
            print("run %d of %d: waiting" % (n + 1, a.repeticiones), flush=True)
            r["piso_espera"].append(piso_esperando(ent, a.espera))
            pausa, fin = juego_esperando(ent, juego, a.espera)
            r["pausa"].append(pausa)
            r["fin"].append(fin)
            print("run %d of %d: a gamepad plugged in" % (n + 1, a.repeticiones), flush=True)
            with con_mando(ent):
                r["jugar_mando"].append(juego_jugando(ent, juego, a.segundos)[0])
                pausa, fin = juego_esperando(ent, juego, a.espera)
            r["pausa_mando"].append(pausa)
            r["fin_mando"].append(fin)
        print("start-up", flush=True)
        for n in range(a.arranques):
            r["piso_arranque"].append(arranque(ent, os.path.join(a.binarios, "piso_juego")))
            r["arranque"].append(arranque(ent, juego))
        print("key to screen", flush=True)
        if a.escala > 1:
            r["tecla_1x"] = tecla_a_pantalla(ent, juego, 1, a.teclas)
        r["tecla"] = tecla_a_pantalla(ent, juego, a.escala, a.teclas)
        print("gamepad to screen", flush=True)
        with con_mando(ent) as numero:
            r["mando"] = tecla_a_pantalla(ent, juego, a.escala, a.teclas, mando=numero)
    finally:
        ent.cerrar()
    print("frame micro-benchmarks and the allocation check", flush=True)
    r["micro"] = micro(a.binarios)
    r["asignaciones"] = sin_asignaciones(
        os.path.abspath(a.asignaciones) if a.asignaciones
        else os.path.join(a.binarios, "sin_asignaciones"))
    cabecera = "Measured %s on %s%s." % (
        datetime.date.today().isoformat(), maquina(),
        ", the window at %d × (GRAVANE_ESCALA=%d) on a screen of %d × %d" % (
            a.escala, a.escala, tamano_de_pantalla(a.escala)["width"],
            tamano_de_pantalla(a.escala)["height"]) if a.escala > 1 else "")
    texto = cabecera + "\n\n" + tabla(r, a.repeticiones)
    print()
    print(texto)
    if a.documento:
        escribir_documento(a.documento, texto, a.escala)
    return 0


if __name__ == "__main__":
    sys.exit(principal())
