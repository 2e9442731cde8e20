"""A gamepad faked in user space, for the tests of every system.

umockdev's testbed gives the processes started inside it (with its preload
library, see `entorno`) a sysfs, a udev and /dev/input nodes of its own: here
an Xbox 360 pad (045e:028e, the kernel's xpad driver's layout) as
/dev/input/eventN (evdev) and /dev/input/jsN (joydev), their ioctls answered
by this module and their events written by it. No /dev/uinput, no root.

    pad = MandoFalso()                 # the testbed, no pad yet
    proceso = subprocess.Popen(cmd, env=pad.entorno(os.environ))
    n = pad.enchufar()                 # plugged in: pad n
    pad.pulsar(n, "A"); pad.soltar(n, "A")
    pad.inclinar(n, "X", -32768)       # the left stick, left
    pad.desenchufar(n)
    pad.cerrar()

Buttons are named as SDL's game controller names them: A B X Y LB RB BACK
START GUIDE LSTICK RSTICK; the d-pad is the hat, "DPAD_LEFT" and so on, and the
axes X Y RX RY (sticks) and LT RT (triggers) take raw values in the device's
range. Every event written is kept with its time (`eventos`), for a test that
measures from the pad's own clock.
"""

import errno
import os
import struct
import threading
import time
import tty

try:
    import gi

    gi.require_version("UMockdev", "1.0")
    from gi.repository import GLib, UMockdev
except ImportError:  # another Python than Debian's, which python3-gi is for: see en_el_banco
    gi = None
    UMockdev = type("UMockdev", (), {"IoctlBase": object})

# ---- The kernel's numbers (linux/input.h, linux/input-event-codes.h, linux/joystick.h) ----

EV_SYN, EV_KEY, EV_ABS, EV_FF = 0x00, 0x01, 0x03, 0x15
SYN_REPORT = 0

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


class Pad:
    """One pad's description and state: what its ioctls answer."""

    def __init__(self, numero, nombre, ids, botones, ejes):
        self.numero = numero
        self.nombre = nombre
        self.ids = ids  # (bustype, vendor, product, version)
        self.botones = botones  # name: evdev code
        self.ejes = ejes  # name: (code, min, max, fuzz, flat, rest)
        self.valores = {nombre_eje: e[5] for nombre_eje, e in ejes.items()}
        self.pulsados = set()
        self.syspath = None
        self.lectores = {}  # devnode: fd to write its events into

    def codigos_de_botones(self):
        return sorted(self.botones.values())

    def codigos_de_ejes(self):
        return sorted(e[0] for e in self.ejes.values())

    # The evdev ioctls: the answer's bytes for `peticion`, or None (ENOTTY).
    def ioctl_evdev(self, peticion):
        direccion, tipo, nr, tamano = _partes(peticion)
        if tipo != ord("E"):
            return None
        if nr == 0x01:  # EVIOCGVERSION
            return struct.pack("i", 0x010001)
        if nr == 0x02:  # EVIOCGID
            return struct.pack("4H", *self.ids)
        if nr == 0x06:  # EVIOCGNAME
            return (self.nombre.encode() + b"\0")[:tamano]
        if nr in (0x07, 0x08):  # EVIOCGPHYS, EVIOCGUNIQ
            return (b"usb-gravane-%d/input0\0" % self.numero if nr == 0x07 else b"\0")[:tamano]
        if nr == 0x09:  # EVIOCGPROP
            return bytes(tamano)
        if nr == 0x18:  # EVIOCGKEY
            return _bits((self.botones[b] for b in self.pulsados), tamano)
        if nr in (0x19, 0x1B):  # EVIOCGLED, EVIOCGSW
            return bytes(tamano)
        if 0x20 <= nr < 0x40:  # EVIOCGBIT(ev, len)
            tipo_evento = nr - 0x20
            codigos = {0: [EV_SYN, EV_KEY, EV_ABS], EV_KEY: self.codigos_de_botones(),
                       EV_ABS: self.codigos_de_ejes()}.get(tipo_evento, [])
            return _bits(codigos, tamano)
        if 0x40 <= nr < 0x80:  # EVIOCGABS(abs)
            for nombre_eje, (codigo, minimo, maximo, fuzz, flat, _) in self.ejes.items():
                if codigo == nr - 0x40:
                    return struct.pack("6i", self.valores[nombre_eje], minimo, maximo, fuzz, flat, 0)
            return None
        if nr == 0x84:  # EVIOCGEFFECTS
            return struct.pack("i", 0)
        if nr in (0x90, 0x91, 0xA0, 0xA1):  # EVIOCGRAB, EVIOCREVOKE, EVIOCSCLOCKID...
            return b""
        return None

    # The joydev ioctls, in the order joydev numbers axes and buttons.
    def ioctl_joydev(self, peticion):
        direccion, tipo, nr, tamano = _partes(peticion)
        if tipo != ord("j"):
            return None
        ejes = self.codigos_de_ejes()
        botones = self.codigos_de_botones()
        if nr == 0x01:  # JSIOCGVERSION
            return struct.pack("I", 0x020100)
        if nr == 0x11:  # JSIOCGAXES
            return struct.pack("B", len(ejes))
        if nr == 0x12:  # JSIOCGBUTTONS
            return struct.pack("B", len(botones))
        if nr == 0x13:  # JSIOCGNAME
            return (self.nombre.encode() + b"\0")[:tamano]
        if nr == 0x32:  # JSIOCGAXMAP
            return bytes(ejes + [0] * (0x40 - len(ejes)))[:tamano]
        if nr == 0x34:  # JSIOCGBTNMAP
            return struct.pack("%dH" % (512 - 0x100), *(botones + [0] * (512 - 0x100 - len(botones))))[:tamano]
        if nr == 0x21 or nr == 0x31 or nr == 0x33:  # JSIOCSCORR, JSIOCSAXMAP, JSIOCSBTNMAP
            return b""
        if nr == 0x22:  # JSIOCGCORR
            return bytes(tamano)
        return None

    def indice_joydev(self, codigo, es_eje):
        lista = self.codigos_de_ejes() if es_eje else self.codigos_de_botones()
        return lista.index(codigo)


def xbox360(numero):
    return Pad(numero, "Microsoft X-Box 360 pad", (0x03, 0x045E, 0x028E, 0x0114),
               dict(BOTONES), dict(EJES_XBOX))


class _Manejador(UMockdev.IoctlBase):
    """Answers the ioctls of one node from its pad's description."""

    def __init__(self, pad, joydev):
        super().__init__()
        self.pad = pad
        self.joydev = joydev

    def do_handle_ioctl(self, cliente):
        peticion = cliente.get_request()
        respuesta = (self.pad.ioctl_joydev if self.joydev else self.pad.ioctl_evdev)(peticion)
        if respuesta is None:
            cliente.complete(-1, errno.ENOTTY)
            return True
        direccion = _partes(peticion)[0]
        if direccion & 2 and respuesta:  # _IOC_READ: the answer goes into the caller's buffer
            try:
                datos = cliente.get_arg().resolve(0, len(respuesta))
                datos.update(0, respuesta)
            except GLib.Error:
                cliente.complete(-1, errno.EFAULT)
                return True
        cliente.complete(len(respuesta) if _partes(peticion)[2] in (0x06, 0x07, 0x08, 0x13) else 0, 0)
        return True


class MandoFalso:
    """The testbed and the pads plugged into it."""

    def __init__(self):
        if "umockdev-preload" not in os.environ.get("LD_PRELOAD", ""):
            raise RuntimeError("run inside umockdev-wrapper (see en_el_banco)")
        self.banco = UMockdev.Testbed.new()
        self.contexto = GLib.MainContext.new()
        self.pads = {}
        self.enchufados = 0  # pads plugged in so far
        self.manejadores = []
        self.eventos = []  # (time.monotonic(), pad, kind, name, value), as written
        self.cerrojo = threading.Lock()
        self.vivo = True
        self.hilo = threading.Thread(target=self._atender, daemon=True)
        self.hilo.start()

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
        """The pad in umockdev's text format: its two nodes, then their parent."""
        bus, vendedor, producto, version = pad.ids
        entrada = "/devices/gravane/input%d" % (20 + pad.numero)
        nodos = []
        for nodo, menor in (("event%d" % (20 + pad.numero), 64 + 20 + pad.numero),
                            ("js%d" % pad.numero, pad.numero)):
            nodos.append("\n".join([
                "P: %s/%s" % (entrada, nodo), "N: input/%s" % nodo,
                "E: DEVNAME=/dev/input/%s" % nodo, "E: SUBSYSTEM=input", "E: MAJOR=13",
                "E: MINOR=%d" % menor, "E: ID_INPUT=1", "E: ID_INPUT_JOYSTICK=1",
                "E: ID_VENDOR_ID=%04x" % vendedor, "E: ID_MODEL_ID=%04x" % producto,
                "A: dev=13:%d" % menor, ""]))
        padre = "\n".join([
            "P: " + entrada, "E: SUBSYSTEM=input", 'E: NAME="%s"' % pad.nombre,
            "E: PRODUCT=%x/%x/%x/%x" % pad.ids, "E: ID_INPUT=1", "E: ID_INPUT_JOYSTICK=1",
            "A: name=%s" % pad.nombre, "A: phys=usb-gravane-%d/input0" % pad.numero,
            "A: id/bustype=%04x" % bus, "A: id/vendor=%04x" % vendedor,
            "A: id/product=%04x" % producto, "A: id/version=%04x" % version,
            "A: capabilities/ev=20000b", "A: capabilities/abs=3003f",
            "A: capabilities/key=7cdb000000000000 0 0 0 0", ""])
        return "\n".join(nodos[:1] + [padre]) + "\n" + nodos[1]

    def entorno(self, base=None):
        """The environment of a process started inside the testbed: `base`
        (os.environ by default) with the preload and the testbed's folder;
        entorno({}) gives those two alone, to add to another."""
        entorno = dict(os.environ if base is None else base)
        precarga = "libumockdev-preload.so.0"
        entorno["LD_PRELOAD"] = ":".join(x for x in (precarga, entorno.get("LD_PRELOAD")) if x)
        entorno["UMOCKDEV_DIR"] = self.banco.get_root_dir()
        return entorno

    def enchufar(self, pad=None):
        """Plugs a pad in, made by `pad(numero)` (an Xbox 360 pad by default);
        its number."""
        # A number, and so a node's name, is never used twice: umockdev keeps a
        # removed node's name to itself.
        numero = self.enchufados
        self.enchufados += 1
        pad = (pad or xbox360)(numero)
        self.pads[numero] = pad
        self.banco.add_from_string(self._descripcion(pad))
        pad.syspath = "/sys/devices/gravane/input%d" % (20 + numero)
        for nodo, joydev in (("event%d" % (20 + numero), False), ("js%d" % numero, True)):
            devnode = "/dev/input/" + nodo
            manejador = _Manejador(pad, joydev)
            self._en_el_hilo(lambda: self.banco.attach_ioctl(devnode, manejador))
            self.manejadores.append(manejador)
            pad.lectores[devnode] = joydev
        for devnode in pad.lectores:
            tty.setraw(self.banco.get_dev_fd(devnode))  # the events' bytes pass unchanged
        for nodo in ("event%d" % (20 + numero), "js%d" % numero):
            self.banco.uevent(pad.syspath + "/" + nodo, "add")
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
                os.write(self.banco.get_dev_fd(devnode), datos)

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
        for devnode in self.pads[numero].lectores:
            os.write(self.banco.get_dev_fd(devnode), datos)

    def desenchufar(self, numero, avisar=True):
        """Pulls the pad out: udev says so (unless avisar=False, a device that
        just vanishes), then its nodes and its sysfs go."""
        pad = self.pads.pop(numero)
        self._anotar(numero, "pad", "desenchufado", 0)
        if avisar:
            for devnode in pad.lectores:
                self.banco.uevent(pad.syspath + "/" + os.path.basename(devnode), "remove")
        for devnode in pad.lectores:
            self._en_el_hilo(lambda: self.banco.detach_ioctl(devnode))
            self.banco.remove_device(pad.syspath + "/" + os.path.basename(devnode))
        self.banco.remove_device(pad.syspath)

    def cerrar(self):
        for numero in list(self.pads):
            self.desenchufar(numero)
        self.vivo = False
        fuente = GLib.idle_source_new()
        fuente.set_callback(lambda *_: False)
        fuente.attach(self.contexto)
        self.hilo.join(10)
        self.banco.clear()


def en_el_banco(argv=None):
    """Starts this program again inside umockdev's preload, where the testbed's
    /sys and /dev are the ones its processes see (and in Debian's Python, the
    one python3-gi serves, if this one lacks it); nothing when it already is."""
    import sys
    if "umockdev-preload" in os.environ.get("LD_PRELOAD", "") and gi is not None:
        return
    python = sys.executable if gi is not None else "/usr/bin/python3"
    argv = argv or [python] + sys.argv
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
