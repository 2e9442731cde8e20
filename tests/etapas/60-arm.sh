#!/usr/bin/env bash
# ctest-label: arm
# The game for ARM, both architectures one after the other: each cross-built on
# a freshly bootstrapped Debian 12 and tested under qemu-user (tools/arm.sh):
# the unit tests with the death tests, the window tests, the first frame
# against the native build's, and the Debian package into build-arm64/ and
# build-armhf/. It needs root and a Debian mirror; on the fresh Debian of the
# test command (tools/debian_nueva.sh) it does not run again.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ -n "${GRAVANE_DEBIAN_NUEVA:-}" ]; then
    echo "arm: skipped: this is the fresh Debian of tools/debian_nueva.sh; the ARM stage runs on the host"
    exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "arm: skipped: bootstrapping the ARM systems needs root"
    exit 77
fi
# Both at once: much of each is the mirror's and the disk's time, not the
# processor's. Each one's output is shown whole when both have ended.
declare -A hijos
for arq in arm64 armhf; do
    mkdir -p "$raiz/build-$arq"
    bash "$raiz/tools/run.sh" arm "$arq" >"$raiz/build-$arq/arm.log" 2>&1 </dev/null &
    hijos[$arq]=$!
done
# Failed if either failed; else skipped (77) if either could not do everything
# here (its Summary line says what); else passed.
estado=0
for arq in arm64 armhf; do
    resultado=0
    wait "${hijos[$arq]}" || resultado=$?
    echo "== arm $arq: tools/run.sh arm $arq ended with status $resultado"
    cat "$raiz/build-$arq/arm.log"
    case "$resultado" in
    0) ;;
    77) [ "$estado" -ne 0 ] || estado=77 ;;
    *) estado=1 ;;
    esac
done
exit "$estado"
