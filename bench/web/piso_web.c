/* The floor page: the least the game's loop can do in a browser. Each pass
 * copies a 680 x 480 picture to the screen's memory and sleeps 7 ms, the sleep
 * yielding to the browser through Asyncify as the game's rest(7) does; the
 * screen reaches the page's canvas at most once per browser frame, and only
 * when it changed. It draws the game's background colour, so the same first-frame
 * probe sees it. Served with "?espera", it is the waiting floor: after its
 * first picture, only 10 ms sleeps, as the game's pause polls. */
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

/* A pass that changed the screen asks for the next browser frame, once; that
 * frame puts the screen on the canvas. With no change, no frame is asked for. */
static void prepararLienzo(void) {
    EM_ASM({
        const lienzo = document.getElementById("pantalla");
        const contexto = lienzo.getContext("2d");
        const imagen = contexto.createImageData($1, $2);
        let pedido = false;
        function mostrar() {
            pedido = false;
            imagen.data.set(HEAPU8.subarray($0, $0 + $1 * $2 * 4));
            contexto.putImageData(imagen, 0, 0);
            document.body.dataset.estado = "jugando";
        }
        Module.cambiada = function() {
            if (!pedido) {
                pedido = true;
                requestAnimationFrame(mostrar);
            }
        };
    }, pantalla, ANCHO, ALTO);
}

int main(void) {
    cuadro = malloc(BYTES);
    pantalla = malloc(BYTES);
    pintarFondo();
    prepararLienzo();
    if (EM_ASM_INT({ return location.search.indexOf("espera") >= 0 ? 1 : 0; })) {
        memcpy(pantalla, cuadro, BYTES);
        EM_ASM({ Module.cambiada(); });
        for (;;)
            emscripten_sleep(10);
    }
    for (int pasada = 0;; pasada++) {
        /* One pixel changes each pass, so every pass is a new picture. */
        cuadro[4 * (pasada % ANCHO)] ^= 1;
        memcpy(pantalla, cuadro, BYTES);
        EM_ASM({ Module.cambiada(); });
        emscripten_sleep(7);
    }
}
