#include "shell/mando.h"

#include <allegro.h>

std::atomic<int> contextoDelMando{MANDO_JUGANDO};
std::atomic<bool> pausaPedidaPorMando{false};
const int MANDO_PRIMERA_REPETICION = 250;
const int MANDO_REPETICION = 33;

namespace {

// The stick turns a direction on past half-way and off only below a third, so
// that a stick resting near the threshold does not chatter.
const int EJE_ENCENDIDO = 16384;
const int EJE_APAGADO = 10923;

const int ENTRADAS = 8; // one per MANDO_* bit

struct entradaSostenida {
    int tecla;   // the key its press pressed, 0 for none
    long desde;  // when it was pressed, in ms
    int hechas;  // presses made since then
    bool repite; // a direction held in play repeats
};

entradaSostenida entradas[ENTRADAS];
unsigned sostenidas = 0; // the MANDO_* bits held at the last poll
unsigned ejes = 0;       // the directions the stick holds, after the hysteresis

bool esDireccion(int tecla) {
    return tecla == KEY_LEFT || tecla == KEY_RIGHT || tecla == KEY_DOWN || tecla == KEY_UP;
}

// One axis into its two directions: `negativa` below the centre, `positiva` above.
unsigned direccionesDelEje(int valor, unsigned negativa, unsigned positiva) {
    unsigned resultado = ejes & (negativa | positiva);
    if (valor <= -EJE_ENCENDIDO) {
        resultado = negativa;
    } else if (valor >= EJE_ENCENDIDO) {
        resultado = positiva;
    }
    if ((resultado & negativa) && valor > -EJE_APAGADO) {
        resultado &= ~negativa;
    }
    if ((resultado & positiva) && valor < EJE_APAGADO) {
        resultado &= ~positiva;
    }
    return resultado;
}

void pulsar(entradaSostenida& entrada, int tecla, long ahoraMs) {
    entrada = {tecla, ahoraMs, 1, esDireccion(tecla)};
    if (tecla != 0) {
        key[tecla] = 1;
    }
}

// The game lowers every key it reads but the two that end its waits, which
// the keyboard's driver lowers on release: so does the pad, else Enter held
// from the game-over box would end the next wait at once.
void soltar(entradaSostenida& entrada) {
    if (entrada.tecla == KEY_ENTER || entrada.tecla == KEY_ESC) {
        key[entrada.tecla] = 0;
    }
    entrada = {};
}

// A held direction presses its key again when the repeat is due, in play only.
void repetir(entradaSostenida& entrada, long ahoraMs) {
    if (!entrada.repite || contextoDelMando != MANDO_JUGANDO) {
        return;
    }
    const int debidas = pulsacionesDeSostener(ahoraMs - entrada.desde);
    if (debidas > entrada.hechas) {
        entrada.hechas = debidas;
        key[entrada.tecla] = 1;
    }
}

} // namespace

int teclaDelMando(unsigned boton, int contexto) {
    const bool jugando = contexto == MANDO_JUGANDO;
    const bool enCuadro = contexto == MANDO_FIN_JUEGO;
    switch (boton) {
    case MANDO_IZQUIERDA:
        return jugando ? KEY_LEFT : 0;
    case MANDO_DERECHA:
        return jugando ? KEY_RIGHT : 0;
    case MANDO_ABAJO:
        return jugando ? KEY_DOWN : 0;
    case MANDO_ARRIBA:
        return jugando ? KEY_UP : 0;
    case MANDO_A:
        return jugando ? KEY_UP : enCuadro ? KEY_ENTER : 0;
    case MANDO_B:
        return enCuadro ? KEY_ESC : 0;
    case MANDO_BACK:
        return jugando ? 0 : KEY_ESC;
    case MANDO_START:
        return enCuadro ? KEY_ENTER : KEY_P;
    default:
        return 0;
    }
}

int pulsacionesDeSostener(long msSostenida) {
    if (msSostenida < 0) {
        return 0;
    }
    if (msSostenida < MANDO_PRIMERA_REPETICION) {
        return 1;
    }
    return 2 + static_cast<int>((msSostenida - MANDO_PRIMERA_REPETICION) / MANDO_REPETICION);
}

void actualizarMando(const estadoMando& estado, long ahoraMs) {
    ejes = direccionesDelEje(estado.ejeX, MANDO_IZQUIERDA, MANDO_DERECHA) |
           direccionesDelEje(estado.ejeY, MANDO_ARRIBA, MANDO_ABAJO);
    const unsigned ahora = (estado.botones & 0xffu) | ejes;
    const int contexto = contextoDelMando;
    for (int i = 0; i < ENTRADAS; i++) {
        const unsigned bit = 1u << i;
        const bool antes = sostenidas & bit;
        if ((ahora & bit) && !antes) {
            pulsar(entradas[i], teclaDelMando(bit, contexto), ahoraMs);
        } else if (!(ahora & bit) && antes) {
            soltar(entradas[i]);
        } else if (ahora & bit) {
            repetir(entradas[i], ahoraMs);
        }
    }
    sostenidas = ahora;
}

void mandoQuitado() {
    if (contextoDelMando == MANDO_JUGANDO) {
        pausaPedidaPorMando = true;
    }
}

void soltarMando() {
    for (entradaSostenida& entrada : entradas) {
        soltar(entrada);
    }
    sostenidas = 0;
    ejes = 0;
}
