#!/usr/bin/env bash
# The game for ARM, cross-built on a freshly bootstrapped Debian 12 and tested
# under qemu-user:
#   bash tools/arm.sh arm64|armhf [FOLDER]     (tools/run.sh arm calls it)
# The bootstrapped system holds the cross compiler, the ARM libraries and
# Debian's qemu-user-static, and is the sysroot qemu runs the ARM programs in.
# On it: the CMake cross-build (cmake/ARCH.cmake) with the tests, and the unit
# tests under qemu. On this machine's X server: the window tests (the same
# modules as the native build's, with a script that starts the ARM game under
# qemu as the binary) and the first frame against the native build's. Then the
# Debian package, cross-built from the source package. The .deb and the logs go
# to FOLDER (build-ARCH/). One system per architecture: the ARM -dev packages
# of arm64 and armhf cannot be installed side by side.
# The death tests re-execute the test program, which needs qemu registered in
# binfmt_misc: a private one, in a user namespace (Linux 6.7 and later), never
# this machine's. Where there is none they are skipped and counted as such.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quien=arm

case "${1:-}" in
arm64) triplete=aarch64-linux-gnu qemu=qemu-aarch64-static binfmt=qemu-aarch64 ;;
armhf) triplete=arm-linux-gnueabihf qemu=qemu-arm-static binfmt=qemu-arm ;;
*)
    echo "usage: tools/arm.sh arm64|armhf [FOLDER]" >&2
    exit 2
    ;;
esac
arq=$1
mkdir -p "${2:-$raiz/build-$arq}"
salida=$(cd "${2:-$raiz/build-$arq}" && pwd)
rm -f "$salida"/gravane_*.deb

. "$raiz/tools/sistema_debian.sh"
sistema_requisitos
inicio=$SECONDS
sistema_crear "arm-$arq" 12
sistema_clonar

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

t0=$SECONDS
sistema_ejecutar "cmake -S . -B build-$arq -DCMAKE_TOOLCHAIN_FILE=cmake/$arq.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVANE_TESTS=ON >/dev/null &&
    cmake --build build-$arq -j$(($(nproc) < 6 ? $(nproc) : 6))" >"$salida/compilar.log" 2>&1 || {
    tail -n 30 "$salida/compilar.log" >&2
    echo "arm: the cross-build failed" >&2
    exit 1
}
obra=$sistema/root/gravane/build-$arq
file -b "$obra/gravane" 2>/dev/null || true
echo "arm: cross-built in $((SECONDS - t0)) s"

estado=0
pasaron=0
fallaron=0
omitidas=0
saltadas=()
paso() {
    local t0=$SECONDS que=$1
    shift
    if "$@" >>"$salida/pruebas.log" 2>&1; then
        echo "== arm $arq: $que: passed in $((SECONDS - t0)) s"
        pasaron=$((pasaron + 1))
    else
        echo "== arm $arq: $que: FAILED (see $salida/pruebas.log)"
        fallaron=$((fallaron + 1))
        estado=1
    fi
}
: >"$salida/pruebas.log"

# The unit tests, each case in its own process under qemu. With qemu in a
# private binfmt_misc (flags F: the interpreter opened now, from this
# machine's path; C: credentials of the program) the death tests' re-exec
# runs too; the user namespace that owns it is dropped with the run.
unitarias="cd /root/gravane/build-$arq && ctest -L unit --output-on-failure -j$(($(nproc) < 6 ? $(nproc) : 6)) --timeout 300"
registro=$(awk -F: -v q="$sistema/opt/qemu/usr/bin/$qemu" '{ $7 = q; $8 = "FC"; print }' OFS=: \
    "$sistema/opt/qemu/usr/lib/binfmt.d/$binfmt.conf" 2>/dev/null) || registro=
binfmt_privado() {
    [ -n "$registro" ] || return 1
    mkdir -p "$carpeta/binfmt"
    unshare --user --map-root-user --mount -- bash -c '
        mount -t binfmt_misc binfmt_misc "$1" 2>/dev/null || exit 1
        printf "%s" "$2" >"$1/register" || exit 1
        exit 0' _ "$carpeta/binfmt" "$registro"
}
unitarias_binfmt() {
    unshare --user --map-root-user --mount -- bash -c '
        mount -t binfmt_misc binfmt_misc "$1" && printf "%s" "$2" >"$1/register" || exit 1
        exec chroot "$3" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            bash -c "$4"' _ "$carpeta/binfmt" "$registro" "$sistema" "$unitarias"
}
if binfmt_privado; then
    paso "unit tests, death tests included (private binfmt_misc)" unitarias_binfmt
else
    muertes=$(sistema_ejecutar "cd /root/gravane/build-$arq && ctest -N -L unit -R DeathTest" |
        sed -n 's/^Total Tests: *//p')
    echo "== arm $arq: no private binfmt_misc here (a user namespace of Linux 6.7 or later):" \
        "the ${muertes:-?} death tests are skipped"
    omitidas=$((omitidas + ${muertes:-1}))
    saltadas+=("${muertes:-?} death tests (no private binfmt_misc)")
    paso "unit tests but the death tests" sistema_ejecutar "$unitarias -E DeathTest"
fi

# The ARM game as the window tests' binary: qemu with the system as sysroot.
# Beside the build's version.txt, where the tests read the window's title from.
juego=$obra/gravane-qemu
printf '#!/bin/sh\nexec %s -L %s %s "$@"\n' "$sistema/opt/qemu/usr/bin/$qemu" "$sistema" "$obra/gravane" >"$juego"
chmod 755 "$juego"
for prueba in "$raiz"/tests/window/prueba_*.py; do
    nombre=$(basename "$prueba" .py)
    paso "window tests $nombre" python3 "$prueba" "$juego" "$raiz/assets"
done
# The native build the first frame is compared with.
if [ ! -x "$raiz/build/gravane" ]; then
    cmake -S "$raiz" -B "$raiz/build" >/dev/null
    cmake --build "$raiz/build" -j6 --target gravane >/dev/null
fi
paso "first frame against the native build's" env GRAVANE_CUADRO_PNG="$salida/primer-cuadro.png" python3 "$raiz/tests/arm/prueba_primer_cuadro.py" \
    "$juego" "$raiz/build/gravane" "$raiz/assets"

# The Debian package, cross-built from the source package as the native one is
# built: the release tarball unpacked, pkg/debian laid into it as debian/.
if [ ! -f "$sistema/root/gravane/pkg/debian/control" ]; then
    echo "== arm $arq: Debian package: skipped, pkg/debian has no control file (no source package yet)"
    omitidas=$((omitidas + 1))
    saltadas+=("the Debian package (pkg/debian has no control file)")
else
    t0=$SECONDS
    fuentes=$(bash "$raiz/tools/run.sh" source "$sistema/root/paquete")
    dentro=/root/paquete/$(basename "$fuentes" .tar.gz)
    if sistema_ejecutar "cd /root/paquete && tar -xzf $(basename "$fuentes") &&
        cp -r /root/gravane/pkg/debian $dentro/debian && cd $dentro &&
        { [ -f debian/changelog ] || [ ! -f cmake/changelog_debian.cmake ] ||
          cmake -DFUENTES=. -DSALIDA=debian/changelog -DREVISION=1~deb12u1 -DDISTRIBUCION=bookworm \
            -DFECHA=\"\$(date -u -R -d @\$(cat tools/fecha_del_commit))\" -P cmake/changelog_debian.cmake; } &&
        DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq -a $arq ./ &&
        dpkg-buildpackage --host-arch $arq -us -uc -b" >"$salida/paquete.log" 2>&1 &&
        cp "$sistema"/root/paquete/gravane_*_"$arq".deb "$salida/"; then
        echo "== arm $arq: Debian package: passed in $((SECONDS - t0)) s: $(cd "$salida" && ls gravane_*.deb)"
        pasaron=$((pasaron + 1))
    else
        tail -n 20 "$salida/paquete.log"
        echo "== arm $arq: Debian package: FAILED (see $salida/paquete.log)"
        fallaron=$((fallaron + 1))
        estado=1
    fi
fi

# With GRAVANE_ARM_MEDIR=1, bench/medir.py's figures under qemu: the ARM game
# and the ARM floors, each started through qemu, with this machine's screen
# reader. They say what qemu costs here, not what a Raspberry Pi does.
if [ -n "${GRAVANE_ARM_MEDIR:-}" ]; then
    banco=$obra/medir
    mkdir -p "$banco"
    # The frame micro-benchmarks (costes_cuadro) are left out: they stop under qemu.
    for programa in piso_juego piso_espera sin_asignaciones; do
        printf '#!/bin/sh\nexec %s -L %s %s "$@"\n' "$sistema/opt/qemu/usr/bin/$qemu" "$sistema" \
            "$obra/bench/$programa" >"$banco/$programa"
        chmod 755 "$banco/$programa"
    done
    cmake -S "$raiz" -B "$raiz/build-bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$raiz/build-bench" -j6 --target sondeo >/dev/null
    cp "$raiz/build-bench/bench/sondeo" "$banco/"
    python3 "$raiz/bench/medir.py" --binarios "$banco" --juego "$juego" --assets "$raiz/assets" \
        --segundos "${GRAVANE_ARM_SEGUNDOS:-10}" --espera 5 --repeticiones 3 --arranques 5 \
        >"$salida/medidas.txt" 2>&1 || echo "arm $arq: measuring failed (see $salida/medidas.txt)"
    sed -n '/^Measured/,$p' "$salida/medidas.txt"
fi

echo "arm $arq: $((SECONDS - inicio)) s in all"
# A run where something could not be done here but nothing failed exits 77, as
# the test command's stages do, so that it counts as skipped, not as passed.
if [ "$omitidas" -gt 0 ]; then
    que=$(printf '%s; ' "${saltadas[@]}")
    echo "Summary: $pasaron passed, $fallaron failed, $omitidas skipped: ${que%; }"
    [ "$estado" -ne 0 ] || estado=77
else
    echo "Summary: $pasaron passed, $fallaron failed"
fi
exit "$estado"
