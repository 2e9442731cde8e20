#!/usr/bin/env bash
# ctest-label: wine
# The Windows build under Wine: builds build-windows/ (tools/run.sh windows), then
# on private X servers, each group in a fresh Wine prefix: the unpacked zip
# (contents, version information, icon, window and picture against the Linux
# build's, missing fonts), the Linux window tests against the exe (keys, pause,
# game over, Esc, close button), without and with a window manager, switching
# away and minimising, the scale on one and two monitors, a fake gamepad read
# through XInput, the installer, and damaged fonts.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
inicio=$SECONDS
# Under CI's second run, on a fresh Debian 13 (tests/comun/segunda_vuelta.sh), only what
# that release's Wine changes: the window tests, the gamepad and the damaged fonts, against the exe the
# first run built (GRAVANE_WINDOWS_HECHO, a folder with gravane.exe, version.txt and
# pruebas/sonda.exe, which tools/debian_nueva.sh copies in), or one built here when there
# is none; the zip, the installer and signing are the first run's bytes.
segunda=0
if [ "${GRAVANE_SEGUNDA_VUELTA:-}" = 1 ]; then
    segunda=1
    . "$raiz/tools/run.sh"
    mapfile -t lista < <(paquetes_de wine.txt)
    instalar "${lista[@]}"
    wine --version
fi
hecho=${GRAVANE_WINDOWS_HECHO:-}
if [ "$segunda" = 1 ] && [ -f "$hecho/gravane.exe" ] && [ -f "$hecho/pruebas/sonda.exe" ]; then
    obra=$hecho
    echo "windows: the first run's exe, $(sha256sum <"$obra/gravane.exe" | cut -c1-16)..."
else
    bash "$raiz/tools/run.sh" windows
    obra=$raiz/build-windows
    cmake --build "$obra" --target sonda
    echo "windows: built in $((SECONDS - inicio)) s"
fi

# The Linux build the picture is compared with: the folder ctest runs this stage from,
# which the test command has built; by hand, build/.
construccion=${GRAVANE_CONSTRUCCION:-$raiz/build}
if [ "$segunda" = 0 ] && [ ! -x "$construccion/gravane" ]; then
    cmake -S "$raiz" -B "$construccion" >/dev/null
    cmake --build "$construccion" -j"$(nproc)" --target gravane
fi

estado=0
paso() {
    local t0=$SECONDS
    echo "== windows: $1"
    shift
    if "$@"; then
        echo "== windows: passed in $((SECONDS - t0)) s"
    else
        echo "== windows: FAILED"
        estado=1
    fi
}
# The modules that tests/window/modulos.txt runs with word $1, by their names.
modulos_de() {
    awk -v uso="$1" '!/^[[:space:]]*(#|$)/ {
        for (i = 2; i <= NF; i++) if ($i == uso) { n = $1; sub(/.*\//, "", n); sub(/\.py$/, "", n); print n }
    }' "$raiz/tests/window/modulos.txt"
}
mapfile -t sin_gestor < <(modulos_de wine)
mapfile -t con_gestor < <(modulos_de wine-gestor)
pruebas=$raiz/tests/wine
if [ "$segunda" = 0 ]; then
    paso "a prefix that fails to start is made again" python3 "$pruebas/prueba_prefijo.py"
    paso "the zip" python3 "$pruebas/prueba_zip.py" "$obra" "$construccion/gravane" "$obra/pruebas/sonda.exe"
fi
paso "the window tests under Wine" python3 "$pruebas/ventana_wine.py" "$obra/gravane.exe" "$raiz/assets" \
    "${sin_gestor[@]}"
# Under openbox, as on a desktop: every way out, and switching away and back.
paso "the window tests under Wine with a window manager" python3 "$pruebas/ventana_wine.py" --gestor \
    "$obra/gravane.exe" "$raiz/assets" "${con_gestor[@]}"
# A fake Xbox 360 pad read through XInput (the script runs itself under umockdev).
paso "the gamepad under Wine" python3 "$pruebas/prueba_mando_wine.py" "$obra/gravane.exe" "$raiz/assets"
if [ "$segunda" = 0 ]; then
    paso "the installer" python3 "$pruebas/prueba_instalador.py" "$obra"
    # Signed with a throwaway certificate, in a build folder of its own.
    paso "signing" bash "$pruebas/prueba_firma.sh" "$obra"
fi
paso "damaged fonts" python3 "$pruebas/fuentes_danadas_wine.py" "$obra/gravane.exe" "$raiz/assets" \
    "$obra/pruebas/sonda.exe"
echo "windows: done in $((SECONDS - inicio)) s"
exit $estado
