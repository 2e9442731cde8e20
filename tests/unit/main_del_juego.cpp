// The game's entry, compiled once more under another name so that a test can
// run it; the unit tests' wrappers stand in for its start-up (envolturas.cpp).
#define main mainDelJuego
#include "shell/main.cpp"
