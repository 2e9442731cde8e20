"""At home on a desktop: the window's name, class and icon, a window manager
(openbox) around it, and displays of 16, 15 and 8 bits."""

import os
import re
import subprocess
import unittest

import ventana as v

RAIZ = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PNG = os.path.join(RAIZ, "pkg/linux/icons/gravane-48.png")
XPM = os.path.join(RAIZ, "src/shell/icono_ventana.xpm")
DESKTOP = os.path.join(RAIZ, "pkg/linux/gravane.desktop")


def png_rgba(ruta):
    """(width, height, [(r, g, b, a)] row by row) of a PNG, read by ImageMagick."""
    tam = subprocess.run(["identify", "-format", "%w %h", ruta], capture_output=True,
                         text=True, check=True).stdout.split()
    ancho, alto = int(tam[0]), int(tam[1])
    datos = subprocess.run(["convert", ruta, "-depth", "8", "rgba:-"], capture_output=True,
                           check=True).stdout
    return ancho, alto, [tuple(datos[i:i + 4]) for i in range(0, len(datos), 4)]


def xpm_rgba(ruta):
    """(width, height, [(r, g, b, a)] row by row) of an XPM holding "c #RRGGBB"
    and "c None" colours, read from its C strings as libXpm reads them."""
    with open(ruta) as f:
        cadenas = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    ancho, alto, ncolores, cpp = (int(n) for n in cadenas[0].split()[:4])
    colores = {}
    for linea in cadenas[1:1 + ncolores]:
        clave, resto = linea[:cpp], linea[cpp:].split()
        valor = resto[resto.index("c") + 1]
        if valor.lower() == "none":
            colores[clave] = (0, 0, 0, 0)
        else:
            h = valor.lstrip("#")
            colores[clave] = (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), 255)
    filas = cadenas[1 + ncolores:1 + ncolores + alto]
    pixeles = [colores[fila[i:i + cpp]] for fila in filas for i in range(0, ancho * cpp, cpp)]
    return ancho, alto, pixeles


def imagen_opaca(pixeles):
    """Transparent pixels as None, opaque ones as (r, g, b): compares pictures
    whatever colour their transparent pixels carry."""
    return [p[:3] if p[3] else None for p in pixeles]


class IconoGuardado(unittest.TestCase):
    def test_committed_xpm_is_the_48_pixel_desktop_icon(self):
        """Else: cmake --build build --target icono_ventana, and commit the XPM."""
        png = png_rgba(PNG)
        xpm = xpm_rgba(XPM)
        self.assertEqual(xpm[:2], png[:2])
        self.assertTrue({p[3] for p in png[2]} <= {0, 255}, "the icon has partial transparency")
        self.assertEqual(imagen_opaca(xpm[2]), imagen_opaca(png[2]))


class Identidad(v.CasoDeJuego):
    def test_window_class_and_icon(self):
        juego = self.iniciar_juego(primer_cuadro=False)
        clase = re.search(r'WM_CLASS\(STRING\) = "(.*)", "(.*)"', juego.xprop("WM_CLASS"))
        self.assertIsNotNone(clase, juego.xprop("WM_CLASS"))
        self.assertEqual(clase.groups(), ("gravane", "Gravane"))
        # The desktop entry names the same class, so a taskbar ties the two.
        with open(DESKTOP) as f:
            self.assertIn("StartupWMClass=%s\n" % clase.group(2), f.read())

        pistas = juego.xprop("WM_HINTS")
        icono = re.search(r"bitmap id # to use for icon: (0x[0-9a-f]+)", pistas)
        mascara = re.search(r"bitmap id # of mask for icon: (0x[0-9a-f]+)", pistas)
        self.assertIsNotNone(icono, pistas)
        self.assertIsNotNone(mascara, pistas)
        # The icon pixmap holds the desktop icon's picture (a 24-bit screen
        # keeps its colours exactly), the mask its transparency.
        colores = self.pantalla.pixeles_de_dibujable(int(icono.group(1), 16))
        forma = self.pantalla.pixeles_de_dibujable(int(mascara.group(1), 16))
        ancho, alto, png = png_rgba(PNG)
        self.assertEqual((len(colores[0]), len(colores)), (ancho, alto))
        visto = [((p >> 16) & 255, (p >> 8) & 255, p & 255) if m else None
                 for fila, filam in zip(colores, forma) for p, m in zip(fila, filam)]
        self.assertEqual(visto, imagen_opaca(png))
        juego.boton_cerrar()
        self.assertEqual(juego.esperar_salida(), 0)


def extension_del_marco(juego):
    """(left, right, top, bottom) of the manager's frame around the window."""
    texto = juego.xprop("_NET_FRAME_EXTENTS")
    numeros = re.findall(r"\d+", texto.split("=", 1)[-1]) if "=" in texto else []
    return tuple(int(n) for n in numeros) if len(numeros) == 4 else None


def ventana_activa(pantalla):
    r = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=pantalla.entorno,
                       capture_output=True, text=True)
    m = re.search(r"window id # (0x[0-9a-f]+)", r.stdout)
    return int(m.group(1), 16) if m else None


def primera_pieza(captura):
    tablero = captura.tablero()
    v.tipo_unico(tablero)
    return tablero


class BajoGestor(v.CasoDeJuego):
    """openbox manages the screen: it decorates the window, gives it the focus
    and closes it, and nothing here does any of that for it."""

    opciones_de_pantalla = {"gestor_de_ventanas": True}

    def iniciar_gestionado(self):
        juego = self.iniciar_juego(enfocar=False, primer_cuadro=False)
        v.esperar_a(lambda: ventana_activa(self.pantalla) == juego.ventana,
                   que="openbox to give the window the focus")
        v.esperar_a(lambda: extension_del_marco(juego), que="the frame's extents")
        # The frame may have moved the window: read its client area's place anew.
        juego.origen = self.pantalla.origen_de(juego.ventana)
        juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
        return juego

    def test_decorated_window_keeps_its_client_area_and_takes_keys(self):
        juego = self.iniciar_gestionado()
        izquierda, derecha, arriba, abajo = extension_del_marco(juego)
        self.assertGreater(arriba, 0, "no title bar")
        self.assertEqual(juego.geometria(), (v.ANCHO, v.ALTO))
        self.assertNotEqual(juego.origen, (0, 0))

        # Left moves the piece one column, with the focus the manager gave.
        captura = juego.esperar_pantalla(lambda s: len(primera_pieza(s)) == 4, que="the piece in view")
        self.assertEqual(v.columna_izquierda(primera_pieza(captura)), v.COLUMNA_ENTRADA)
        juego.pulsar_hasta("Left", lambda s: v.columna_izquierda(primera_pieza(s)) == v.COLUMNA_ENTRADA - 1,
                         que="the piece one column to the left")
        self.assertEqual(ventana_activa(self.pantalla), juego.ventana)
        self.assertEqual(juego.esc_hasta_salir(), 0)

    def test_manager_close_ends_with_status_zero(self):
        juego = self.iniciar_gestionado()
        subprocess.run(["wmctrl", "-i", "-c", hex(juego.ventana)], env=self.pantalla.entorno,
                       check=True, timeout=10)
        self.assertEqual(juego.esperar_salida(), 0)


class Profundidades(unittest.TestCase):
    """The game on displays of fewer bits: its colours as the display rounds
    them, pieces told apart, gravity, and Esc."""

    def comprobar_imagen(self, captura):
        # Background, frame, empty cells, legend and score in the game's colours.
        self.assertTrue(captura.muestra(2, 2, v.FONDO), captura.pixel(2, 2))
        for x, y in ((239, 39), (440, 440), (239, 440), (440, 39)):
            self.assertTrue(captura.muestra(x, y, v.NEGRO), (x, y, captura.pixel(x, y)))
        self.assertEqual(captura.disenos_en((v.FONDO, v.TECLAS), 475, 350, 679, 440),
                         {v.FONDO, v.TECLAS})
        self.assertGreater(captura.contar(v.TECLAS, 475, 380, 679, 394), 20)
        self.assertEqual(captura.disenos_en((v.FONDO, v.SCORE), 40, 100, 220, 200),
                         {v.FONDO, v.SCORE})
        self.assertGreater(captura.contar(v.SCORE, 40, 120, 220, 139), 20)
        # The background, the text, the empty cell and the blocks stay apart.
        vistos = {v.FONDO: captura.pixel(2, 2), v.VACIA: captura.color_de_celda(0, 21)}
        vistos[v.SCORE] = next(c for _, _, c in captura.pixeles(40, 100, 220, 119)
                               if captura.niveles.muestra(c, v.SCORE))
        self.assertTrue(captura.niveles.muestra(vistos[v.VACIA], v.VACIA), vistos)
        self.assertEqual(len(set(vistos.values())), 3, vistos)
        tablero = captura.tablero()  # every cell is empty or one known tile
        tipo = v.tipo_unico(tablero)
        siguiente, celdas = captura.siguiente_pieza()
        self.assertIsNotNone(siguiente)
        self.assertEqual(celdas, v.CATALOGO[siguiente])
        return tipo

    def test_colours_gravity_and_esc_at_each_depth(self):
        for profundidad in (16, 15, 8):
            with self.subTest(depth=profundidad), v.Pantalla(profundidad=profundidad) as pantalla, \
                    v.Juego(pantalla, v.CasoDeJuego.binario, v.CasoDeJuego.fuentes) as juego:
                juego.esperar_ventana()
                juego.enfocar()
                captura = juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
                tipo = self.comprobar_imagen(captura)
                fila = v.fila_mas_baja(captura.tablero())
                captura = juego.esperar_pantalla(lambda s: v.fila_mas_baja(primera_pieza(s)) >= fila + 2,
                                        que="the piece two rows lower")
                self.assertEqual(v.tipo_unico(captura.tablero()), tipo)
                self.assertEqual(juego.esc_hasta_salir(), 0)


def jugando(juego):
    pass


def en_pausa(juego):
    juego.pulsar_hasta("p", v.esta_en_pausa, que="the pause label")


def en_fin_de_partida(juego):
    juego.bajar_tecla("Down")
    try:
        juego.esperar_pantalla(lambda s: s.pixel(201, 151) == v.FONDO_FIN, plazo=40,
                         que="the game-over box")
    finally:
        juego.soltar_tecla("Down")


class SinPantalla(unittest.TestCase):
    """The X server going away ends the game with status 1, wherever it is."""

    def test_display_gone_ends_with_status_one(self):
        for estado in (jugando, en_pausa, en_fin_de_partida):
            with self.subTest(state=estado.__name__), v.Pantalla() as pantalla, \
                    v.Juego(pantalla, v.CasoDeJuego.binario, v.CasoDeJuego.fuentes) as juego:
                juego.esperar_ventana()
                juego.enfocar()
                juego.esperar_pantalla(v.es_cuadro_de_juego, que="the first frame")
                estado(juego)
                pantalla.cerrar()
                self.assertEqual(juego.esperar_salida(), 1, juego.salida_de_errores())
                self.assertIn("connection to the X display was lost", juego.salida_de_errores())


if __name__ == "__main__":
    v.principal()
