#!/usr/bin/env bash
# The game's Debian package for ARM, cross-built on a freshly bootstrapped
# Debian 12 from the source tarball:
#   bash tools/arm.sh [--pruebas] arm64|armhf [FOLDER [TARBALL]]
# (tools/run.sh arm calls it). The bootstrapped system holds the cross
# compiler, the ARM libraries and Debian's qemu-user-static. The package is
# cross-built from the source package as the native one is built
# (dpkg-buildpackage --host-arch ARCH, profiles cross and nocheck), from
# TARBALL (HEAD's, made here, when none is given); the .deb, dbgsym .deb,
# .buildinfo and .changes and the logs go to FOLDER (build-ARCH/). One system
# per architecture: the ARM -dev packages of arm64 and armhf cannot be
# installed side by side.
# --pruebas first runs the ARM build's tests on the same system
# (tests/arm/pruebas.sh, as tests/etapas/60-arm.sh asks): it then exits 77 when
# some of them could not run here and none failed.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# fuentes, arbol_debian and fecha_del_commit: tools/run.sh's own.
. "$raiz/tools/run.sh"
quien=arm

pruebas=
if [ "${1:-}" = --pruebas ]; then
    pruebas=1
    shift
fi
case "${1:-}" in
arm64) triplete=aarch64-linux-gnu qemu=qemu-aarch64-static binfmt=qemu-aarch64 ;;
armhf) triplete=arm-linux-gnueabihf qemu=qemu-arm-static binfmt=qemu-arm ;;
*)
    echo "usage: tools/arm.sh [--pruebas] arm64|armhf [FOLDER [TARBALL]]" >&2
    exit 2
    ;;
esac
arq=$1
mkdir -p "${2:-$raiz/build-$arq}"
salida=$(cd "${2:-$raiz/build-$arq}" && pwd)
rm -f "$salida"/gravane*_"$arq".deb "$salida"/gravane_*_"$arq".buildinfo "$salida"/gravane_*_"$arq".changes
if [ -n "${3:-}" ]; then
    tarball=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
else
    tarball=$(fuentes "$salida")
fi

. "$raiz/tools/sistema_debian.sh"
sistema_requisitos
inicio=$SECONDS
sistema_crear "arm-$arq" 12
echo "arm: building from $(basename "$tarball")"
# The tarball's tree is the build with the tests (and where sistema_ejecutar's
# commands start).
mkdir -p "$sistema/root/gravane"
tar -xzf "$tarball" --strip-components=1 -C "$sistema/root/gravane"

# The package list with this architecture's names.
paquetes=$(grep -v -e '^#' -e '^[[:space:]]*$' "$raiz/pkg/paquetes/arm.txt" |
    sed -e "s/ARCH/$arq/" -e "s/TRIPLETE/$triplete/" | tr '\n' ' ')
t0=$SECONDS
# qemu unpacked, not installed: no maintainer script of it runs, so nothing
# registers it with this machine's kernel.
sistema_ejecutar "dpkg --add-architecture $arq && apt-get -qq update &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $paquetes &&
    cd /var/cache/apt/archives && apt-get download -qq qemu-user-static &&
    dpkg-deb -x qemu-user-static_*.deb /opt/qemu && rm qemu-user-static_*.deb &&
    ln -s /opt/qemu/usr/bin/$qemu /usr/local/bin/$qemu" \
    >"$salida/instalar.log" 2>&1 || {
    tail -n 30 "$salida/instalar.log" >&2
    echo "arm: installing the cross toolchain failed" >&2
    exit 1
}
echo "arm: cross toolchain and $arq libraries installed in $((SECONDS - t0)) s"

estado=0
if [ -n "$pruebas" ]; then
    . "$raiz/tests/arm/pruebas.sh"
fi

# The changelog written here, for the system's Debian release, with the time
# of the commit the tarball carries.
t0=$SECONDS
mkdir -p "$sistema/root/paquete"
unidad=$(SOURCE_DATE_EPOCH=$(tar -xzOf "$tarball" --wildcards '*/tools/fecha_del_commit') \
    arbol_debian "$tarball" "$sistema/root/paquete" "$sistema/etc/os-release")
dentro=/root/paquete/$(basename "$unidad")
if sistema_ejecutar "cd $dentro &&
    DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq -a $arq -P cross,nocheck ./ &&
    DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage --host-arch $arq -Pcross,nocheck -us -uc -b" \
    >"$salida/paquete.log" 2>&1; then
    cp "$sistema"/root/paquete/gravane*_"$arq".deb "$sistema"/root/paquete/gravane_*_"$arq".buildinfo \
        "$sistema"/root/paquete/gravane_*_"$arq".changes "$salida/"
    echo "arm $arq: Debian package in $((SECONDS - t0)) s: $(cd "$salida" && echo gravane[-_]*)"
else
    tail -n 20 "$salida/paquete.log"
    echo "arm $arq: the Debian package FAILED (see $salida/paquete.log)"
    estado=1
fi

echo "arm $arq: $((SECONDS - inicio)) s in all"
exit "$estado"
