// Start-up, the game loop with its two timers and speed schedule, shutdown,
// and the program's only failure path.
#pragma once

#include <atomic>

extern int periodo;                 // gravity period in ms: 600 at each game start, down to 60
extern int MINIMA_VEL;              // the smallest gravity period, in ms (60)
extern int periodoAumentoVelocidad; // seconds between two speed-ups (12)
extern int incrementoDeVelocidad;   // ms taken off the period at each speed-up (18)

extern std::atomic<bool> bajarPiezaPeriodo;     // a gravity tick is due (timer thread raises)
extern std::atomic<bool> flagAumentarVelocidad; // a speed-up is due (timer thread raises)
extern bool actualizado;                        // a frame is to be drawn (main thread only)
extern std::atomic<bool> salirPrograma;         // the program is to end; never lowered

void init();
void deinit();
[[noreturn]] void error(const char* mensaje);
void salida();
void pasoUnPeriodo();
void aumentarVelocidad();

// The game loop, in pieces a test can drive one at a time.
// Both timers, speed-up first, as a wait ends; main() installs them gravity first.
void instalarTemporizadores();
void prepararPartida(); // the set-up of every new game, its timer flags lowered
void pasadaDelJuego();  // one pass: frame, keys, sleep, speed-up, gravity
void aplicarAumentoVelocidad();
void jugarPartidas(); // the outer loop: games until a quit is requested
