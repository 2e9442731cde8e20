"""Start-up failures end the game with its message and status -1 (255), never a signal.

    arranque_fallido.py GAME FONTS SHIM      SHIM: the fallar_memoria LD_PRELOAD library
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
import ventana as v  # noqa: E402

SHIM = None
MEMORIA = "Not enough memory to start the game"
FUENTES = "Unable to load the game's fonts"


class ArranqueFallido(v.CasoDeJuego):
    def terminar(self, **opciones):
        juego = self.iniciar_sin_esperar(**opciones)
        estado = juego.esperar_salida()
        return estado, juego.mensajes(), juego.salida_de_errores()

    def con_shim(self, **variables):
        return {"LD_PRELOAD": SHIM, **variables}

    def test_sin_pantalla(self):
        estado, mensajes, err = self.terminar(pantalla=None)
        self.assertEqual(estado, 255, err)
        self.assertIn("graphics library", err)

    def test_modo_grafico_rechazado(self):
        # The library cannot make the screen's image: set_gfx_mode fails with its own text.
        estado, mensajes, err = self.terminar(entorno_extra=self.con_shim(GRAVANE_FALLAR_XIMAGE="1"))
        self.assertEqual(estado, 255, err)
        self.assertEqual(len(mensajes), 1, mensajes)
        self.assertEqual(mensajes[0][-1], "Can not create XImage")

    def test_sin_memoria_para_el_buffer(self):
        # 680 x 480 pixels of 4 bytes: only the buffer is this big.
        estado, mensajes, err = self.terminar(
            entorno_extra=self.con_shim(GRAVANE_FALLAR_TAMANO=str(680 * 480 * 4)))
        self.assertEqual(estado, 255, err)
        self.assertEqual([m[-1] for m in mensajes], [MEMORIA])

    def test_memoria_agotada_en_cada_punto_del_arranque(self):
        # The n-th allocation of the set-up and every later one fail, for every n until the
        # set-up needs fewer than n and the game plays.
        n = 1
        while True:
            with self.subTest(desde=n):
                juego = self.iniciar_sin_esperar(entorno_extra=self.con_shim(GRAVANE_FALLAR_DESDE=str(n)))
                try:
                    estado = juego.esperar_salida(4)
                except v.TiempoAgotado:
                    estado = None
                if estado is None:
                    self.assertGreater(n, 10, "the set-up cannot need so few allocations")
                    juego.esperar_ventana()
                    juego.boton_cerrar()
                    self.assertEqual(juego.esperar_salida(), 0)
                    break
                self.assertEqual(estado, 255, juego.salida_de_errores())
                mensajes = juego.mensajes()
                self.assertEqual(len(mensajes), 1, mensajes)
                self.assertIn(mensajes[0][-1], (MEMORIA, FUENTES))
            n += 1
        print("\n  the set-up allocates %d times on the main thread outside the font grabber"
              % (n - 1), file=sys.stderr)


if __name__ == "__main__":
    SHIM = os.path.abspath(sys.argv.pop(3))
    v.principal()
