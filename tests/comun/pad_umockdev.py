"""A fake Xbox 360 pad (045e:028e) in user space, for the programs umockdev wraps.

    with PadFalso() as pad:          # a test bed with no pad yet
        env = pad.entorno(env)       # LD_PRELOAD and UMOCKDEV_DIR for a child
        pad.enchufar()               # /dev/input/eventN and jsN appear (uevent "add")
        pad.pulsar("A"); pad.soltar("A")
        pad.inclinar(x=-32768)       # the left stick; y down is positive
        pad.desenchufar()            # the nodes go (uevent "remove"); N is new at each plug

umockdev's preload library gives the wrapped processes the test bed's sysfs and
/dev: a program's udev sees an input device of the pad's name, vendor and
product, with an evdev node and a joydev node. Their ioctls (EVIOCGBIT,
EVIOCGABS, JSIOCGAXES, ...) are answered here, as the xpad driver answers
them; the events a test makes are written to both nodes, as the kernel writes
them. No /dev/uinput is needed. The script that makes the pad runs under the
preload itself (bajo_umockdev()), which umockdev needs for a device's parent
and its uevents, and which every process it starts then inherits.
"""

import os
import shutil
import struct
import sys
import threading
import time
import tty

PRECARGA = "libumockdev-preload.so.0"
# Debian's python3, whose modules hold umockdev's bindings (python3-gi).
PYTHON = "/usr/bin/python3"

try:
    import gi

    gi.require_version("UMockdev", "1.0")
    from gi.repository import GLib, UMockdev
except (ImportError, ValueError):
    UMockdev = None


def bajo_umockdev():
    """Runs the calling script again under umockdev's preload library and
    Debian's python3, unless it already runs so: a test bed's devices and
    uevents are made through the preload in the process that makes them, and
    the processes it starts inherit it."""
    if "libumockdev-preload" in os.environ.get("LD_PRELOAD", ""):
        if UMockdev is None:
            sys.exit("the fake pad needs Debian's gir1.2-umockdev-1.0 and python3-gi")
        return
    if not shutil.which("umockdev-wrapper") or not os.path.exists(PYTHON):
        sys.exit("the fake pad needs Debian's umockdev, gir1.2-umockdev-1.0 and python3-gi")
    sys.stdout.flush()
    sys.stderr.flush()
    os.execvp("umockdev-wrapper", ["umockdev-wrapper", PYTHON, os.path.abspath(sys.argv[0])] +
              sys.argv[1:])

EV_SYN, EV_KEY, EV_ABS, EV_FF = 0, 1, 3, 0x15
# The xpad driver's buttons, and the standard names they stand for.
BOTONES = {"A": 0x130, "B": 0x131, "X": 0x133, "Y": 0x134, "LB": 0x136, "RB": 0x137,
           "Back": 0x13a, "Start": 0x13b, "Guide": 0x13c, "LS": 0x13d, "RS": 0x13e}
ORDEN_BOTONES = sorted(BOTONES.values())
# Axes: (code, minimum, maximum, fuzz, flat). The d-pad is a hat, as xpad reports it.
EJES = [(0x00, -32768, 32767, 16, 128), (0x01, -32768, 32767, 16, 128), (0x02, 0, 255, 0, 0),
        (0x03, -32768, 32767, 16, 128), (0x04, -32768, 32767, 16, 128), (0x05, 0, 255, 0, 0),
        (0x10, -1, 1, 0, 0), (0x11, -1, 1, 0, 0)]
CRUCETA = {"Izquierda": (0x10, -1), "Derecha": (0x10, 1), "Arriba": (0x11, -1),
           "Abajo": (0x11, 1)}
NOMBRE = b"Microsoft X-Box 360 pad"
ID = (3, 0x045e, 0x028e, 0x0110)  # bus USB, vendor, product, version


def _ioc(direccion, tipo, numero, tamano):
    return (direccion << 30) | (tamano << 16) | (ord(tipo) << 8) | numero


def _bits(codigos, tamano):
    b = bytearray(tamano)
    for c in codigos:
        if c // 8 < tamano:
            b[c // 8] |= 1 << (c % 8)
    return bytes(b)


def _respuestas(pad):
    """The handler of both nodes' ioctls (a class of umockdev's bindings,
    made once they are loaded)."""
    class Respuestas(UMockdev.IoctlBase):
        def do_handle_ioctl(self, client):
            return _responder(pad, client)
    return Respuestas()


def _responder(pad, client):
    pedido = client.get_request() & 0xffffffff
    tipo = chr((pedido >> 8) & 0xff)
    numero = pedido & 0xff
    tamano = (pedido >> 16) & 0x3fff
    if client.get_devnode() in pad.idos:
        client.complete(-1, 19)  # ENODEV: the node of a pad pulled out, still held open
        return True
    respuesta = pad._evdev(numero, tamano) if tipo == "E" else \
        pad._joydev(numero, tamano) if tipo == "j" else None
    if respuesta is None:
        client.complete(-1, 25)  # ENOTTY, as a driver answers an unknown request
        return True
    valor, datos = respuesta
    if datos:
        arg = client.get_arg().resolve(0, len(datos))
        arg.update(0, datos)
    client.complete(valor, 0)
    return True


class PadFalso:
    def __init__(self):
        self.banco = UMockdev.Testbed.new()
        self.raiz = self.banco.get_root_dir()
        # The processes this one starts find the test bed by it.
        os.environ["UMOCKDEV_DIR"] = self.raiz
        self._contexto = GLib.MainContext.new()
        self._bucle = GLib.MainLoop.new(self._contexto, False)
        self._hilo = threading.Thread(target=self._girar, daemon=True)
        self._hilo.start()
        self._respuestas = _respuestas(self)
        self.enchufado = False
        self.ejes = {c: 0 for c, *_ in EJES}
        self.pulsados = set()
        self._numero = 0  # each plug a new device, as the kernel numbers them
        self._fds = {}
        self._secundarios = []
        self.idos = set()  # the nodes of pads pulled out
        self._viejos = []  # their ptys' descriptors

    def _girar(self):
        self._contexto.push_thread_default()
        self._bucle.run()

    def entorno(self, env):
        """`env` with what a child needs to see the test bed."""
        env = dict(env)
        env["UMOCKDEV_DIR"] = self.raiz
        previa = env.get("LD_PRELOAD")
        env["LD_PRELOAD"] = PRECARGA + (" " + previa if previa else "")
        return env

    # -- plugging

    def _en_el_bucle(self, funcion):
        """Runs `funcion` in the handlers' own context, where attach_ioctl must be called."""
        hecho = threading.Event()
        caja = []

        def una():
            try:
                caja.append(funcion())
            except BaseException as e:  # noqa: B902
                caja.append(e)
            hecho.set()
            return False
        self._contexto.invoke_full(GLib.PRIORITY_DEFAULT, una)
        hecho.wait(10)
        if caja and isinstance(caja[0], BaseException):
            raise caja[0]

    def enchufar(self):
        assert not self.enchufado
        teclas = _bits(BOTONES.values(), 96)
        ejes = _bits([c for c, *_ in EJES], 8)

        def hexa(b):
            palabras = ["%x" % int.from_bytes(b[i:i + 8], "little") for i in range(0, len(b), 8)]
            while len(palabras) > 1 and palabras[-1] == "0":
                palabras.pop()
            return " ".join(reversed(palabras))
        padre = "/devices/virtual/input/input%d" % self._numero
        texto = ["P: " + padre, "E: SUBSYSTEM=input", "E: PRODUCT=3/45e/28e/110",
                 'E: NAME="%s"' % NOMBRE.decode(), "E: ID_INPUT=1", "E: ID_INPUT_JOYSTICK=1",
                 "A: name=" + NOMBRE.decode(), "A: phys=usb-gravane-1/input0",
                 "A: id/bustype=%04x" % ID[0], "A: id/vendor=%04x" % ID[1],
                 "A: id/product=%04x" % ID[2], "A: id/version=%04x" % ID[3],
                 "A: capabilities/ev=20000b", "A: capabilities/key=" + hexa(teclas),
                 "A: capabilities/abs=" + hexa(ejes), "A: properties=0", ""]
        self.nodos = {}
        for nombre, nodo, menor in (("event%d" % self._numero, "/dev/input/event%d" % self._numero,
                                     64 + self._numero),
                                    ("js%d" % self._numero, "/dev/input/js%d" % self._numero,
                                     self._numero)):
            texto += ["P: %s/%s" % (padre, nombre), "E: SUBSYSTEM=input", "E: DEVNAME=" + nodo,
                      "E: ID_INPUT=1", "E: ID_INPUT_JOYSTICK=1", "E: ID_BUS=usb",
                      "E: ID_VENDOR_ID=045e", "E: ID_MODEL_ID=028e", "E: MAJOR=13",
                      "E: MINOR=%d" % menor, "A: dev=13:%d" % menor, ""]
            self.nodos[nodo] = "/sys%s/%s" % (padre, nombre)
        self.padre = "/sys" + padre
        for nodo in self.nodos:
            self._fds[nodo] = self._nodo_de_pty(nodo)
            self._en_el_bucle(lambda n=nodo: self.banco.attach_ioctl(n, self._respuestas))
        self.enchufado = True
        # The test bed sends each device's "add" uevent as it makes it.
        self.banco.add_from_string("\n".join(texto))

    def _nodo_de_pty(self, nodo):
        """The node as a pty in raw mode, its other end the test's to write
        events to: umockdev would back it with a plain file, which gives a
        reader nothing to wait on. Several readers share what is written."""
        principal, secundario = os.openpty()
        tty.setraw(secundario)
        ruta = os.path.join(self.raiz, nodo.lstrip("/"))
        os.makedirs(os.path.dirname(ruta), exist_ok=True)
        if os.path.lexists(ruta):
            os.unlink(ruta)
        os.symlink(os.ttyname(secundario), ruta)
        self._secundarios.append(secundario)
        return principal

    def desenchufar(self):
        assert self.enchufado
        self.enchufado = False
        # As the kernel takes a pad away: its nodes go first, then the
        # uevents, the nodes' and then their parent's.
        for nodo in self.nodos:
            ruta = os.path.join(self.raiz, nodo.lstrip("/"))
            if os.path.lexists(ruta):
                os.unlink(ruta)
        for ruta in list(self.nodos.values()) + [self.padre]:
            self.banco.uevent(ruta, "remove")
        # The nodes' handlers stay: a program that still holds one open gets
        # ENODEV for its ioctls, as from the kernel, where umockdev would end it.
        for nodo, ruta in self.nodos.items():
            self.idos.add(nodo)
            self.banco.remove_device(ruta)
        self.banco.remove_device(self.padre)
        self._numero += 1
        # Both ends of the ptys stay open until close(): a reader that opened
        # one without O_NOCTTY has made it its terminal, and its hangup would
        # end that program (chromium) with SIGHUP.
        self._viejos += list(self._fds.values()) + self._secundarios
        self._fds.clear()
        self._secundarios = []

    # -- what the pad does

    def _escribir(self, eventos):
        """Events as the kernel sends them: evdev's with a SYN_REPORT after,
        joydev's js_event each."""
        if not self.enchufado:
            return
        ahora = time.time()
        seg, useg = int(ahora), int((ahora % 1) * 1e6)
        ms = int(time.monotonic() * 1000) & 0xffffffff
        ev = b"".join(struct.pack("llHHi", seg, useg, t, c, v) for t, c, v in eventos)
        ev += struct.pack("llHHi", seg, useg, EV_SYN, 0, 0)
        js = b""
        for t, c, v in eventos:
            if t == EV_KEY:
                js += struct.pack("IhBB", ms, v, 1, ORDEN_BOTONES.index(c))
            elif t == EV_ABS:
                indice = [e[0] for e in EJES].index(c)
                bajo, alto = EJES[indice][1], EJES[indice][2]
                escala = int((v - bajo) * 65534 / (alto - bajo) - 32767)
                js += struct.pack("IhBB", ms, escala, 2, indice)
        for nodo, fd in self._fds.items():
            os.write(fd, ev if "event" in nodo else js)

    def pulsar(self, boton):
        if boton in CRUCETA:
            codigo, valor = CRUCETA[boton]
            self.ejes[codigo] = valor
            self._escribir([(EV_ABS, codigo, valor)])
        else:
            self.pulsados.add(BOTONES[boton])
            self._escribir([(EV_KEY, BOTONES[boton], 1)])

    def soltar(self, boton):
        if boton in CRUCETA:
            codigo, _ = CRUCETA[boton]
            self.ejes[codigo] = 0
            self._escribir([(EV_ABS, codigo, 0)])
        else:
            self.pulsados.discard(BOTONES[boton])
            self._escribir([(EV_KEY, BOTONES[boton], 0)])

    def inclinar(self, x=0, y=0):
        """The left stick at (x, y), -32768..32767, y down positive."""
        self.ejes[0], self.ejes[1] = x, y
        self._escribir([(EV_ABS, 0, x), (EV_ABS, 1, y)])

    # -- the ioctls

    def _evdev(self, numero, tamano):
        if numero == 0x01:  # EVIOCGVERSION
            return 0, struct.pack("i", 0x010001)
        if numero == 0x02:  # EVIOCGID
            return 0, struct.pack("HHHH", *ID)
        if numero == 0x03:  # EVIOCGREP
            return None
        if numero == 0x06:  # EVIOCGNAME
            n = NOMBRE[:tamano - 1] + b"\0"
            return len(n), n
        if numero in (0x07, 0x08):  # EVIOCGPHYS, EVIOCGUNIQ
            n = b"usb-gravane-1/input0\0"[:tamano] if numero == 0x07 else b"\0"
            return len(n), n
        if numero == 0x09:  # EVIOCGPROP
            return tamano, bytes(tamano)
        if numero == 0x18:  # EVIOCGKEY
            return tamano, _bits(self.pulsados, tamano)
        if numero in (0x19, 0x1a, 0x1b):  # EVIOCGLED, EVIOCGSND, EVIOCGSW
            return tamano, bytes(tamano)
        if 0x20 <= numero < 0x40:  # EVIOCGBIT(type)
            tipo = numero - 0x20
            codigos = {0: [EV_SYN, EV_KEY, EV_ABS, EV_FF], EV_KEY: list(BOTONES.values()),
                       EV_ABS: [c for c, *_ in EJES], EV_FF: [0x50, 0x51]}.get(tipo, [])
            return tamano, _bits(codigos, tamano)
        if 0x40 <= numero < 0x80:  # EVIOCGABS(axis)
            for c, bajo, alto, fuzz, flat in EJES:
                if c == numero - 0x40:
                    return 0, struct.pack("iiiiii", self.ejes[c], bajo, alto, fuzz, flat, 0)
            return None
        if numero == 0x84:  # EVIOCGEFFECTS
            return 0, struct.pack("i", 16)
        if numero in (0x80, 0x81, 0x90, 0xa0):  # EVIOCSFF, EVIOCRMFF, EVIOCGRAB, EVIOCSCLOCKID
            return 0, b""
        return None

    def _joydev(self, numero, tamano):
        if numero == 0x01:  # JSIOCGVERSION
            return 0, struct.pack("I", 0x020100)
        if numero == 0x11:  # JSIOCGAXES
            return 0, struct.pack("B", len(EJES))
        if numero == 0x12:  # JSIOCGBUTTONS
            return 0, struct.pack("B", len(BOTONES))
        if numero == 0x13:  # JSIOCGNAME
            n = NOMBRE[:tamano - 1] + b"\0"
            return len(n), n
        if numero == 0x32:  # JSIOCGAXMAP
            return 0, bytes(c for c, *_ in EJES).ljust(tamano, b"\0")
        if numero == 0x34:  # JSIOCGBTNMAP
            return 0, b"".join(struct.pack("H", c) for c in ORDEN_BOTONES).ljust(tamano, b"\0")
        if numero in (0x21, 0x22, 0x31, 0x33):  # JSIOCSCORR, JSIOCGCORR, JSIOCSAXMAP, ...
            return 0, bytes(tamano) if numero == 0x22 else b""
        return None

    def close(self):
        if self.enchufado:
            try:
                self.desenchufar()
            except Exception:  # noqa: BLE001
                pass
        for fd in self._viejos:
            os.close(fd)
        self._bucle.quit()
        self.banco.clear()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
