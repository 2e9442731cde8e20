#!/usr/bin/env bash
# ctest-label: arm
# The game for ARM, both architectures at once, each on a freshly bootstrapped
# Debian 12 (tools/arm.sh --pruebas): cross-built and tested under qemu-user
# (the unit tests with the death tests, the window test modules, the first
# frame against the native build's, counted by ctest: tests/arm/pruebas.sh),
# then its Debian package cross-built; both from one source tarball of HEAD.
# Everything goes to the build folder's arm-arm64/ and arm-armhf/. It needs
# root and a Debian mirror; on the fresh Debian of the test command
# (tools/debian_nueva.sh) it does not run again, and GRAVANE_SIN_ARM=1 leaves
# it out (two debootstraps of about 1.3 GB), as it does the release's ARM packages.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
construccion=${GRAVANE_CONSTRUCCION:-$raiz/build}
if [ -n "${GRAVANE_DEBIAN_NUEVA:-}" ]; then
    echo "arm: skipped: this is the fresh Debian of tools/debian_nueva.sh; the ARM stage runs on the host"
    exit 77
fi
if [ "${GRAVANE_SIN_ARM:-}" = 1 ]; then
    echo "arm: skipped: GRAVANE_SIN_ARM=1 leaves the ARM builds out"
    exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "arm: skipped: bootstrapping the ARM systems needs root"
    exit 77
fi
tarball=$(bash "$raiz/tools/run.sh" source "$construccion/arm")
# Both at once: much of each is the mirror's and the disk's time, not the
# processor's. Each one's output is shown whole when both have ended.
declare -A hijos
for arq in arm64 armhf; do
    mkdir -p "$construccion/arm-$arq"
    GRAVANE_CONSTRUCCION=$construccion bash "$raiz/tools/arm.sh" --pruebas "$arq" "$construccion/arm-$arq" \
        "$tarball" >"$construccion/arm-$arq/arm.log" 2>&1 </dev/null &
    hijos[$arq]=$!
done
# Failed if either failed; else skipped (77) if either could not do everything
# here (its log says what); else passed.
estado=0
for arq in arm64 armhf; do
    resultado=0
    wait "${hijos[$arq]}" || resultado=$?
    cat "$construccion/arm-$arq/arm.log"
    echo "== arm $arq: tools/arm.sh --pruebas $arq ended with status $resultado"
    case "$resultado" in
    0) ;;
    77) [ "$estado" -ne 0 ] || estado=77 ;;
    *) estado=1 ;;
    esac
done
exit "$estado"
