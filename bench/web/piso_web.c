/* The floor page: the least the game's loop can do in a browser. Each pass
 * copies a 680 x 480 picture to the screen's memory and sleeps 7 ms, the sleep
 * yielding to the browser through Asyncify as the game's rest(7) does; the
 * screen reaches the page's canvas at most once per browser frame, when it
 * changed. It draws the game's background colour, so the same first-frame
 * probe sees it. */
#include <emscripten.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum { ANCHO = 680, ALTO = 480, BYTES = ANCHO * ALTO * 4 };

static uint8_t *cuadro;   /* the picture the loop draws, RGBA */
static uint8_t *pantalla; /* the screen's memory, which the canvas shows */

static void pintarFondo(void) {
    for (int i = 0; i < ANCHO * ALTO; i++) {
        cuadro[4 * i] = 200;
        cuadro[4 * i + 1] = 150;
        cuadro[4 * i + 2] = 80;
        cuadro[4 * i + 3] = 255;
    }
}

/* Once per browser frame, the screen to the canvas if a pass changed it. */
static void prepararLienzo(void) {
    EM_ASM({
        const lienzo = document.getElementById("pantalla");
        const contexto = lienzo.getContext("2d");
        const imagen = contexto.createImageData($1, $2);
        function mostrar() {
            if (Module.sucio) {
                imagen.data.set(HEAPU8.subarray($0, $0 + $1 * $2 * 4));
                contexto.putImageData(imagen, 0, 0);
                Module.sucio = 0;
                document.body.dataset.estado = "jugando";
            }
            requestAnimationFrame(mostrar);
        }
        requestAnimationFrame(mostrar);
    }, pantalla, ANCHO, ALTO);
}

int main(void) {
    cuadro = malloc(BYTES);
    pantalla = malloc(BYTES);
    pintarFondo();
    prepararLienzo();
    for (int pasada = 0;; pasada++) {
        /* One pixel changes each pass, so every pass is a new picture. */
        cuadro[4 * (pasada % ANCHO)] ^= 1;
        memcpy(pantalla, cuadro, BYTES);
        EM_ASM({ Module.sucio = 1; });
        emscripten_sleep(7);
    }
}
