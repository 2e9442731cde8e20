"""Start-up failures: unreadable fonts and no display end the game with status -1."""

import os
import shutil
import tempfile

import ventana as v

MENSAJE = "Unable to load the game's fonts"


def quitar(carpeta, nombre):
    os.remove(os.path.join(carpeta, nombre))


def vaciar(carpeta, nombre):
    open(os.path.join(carpeta, nombre), "wb").close()


def carpeta_en_su_lugar(carpeta, nombre):
    quitar(carpeta, nombre)
    os.mkdir(os.path.join(carpeta, nombre))


def recortar(tamano):
    """Keeps the first `tamano` bytes; a negative size counts from the end."""
    def hacer(carpeta, nombre):
        ruta = os.path.join(carpeta, nombre)
        with open(ruta, "rb") as f:
            datos = f.read()
        corte = tamano if tamano > 0 else len(datos) + tamano
        with open(ruta, "wb") as f:
            f.write(datos[:corte])
    hacer.__name__ = "recortar(%d)" % tamano
    return hacer


def basura(carpeta, nombre):
    with open(os.path.join(carpeta, nombre), "wb") as f:
        f.write(os.urandom(4096))


# (font file, what is done to it)
CASOS = [
    ("fuente.pcx", quitar),
    ("fuente2.pcx", quitar),
    ("fuente.pcx", vaciar),
    ("fuente2.pcx", vaciar),
    ("fuente.pcx", carpeta_en_su_lugar),
    ("fuente2.pcx", carpeta_en_su_lugar),
    # The images end with a 769-byte palette, which the game ignores; these cut
    # into the pixel rows before it.
    ("fuente.pcx", recortar(-1000)),
    ("fuente2.pcx", recortar(-770)),
    ("fuente.pcx", recortar(128)),
    ("fuente2.pcx", recortar(20)),
    ("fuente2.pcx", basura),
]


class Fallos(v.CasoDeJuego):
    def preparar(self, nombre, dano):
        carpeta = tempfile.mkdtemp(prefix="gravane-fallos-")
        self.addCleanup(shutil.rmtree, carpeta, True)
        for f in v.ARCHIVOS_FUENTE:
            shutil.copy(os.path.join(self.fuentes, f), carpeta)
        dano(carpeta, nombre)
        return carpeta

    def test_unreadable_font_ends_with_the_message_and_status_minus_one(self):
        for nombre, dano in CASOS:
            with self.subTest(font=nombre, damage=dano.__name__):
                juego = self.iniciar_sin_esperar(carpeta_de_trabajo=self.preparar(nombre, dano), strace=True)
                self.assertEqual(juego.esperar_salida(), 255, juego.salida_de_errores())
                mensajes = juego.mensajes()
                self.assertEqual(len(mensajes), 1, mensajes)
                self.assertIn(MENSAJE, " ".join(mensajes[0]))
                # Each font is opened once: the checked bytes are what is loaded.
                abiertos = [os.path.basename(f) for f in juego.archivos_abiertos()]
                self.assertEqual(abiertos.count("fuente.pcx"), 1, abiertos)
                if nombre == "fuente.pcx":
                    # The small font is not even looked at once the large one failed.
                    self.assertNotIn("fuente2.pcx", abiertos)
                else:
                    self.assertEqual(abiertos.count("fuente2.pcx"), 1, abiertos)

    def test_without_a_display(self):
        juego = self.iniciar_sin_esperar(pantalla=None)
        self.assertEqual(juego.esperar_salida(), 255)
        self.assertTrue(juego.salida_de_errores().strip())
        self.assertEqual(juego.mensajes(), [])


if __name__ == "__main__":
    v.principal()
