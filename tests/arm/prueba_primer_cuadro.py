"""The ARM build's first frame against the native build's, on one X server.

    prueba_primer_cuadro.py ARM_GAME NATIVE_GAME FONTS [unittest options]

ARM_GAME is a script that starts the cross-built game under qemu-user (see
tests/etapas/60-arm.sh). Outside what changes from frame to frame (the
playfield, the score and the next piece, which follow the random draw) both
pictures must be the same pixel for pixel, and the window the same title and
size. With GRAVANE_CUADRO_PNG set, the ARM game's unchanging picture is
saved there, to be looked at.
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
import ventana as v  # noqa: E402


class PrimerCuadro(unittest.TestCase):
    arm = nativo = fuentes = None

    @classmethod
    def setUpClass(cls):
        cls.pantalla = v.Pantalla()

    @classmethod
    def tearDownClass(cls):
        cls.pantalla.cerrar()

    def primer_cuadro(self, binario, que):
        with v.Juego(self.pantalla, binario, self.fuentes) as juego:
            juego.esperar_ventana()
            self.assertEqual(juego.titulo(), v.TITULO)
            self.assertEqual(juego.geometria(), (v.ANCHO, v.ALTO))
            juego.enfocar()
            cuadro = juego.esperar_pantalla(v.es_cuadro_de_juego, que=que)
            juego.boton_cerrar()
            self.assertEqual(juego.esperar_salida(), 0)
        return cuadro

    def test_first_frame_is_the_native_builds(self):
        nativo = self.primer_cuadro(self.nativo, "the native build's first frame")
        ultima = []

        def distintos(captura):
            ultima[:] = [captura]
            return [(x, y, c, nativo.pixel(x, y))
                    for x, y, c in captura.pixeles(0, 0, v.ANCHO - 1, v.ALTO - 1)
                    if v.fija(x, y) and c != nativo.pixel(x, y)]

        with v.Juego(self.pantalla, self.arm, self.fuentes) as juego:
            juego.esperar_ventana()
            self.assertEqual(juego.titulo(), v.TITULO)
            self.assertEqual(juego.geometria(), (v.ANCHO, v.ALTO))
            juego.enfocar()
            # The first frames may still be reaching the screen: the picture is
            # waited for, and if it never comes, the last one is kept and reported.
            try:
                cuadro = juego.esperar_pantalla(lambda s: v.es_cuadro_de_juego(s) and not distintos(s),
                                          que="the native build's unchanging picture")
            except v.TiempoAgotado:
                if not ultima:
                    raise
                diferencia = distintos(ultima[0])
                ruta = os.path.join(tempfile.gettempdir(), "gravane-arm-distinto.png")
                ultima[0].guardar_png(ruta)
                self.fail("%d pixels differ (picture in %s): %s"
                          % (len(diferencia), ruta, diferencia[:10]))
            if os.environ.get("GRAVANE_CUADRO_PNG"):
                cuadro.guardar_png(os.environ["GRAVANE_CUADRO_PNG"])
            juego.boton_cerrar()
            self.assertEqual(juego.esperar_salida(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: %s ARM_GAME NATIVE_GAME FONTS [unittest options]" % sys.argv[0])
    PrimerCuadro.arm, PrimerCuadro.nativo, PrimerCuadro.fuentes = (
        os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
