// The library started without a display, for programs that run the game's
// functions headless (the unit tests, the randomized rules run).
#pragma once

#include <string>

// Starts the library with its display-less system driver, a 32-bit colour
// depth, and the mutexes and timer driver that driver lacks, so that
// install_int works as in the game. False if the library does not start.
bool iniciarBibliotecaSinPantalla();

// A fresh folder NAME-XXXXXX under TMPDIR (else /tmp), where the headless programs
// keep their copies of the fonts; empty if it cannot be made.
std::string crearCarpetaTemporal(const char* nombre);
