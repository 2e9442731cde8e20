// The browser: the pads of the Gamepad API whose mapping is "standard", the
// layout the browser knows the buttons of. No permission is asked; a browser
// shows a pad to the page once one of its buttons is pressed. The pads are
// read as the game wakes from each rest, by a timer of the library's, which
// in the browser runs on the game's one thread as a rest ends: a pad never
// wakes the page more often than the game does.
#include "shell/mando.h"

#include <allegro.h>
#include <emscripten.h>

namespace {

// The standard pads, ORed, into estado[0..2] (MANDO_* bits, x, y), and in
// estado[3] how many went away since the last call, so that a pad swapped for
// another between two polls still counts as gone; their count as the result.
// A browser without the API has none.
// clang-format off
EM_JS(int, leerMandosDeLaPagina, (int* estado), {
    var al = Module["__mandos"];
    if (!al) {
        al = Module["__mandos"] = {idos : 0};
        window.addEventListener("gamepaddisconnected", function(e) {
            if (e.gamepad && e.gamepad.mapping === "standard")
                al.idos++;
        });
    }
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var bits = [ 14, 15, 13, 12, 0, 1, 8, 9 ]; // MANDO_IZQUIERDA .. MANDO_START
    var botones = 0, x = 0, y = 0, n = 0;
    for (var i = 0; i < pads.length; i++) {
        var p = pads[i];
        if (!p || !p.connected || p.mapping !== "standard")
            continue;
        n++;
        for (var b = 0; b < bits.length; b++) {
            var boton = p.buttons[bits[b]];
            if (boton && boton.pressed)
                botones |= 1 << b;
        }
        var px = +p.axes[0] || 0, py = +p.axes[1] || 0;
        if (Math.abs(px) > Math.abs(x))
            x = px;
        if (Math.abs(py) > Math.abs(y))
            y = py;
    }
    var eje = function(v) {
        return Math.max(-32768, Math.min(32767, Math.round(v * 32767)));
    };
    HEAP32[estado >> 2] = botones;
    HEAP32[(estado >> 2) + 1] = eje(x);
    HEAP32[(estado >> 2) + 2] = eje(y);
    HEAP32[(estado >> 2) + 3] = al.idos;
    al.idos = 0;
    return n;
});
// clang-format on

// The poll runs once per wake: the timer's callbacks that a long sleep piles
// up run one after another, and only the first of them reads the pads.
const double MS_ENTRE_LECTURAS = 2;
double ultimaLectura = -MS_ENTRE_LECTURAS;
int mandosAntes = 0;

void leerMandos() {
    const double ahora = emscripten_get_now();
    if (ahora - ultimaLectura < MS_ENTRE_LECTURAS) {
        return;
    }
    ultimaLectura = ahora;
    int crudo[4] = {0, 0, 0, 0};
    const int n = leerMandosDeLaPagina(crudo);
    if (crudo[3] > 0 || n < mandosAntes) {
        mandoQuitado();
    }
    if (n > 0) {
        actualizarMando({static_cast<unsigned>(crudo[0]), crudo[1], crudo[2]},
                        static_cast<long>(ahora));
    } else if (mandosAntes > 0) {
        soltarMando();
    }
    mandosAntes = n;
}

} // namespace

// 1 ms, so that every wake from a rest reads the pads.
void iniciarMandos() {
    install_int(leerMandos, 1);
}
