#!/usr/bin/env bash
# Builds the game's library, Allegro 4.4.3.1 from Debian's source package, for
# the browser with Debian's Emscripten, as a static library, with the project's
# patches applied: the browser platform the library lacks.
#   pkg/web/biblioteca.sh PREFIX
# installs it into PREFIX (include/, lib/liballeg.a) and does nothing when PREFIX
# already holds this very build.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
destino=${1:?usage: biblioteca.sh PREFIX}
. "$raiz/tools/fuente_allegro.sh"
# The project's patches to the library, applied in name order:
#   construir-con-emscripten.patch  the browser's sources in place of the Unix drivers and threads
#   pantalla-en-canvas.patch        the graphics driver: the screen on the page's <canvas>
#   sistema-y-temporizador.patch    the system and timer drivers: rest() yields to the browser
#   teclado-y-raton.patch           the keyboard and mouse drivers, from the page's events
parches=("$raiz"/pkg/web/*.patch)

# What the cached build was made from: the version, every patch, this script,
# the shared build steps and the compiler's version.
huella=$( (echo "$version_allegro"; cat "${parches[@]}" "${BASH_SOURCE[0]}" "$raiz/tools/fuente_allegro.sh"
    emcc --version | head -n 1) | sha256sum | cut -d' ' -f1)
biblioteca_hecha && exit 0

preparar_fuente_allegro "${parches[@]}"
# RT_LIBRARY: the look-up of a clock library finds nothing in Emscripten's
# system; the browser's sources need none.
echo "Building the library for the browser (static, Emscripten)"
construir_biblioteca emcmake cmake -DWANT_X11=OFF -DWANT_MODULES=OFF -DWANT_OSS=OFF -DWANT_ALSA=OFF \
    -DWANT_JACK=OFF -DWANT_SGIAUDIO=OFF -DRT_LIBRARY=rt
