"""A gamepad faked in user space, for the tests of every system.

umockdev's testbed gives the processes started inside it (with its preload
library, see `entorno`) a sysfs, a udev and /dev/input nodes of its own: here
an Xbox 360 pad (045e:028e, the kernel's xpad driver's layout) as
/dev/input/eventN (evdev) and /dev/input/jsN (joydev), their ioctls answered
by this module and their events written by it. No /dev/uinput, no root. The
game under SDL2, Wine's bus driver and the browsers' gamepad backends all
read it as the kernel's.

    en_el_banco()                      # first: this program again under the preload
    pad = MandoFalso()                 # the testbed, no pad yet
    proceso = subprocess.Popen(cmd, env=pad.entorno(os.environ))
    n = pad.enchufar()                 # plugged in: pad n
    pad.pulsar(n, "A"); pad.soltar(n, "A")
    pad.inclinar(n, "X", -32768)       # the left stick, left
    pad.desenchufar(n)
    pad.cerrar()                       # or: with MandoFalso() as pad

Buttons are named as SDL's game controller names them: A B X Y LB RB BACK
START GUIDE LSTICK RSTICK; the d-pad is the hat, "DPAD_LEFT" and so on, and the
axes X Y RX RY (sticks) and LT RT (triggers) take raw values in the device's
range. Every event written is kept with its time (`eventos`), for a test that
measures from the pad's own clock.

A pad pulled out is taken away as a browser needs it: its nodes go before
udev's "remove" (chromium looks at them then), their ioctls answer ENODEV as
the kernel's do, and its ptys stay open until cerrar() (a reader that made
one its terminal would die of SIGHUP when it closed).
"""

import errno
import os
import shutil
import struct
import sys
import threading
import time
import tty

try:
    import gi

    gi.require_version("UMockdev", "1.0")
    from gi.repository import GLib, UMockdev
except (ImportError, ValueError):  # another Python than Debian's, which python3-gi is for: see en_el_banco
    gi = None
    UMockdev = type("UMockdev", (), {"IoctlBase": object})

PRECARGA = "libumockdev-preload.so.0"
# Debian's python3, whose modules hold umockdev's bindings (python3-gi).
PYTHON = "/usr/bin/python3"

# ---- The kernel's numbers (linux/input.h, linux/input-event-codes.h, linux/joystick.h) ----

EV_SYN, EV_KEY, EV_ABS, EV_FF = 0x00, 0x01, 0x03, 0x15
SYN_REPORT = 0
FF_RUMBLE, FF_PERIODIC = 0x50, 0x51

BOTONES = {  # name: evdev code, in xpad's order, which is also joydev's
    "A": 0x130, "B": 0x131, "X": 0x133, "Y": 0x134, "LB": 0x136, "RB": 0x137,
    "BACK": 0x13A, "START": 0x13B, "GUIDE": 0x13C, "LSTICK": 0x13D, "RSTICK": 0x13E,
}
# name: (evdev code, minimum, maximum, fuzz, flat, value at rest)
EJES_XBOX = {
    "X": (0x00, -32768, 32767, 16, 128, 0),
    "Y": (0x01, -32768, 32767, 16, 128, 0),
    "LT": (0x02, 0, 255, 0, 0, 0),
    "RX": (0x03, -32768, 32767, 16, 128, 0),
    "RY": (0x04, -32768, 32767, 16, 128, 0),
    "RT": (0x05, 0, 255, 0, 0, 0),
    "HAT0X": (0x10, -1, 1, 0, 0, 0),
    "HAT0Y": (0x11, -1, 1, 0, 0, 0),
}
CRUCETA = {"DPAD_LEFT": ("HAT0X", -1), "DPAD_RIGHT": ("HAT0X", 1),
           "DPAD_UP": ("HAT0Y", -1), "DPAD_DOWN": ("HAT0Y", 1)}

JS_EVENT_BUTTON, JS_EVENT_AXIS, JS_EVENT_INIT = 0x01, 0x02, 0x80

_IOC_NRSHIFT, _IOC_TYPESHIFT, _IOC_SIZESHIFT, _IOC_DIRSHIFT = 0, 8, 16, 30


def _partes(peticion):
    return ((peticion >> _IOC_DIRSHIFT) & 3, (peticion >> _IOC_TYPESHIFT) & 0xFF,
            (peticion >> _IOC_NRSHIFT) & 0xFF, (peticion >> _IOC_SIZESHIFT) & 0x3FFF)


def _bits(codigos, cuantos_bytes):
    datos = bytearray(cuantos_bytes)
    for codigo in codigos:
        if codigo // 8 < cuantos_bytes:
            datos[codigo // 8] |= 1 << (codigo % 8)
    return bytes(datos)


def _hexa(codigos):
    """A bitmap as sysfs's capabilities show it: words in hex, the highest first."""
    datos = _bits(codigos, 96)
    palabras = ["%x" % int.from_bytes(datos[i:i + 8], "little") for i in range(0, len(datos), 8)]
    while len(palabras) > 1 and palabras[-1] == "0":
        palabras.pop()
    return " ".join(reversed(palabras))


class Pad:
    """One pad's description and state: what its ioctls answer."""

    def __init__(self, numero, nombre, ids, botones, ejes, efectos=()):
        self.numero = numero
        self.nombre = nombre
        self.ids = ids  # (bustype, vendor, product, version)
        self.botones = botones  # name: evdev code
        self.ejes = ejes  # name: (code, min, max, fuzz, flat, rest)
        self.efectos = list(efectos)  # force feedback's codes; none, no EV_FF
        self.valores = {nombre_eje: e[5] for nombre_eje, e in ejes.items()}
        self.pulsados = set()
        self.syspath = None
        self.lectores = {}  # devnode: whether joydev's
        self.escritores = {}  # devnode: the pty's end its events are written into
        self.ido = False  # pulled out: its nodes' ioctls answer ENODEV

    def codigos_de_botones(self):
        return sorted(self.botones.values())

    def codigos_de_ejes(self):
        return sorted(e[0] for e in self.ejes.values())

    def tipos(self):
        return [EV_SYN, EV_KEY, EV_ABS] + ([EV_FF] if self.efectos else [])

    # The evdev ioctls: (return value, the answer's bytes) for `peticion`, or None (ENOTTY).
    def ioctl_evdev(self, peticion):
        direccion, tipo, nr, tamano = _partes(peticion)
        if tipo != ord("E"):
            return None
        if nr == 0x01:  # EVIOCGVERSION
            return 0, struct.pack("i", 0x010001)
        if nr == 0x02:  # EVIOCGID
            return 0, struct.pack("4H", *self.ids)
        if nr in (0x06, 0x07, 0x08):  # EVIOCGNAME, EVIOCGPHYS, EVIOCGUNIQ: the length copied
            texto = {0x06: self.nombre.encode(), 0x07: b"usb-gravane-%d/input0" % self.numero,
                     0x08: b""}[nr]
            texto = texto[:max(tamano - 1, 0)] + b"\0"
            return len(texto), texto
        if nr == 0x09:  # EVIOCGPROP
            return tamano, bytes(tamano)
        if nr == 0x18:  # EVIOCGKEY
            return tamano, _bits((self.botones[b] for b in self.pulsados), tamano)
        if nr in (0x19, 0x1A, 0x1B):  # EVIOCGLED, EVIOCGSND, EVIOCGSW
            return tamano, bytes(tamano)
        if 0x20 <= nr < 0x40:  # EVIOCGBIT(ev, len)
            tipo_evento = nr - 0x20
            codigos = {0: self.tipos(), EV_KEY: self.codigos_de_botones(),
                       EV_ABS: self.codigos_de_ejes(), EV_FF: self.efectos}.get(tipo_evento, [])
            return tamano, _bits(codigos, tamano)
        if 0x40 <= nr < 0x80:  # EVIOCGABS(abs)
            for nombre_eje, (codigo, minimo, maximo, fuzz, flat, _) in self.ejes.items():
                if codigo == nr - 0x40:
                    return 0, struct.pack("6i", self.valores[nombre_eje], minimo, maximo, fuzz,
                                          flat, 0)
            return None
        if nr == 0x84:  # EVIOCGEFFECTS
            return 0, struct.pack("i", 16 if self.efectos else 0)
        if nr in (0x80, 0x81) and self.efectos:  # EVIOCSFF, EVIOCRMFF
            return 0, b""
        if nr in (0x90, 0x91, 0xA0, 0xA1):  # EVIOCGRAB, EVIOCREVOKE, EVIOCSCLOCKID...
            return 0, b""
        return None

    # The joydev ioctls, in the order joydev numbers axes and buttons.
    def ioctl_joydev(self, peticion):
        direccion, tipo, nr, tamano = _partes(peticion)
        if tipo != ord("j"):
            return None
        ejes = self.codigos_de_ejes()
        botones = self.codigos_de_botones()
        if nr == 0x01:  # JSIOCGVERSION
            return 0, struct.pack("I", 0x020100)
        if nr == 0x11:  # JSIOCGAXES
            return 0, struct.pack("B", len(ejes))
        if nr == 0x12:  # JSIOCGBUTTONS
            return 0, struct.pack("B", len(botones))
        if nr == 0x13:  # JSIOCGNAME: the length copied
            texto = self.nombre.encode()[:max(tamano - 1, 0)] + b"\0"
            return len(texto), texto
        if nr == 0x32:  # JSIOCGAXMAP
            return 0, bytes(ejes + [0] * (0x40 - len(ejes)))[:tamano]
        if nr == 0x34:  # JSIOCGBTNMAP
            return 0, struct.pack("%dH" % (512 - 0x100),
                                  *(botones + [0] * (512 - 0x100 - len(botones))))[:tamano]
        if nr == 0x21 or nr == 0x31 or nr == 0x33:  # JSIOCSCORR, JSIOCSAXMAP, JSIOCSBTNMAP
            return 0, b""
        if nr == 0x22:  # JSIOCGCORR
            return 0, bytes(tamano)
        return None

    def indice_joydev(self, codigo, es_eje):
        lista = self.codigos_de_ejes() if es_eje else self.codigos_de_botones()
        return lista.index(codigo)


def xbox360(numero):
    return Pad(numero, "Microsoft X-Box 360 pad", (0x03, 0x045E, 0x028E, 0x0114),
               dict(BOTONES), dict(EJES_XBOX), efectos=(FF_RUMBLE, FF_PERIODIC))


class _Manejador(UMockdev.IoctlBase):
    """Answers the ioctls of one node from its pad's description."""

    def __init__(self, pad, joydev):
        super().__init__()
        self.pad = pad
        self.joydev = joydev

    def do_handle_ioctl(self, cliente):
        if self.pad.ido:  # the node of a pad pulled out, still held open
            cliente.complete(-1, errno.ENODEV)
            return True
        peticion = cliente.get_request() & 0xFFFFFFFF
        respuesta = (self.pad.ioctl_joydev if self.joydev else self.pad.ioctl_evdev)(peticion)
        if respuesta is None:
            cliente.complete(-1, errno.ENOTTY)
            return True
        valor, datos = respuesta
        if _partes(peticion)[0] & 2 and datos:  # _IOC_READ: the answer goes into the caller's buffer
            try:
                cliente.get_arg().resolve(0, len(datos)).update(0, datos)
            except GLib.Error:
                cliente.complete(-1, errno.EFAULT)
                return True
        cliente.complete(valor, 0)
        return True


class MandoFalso:
    """The testbed and the pads plugged into it."""

    def __init__(self):
        if "umockdev-preload" not in os.environ.get("LD_PRELOAD", "") or gi is None:
            raise RuntimeError("run inside umockdev-wrapper, in Debian's python3 (see en_el_banco)")
        self.banco = UMockdev.Testbed.new()
        self.raiz = self.banco.get_root_dir()
        # The processes this one starts with its own environment find the testbed by it.
        os.environ["UMOCKDEV_DIR"] = self.raiz
        self.contexto = GLib.MainContext.new()
        self.pads = {}
        self.enchufados = 0  # pads plugged in so far
        self.manejadores = []
        self.viejos = []  # the ptys of pads pulled out, open until cerrar()
        self.eventos = []  # (time.monotonic(), pad, kind, name, value), as written
        self.cerrojo = threading.Lock()
        self.vivo = True
        self.hilo = threading.Thread(target=self._atender, daemon=True)
        self.hilo.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cerrar()

    def _atender(self):
        self.contexto.push_thread_default()
        while self.vivo:
            self.contexto.iteration(True)

    def _en_el_hilo(self, funcion):
        """Runs `funcion` in the thread that answers the ioctls, whose main
        context the handlers it attaches belong to; its result."""
        hecho = threading.Event()
        resultado = []

        def llamar(*_):
            try:
                resultado.append(funcion())
            except Exception as fallo:  # raised again in the caller's thread
                resultado.append(fallo)
            hecho.set()
            return False

        fuente = GLib.idle_source_new()
        fuente.set_callback(llamar)
        fuente.attach(self.contexto)
        if not hecho.wait(30):
            raise RuntimeError("the fake pad's thread does not answer")
        if isinstance(resultado[0], Exception):
            raise resultado[0]
        return resultado[0]

    @staticmethod
    def _descripcion(pad):
        """The pad in umockdev's text format: its parent, then its two nodes
        (made here as ptys, so no N: line)."""
        bus, vendedor, producto, version = pad.ids
        padre = "/devices/virtual/input/input%d" % pad.numero
        texto = [
            "P: " + padre, "E: SUBSYSTEM=input", 'E: NAME="%s"' % pad.nombre,
            "E: PRODUCT=%x/%x/%x/%x" % pad.ids, "E: ID_INPUT=1", "E: ID_INPUT_JOYSTICK=1",
            "A: name=%s" % pad.nombre, "A: phys=usb-gravane-%d/input0" % pad.numero,
            "A: id/bustype=%04x" % bus, "A: id/vendor=%04x" % vendedor,
            "A: id/product=%04x" % producto, "A: id/version=%04x" % version,
            "A: capabilities/ev=" + _hexa(pad.tipos()),
            "A: capabilities/key=" + _hexa(pad.codigos_de_botones()),
            "A: capabilities/abs=" + _hexa(pad.codigos_de_ejes()),
            "A: capabilities/ff=" + _hexa(pad.efectos), "A: properties=0", ""]
        for nodo, menor in (("event%d" % pad.numero, 64 + pad.numero),
                            ("js%d" % pad.numero, pad.numero)):
            texto += [
                "P: %s/%s" % (padre, nodo), "E: SUBSYSTEM=input", "E: DEVNAME=/dev/input/" + nodo,
                "E: ID_INPUT=1", "E: ID_INPUT_JOYSTICK=1", "E: ID_BUS=usb",
                "E: ID_VENDOR_ID=%04x" % vendedor, "E: ID_MODEL_ID=%04x" % producto,
                "E: MAJOR=13", "E: MINOR=%d" % menor, "A: dev=13:%d" % menor, ""]
        return "\n".join(texto)

    def entorno(self, base=None):
        """The environment of a process started inside the testbed: `base`
        (os.environ by default) with the preload and the testbed's folder;
        entorno({}) gives those two alone, to add to another."""
        entorno = dict(os.environ if base is None else base)
        entorno["LD_PRELOAD"] = ":".join(x for x in (PRECARGA, entorno.get("LD_PRELOAD")) if x)
        entorno["UMOCKDEV_DIR"] = self.raiz
        return entorno

    def _nodo_de_pty(self, devnode):
        """The node as a pty in raw mode, its other end the test's to write
        events to: umockdev's own nodes would close theirs when the device
        goes. Several readers share what is written."""
        principal, secundario = os.openpty()
        tty.setraw(secundario)  # the events' bytes pass unchanged
        ruta = os.path.join(self.raiz, devnode.lstrip("/"))
        os.makedirs(os.path.dirname(ruta), exist_ok=True)
        if os.path.lexists(ruta):
            os.unlink(ruta)
        os.symlink(os.ttyname(secundario), ruta)
        return principal, secundario

    def enchufar(self, pad=None):
        """Plugs a pad in, made by `pad(numero)` (an Xbox 360 pad by default);
        its number."""
        # A number, and so a node's name, is never used twice, as the kernel
        # numbers them: umockdev keeps a removed node's name to itself.
        numero = self.enchufados
        self.enchufados += 1
        pad = (pad or xbox360)(numero)
        pad.syspath = "/sys/devices/virtual/input/input%d" % numero
        for nodo, joydev in (("event%d" % numero, False), ("js%d" % numero, True)):
            devnode = "/dev/input/" + nodo
            principal, secundario = self._nodo_de_pty(devnode)
            pad.escritores[devnode] = principal
            self.viejos.append(secundario)
            manejador = _Manejador(pad, joydev)
            self._en_el_hilo(lambda: self.banco.attach_ioctl(devnode, manejador))
            self.manejadores.append(manejador)
            pad.lectores[devnode] = joydev
        self.pads[numero] = pad
        # The testbed sends each device's "add" uevent as it makes it.
        self.banco.add_from_string(self._descripcion(pad))
        return numero

    def _escribir(self, numero, evdev, joydev):
        """Writes one report: evdev's events and a SYN, joydev's events."""
        pad = self.pads[numero]
        for devnode, es_joydev in pad.lectores.items():
            if es_joydev:
                datos = b"".join(_evento_joydev(*e) for e in joydev)
            else:
                datos = b"".join(_evento_evdev(*e) for e in evdev)
                datos += _evento_evdev(EV_SYN, SYN_REPORT, 0)
            if datos:
                os.write(pad.escritores[devnode], datos)

    def _anotar(self, numero, clase, nombre, valor):
        with self.cerrojo:
            self.eventos.append((time.monotonic(), numero, clase, nombre, valor))

    def pulsar(self, numero, boton, valor=1):
        """Presses a button, or the d-pad ("DPAD_LEFT"...); valor=0 lets it go."""
        pad = self.pads[numero]
        if boton in CRUCETA:
            eje, direccion = CRUCETA[boton]
            actual = pad.valores[eje]
            nuevo = direccion if valor else (0 if actual == direccion else actual)
            self._anotar(numero, "boton", boton, valor)
            self._mover(numero, eje, nuevo, anotar=False)
            return
        codigo = pad.botones[boton]
        (pad.pulsados.add if valor else pad.pulsados.discard)(boton)
        self._anotar(numero, "boton", boton, valor)
        self._escribir(numero, [(EV_KEY, codigo, valor)],
                       [(JS_EVENT_BUTTON, pad.indice_joydev(codigo, False), valor)])

    def soltar(self, numero, boton):
        self.pulsar(numero, boton, 0)

    def inclinar(self, numero, eje, valor):
        """Moves an axis ("X", "Y", "LT"...) to a raw value in its range."""
        self._mover(numero, eje, valor)

    def _mover(self, numero, eje, valor, anotar=True):
        pad = self.pads[numero]
        codigo, minimo, maximo = pad.ejes[eje][:3]
        pad.valores[eje] = valor
        if anotar:
            self._anotar(numero, "eje", eje, valor)
        self._escribir(numero, [(EV_ABS, codigo, valor)],
                       [(JS_EVENT_AXIS, pad.indice_joydev(codigo, True),
                         _a_joydev(valor, minimo, maximo))])

    def basura(self, numero, datos):
        """Writes raw bytes into the pad's nodes, as a broken device would."""
        for escritor in self.pads[numero].escritores.values():
            os.write(escritor, datos)

    def desenchufar(self, numero, avisar=True):
        """Pulls the pad out as the kernel does: its nodes go, then udev says
        so, the nodes' and then their parent's (unless avisar=False, a device
        that just vanishes), then its sysfs goes."""
        pad = self.pads.pop(numero)
        self._anotar(numero, "pad", "desenchufado", 0)
        # The handlers stay: a program that still holds a node open gets
        # ENODEV, as from the kernel, where umockdev would end it.
        pad.ido = True
        for devnode in pad.lectores:
            ruta = os.path.join(self.raiz, devnode.lstrip("/"))
            if os.path.lexists(ruta):
                os.unlink(ruta)
        nodos = [pad.syspath + "/" + os.path.basename(d) for d in pad.lectores]
        if avisar:
            for ruta in nodos + [pad.syspath]:
                self.banco.uevent(ruta, "remove")
        for ruta in nodos + [pad.syspath]:
            self.banco.remove_device(ruta)
        self.viejos += pad.escritores.values()

    def cerrar(self):
        for numero in list(self.pads):
            self.desenchufar(numero)
        for fd in self.viejos:
            os.close(fd)
        self.viejos = []
        self.vivo = False
        fuente = GLib.idle_source_new()
        fuente.set_callback(lambda *_: False)
        fuente.attach(self.contexto)
        self.hilo.join(10)
        self.banco.clear()


def en_el_banco(argv=None):
    """Starts this program again inside umockdev's preload, where the testbed's
    /sys and /dev are the ones its processes see (and in Debian's Python, the
    one python3-gi serves, if this one lacks it); nothing when it already is.
    The testbed's devices and uevents are made through the preload in the
    process that makes them, and the processes it starts inherit it."""
    if "umockdev-preload" in os.environ.get("LD_PRELOAD", "") and gi is not None:
        return
    python = sys.executable if gi is not None else PYTHON
    if not shutil.which("umockdev-wrapper") or not os.path.exists(python):
        sys.exit("the fake pad needs Debian's umockdev, gir1.2-umockdev-1.0 and python3-gi")
    argv = argv or [python, os.path.abspath(sys.argv[0])] + sys.argv[1:]
    sys.stdout.flush()
    sys.stderr.flush()
    os.execvp("umockdev-wrapper", ["umockdev-wrapper"] + argv)


def _evento_evdev(tipo, codigo, valor):
    ahora = time.time()
    return struct.pack("llHHi", int(ahora), int(ahora % 1 * 1e6), tipo, codigo, valor)


def _evento_joydev(tipo, numero, valor):
    return struct.pack("IhBB", int(time.monotonic() * 1000) & 0xFFFFFFFF, valor, tipo, numero)


def _a_joydev(valor, minimo, maximo):
    """joydev's default correction: the device's range onto -32767..32767."""
    if maximo == minimo:
        return 0
    return max(-32767, min(32767, round((valor - minimo) * 65534 / (maximo - minimo) - 32767)))
