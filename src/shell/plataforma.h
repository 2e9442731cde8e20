// What differs between the systems the game runs on, kept in one place: one
// source file per system implements these, plataforma_posix.cpp for Linux and
// the other X11 desktops, plataforma_windows.cpp for Windows, plataforma_web.cpp
// for the browser; the build picks the one for its target.
#pragma once

#include <cstddef>
#include <vector>

// Reads the whole of a regular file of 1 to `maximo` bytes into `datos`. The
// file is opened without blocking, so a named pipe in its place cannot hang
// the caller; anything but such a file, or a failed read, gives false.
bool leerArchivoRegular(const char* nombre, std::size_t maximo, std::vector<unsigned char>& datos);

// Makes current the folder the fonts are read from, before they are read: on
// Windows the exe's own folder, wherever it was started from; on Linux the
// launcher has already changed to the fonts' folder, and nothing changes.
void irALaCarpetaDelPrograma();

// Keeps each large block of memory in a mapping of its own, given back to the
// system when it is freed, where the C library would otherwise keep it.
void fijarUmbralDeMapeo();

// Gives the window what the desktop shows of it besides its title, before
// the graphics mode creates it.
void prepararVentanaDelSistema();

// Opens the game's window, its picture `ancho` x `alto` as the game draws it
// on `screen`: on a desktop scaled above 100 % the window shows it enlarged a
// whole number of times, each pixel a square block, and `screen` stays a
// bitmap of `ancho` x `alto` (GRAVANE_ESCALA fixes the number). The library's
// set_gfx_mode status: 0, or not 0 with allegro_error saying why.
int abrirVentana(int ancho, int alto);

// Whether the game's window is minimised, where a frame drawn would not be
// seen (the game plays on behind it).
bool ventanaMinimizada();

// The seed of the piece draw: the clock, or the number GRAVANE_SEMILLA holds
// when that environment variable is set to one, a fixed draw for the tests and
// the README's picture (semilla.cpp, the same on every system).
unsigned semillaDelAzar();

// Whether the system wants the game in its pause now: the browser while the
// page is hidden, where it cannot keep the game's clock (a desktop plays on in
// the background); on every system once after a pad went away during play
// (pausaPedidaPorMando, taken by the call).
bool pausaDelSistema();

// What the game is doing, for a system that shows it to someone else: the
// browser page tells the site framing it (playing, paused, a game lost, the
// program leaving, each with the score). Nothing on a desktop.
enum class EstadoDelJuego { jugando, enPausa, partidaPerdida, saliendo };
void contarEstadoDelJuego(EstadoDelJuego estado, int puntos);
