"""Debian's chromium, headless, driven over the DevTools protocol, and a static server.

    with Servidor(carpeta) as web, Navegador() as nav:
        pagina = nav.abrir(web.url)           # a new tab
        pagina.evaluar("document.title")
        pagina.tecla("ArrowLeft", abajo=True)

The protocol goes through --remote-debugging-pipe: chromium reads commands on
its descriptor 3 and writes answers and events on 4, each a JSON text ended by
a NUL byte. No port, no websocket library, no driver that fetches a browser of
its own: the python3 standard library and the chromium package.

Servidor   the folder served as it is by http.server on 127.0.0.1, a free port,
           in a thread of this process; it records every path asked for.
Navegador  one chromium process with a profile of its own in a temporary folder.
Pagina     one tab: evaluate JavaScript, key and touch events, screenshots.
"""

import base64
import functools
import http.server
import json
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import zlib

LIMITE = 60.0

# Chromium's name in each Debian release that ships it; the first found is run.
PROGRAMAS = ("chromium", "chromium-browser")


class ErrorProtocolo(RuntimeError):
    """Chromium answered a command with an error."""


class EsperaVencida(AssertionError):
    """A page never showed what a wait was for (an AssertionError, so unittest
    reports a failure)."""


# ---------------------------------------------------------------- the static server

class _Manejador(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, formato, *args):
        self.server.pedidos.append(self.path.split("?")[0])

    def end_headers(self):
        # Every test sees the files as they are now, never a cached copy.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def handle(self):
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the page gave up a download (a failure it is tested for)

    def do_GET(self):
        dano = self.server.danos.get(self.path.split("?")[0])
        if dano is None:
            return super().do_GET()
        self.log_message("%s", "")
        if dano == "falta":
            return self.send_error(404)
        with open(self.translate_path(self.path), "rb") as f:
            datos = f.read()
        if dano == "corta":
            datos = datos[:len(datos) // 2]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(self.path))
        self.send_header("Content-Length", str(len(datos)))
        self.end_headers()
        if dano == "corta":
            self.wfile.write(datos)
        elif dano == "atasca":  # a part, then nothing more until the server ends
            self.wfile.write(datos[:len(datos) // 3])
            self.wfile.flush()
            self.server.parado.wait()


class Servidor:
    """A plain static server of `carpeta` on 127.0.0.1 at a port the system chose.

    danos: {path: how} serves those files damaged: "falta" missing (404),
    "corta" its first half as a whole file, "atasca" a third and then
    still until the server is closed; puerto: that port (a server back where
    one was), else a free one."""

    def __init__(self, carpeta, danos=None, puerto=0):
        manejador = functools.partial(_Manejador, directory=carpeta)
        self._http = http.server.ThreadingHTTPServer(("127.0.0.1", puerto), manejador)
        self._http.daemon_threads = True
        self._http.pedidos = []
        self._http.danos = dict(danos or {})
        self._http.parado = threading.Event()
        self.direccion = "http://127.0.0.1:%d/" % self._http.server_address[1]
        self._hilo = threading.Thread(target=self._http.serve_forever, daemon=True)
        self._hilo.start()

    def pedidos(self):
        """The paths asked for so far, in order."""
        return list(self._http.pedidos)

    def cerrar(self):
        self._http.parado.set()
        self._http.shutdown()
        self._http.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cerrar()


# ---------------------------------------------------------------- chromium

def programa():
    for nombre in PROGRAMAS:
        ruta = shutil.which(nombre)
        if ruta:
            return ruta
    raise RuntimeError("no chromium on PATH (Debian package chromium)")


class Navegador:
    """One headless chromium; tabs are opened with abrir().

    ancho, alto: the size of the browser window, in CSS pixels at a scale of 1;
    estrangulado: hidden pages' timers slowed as in players' browsers (the
    tests' browsers otherwise keep them at full pace); entorno_x: the
    environment of an X server (DISPLAY), where chromium opens a real window
    rather than running headless."""

    def __init__(self, ancho=1024, alto=768, estrangulado=False, entorno_x=None):
        self.proceso = None
        self._perfil = tempfile.mkdtemp(prefix="gravane-chromium-")
        self._siguiente = 0
        self._respuestas = {}
        self._eventos = []
        self._cambio = threading.Condition()
        self._cerrado = False
        lee_chromium, escribe_aqui = os.pipe()
        lee_aqui, escribe_chromium = os.pipe()
        opciones = ([] if entorno_x else ["--headless=new"]) + ["--remote-debugging-pipe",
                    "--user-data-dir=" + self._perfil, "--window-size=%d,%d" % (ancho, alto),
                    "--no-first-run", "--no-default-browser-check", "--mute-audio",
                    "--disable-extensions", "--disable-sync", "--disable-gpu",
                    "--disable-background-networking", "--disable-component-update",
                    "--password-store=basic", "--use-mock-keychain",
                    "--force-device-scale-factor=1"]
        if not estrangulado:
            opciones += ["--disable-background-timer-throttling",
                         "--disable-renderer-backgrounding",
                         "--disable-backgrounding-occluded-windows"]
        if os.geteuid() == 0:
            opciones.append("--no-sandbox")  # chromium refuses its sandbox as root
        self._salida = open(os.path.join(self._perfil, "chromium.log"), "wb")
        try:
            # The shell puts the two pipe ends on descriptors 3 and 4 (bash: dash
            # takes no descriptor above 9, as a second browser's may be).
            self.proceso = subprocess.Popen(
                ["bash", "-c", 'exec "$0" "$@" 3<&%d 4>&%d' % (lee_chromium, escribe_chromium),
                 programa()] + opciones + ["about:blank"],
                pass_fds=(lee_chromium, escribe_chromium), stdin=subprocess.DEVNULL,
                env=entorno_x, stdout=self._salida, stderr=self._salida, start_new_session=True)
        finally:
            os.close(lee_chromium)
            os.close(escribe_chromium)
        self._escribe = escribe_aqui
        self._lee = lee_aqui
        self._lector = threading.Thread(target=self._leer, daemon=True)
        self._lector.start()
        try:
            self.version = self.enviar("Browser.getVersion")["product"]
        except BaseException:
            self.cerrar()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cerrar()

    # -- the pipe

    def _leer(self):
        resto = b""
        while True:
            try:
                trozo = os.read(self._lee, 1 << 20)
            except OSError:
                trozo = b""
            if not trozo:
                with self._cambio:
                    self._cerrado = True
                    self._cambio.notify_all()
                return
            resto += trozo
            *mensajes, resto = resto.split(b"\0")
            with self._cambio:
                for m in mensajes:
                    dato = json.loads(m)
                    if "id" in dato:
                        self._respuestas[dato["id"]] = dato
                    else:
                        self._eventos.append(dato)
                self._cambio.notify_all()

    def enviar(self, metodo, sesion=None, limite=LIMITE, **parametros):
        """Sends a command and returns its result; ErrorProtocolo on an error answer."""
        with self._cambio:
            self._siguiente += 1
            n = self._siguiente
        mensaje = {"id": n, "method": metodo, "params": parametros}
        if sesion:
            mensaje["sessionId"] = sesion
        datos = json.dumps(mensaje).encode() + b"\0"
        while datos:
            datos = datos[os.write(self._escribe, datos):]
        fin = time.monotonic() + limite
        with self._cambio:
            while n not in self._respuestas:
                if self._cerrado:
                    raise RuntimeError("chromium ended; its log:\n" + self.registro())
                resta = fin - time.monotonic()
                if resta <= 0:
                    raise TimeoutError("no answer to %s within %.0f s" % (metodo, limite))
                self._cambio.wait(resta)
            respuesta = self._respuestas.pop(n)
        if "error" in respuesta:
            raise ErrorProtocolo("%s: %s" % (metodo, respuesta["error"]))
        return respuesta.get("result", {})

    def eventos(self, metodo, sesion=None):
        """The events of this method received so far (and kept)."""
        with self._cambio:
            return [e["params"] for e in self._eventos
                    if e["method"] == metodo and (sesion is None or e.get("sessionId") == sesion)]

    def registro(self):
        self._salida.flush()
        with open(self._salida.name, "rb") as f:
            return f.read().decode(errors="replace")[-4000:]

    # -- tabs

    def abrir(self, direccion, tactil=False, antes=None, fondo=False):
        """A new tab at `url`, attached; tactil emulates a touch screen (and
        no mouse) from before the page loads, so the page sees touch; antes,
        if given, is called with the tab before it goes to the url; fondo
        opens it behind the others, hidden (Page.bringToFront shows it)."""
        # Behind, the tab is opened at its url: a navigation would show it.
        objetivo = self.enviar("Target.createTarget", url=direccion if fondo else "about:blank",
                               background=fondo)["targetId"]
        sesion = self.enviar("Target.attachToTarget", targetId=objetivo, flatten=True)["sessionId"]
        pagina = Pagina(self, objetivo, sesion)
        pagina.enviar("Page.enable")
        pagina.enviar("Runtime.enable")
        if not fondo:  # an emulated focus would show it
            pagina.enviar("Emulation.setFocusEmulationEnabled", enabled=True)
        if tactil:
            pagina.enviar("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            pagina.enviar("Emulation.setEmitTouchEventsForMouse", enabled=True,
                          configuration="mobile")
        if antes is not None:
            antes(pagina)
        if not fondo:
            pagina.enviar("Page.navigate", url=direccion)
        return pagina

    def procesos(self):
        """Pids of chromium and of all its descendants now."""
        hijos = {}
        for nombre in os.listdir("/proc"):
            if nombre.isdigit():
                try:
                    with open("/proc/%s/stat" % nombre) as f:
                        campos = f.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                hijos.setdefault(int(campos[1]), []).append(int(nombre))
        todos, pendientes = [], [self.proceso.pid]
        while pendientes:
            pid = pendientes.pop()
            todos.append(pid)
            pendientes.extend(hijos.get(pid, []))
        return todos

    def cerrar(self):
        if self.proceso is not None and self.proceso.poll() is None:
            try:
                self.enviar("Browser.close", limite=10)
                self.proceso.wait(10)
            except Exception:
                pass
            if self.proceso.poll() is None:
                try:
                    os.killpg(self.proceso.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.proceso.wait()
        # Helpers of chromium left in its process group die with it, and are
        # gone before its profile is removed (else they write into it anew).
        if self.proceso is not None:
            fin = time.monotonic() + 10
            while time.monotonic() < fin:
                try:
                    os.killpg(self.proceso.pid, signal.SIGKILL)
                except (ProcessLookupError, PermissionError):
                    break
                time.sleep(0.05)
        for fd in (getattr(self, "_escribe", None), getattr(self, "_lee", None)):
            if fd is not None:
                try:
                    os.close(fd)
                except OSError:
                    pass
        self._escribe = self._lee = None
        self._salida.close()
        shutil.rmtree(self._perfil, ignore_errors=True)


# Keys by the X keysym names the window tests use: (key, code, Windows key code, text).
TECLAS = {
    "Left": ("ArrowLeft", "ArrowLeft", 37, ""),
    "Right": ("ArrowRight", "ArrowRight", 39, ""),
    "Up": ("ArrowUp", "ArrowUp", 38, ""),
    "Down": ("ArrowDown", "ArrowDown", 40, ""),
    "space": (" ", "Space", 32, " "),
    "Return": ("Enter", "Enter", 13, "\r"),
    "Escape": ("Escape", "Escape", 27, ""),
    "p": ("p", "KeyP", 80, "p"),
    "x": ("x", "KeyX", 88, "x"),
    "Tab": ("Tab", "Tab", 9, ""),
    "Prior": ("PageUp", "PageUp", 33, ""),
    "Next": ("PageDown", "PageDown", 34, ""),
    "Home": ("Home", "Home", 36, ""),
    "End": ("End", "End", 35, ""),
}


class Pagina:
    """One tab of the browser."""

    def __init__(self, navegador, objetivo, sesion):
        self.navegador = navegador
        self.objetivo = objetivo
        self.sesion = sesion

    def enviar(self, metodo, **parametros):
        return self.navegador.enviar(metodo, sesion=self.sesion, **parametros)

    def evaluar(self, expresion, promesa=False):
        """The value of a JavaScript expression on the page (JSON-able values);
        an exception thrown there is raised here as ErrorProtocolo."""
        r = self.enviar("Runtime.evaluate", expression=expresion, returnByValue=True,
                        awaitPromise=promesa)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise ErrorProtocolo("JavaScript: %s" % d.get("exception", {}).get(
                "description", d.get("text")))
        return r["result"].get("value")

    def esperar(self, expresion, limite=LIMITE, que=None, promesa=False):
        """Evaluates the expression until its value is true, and returns it.

        A page not there yet is "not yet", like a false value: between two
        documents the body is null (a TypeError in the expression) or the
        context is gone (an error answer). At the limit EsperaVencida says
        the last value or error seen, so a wait that never ends tells why."""
        fin = time.monotonic() + limite
        ultimo = None
        while True:
            try:
                valor = self.evaluar(expresion, promesa)
                if valor:
                    return valor
                ultimo = "the value %r" % (valor,)
            except ErrorProtocolo as e:
                ultimo = str(e)
            if time.monotonic() > fin:
                raise EsperaVencida("timed out after %.0f s waiting for %s; last: %s"
                                    % (limite, que or expresion, ultimo))
            time.sleep(0.05)

    def tecla(self, nombre, abajo):
        """A key down (abajo true) or up, by its X keysym name; never marked
        as a repeat: the page sees one press per down."""
        pulsar, codigo, vk, texto = TECLAS[nombre]
        evento = {"type": ("keyDown" if texto else "rawKeyDown") if abajo else "keyUp",
                  "key": pulsar, "code": codigo, "windowsVirtualKeyCode": vk,
                  "nativeVirtualKeyCode": vk}
        if abajo and texto:
            evento["text"] = evento["unmodifiedText"] = texto
        self.enviar("Input.dispatchKeyEvent", **evento)

    def toque(self, tipo, puntos):
        """A touch event: tipo touchStart, touchMove, touchEnd or touchCancel;
        puntos [(x, y), ...] in CSS pixels of the page."""
        self.enviar("Input.dispatchTouchEvent", type=tipo,
                    touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(puntos)])

    def captura_png(self, x, y, ancho, alto):
        """The screen's pixels of a rectangle of the page (CSS pixels, scale 1),
        as the browser composited them, decoded: (width, height, RGB bytes)."""
        r = self.enviar("Page.captureScreenshot", format="png", captureBeyondViewport=False,
                        clip={"x": x, "y": y, "width": ancho, "height": alto, "scale": 1})
        return leer_png(base64.b64decode(r["data"]))

    def cerrar(self):
        try:
            self.navegador.enviar("Target.closeTarget", targetId=self.objetivo, limite=10)
        except Exception:
            pass


# ---------------------------------------------------------------- PNG

def leer_png(datos):
    """(width, height, RGB bytes) of an 8-bit RGB or RGBA, non-interlaced PNG."""
    if datos[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    i, idat = 8, []
    while i < len(datos):
        largo, tipo = struct.unpack(">I4s", datos[i:i + 8])
        cuerpo = datos[i + 8:i + 8 + largo]
        if tipo == b"IHDR":
            ancho, alto, bits, color, _, _, entrelazado = struct.unpack(">IIBBBBB", cuerpo)
        elif tipo == b"IDAT":
            idat.append(cuerpo)
        i += 12 + largo
    if bits != 8 or color not in (2, 6) or entrelazado:
        raise ValueError("unexpected PNG layout")
    bpp = 3 if color == 2 else 4
    crudo = zlib.decompress(b"".join(idat))
    fila_bytes = ancho * bpp
    previa = bytearray(fila_bytes)
    salida = bytearray()
    pos = 0
    for _ in range(alto):
        filtro = crudo[pos]
        fila = bytearray(crudo[pos + 1:pos + 1 + fila_bytes])
        pos += 1 + fila_bytes
        if filtro == 1:
            for k in range(bpp, fila_bytes):
                fila[k] = (fila[k] + fila[k - bpp]) & 255
        elif filtro == 2:
            fila = bytearray((a + b) & 255 for a, b in zip(fila, previa))
        elif filtro == 3:
            for k in range(fila_bytes):
                izq = fila[k - bpp] if k >= bpp else 0
                fila[k] = (fila[k] + ((izq + previa[k]) >> 1)) & 255
        elif filtro == 4:
            for k in range(fila_bytes):
                a = fila[k - bpp] if k >= bpp else 0
                b = previa[k]
                c = previa[k - bpp] if k >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                fila[k] = (fila[k] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        salida += fila
        previa = fila
    if bpp == 4:
        rgb = bytearray(ancho * alto * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = salida[0::4], salida[1::4], salida[2::4]
        salida = rgb
    return ancho, alto, bytes(salida)
