// Keyboard commands, and the two waits that stop play: the pause and the
// game-over screen.
#pragma once

#include <string>

void teclas();
void pausa();
void mensajeFinJuego();

// The line of the game-over box: the score in plain digits.
std::string lineaDelScore(int valor);
