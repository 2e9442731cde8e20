#!/usr/bin/env bash
# Runs the test command (HACKING.md) on a Debian where nothing was installed by hand:
# bootstraps a minimal Debian 12 or 13 into a temporary folder, puts a clone of this
# checkout's HEAD in it and runs `bash tools/run.sh test` there as root, with no display.
#   sudo bash tools/debian_nueva.sh 12|13
# Under CI (CI=true, as tests/etapas/90-debian-13.sh runs it) that run is the second one:
# GRAVANE_SEGUNDA_VUELTA=1 there skips the stages that the first run covers
# (tests/comun/segunda_vuelta.sh), and the Windows stage takes the first run's exe from
# build-windows/ when there is one; otherwise it runs everything.
# Its exit status is that run's. Everything it mounted and made goes away at the end, also
# when it is interrupted. The packages come from the Debian mirror that this machine's own
# apt sources name; ESPEJO=URL gives another one.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quien=debian_nueva

case "${1:-}" in
12 | 13) ;;
*)
    echo "usage: tools/debian_nueva.sh 12|13" >&2
    exit 2
    ;;
esac

. "$raiz/tools/sistema_debian.sh"
sistema_requisitos
sistema_crear "debian-$1" "$1"
sistema_clonar

inicio=$SECONDS
estado=0
vuelta=
[ "${CI:-}" != true ] || vuelta='GRAVANE_SEGUNDA_VUELTA=1 '
# The second run tests the first run's Windows exe under this release's Wine, when the
# first run built one (tests/etapas/40-windows.sh builds it there otherwise).
windows=$raiz/build-windows
if [ -n "$vuelta" ] && [ -f "$windows/gravane.exe" ] && [ -f "$windows/version.txt" ] &&
    [ -f "$windows/pruebas/sonda.exe" ]; then
    mkdir -p "$sistema/root/gravane-windows/pruebas"
    cp "$windows/gravane.exe" "$windows/version.txt" "$sistema/root/gravane-windows/"
    cp "$windows/pruebas/sonda.exe" "$sistema/root/gravane-windows/pruebas/"
    vuelta+='GRAVANE_WINDOWS_HECHO=/root/gravane-windows '
fi
sistema_ejecutar "${vuelta}exec bash tools/run.sh test" || estado=$?
echo "debian_nueva: the test command on Debian $1 took $((SECONDS - inicio)) s and ended with status $estado"
exit "$estado"
