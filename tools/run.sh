#!/usr/bin/env bash
# Sets up a Debian machine for the game and then plays it or tests it.
#   tools/run.sh play   install what is missing, build, start the game
#   tools/run.sh test   the same set-up plus the test tools, then every test
#   tools/run.sh windows   cross-build the Windows exe, zip and installer in build-windows/
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
modo=${1:-play}

paquetes_de() {
    grep -v -e '^#' -e '^[[:space:]]*$' "$raiz/tools/$1"
}

# Installs the packages that dpkg does not report as installed, through sudo
# when not root.
instalar() {
    local faltan=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
    done
    [ ${#faltan[@]} -eq 0 ] && return 0
    local como=()
    [ "$(id -u)" -eq 0 ] || como=(sudo)
    echo "Installing: ${faltan[*]}"
    "${como[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${como[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${faltan[@]}" </dev/null
}

compilar() {
    cmake -S "$raiz" -B "$raiz/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$raiz/build" -j"$(nproc)"
}

case "$modo" in
play)
    mapfile -t lista < <(paquetes_de paquetes.txt)
    instalar "${lista[@]}"
    compilar -DGRAVANE_TESTS=OFF
    # The game reads its fonts from the working directory.
    cd "$raiz/assets"
    exec "$raiz/build/gravane"
    ;;
test)
    mapfile -t lista < <(paquetes_de paquetes.txt; paquetes_de paquetes-pruebas.txt)
    instalar "${lista[@]}"
    compilar -DGRAVANE_TESTS=ON
    cd "$raiz/build"
    # ctest's own count, then one each for the longer runs after it; the last
    # line sums them up.
    estado=0
    ctest --output-on-failure -j"$(nproc)" --timeout 600 | tee "$raiz/build/ctest.log" || estado=1
    pasaron=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$raiz/build/ctest.log" | awk '{print $1 - $2}')
    fallaron=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of.*/\1/p' "$raiz/build/ctest.log")
    pasaron=${pasaron:-0}
    fallaron=${fallaron:-1}
    for extra in "$raiz"/tools/pruebas.d/*.sh; do
        [ -e "$extra" ] || continue
        echo "== $(basename "$extra")"
        if bash "$extra"; then
            pasaron=$((pasaron + 1))
        else
            echo "== $(basename "$extra"): FAILED"
            fallaron=$((fallaron + 1))
            estado=1
        fi
    done
    echo "Summary: $pasaron passed, $fallaron failed"
    exit "$estado"
    ;;
windows)
    mapfile -t lista < <(paquetes_de paquetes-windows.txt)
    instalar "${lista[@]}"
    # The library is built once and kept in build-windows/allegro.
    bash "$raiz/tools/windows/biblioteca.sh" "$raiz/build-windows/allegro"
    cmake -S "$raiz" -B "$raiz/build-windows" -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-w64.cmake" \
        -DGRAVANE_ALLEGRO_WINDOWS="$raiz/build-windows/allegro" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$raiz/build-windows" -j"$(nproc)"
    ls -l "$raiz"/build-windows/gravane.exe "$raiz"/build-windows/gravane-*-win64.zip "$raiz"/build-windows/gravane-*-win64-setup.exe
    ;;
*)
    echo "usage: tools/run.sh play|test|windows" >&2
    exit 2
    ;;
esac
