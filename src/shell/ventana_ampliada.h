// The game's window enlarged a whole number of times, for desktops scaled
// above 100 %: the platform files choose the number, this opens the window.
#pragma once

#include <functional>

// The largest scale taken: 8 is already a 5440-pixel-wide window.
constexpr int escalaMaxima = 8;

// A whole number of 1 to escalaMaxima written alone, or 0 for anything else.
int leerEscala(const char* texto);

// The scale the player fixed in GRAVANE_ESCALA, or 0 when it is unset; any
// other value than a whole number of 1 to escalaMaxima is told once on
// standard error and taken as unset.
int escalaFijada();

// `n`, or the largest scale below it for which `cabe` holds (the window with
// its frame fits where it opens), at least 1; the player's own scale
// (`fijada`) lowered is told on standard error.
int escalaQueCabe(int n, bool fijada, const std::function<bool(int)>& cabe);

// Opens the window at `n` times `ancho` x `alto`, each pixel of the game's
// picture an n x n block of it, and makes `screen` a bitmap of `ancho` x
// `alto` whose drawing also shows on the window, so that the game draws and
// reads as at its own size. At n = 1, or when the enlarged window cannot be
// had, it is the plain window. The library's set_gfx_mode status.
int abrirVentanaAmpliada(int ancho, int alto, int n);

// During play, the window reopened at `n` times the game's size, the game's
// picture on it as it was and `screen` the same bitmap; false when it cannot
// be (the window then stays as it was).
bool cambiarEscala(int n);
