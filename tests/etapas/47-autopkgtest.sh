#!/usr/bin/env bash
# The package's autopkgtest suite (pkg/debian/tests/), run on the built .deb as
# Debian's migration runs it: in a Debian of this machine's release
# bootstrapped from nothing (tools/sistema_debian.sh), where autopkgtest's
# null backend installs the .deb and each test's Depends, and nothing else
# is there to hide a missing one. The packages are built from the last commit,
# so commit before running it. Needs root (debootstrap, chroot), else it is
# skipped. With GRAVANE_FUENTE_ROTA=1 it tests the tests: the .deb without
# its small font, where the first-frame test must fail with the game's own
# message, and the stage passes if it does.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
quien=autopkgtest
if [ "$(id -u)" -ne 0 ]; then
    echo "autopkgtest: needs root; skipped"
    exit 77
fi
version=$(. /etc/os-release && echo "${VERSION_ID:-}")
version=${version%%.*}
case "$version" in
12 | 13) ;;
*)
    echo "autopkgtest: runs on Debian 12 and 13, this is ${version:-not Debian}; skipped"
    exit 77
    ;;
esac
inicio=$SECONDS

. "$raiz/tools/sistema_debian.sh"
sistema_requisitos
sistema_crear autopkgtest "$version"
# The run's packages, built once for every stage that needs them by
# tests/comun/paquetes.sh; without it, packed here, into the folder that goes
# away with the system.
construccion=${GRAVANE_CONSTRUCCION:-$raiz/build}
if [ -f "$raiz/tests/comun/paquetes.sh" ]; then
    paquetes=$(bash "$raiz/tests/comun/paquetes.sh" "$construccion")
else
    paquetes=$carpeta/paquetes
    bash "$raiz/tools/run.sh" package "$paquetes" >/dev/null
fi
deb=$(echo "$paquetes"/gravane_*_amd64.deb)
dsc=$(echo "$paquetes"/gravane_*.dsc)

# The source package unpacked where the commands run: its debian/tests.
dpkg-source -q -x "$dsc" "$sistema/root/gravane" >/dev/null
cp "$deb" "$sistema/root/"
rota=${GRAVANE_FUENTE_ROTA:-}
if [ -n "$rota" ]; then
    dpkg-deb -R "$deb" "$carpeta/rota"
    rm "$carpeta/rota/usr/share/games/gravane/fuente2.pcx"
    sed -i '\|usr/share/games/gravane/fuente2.pcx|d' "$carpeta/rota/DEBIAN/md5sums"
    dpkg-deb -b "$carpeta/rota" "$sistema/root/$(basename "$deb")" >/dev/null
fi
t0=$SECONDS
registro=$carpeta/autopkgtest.log
estado=0
sistema_ejecutar "apt-get -qq update && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends autopkgtest >/dev/null &&
    autopkgtest --output-dir /root/salida /root/gravane/ /root/$(basename "$deb") -- null" \
    >"$registro" 2>&1 || estado=$?
# autopkgtest's own summary: a line for each test.
resumen=$sistema/root/salida/summary
if [ -n "$rota" ]; then
    sed 's/^/autopkgtest: /' "$resumen" || true
    if grep -qE '^primer-cuadro +FAIL' "$resumen" &&
        grep -q "message box while waiting" "$registro" &&
        grep -q "gravane: Unable to load the game's fonts" "$registro"; then
        echo "autopkgtest: without a font, primer-cuadro failed with the game's message" \
            "(autopkgtest $((SECONDS - t0)) s)"
        exit 0
    fi
    tail -n 80 "$registro"
    echo "autopkgtest: without a font, primer-cuadro did not fail with the game's message"
    exit 1
fi
if [ "$estado" -ne 0 ] || [ ! -s "$resumen" ]; then
    tail -n 80 "$registro"
    echo "autopkgtest: FAILED (status $estado) on a fresh Debian $version"
    [ "$estado" -ne 0 ] || estado=1
    exit "$estado"
fi
sed 's/^/autopkgtest: /' "$resumen"
echo "autopkgtest: $(basename "$deb") passed on a fresh Debian $version" \
    "(autopkgtest $((SECONDS - t0)) s, the whole stage $((SECONDS - inicio)) s)"
