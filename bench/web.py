#!/usr/bin/env python3
"""What the browser page costs, against a floor page in the same browser.

    python3 bench/web.py CARPETA_WEB LINUX_GAME FONTS [--segundos S] [--repeticiones N]
                         [--cargas N] [--documento docs/performance.md]

CARPETA_WEB is the folder `tools/run.sh web` leaves (build-web/gravane-VERSION-web).
The floor page (bench/web/piso_web.c: a 680 x 480 picture copied to the screen
every pass, 7 ms of sleep through Asyncify, the screen on the canvas at most
once per browser frame) is built here with Debian's emcc. Every figure comes
from one run, the page and the floor one after the other, each in a fresh
headless chromium of its own, a few times each; medians are compared:
  play        processor time per second (utime + stime from /proc/PID/stat,
              summed over chromium's whole process tree), a key every 0.65 s;
              goal at most 0.6 x the floor page, which puts every frame whole
  paused      the same with the game paused, against the waiting floor (the floor
              page served with ?espera: its first picture, then only 10 ms sleeps)
  key         key to screen: from the page's keydown to the first browser frame
              whose canvas shows the piece a column over (looked at after all
              of that frame's animation callbacks), and how far into its frame
              the keydown came
  touch       the same from the touchstart on the page's Left or Right button,
              in a tab emulating a touch screen
  window      key to screen as above in a real chromium window on an Xvfb of
              its own, not headless; and as the X server sees it: from a key
              pressed through XTEST to the X screen showing the move, beside
              the Linux build's same figure (bench/medir.py's measure)
  download    every file of the folder, as it is and gzip-compressed, and the zip
  load        from the start of the page's navigation to its first frame, beside
              the Linux build's exec to its first frame on the tests' X server;
              and the same on a link of 1 Mbit/s each way and 300 ms of latency
              (chromium's Network.emulateNetworkConditions), the first visit
Prints a table and, with --documento, writes it into that file's browser section.
"""

import argparse
import ctypes
import datetime
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "tests", "web"))
import ventana_web as w  # noqa: E402  the browser tests' chromium, server and screen
import navegador as nav  # noqa: E402

v = w.v
PantallaX, JuegoX = v.Pantalla, v.Juego
TECLAS = ["Left", "Right", "Up", "Left", "Right", "space"]
META = 0.6            # play within this many times the floor
META_BYTES = 1 << 20  # the whole download, compressed

# In the page: when the first frame showed, measured from the start of the
# navigation (the state turns "jugando" with the first frame on the canvas).
_MARCAR_PRIMER_CUADRO = """
new MutationObserver((m, o) => {
  if (document.body && document.body.dataset.estado === "jugando") {
    window.__primerCuadro = performance.now(); o.disconnect();
  }
}).observe(document, {attributes: true, subtree: true, attributeFilter: ["data-estado"]});
"""

# Key to screen: resolves with [the milliseconds from the `evento` (keydown or
# touchstart) on `tecla`'s way to the first animation frame whose canvas shows
# the board's leftmost block in another column than before, how far into its
# frame the event came (ms after that frame's animation callbacks began), and
# how long from it the browser's next frame began];
# null if none within 2 s. The canvas is looked at in a task posted from each
# frame's callback, after every callback of that frame (the page's own
# included), so the frame found is the one whose picture holds the move.
_ESPERAR_MOVIMIENTO = """
window.__movimiento = new Promise(resolver => {
  const c = document.getElementById(%r);
  const o = document.createElement("canvas"); o.width = 200; o.height = 400;
  const x = o.getContext("2d", {willReadFrequently: true});
  function columna() {
    x.drawImage(c, 240, 40, 200, 400, 0, 0, 200, 400);
    const d = x.getImageData(0, 0, 200, 400).data;
    for (let i = 0; i < 10; i++)
      for (let j = 0; j < 20; j++) {
        const k = 4 * ((20 * j + 10) * 200 + 20 * i + 10);
        if (d[k] !== 140 || d[k + 1] !== 70 || d[k + 2] !== 70) return i;
      }
    return -1;
  }
  const antes = columna();
  let t0 = null, fase = null, siguiente = null, cuadro = performance.now();
  addEventListener(%r, () => {
    if (t0 === null) { t0 = performance.now(); fase = t0 - cuadro; }
  }, {capture: true, once: true});
  const canal = new MessageChannel();
  canal.port1.onmessage = () => {
    if (t0 !== null && siguiente === null) siguiente = cuadro - t0;
    if (t0 !== null && columna() !== antes)
      return resolver([performance.now() - t0, fase, siguiente]);
    if (t0 !== null && performance.now() - t0 > 2000) return resolver(null);
    requestAnimationFrame(mirar);
  };
  function mirar() { cuadro = performance.now(); canal.port2.postMessage(0); }
  requestAnimationFrame(mirar);
}); 1"""
LENTO = {"offline": False, "latency": 300, "downloadThroughput": 1e6 / 8,
         "uploadThroughput": 1e6 / 8}  # 1 Mbit/s each way, 300 ms


def construir_piso(destino):
    """The floor page built with Debian's emcc into `destino`."""
    entorno = dict(os.environ)
    # Debian's emcc runs its optimiser with node; a node other than Debian's
    # first on PATH finds Debian's acorn only through NODE_PATH.
    if os.path.isdir("/usr/share/nodejs"):
        entorno["NODE_PATH"] = "/usr/share/nodejs"
    os.makedirs(destino, exist_ok=True)
    subprocess.run(["emcc", "-O2", "-sASYNCIFY", os.path.join(AQUI, "web", "piso_web.c"),
                    "-o", os.path.join(destino, "piso_web.js")], check=True, env=entorno)
    shutil.copy(os.path.join(AQUI, "web", "piso_web.html"), os.path.join(destino, "index.html"))
    return destino


def cpu_de(pids):
    """utime + stime in seconds of each pid still there: {pid: seconds}."""
    tics = os.sysconf("SC_CLK_TCK")
    cuenta = {}
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                campos = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        cuenta[pid] = (int(campos[11]) + int(campos[12])) / tics
    return cuenta


def cpu_por_segundo(navegador, segundos, pulsar=None):
    """Processor seconds of chromium's process tree per wall second over the
    next `segundos` (a process that starts meanwhile counts from zero)."""
    antes, t0 = cpu_de(navegador.procesos()), time.monotonic()
    n = 0
    while time.monotonic() - t0 < segundos:
        if pulsar is not None:
            pulsar(TECLAS[n % len(TECLAS)])
            n += 1
        time.sleep(0.65)
    despues, t1 = cpu_de(navegador.procesos()), time.monotonic()
    usado = sum(s - antes.get(pid, 0.0) for pid, s in despues.items())
    return usado / (t1 - t0)


class Sesion:
    """A fresh chromium on one served folder, the page open and drawn."""

    def __init__(self, carpeta, es_juego, consulta="", tactil=False, ventana=False):
        self.x = PantallaX() if ventana else None
        self.pantalla = w.PantallaWeb(entorno_x=self.x.entorno if ventana else None)
        self.juego = w.JuegoWeb(self.pantalla, carpeta, consulta=consulta, tactil=tactil)
        self.juego.esperar_ventana()
        if es_juego:
            self.juego.esperar_pantalla(v.es_cuadro_de_juego, que="the game's first frame")
        else:
            self.juego.esperar_pantalla(lambda s: s.pixel(10, 10) == v.FONDO, que="the floor's frame")
        time.sleep(1)  # the first frames' compile and layout left out of the window

    def pulsar(self, tecla):
        self.juego.pulsar(tecla, 50)

    def cerrar(self):
        self.juego.cerrar()
        self.pantalla.cerrar()
        if self.x is not None:
            self.x.cerrar()


def medir_juego(carpeta, segundos):
    s = Sesion(carpeta, True)
    try:
        juego = cpu_por_segundo(s.pantalla.navegador, segundos, s.pulsar)
        s.juego.pulsar_hasta("p", v.esta_en_pausa, que="the pause")
        time.sleep(1)
        pausa = cpu_por_segundo(s.pantalla.navegador, segundos)
        return juego, pausa
    finally:
        s.cerrar()


def medir_piso(carpeta, segundos):
    s = Sesion(carpeta, False)
    try:
        return cpu_por_segundo(s.pantalla.navegador, segundos, s.pulsar)
    finally:
        s.cerrar()


def medir_piso_espera(carpeta, segundos):
    s = Sesion(carpeta, False, "?espera")
    try:
        return cpu_por_segundo(s.pantalla.navegador, segundos)
    finally:
        s.cerrar()


def hasta_la_pantalla(carpeta, evento, mover, veces=12, tactil=False, ventana=False):
    """[milliseconds from `evento` to the frame showing the move, how far into
    its frame the event came] for up to `veces` moves while the first piece
    falls; mover(juego, n) makes move n (left when n is even, right when odd)
    and gives the page's measure."""
    s = Sesion(carpeta, True, tactil=tactil, ventana=ventana)
    tiempos = []
    try:
        for n in range(veces):
            if len(s.juego.capturar().tablero()) > 4:
                break  # the first piece has settled: a move is no longer certain
            s.juego.pagina.evaluar(_ESPERAR_MOVIMIENTO % (w.LIENZO, evento))
            medida = mover(s.juego, n)
            if medida is not None:
                tiempos.append(medida)
    finally:
        s.cerrar()
    return tiempos


def tecla_a_pantalla(carpeta, veces=12, ventana=False):
    """Milliseconds from keydown to the frame showing the move; ventana: in a
    real chromium window on an Xvfb of its own rather than headless."""
    def mover(juego, n):
        with juego.sostenida("Left" if n % 2 == 0 else "Right"):
            return juego.pagina.evaluar("window.__movimiento", promesa=True)
    return hasta_la_pantalla(carpeta, "keydown", mover, veces, ventana=ventana)


def fila_x(pantalla, x, y, ancho):
    """Row y of the X screen from x, ancho pixels, raw (as bench/medir.py reads it)."""
    p = v._x11.XGetImage(pantalla._conexion, pantalla.raiz, x, y, ancho, 1, 0xFFFFFFFF, v._ZPIXMAP)
    imagen = v._XImage.from_address(p)
    try:
        return ctypes.string_at(imagen.data, imagen.bytes_per_line)
    finally:
        v._x11.XFree(imagen.data)
        v._x11.XFree(p)


def tecla_a_pantalla_x(carpeta, veces=12):
    """Milliseconds from a key pressed through the X server (XTEST) to the X
    screen showing the move, chromium in a real window on an Xvfb of its own:
    what bench/medir.py measures for the Linux build. Only presses that moved
    the piece sideways and nothing else count."""
    s = Sesion(carpeta, True, ventana=True)
    tiempos = []
    try:
        x, pantalla = s.x, s.x
        # Where the canvas is on the X screen: the viewport sits at the
        # window's bottom, below chromium's bars.
        ox, oy = s.juego.pagina.evaluar(
            "(r => [screenX + r.x + (outerWidth - innerWidth), "
            "screenY + r.y + (outerHeight - innerHeight)])"
            "(document.getElementById(%r).getBoundingClientRect())" % w.LIENZO)
        ox, oy = int(ox), int(oy)
        subprocess.run(["xdotool", "mousemove", str(ox + 340), str(oy + 240)], env=x.entorno)
        for n in range(veces * 3):
            if len(tiempos) == veces:
                break
            antes = s.juego.capturar().tablero()
            if not antes or len(antes) > 4:
                break  # the first piece has settled
            fila = min(y for _, y in antes)
            y = oy + v.TABLERO_Y + (fila - v.PRIMERA_FILA) * v.CELDA + v.CELDA // 2
            linea = fila_x(pantalla, ox, y, v.ANCHO)
            nombre = ("Left", "Right")[n % 2]
            t0 = time.monotonic()
            pantalla.evento_de_tecla(nombre, True)
            try:
                while fila_x(pantalla, ox, y, v.ANCHO) == linea and time.monotonic() - t0 < 1:
                    pass
                t1 = time.monotonic()
            finally:
                pantalla.evento_de_tecla(nombre, False)
            time.sleep(0.1)
            despues = s.juego.capturar().tablero()
            paso = -1 if nombre == "Left" else 1
            if t1 - t0 < 1 and sorted(despues) == sorted((a + paso, b) for a, b in antes):
                tiempos.append(1000 * (t1 - t0))
    finally:
        s.cerrar()
    return tiempos


def tecla_linux(juego, fuentes, veces=12):
    """The same for the Linux build, by bench/medir.py's own measure; none
    without its probe (build/bench/sondeo, built with the tests)."""
    import medir
    binarios = os.path.join(os.path.dirname(juego), "bench")
    if not os.path.exists(os.path.join(binarios, "sondeo")):
        return []
    ent = medir.Entorno(binarios, fuentes)
    try:
        return medir.tecla_a_pantalla(ent, juego, 1, veces)
    finally:
        ent.cerrar()


def toque_a_pantalla(carpeta, veces=12):
    """Milliseconds from the touchstart on a button to the frame showing the move."""
    def mover(juego, n):
        x, y, a, b = juego.pagina.evaluar("(r => [r.x, r.y, r.width, r.height])"
                                          "(document.getElementById(%r).getBoundingClientRect())"
                                          % ("t-izquierda" if n % 2 == 0 else "t-derecha"))
        juego.pagina.toque("touchStart", [(x + a / 2, y + b / 2)])
        try:
            return juego.pagina.evaluar("window.__movimiento", promesa=True)
        finally:
            juego.pagina.toque("touchEnd", [])
    return hasta_la_pantalla(carpeta, "touchstart", mover, veces, tactil=True)


def carga_a_primer_cuadro(carpeta, veces, red=None):
    """Milliseconds from the start of navigation to the first frame, in a fresh
    browser each time; red: the link's conditions (Network.emulateNetworkConditions)."""
    tiempos = []
    for _ in range(veces):
        with nav.Servidor(carpeta) as servidor, nav.Navegador() as navegador:
            objetivo = navegador.enviar("Target.createTarget", url="about:blank")["targetId"]
            sesion = navegador.enviar("Target.attachToTarget", targetId=objetivo,
                                      flatten=True)["sessionId"]
            pagina = nav.Pagina(navegador, objetivo, sesion)
            pagina.enviar("Page.enable")
            pagina.enviar("Emulation.setFocusEmulationEnabled", enabled=True)
            if red:
                pagina.enviar("Network.enable")
                pagina.enviar("Network.emulateNetworkConditions", **red)
            pagina.enviar("Page.addScriptToEvaluateOnNewDocument", source=_MARCAR_PRIMER_CUADRO)
            pagina.enviar("Page.navigate", url=servidor.direccion)
            tiempos.append(v.esperar_a(lambda: pagina.evaluar("window.__primerCuadro"),
                                      que="the first frame"))
    return tiempos


def arranque_linux(juego, fuentes, veces):
    """Milliseconds from starting the Linux build to its first frame on the X
    server, as the tests' harness sees it (polled screenshots)."""
    tiempos = []
    with PantallaX() as pantalla:
        for _ in range(veces):
            t0 = time.monotonic()
            with JuegoX(pantalla, juego, fuentes) as g:
                g.esperar_ventana()
                g.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
                tiempos.append((time.monotonic() - t0) * 1000)
                g.boton_cerrar()
                g.esperar_salida()
    return tiempos


def bytes_de(carpeta):
    """(file, bytes, gzip -9 bytes) of every file of the folder."""
    filas = []
    for raiz, _, nombres in os.walk(carpeta):
        for nombre in sorted(nombres):
            ruta = os.path.join(raiz, nombre)
            with open(ruta, "rb") as f:
                datos = f.read()
            filas.append((os.path.relpath(ruta, carpeta), len(datos),
                          len(gzip.compress(datos, 9, mtime=0))))
    return filas


def pct(x):
    return "%.1f %%" % (100 * x)


def informe(a, medidas):
    m = medidas
    juego, pausa, piso, espera = (statistics.median(m[k])
                                  for k in ("juego", "pausa", "piso", "espera"))
    filas = m["bytes"]
    total, total_gz = sum(f[1] for f in filas), sum(f[2] for f in filas)
    mediana = lambda l, k: statistics.median(x[k] for x in l) if l else float("nan")
    tecla, toque, ventana = (mediana(m[k], 0) for k in ("tecla", "toque", "ventana"))
    fase_tecla, fase_toque = mediana(m["tecla"], 1), mediana(m["toque"], 1)
    sig_tecla, sig_toque = mediana(m["tecla"], 2), mediana(m["toque"], 2)
    lenta = statistics.median(m["lenta"])
    carga = statistics.median(m["carga"])
    linux = statistics.median(m["linux"])
    cumple = lambda ok: "met" if ok else "NOT met"
    t = []
    t.append("Measured %s with %s on %d processors (nproc), %s."
             % (datetime.date.today().isoformat(), m["version"], os.cpu_count(),
                os.uname().release))
    t.append("")
    t.append("| Figure | Page | Floor page | Page vs floor | Goal | |")
    t.append("|---|---|---|---|---|---|")
    t.append("| Play: CPU per second, all of chromium's processes | %s | %s | %.2f × | ≤ %.2f × | %s |"
             % (pct(juego), pct(piso), juego / piso, META, cumple(juego <= META * piso)))
    t.append("| Paused: CPU per second (against the waiting floor) | %s | %s | %.2f × | | |"
             % (pct(pausa), pct(espera), pausa / espera))
    t.append("| Download, gzip -9 (as it is) | %.0f kB (%.0f kB) | | | < 1 MB compressed | %s |"
             % (total_gz / 1000, total / 1000, cumple(total_gz < META_BYTES)))
    t.append("| The zip | %.0f kB | | | | |" % (m["zip"] / 1000))
    t.append("| Key to screen (keydown to the frame showing the move) | %.1f ms | | | | |" % tecla)
    t.append("| Touch to screen (touchstart on a button to the frame showing the move) | %.1f ms "
             "| | | within 10 ms of the key's | %s |" % (toque, cumple(toque <= tecla + 10)))
    t.append("| The event's place in its frame (ms after the frame's callbacks began): key / touch "
             "| %.1f / %.1f ms | | | | |" % (fase_tecla, fase_toque))
    t.append("| From the event to the browser's next frame: key / touch | %.1f / %.1f ms | | | | |"
             % (sig_tecla, sig_toque))
    t.append("| Key to screen in a real window (chromium on Xvfb, not headless) | %.1f ms | | | | |"
             % ventana)
    vx = statistics.median(m["ventana_x"]) if m["ventana_x"] else float("nan")
    lx = statistics.median(m["linux_tecla"]) if m["linux_tecla"] else float("nan")
    t.append("| Key to screen as the X server sees it (XTEST key to the X screen showing the "
             "move), a real window | %.1f ms | | Linux build: %.1f ms | within 17 ms of the "
             "Linux build's | %s |" % (vx, lx, cumple(vx <= lx + 17)))
    t.append("| Load to first frame (page) / exec to first frame (Linux build) | %.0f ms | | "
             "Linux build: %.0f ms | | |" % (carga, linux))
    t.append("| Load to first frame on 1 Mbit/s and 300 ms, first visit | %.0f ms | | | | |" % lenta)
    t.append("")
    t.append("Medians of %d runs each (load: %d, Linux start-up: %d, key: %d moves); each run a fresh "
             "headless chromium, %d s measured after the first frame and a second more."
             % (a.repeticiones, a.cargas, a.cargas, len(m["tecla"]), a.segundos))
    t.append("Every run: play %s (page/floor), paused %s (page/waiting floor); load %s ms; "
             "Linux %s ms; key %s ms; touch %s ms; slow link %s ms; "
             "key in a real window %s ms; the key's place in its frame %s ms, the touch's %s ms; "
             "key on the X server: page %s ms, Linux build %s ms."
             % (", ".join("%s/%s" % (pct(x), pct(y)) for x, y in zip(m["juego"], m["piso"])),
                ", ".join("%s/%s" % (pct(x), pct(y)) for x, y in zip(m["pausa"], m["espera"])),
                ", ".join("%.0f" % x for x in m["carga"]),
                ", ".join("%.0f" % x for x in m["linux"]),
                ", ".join("%.0f" % x[0] for x in m["tecla"]),
                ", ".join("%.0f" % x[0] for x in m["toque"]),
                ", ".join("%.0f" % x for x in m["lenta"]),
                ", ".join("%.0f" % x[0] for x in m["ventana"]),
                ", ".join("%.0f" % x[1] for x in m["tecla"]),
                ", ".join("%.0f" % x[1] for x in m["toque"]),
                ", ".join("%.0f" % x for x in m["ventana_x"]),
                ", ".join("%.0f" % x for x in m["linux_tecla"])))
    t.append("")
    t.append("| File | Bytes | gzip -9 |")
    t.append("|---|---|---|")
    for nombre, n, gz in filas:
        t.append("| `%s` | %d | %d |" % (nombre, n, gz))
    t.append("| all | %d | %d |" % (total, total_gz))
    return "\n".join(t)


def escribir_documento(ruta, texto):
    """Replaces what lies between the browser table's two marks."""
    inicio, fin = "<!-- browser table: written by bench/web.py -->", "<!-- end of browser table -->"
    with open(ruta) as f:
        doc = f.read()
    if inicio not in doc:
        raise SystemExit("%s has no line %s" % (ruta, inicio))
    a, b = doc.index(inicio) + len(inicio), doc.index(fin)
    with open(ruta, "w") as f:
        f.write(doc[:a] + "\n" + texto + "\n" + doc[b:])


def principal():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("carpeta")
    ap.add_argument("juego_linux")
    ap.add_argument("fuentes")
    ap.add_argument("--segundos", type=float, default=10)
    ap.add_argument("--repeticiones", type=int, default=3)
    ap.add_argument("--cargas", type=int, default=5)
    ap.add_argument("--documento")
    a = ap.parse_args()
    carpeta = os.path.abspath(a.carpeta)
    w.usar_la_pagina(carpeta, a.fuentes)
    # Reinstated: the Linux start-up is measured on the tests' X server.
    v.Pantalla, v.Juego = PantallaX, JuegoX
    temp = tempfile.mkdtemp(prefix="gravane-bench-web-")
    try:
        piso = construir_piso(os.path.join(temp, "piso"))
        m = {"juego": [], "pausa": [], "piso": [], "espera": [], "version": None}
        for _ in range(a.repeticiones):
            j, p = medir_juego(carpeta, a.segundos)
            m["juego"].append(j)
            m["pausa"].append(p)
            m["piso"].append(medir_piso(piso, a.segundos))
            m["espera"].append(medir_piso_espera(piso, a.segundos))
        with nav.Navegador() as n:
            m["version"] = n.version
        m["tecla"] = tecla_a_pantalla(carpeta)
        m["toque"] = toque_a_pantalla(carpeta)
        m["ventana"] = tecla_a_pantalla(carpeta, ventana=True)
        m["ventana_x"] = tecla_a_pantalla_x(carpeta)
        m["linux_tecla"] = tecla_linux(os.path.abspath(a.juego_linux), os.path.abspath(a.fuentes))
        m["carga"] = carga_a_primer_cuadro(carpeta, a.cargas)
        m["lenta"] = carga_a_primer_cuadro(carpeta, 3, LENTO)
        m["linux"] = arranque_linux(os.path.abspath(a.juego_linux), os.path.abspath(a.fuentes),
                                    a.cargas)
        m["bytes"] = bytes_de(carpeta)
        zips = [f for f in os.listdir(os.path.dirname(carpeta))
                if f == os.path.basename(carpeta) + ".zip"]
        m["zip"] = os.path.getsize(os.path.join(os.path.dirname(carpeta), zips[0])) if zips else 0
    finally:
        shutil.rmtree(temp, ignore_errors=True)
    texto = informe(a, m)
    print(texto)
    if a.documento:
        escribir_documento(a.documento, texto)


if __name__ == "__main__":
    principal()
