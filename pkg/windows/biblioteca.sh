#!/usr/bin/env bash
# Cross-builds the game's library, Allegro 4.4.3.1 from Debian's source package,
# as a static library for 64-bit Windows, with the project's patches applied.
#   pkg/windows/biblioteca.sh PREFIX
# installs it into PREFIX (include/, lib/liballeg.a) and does nothing when PREFIX
# already holds this very build. The source's tarball is fetched once and kept
# (tools/fuente_allegro.sh says where), the patched tree next to PREFIX.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
destino=${1:?usage: biblioteca.sh PREFIX}
# The source, its fetching and the library's build steps, shared with the browser build.
. "$raiz/tools/fuente_allegro.sh"
# The project's patches to the library, applied in name order:
#   dinput-sin-emulados.patch   keys and mouse under Wine, which lacks the emulated devices
#   direcciones-64-bits.patch   pixel addresses that fit a 64-bit pointer
#   raton-fuera-quieto.patch    no pointer redraw every 10 ms while the pointer is off the window
#   salida-sin-bloqueo.patch    leaving the window without a deadlock with the window thread
#   ventana-por-monitor.patch   the window where Windows puts it on a monitor of another DPI, its
#                               frame counted at the window's DPI, kept on its own monitor
parches=("$raiz"/pkg/windows/*.patch)

# What the source tree and the build are made from: the version, every patch,
# this script, the shared build steps and the toolchain file.
arbol=$( (echo "$version_allegro"; cat "${parches[@]}" "${BASH_SOURCE[0]}" "$raiz/tools/fuente_allegro.sh" \
    "$raiz/cmake/mingw-w64.cmake") | sha256sum | cut -d' ' -f1)
huella=$arbol
biblioteca_hecha && exit 0

preparar_fuente_allegro "${parches[@]}"
echo "Building the library for Windows (static)"
construir_biblioteca cmake -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-w64.cmake"
