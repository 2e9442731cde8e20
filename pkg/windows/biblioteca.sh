#!/usr/bin/env bash
# Cross-builds the game's library, Allegro 4.4.3.1 from Debian's source package,
# as a static library for 64-bit Windows, with the project's patches applied.
#   pkg/windows/biblioteca.sh PREFIX
# installs it into PREFIX (include/, lib/liballeg.a) and does nothing when PREFIX
# already holds this very build. The source comes through a private apt
# configuration kept next to PREFIX; the machine's own is only read, for its mirror.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
destino=${1:?usage: biblioteca.sh PREFIX}
# The source's version, tarball and SHA-256, and its fetching, shared with the browser build.
. "$raiz/tools/fuente_allegro.sh"
version=$version_allegro
tarball=$tarball_allegro
# The project's patches to the library, applied in name order:
#   dinput-sin-emulados.patch   keys and mouse under Wine, which lacks the emulated devices
#   direcciones-64-bits.patch   pixel addresses that fit a 64-bit pointer
#   raton-fuera-quieto.patch    no pointer redraw every 10 ms while the pointer is off the window
#   salida-sin-bloqueo.patch    leaving the window without a deadlock with the window thread
parches=("$raiz"/pkg/windows/*.patch)

# What the cached build was made from: the version, the patch and this script.
huella=$( (echo "$version"; cat "${parches[@]}" "${BASH_SOURCE[0]}" "$raiz/cmake/mingw-w64.cmake") | sha256sum | cut -d' ' -f1)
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

tar -xzf "$trabajo/fuente/$tarball" -C "$trabajo/fuente"
fuente=$trabajo/fuente/allegro-$version
for parche in "${parches[@]}"; do
    patch -d "$fuente" -p1 --forward --quiet <"$parche" || falla "the patch $parche does not apply"
done

echo "Building the library for Windows (static)"
cmake -S "$fuente" -B "$trabajo/obra" -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$destino" -DSHARED=OFF \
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
