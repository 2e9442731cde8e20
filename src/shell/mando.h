// The gamepad: a layer beside the keyboard that presses the game's own keys
// in the library's key[]. Each system's reader (mando_sdl.cpp on Linux,
// mando_xinput.cpp on Windows, mando_web.cpp in the browser, mando_nulo.cpp
// where there is none) gathers the pads and calls actualizarMando at each of
// its polls, from one thread; this file turns what they hold into keys: the
// stick into directions, held directions into the repeat of a held key, and
// each button into the key of the moment (play, the pause, the game-over box).
#pragma once

#include <atomic>

// The bits of estadoMando::botones: the standard layout's d-pad and the four
// buttons the game uses (SDL's game controller names; the W3C standard
// gamepad's 12-15, 0, 1, 8 and 9).
enum {
    MANDO_IZQUIERDA = 1 << 0,
    MANDO_DERECHA = 1 << 1,
    MANDO_ABAJO = 1 << 2,
    MANDO_ARRIBA = 1 << 3,
    MANDO_A = 1 << 4,     // the south button
    MANDO_B = 1 << 5,     // the east button
    MANDO_BACK = 1 << 6,  // Back, Select, View
    MANDO_START = 1 << 7, // Start, Menu
};

// What the pads hold at one poll: several pads are ORed together, their
// sticks' pushes furthest from the centre kept.
struct estadoMando {
    unsigned botones; // MANDO_* bits
    int ejeX;         // the left stick, -32768 (left) .. 32767 (right)
    int ejeY;         // the left stick, -32768 (up) .. 32767 (down)
};

// The moments the pad's buttons mean different keys in.
enum { MANDO_JUGANDO, MANDO_EN_PAUSA, MANDO_FIN_JUEGO };

extern std::atomic<int> contextoDelMando; // MANDO_*: written by teclado.cpp's two waits
extern std::atomic<bool>
    pausaPedidaPorMando;                   // a pad went away during play; taken by pausaDelSistema
extern const int MANDO_PRIMERA_REPETICION; // ms a direction is held before it repeats (250)
extern const int MANDO_REPETICION;         // ms between two repeats after that (33)

// How many presses a direction held for `msSostenida` ms has made: 1 at once,
// the next at 250 ms, then one every 33 ms.
int pulsacionesDeSostener(long msSostenida);

// One poll of the pads, at `ahoraMs` on a clock that only goes forward: presses
// the game's keys for the buttons pressed since the last poll. Enter or Esc,
// pressed by a button, is let go when that button is, whatever the moment
// then; the game lowers the others as it reads them. A reader that saw a
// button go up and down again between two polls calls this once more before,
// with the state in between, so that no press is lost.
void actualizarMando(const estadoMando& estado, long ahoraMs);

// A pad went away: during play the game goes into its pause.
void mandoQuitado();

// Lets go of every key the pad holds and forgets what it held (the last pad
// gone, or a test's fresh start).
void soltarMando();

// The system's reader (one file per system): starts reading the pads, where
// there is a way to, after the keyboard is installed; stops at exit.
void iniciarMandos();

// The key a press of one MANDO_* button means in `contexto`, 0 for none: the
// pad's whole mapping, one table.
int teclaDelMando(unsigned boton, int contexto);
