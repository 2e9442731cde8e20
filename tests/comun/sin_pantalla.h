// The library started without a display, for programs that run the game's
// functions headless (the unit tests, the randomized rules run).
#pragma once

// Starts the library with its display-less system driver, a 32-bit colour
// depth, and the mutexes and timer driver that driver lacks, so that
// install_int works as in the game. False if the library does not start.
bool iniciarBibliotecaSinPantalla();
