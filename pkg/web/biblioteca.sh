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

# What the cached build was made from: the version, every patch, this script
# and the compiler's version.
huella=$( (echo "$version_allegro"; cat "${parches[@]}" "${BASH_SOURCE[0]}"; emcc --version | head -n 1) |
    sha256sum | cut -d' ' -f1)
if [ -f "$destino/lib/liballeg.a" ] && [ "$(cat "$destino/.huella" 2>/dev/null)" = "$huella" ]; then
    exit 0
fi

falla() {
    echo "biblioteca.sh: $*" >&2
    exit 1
}

trabajo=$destino.trabajo
rm -rf "$trabajo" "$destino"
traer_fuente_allegro "$trabajo"

tar -xzf "$trabajo/fuente/$tarball_allegro" -C "$trabajo/fuente"
fuente=$trabajo/fuente/allegro-$version_allegro
for parche in "${parches[@]}"; do
    patch -d "$fuente" -p1 --forward --quiet <"$parche" || falla "the patch $parche does not apply"
done

# RT_LIBRARY: the look-up of a clock library finds nothing in Emscripten's
# system; the browser's sources need none.
echo "Building the library for the browser (static, Emscripten)"
emcmake cmake -S "$fuente" -B "$trabajo/obra" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$destino" -DSHARED=OFF -DWANT_X11=OFF -DWANT_MODULES=OFF \
    -DWANT_OSS=OFF -DWANT_ALSA=OFF -DWANT_JACK=OFF -DWANT_SGIAUDIO=OFF -DRT_LIBRARY=rt \
    -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF \
    -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF \
    >"$trabajo/cmake.log" 2>&1 || {
    cat "$trabajo/cmake.log" >&2
    falla "configuring the library failed"
}
cmake --build "$trabajo/obra" -j"$(nproc)" >"$trabajo/build.log" 2>&1 || {
    tail -40 "$trabajo/build.log" >&2
    falla "building the library failed"
}
cmake --install "$trabajo/obra" >"$trabajo/install.log" 2>&1 || {
    cat "$trabajo/install.log" >&2
    falla "installing the library failed"
}
[ -f "$destino/lib/liballeg.a" ] || falla "the build left no $destino/lib/liballeg.a"
echo "$huella" >"$destino/.huella"
rm -rf "$trabajo"
