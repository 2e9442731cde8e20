"""Debian's WebKitGTK, its MiniBrowser on a private X server, driven over
W3C WebDriver by Debian's WebKitWebDriver.

    with WebKit(1360, 960) as wk:
        wk.orden("POST", "url", url=web.url)
        wk.guion("return document.title")

WebKitWebDriver (package webkit2gtk-driver) serves WebDriver's HTTP on
127.0.0.1 at the port it is given, and starts the MiniBrowser that Debian's
libwebkit2gtk-4.1-0 ships, in its automation mode, for a new session. The
port is the system's choice, taken and let go just before the driver binds
it (another taker in between only makes the driver fail to start, which is
tried again). The MiniBrowser is a GTK window: it gets an Xvfb of its own
(tests/window/ventana.py's Pantalla). No Selenium: the python3 standard
library and Debian's packages.
"""

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

import ventana_web as w

v = w.v
Pantalla = v.Pantalla  # the X server, whatever ventana_web puts in its place
LIMITE = 60.0
PROGRAMA = "WebKitWebDriver"
# Where Debian's WebKitGTK 4.1 puts its MiniBrowser, by architecture.
NAVEGADORES = ("/usr/lib/%s/webkit2gtk-4.1/MiniBrowser",)

# WebDriver's code points for the keys the game reads, by their X keysym names.
TECLAS = {"Left": "\ue012", "Up": "\ue013", "Right": "\ue014", "Down": "\ue015",
          "space": " ", "Return": "\ue007", "Escape": "\ue00c", "p": "p"}


class ErrorWebDriver(RuntimeError):
    """The driver answered a command with an error."""


def navegador():
    """The MiniBrowser's path, or None."""
    try:
        multiarch = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"],
                                   capture_output=True, text=True).stdout.strip()
    except OSError:
        multiarch = ""
    for patron in NAVEGADORES:
        for arq in filter(None, (multiarch, "x86_64-linux-gnu", "aarch64-linux-gnu")):
            ruta = patron % arq
            if os.access(ruta, os.X_OK):
                return ruta
    return None


def falta():
    """Why WebKit cannot be driven here (a missing package), or None."""
    if shutil.which(PROGRAMA) is None:
        return "no WebKitWebDriver (Debian package webkit2gtk-driver)"
    if navegador() is None:
        return "no MiniBrowser of WebKitGTK 4.1 (Debian package libwebkit2gtk-4.1-0)"
    return None


def puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebKit:
    """One MiniBrowser in a WebDriver session, on an X server of its own;
    ancho x alto the page's viewport in CSS pixels (the display's scale 1)."""

    def __init__(self, ancho=1360, alto=960):
        self.proceso = None
        self.sesion = None
        # The browser's data (service workers, caches, storage) in a folder of
        # this session's own: a session never meets what another left.
        self._datos = tempfile.mkdtemp(prefix="gravane-webkit-")
        self.pantalla = Pantalla(ancho + 400, alto + 400)
        try:
            for intento in range(3):
                self._arrancar()
                try:
                    self._esperar_driver()
                    break
                except RuntimeError:
                    if intento == 2:
                        raise
                    self._parar_driver()
            r = self.orden("POST", "", _sin_sesion=True, capabilities={"alwaysMatch": {
                "browserName": "MiniBrowser", "pageLoadStrategy": "normal",
                "webkitgtk:browserOptions": {"binary": navegador(), "args": ["--automation"]}}})
            self.sesion = r["sessionId"]
            self.version = r["capabilities"]["browserVersion"]
            self.ventana(ancho, alto)
        except BaseException:
            self.cerrar()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cerrar()

    def _arrancar(self):
        self.puerto = puerto_libre()
        self.proceso = subprocess.Popen(
            [PROGRAMA, "--host=127.0.0.1", "--port=%d" % self.puerto],
            env=dict(self.pantalla.entorno, HOME=self._datos,
                     XDG_DATA_HOME=os.path.join(self._datos, "datos"),
                     XDG_CACHE_HOME=os.path.join(self._datos, "cache"),
                     XDG_CONFIG_HOME=os.path.join(self._datos, "config")),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)

    def _esperar_driver(self):
        fin = time.monotonic() + LIMITE
        while True:
            if self.proceso.poll() is not None:
                raise RuntimeError("WebKitWebDriver ended (%d) before listening on %d"
                                   % (self.proceso.returncode, self.puerto))
            try:
                self._pedir("GET", "/status")
                return
            except (OSError, urllib.error.URLError):
                if time.monotonic() > fin:
                    raise RuntimeError("WebKitWebDriver never listened on %d" % self.puerto)
                time.sleep(0.05)

    def _pedir(self, metodo, ruta, cuerpo=None):
        datos = json.dumps(cuerpo).encode() if cuerpo is not None else None
        pedido = urllib.request.Request("http://127.0.0.1:%d%s" % (self.puerto, ruta),
                                        data=datos, method=metodo,
                                        headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(pedido, timeout=LIMITE) as r:
                return json.load(r)
        except urllib.error.HTTPError as e:
            return json.load(e)

    def orden(self, metodo, ruta, _sin_sesion=False, **parametros):
        """A command's value (ruta under /session/ID/); its error raised as ErrorWebDriver."""
        base = "/session" if _sin_sesion else "/session/%s" % self.sesion
        cuerpo = parametros if metodo == "POST" else None
        r = self._pedir(metodo, base + ("/" + ruta if ruta else ""), cuerpo)
        valor = r.get("value")
        if isinstance(valor, dict) and "error" in valor:
            raise ErrorWebDriver("%s %s: %s: %s" % (metodo, ruta, valor["error"],
                                                    valor.get("message")))
        return valor

    def guion(self, cuerpo, *argumentos):
        """The value a function body returns on the page."""
        return self.orden("POST", "execute/sync", script=cuerpo, args=list(argumentos))

    def ventana(self, ancho, alto):
        """The window resized so that the page's viewport is ancho x alto
        (the window's own bars take the rest)."""
        for _ in range(5):
            dentro = self.guion("return [innerWidth, innerHeight]")
            fuera = self.orden("GET", "window/rect")
            if dentro == [ancho, alto]:
                return
            self.orden("POST", "window/rect", width=fuera["width"] + ancho - dentro[0],
                       height=fuera["height"] + alto - dentro[1])
            v.esperar_a(lambda: self.orden("GET", "window/rect") != fuera,
                       que="the window to take its new size")
        raise RuntimeError("the viewport stays %r, not %d x %d" % (dentro, ancho, alto))

    def tecla(self, nombre):
        """A press and release of a key, by its X keysym name, as the
        keyboard gives them."""
        tecla = TECLAS[nombre]
        self.orden("POST", "actions", actions=[{
            "type": "key", "id": "teclado",
            "actions": [{"type": "keyDown", "value": tecla}, {"type": "keyUp", "value": tecla}]}])

    def captura(self):
        """The viewport as a PNG."""
        return base64.b64decode(self.orden("GET", "screenshot"))

    def _parar_driver(self):
        if self.proceso is None:
            return
        try:
            os.killpg(self.proceso.pid, signal.SIGTERM)
            self.proceso.wait(10)
        except (ProcessLookupError, PermissionError, subprocess.TimeoutExpired):
            pass
        # The MiniBrowser and its web processes go with it.
        try:
            os.killpg(self.proceso.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        self.proceso.wait()
        self.proceso = None

    def cerrar(self):
        if self.sesion is not None:
            try:
                self.orden("DELETE", "")
            except Exception:
                pass
            self.sesion = None
        self._parar_driver()
        if self.pantalla is not None:
            self.pantalla.cerrar()
            self.pantalla = None
        shutil.rmtree(self._datos, ignore_errors=True)
