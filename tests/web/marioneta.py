"""Debian's Firefox ESR, headless, driven over its Marionette protocol.

    with Firefox(1360, 960) as ff:
        ff.orden("WebDriver:Navigate", url=web.url)
        ff.guion("return document.title")

Marionette is Firefox's own remote protocol, started by --marionette: a TCP
stream on 127.0.0.1 of messages `LENGTH:JSON`; the server's first message is
a hello, then each command [0, id, name, parameters] gets [1, id, error,
result]. The port is the system's choice (the profile's marionette.port 0)
and Firefox writes it into the profile as MarionetteActivePort once it
listens: no port guessed, no race with another browser. No geckodriver (not
in Debian): the python3 standard library and the firefox-esr package.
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

LIMITE = 60.0
PROGRAMA = "firefox-esr"

# WebDriver's code points for the keys the game reads, by their X keysym names.
TECLAS = {"Left": "\ue012", "Up": "\ue013", "Right": "\ue014", "Down": "\ue015",
          "space": " ", "Return": "\ue007", "Escape": "\ue00c", "p": "p", "x": "x",
          "Prior": "\ue00e", "Next": "\ue00f", "End": "\ue010", "Home": "\ue011"}


class ErrorMarioneta(RuntimeError):
    """Firefox answered a command with an error."""


def programa():
    ruta = shutil.which(PROGRAMA)
    if not ruta:
        raise RuntimeError("no firefox-esr on PATH (Debian package firefox-esr)")
    return ruta


class Firefox:
    """One headless Firefox with a profile of its own in a temporary folder,
    one WebDriver session; ancho x alto the page's viewport in CSS pixels."""

    def __init__(self, ancho=1360, alto=960):
        self.proceso = None
        self._zocalo = None
        self._resto = b""
        self._siguiente = 0
        self._perfil = tempfile.mkdtemp(prefix="gravane-firefox-")
        with open(os.path.join(self._perfil, "user.js"), "w") as f:
            f.write('user_pref("marionette.port", 0);\n')
        # The headless screen is 1366 x 768 unless told: room for the window.
        entorno = dict(os.environ, MOZ_HEADLESS_WIDTH=str(ancho + 200),
                       MOZ_HEADLESS_HEIGHT=str(alto + 300))
        self._salida = open(os.path.join(self._perfil, "firefox.log"), "wb")
        try:
            self.proceso = subprocess.Popen(
                [programa(), "--headless", "--marionette", "--no-remote",
                 "--profile", self._perfil],
                env=entorno, stdin=subprocess.DEVNULL, stdout=self._salida,
                stderr=self._salida, start_new_session=True)
            self._conectar()
            self.capacidades = self.orden("WebDriver:NewSession",
                                          capabilities={"pageLoadStrategy": "normal"})
            self.version = self.capacidades["capabilities"]["browserVersion"]
            self.ventana(ancho, alto)
        except BaseException:
            self.cerrar()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cerrar()

    def _conectar(self):
        ruta = os.path.join(self._perfil, "MarionetteActivePort")
        fin = time.monotonic() + LIMITE
        while True:
            if self.proceso.poll() is not None:
                raise RuntimeError("firefox-esr ended (%d) before listening" % self.proceso.returncode)
            try:
                with open(ruta) as f:
                    puerto = int(f.read())
                break
            except (OSError, ValueError):  # not there yet, or being written
                if time.monotonic() > fin:
                    raise RuntimeError("firefox-esr never said its Marionette port")
                time.sleep(0.05)
        self._zocalo = socket.create_connection(("127.0.0.1", puerto), timeout=LIMITE)
        hola = self._leer()
        if hola.get("marionetteProtocol") != 3:
            raise RuntimeError("an unknown Marionette: %r" % hola)

    def _leer(self):
        while b":" not in self._resto:
            self._recibir()
        largo, _, self._resto = self._resto.partition(b":")
        largo = int(largo)
        while len(self._resto) < largo:
            self._recibir()
        mensaje, self._resto = self._resto[:largo], self._resto[largo:]
        return json.loads(mensaje)

    def _recibir(self):
        trozo = self._zocalo.recv(1 << 20)
        if not trozo:
            raise RuntimeError("firefox-esr closed the Marionette connection")
        self._resto += trozo

    def orden(self, nombre, **parametros):
        """A command's result; its error raised as ErrorMarioneta."""
        self._siguiente += 1
        datos = json.dumps([0, self._siguiente, nombre, parametros]).encode()
        self._zocalo.sendall(b"%d:%s" % (len(datos), datos))
        while True:
            tipo, ident, error, resultado = self._leer()
            if tipo == 1 and ident == self._siguiente:
                break
        if error:
            raise ErrorMarioneta("%s: %s: %s" % (nombre, error.get("error"), error.get("message")))
        return resultado

    def guion(self, cuerpo, *argumentos):
        """The value a function body returns on the page."""
        return self.orden("WebDriver:ExecuteScript", script=cuerpo, args=list(argumentos))["value"]

    def ventana(self, ancho, alto):
        """The window resized so that the page's viewport is ancho x alto
        (the window's own bars take the rest)."""
        for _ in range(3):
            dentro = self.guion("return [innerWidth, innerHeight]")
            fuera = self.orden("WebDriver:GetWindowRect")
            if dentro == [ancho, alto]:
                return
            self.orden("WebDriver:SetWindowRect", width=fuera["width"] + ancho - dentro[0],
                       height=fuera["height"] + alto - dentro[1])
        raise RuntimeError("the viewport stays %r, not %d x %d" % (dentro, ancho, alto))

    def tecla(self, nombre):
        """A press and release of a key, by its X keysym name, as the
        keyboard gives them."""
        tecla = TECLAS[nombre]
        self.orden("WebDriver:PerformActions", actions=[{
            "type": "key", "id": "teclado",
            "actions": [{"type": "keyDown", "value": tecla}, {"type": "keyUp", "value": tecla}]}])

    def clic(self, x, y):
        """A click of the mouse's left button at (x, y), CSS pixels of the
        top page's viewport."""
        self.orden("WebDriver:PerformActions", actions=[{
            "type": "pointer", "id": "raton", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport"},
                        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])
        self.orden("WebDriver:ReleaseActions")

    def en_marco(self, selector):
        """Scripts run in the frame the selector finds on the top page, from now on."""
        self.orden("WebDriver:SwitchToFrame", id=None)
        elemento = self.orden("WebDriver:FindElement", using="css selector", value=selector)
        self.orden("WebDriver:SwitchToFrame", element=list(elemento["value"].values())[0])

    def arriba(self):
        """Scripts run in the top page again."""
        self.orden("WebDriver:SwitchToFrame", id=None)

    def captura(self):
        """The viewport as a PNG."""
        return base64.b64decode(self.orden("WebDriver:TakeScreenshot", full=False,
                                           hash=False)["value"])

    def cerrar(self):
        if self._zocalo is not None:
            try:
                self.orden("Marionette:Quit")
            except Exception:
                pass
            self._zocalo.close()
            self._zocalo = None
        if self.proceso is not None:
            try:
                self.proceso.wait(10)
            except subprocess.TimeoutExpired:
                pass
            # Its helper processes go with it, before its profile is removed.
            try:
                os.killpg(self.proceso.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            self.proceso.wait()
        self._salida.close()
        shutil.rmtree(self._perfil, ignore_errors=True)
