/* The floor page: the least the game's loop can do in a browser. Each pass
 * presents a 680 x 480 picture on the page's canvas and sleeps 7 ms, the
 * sleep yielding to the browser through Asyncify as the game's rest() does.
 * It draws the game's background colour, so the same "first frame" probe
 * sees it, and stops when the page sets Module.parar. */
#include <emscripten.h>
#include <stdint.h>
#include <stdlib.h>

enum { ANCHO = 680, ALTO = 480 };

static uint8_t *cuadro; /* the picture, RGBA, as a canvas takes it */

static void pintarFondo(void) {
    for (int i = 0; i < ANCHO * ALTO; i++) {
        cuadro[4 * i] = 200;
        cuadro[4 * i + 1] = 150;
        cuadro[4 * i + 2] = 80;
        cuadro[4 * i + 3] = 255;
    }
}

/* The page's canvas gets the whole picture, as a screen update does. */
static void presentar(void) {
    EM_ASM({
        if (!Module.contexto) {
            Module.contexto = document.getElementById("pantalla").getContext("2d");
            Module.imagen = Module.contexto.createImageData($1, $2);
        }
        Module.imagen.data.set(HEAPU8.subarray($0, $0 + $1 * $2 * 4));
        Module.contexto.putImageData(Module.imagen, 0, 0);
    }, cuadro, ANCHO, ALTO);
}

int main(void) {
    cuadro = malloc(ANCHO * ALTO * 4);
    pintarFondo();
    int pasada = 0;
    while (!EM_ASM_INT({ return Module.parar ? 1 : 0; })) {
        /* One pixel changes each pass, so every pass is a new picture. */
        cuadro[4 * (pasada++ % ANCHO)] ^= 1;
        presentar();
        emscripten_sleep(7);
    }
    EM_ASM({ document.body.dataset.estado = "terminado"; });
    return 0;
}
