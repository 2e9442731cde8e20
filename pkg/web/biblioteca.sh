#!/usr/bin/env bash
# Builds the game's library, Allegro 4.4.3.1 from Debian's source package, for
# the browser with Debian's Emscripten, as a static library, with the browser
# platform the library lacks: the project's own source files in pkg/web/allegro/
# (the drivers, in the source's own tree) and patches to the library's own build and timer.
#   pkg/web/biblioteca.sh PREFIX
# installs it into PREFIX (include/, lib/liballeg.a) and does nothing when PREFIX
# already holds this very build; an edit of a driver recompiles that driver only.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
destino=${1:?usage: biblioteca.sh PREFIX}
. "$raiz/tools/fuente_allegro.sh"
# The patches to the library's own files, applied in name order:
#   construir-con-emscripten.patch  the browser's sources (src/web/) in place of the
#                                   Unix drivers and threads, in the library's CMake build
#   descanso-directo.patch          rest() reaches the browser's sleep by direct calls,
#                                   which Asyncify follows (cmake/web-paquete.cmake)
parches=("$raiz"/pkg/web/*.patch)
propias=$raiz/pkg/web/allegro

# What the source tree and its configuration are made from: the version, the
# patches, the names of the project's files (a new one needs a new file list),
# this script, the shared build steps and the compiler's version; and the whole
# build: that and the project's files themselves.
arbol=$( (echo "$version_allegro"; cat "${parches[@]}" "${BASH_SOURCE[0]}" "$raiz/tools/fuente_allegro.sh"
    (cd "$propias" && find . -type f | sort)
    emcc --version | sed -n 1p) | sha256sum | cut -d' ' -f1)
huella=$( (echo "$arbol"; cd "$propias" && find . -type f | sort | xargs cat) | sha256sum | cut -d' ' -f1)
biblioteca_hecha && exit 0

preparar_fuente_allegro "${parches[@]}"
copiar_fuentes_propias "$propias"
# RT_LIBRARY: the look-up of a clock library finds nothing in Emscripten's
# system; the browser's sources need none.
echo "Building the library for the browser (static, Emscripten)"
construir_biblioteca emcmake cmake -DWANT_X11=OFF -DWANT_MODULES=OFF -DWANT_OSS=OFF -DWANT_ALSA=OFF \
    -DWANT_JACK=OFF -DWANT_SGIAUDIO=OFF -DRT_LIBRARY=rt
