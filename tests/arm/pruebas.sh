# shellcheck shell=bash disable=SC2154  # raiz, sistema, salida, arq, qemu, binfmt: tools/arm.sh's
# The ARM build's tests, sourced by tools/arm.sh --pruebas on its bootstrapped
# system (tests/etapas/60-arm.sh): the CMake cross-build (cmake/ARCH.cmake)
# with the tests there, then one ctest run on this machine, of a test list
# written into FOLDER/pruebas/: the unit tests in the system under qemu (the
# death tests apart, tests/arm/unitarias.sh), the window test modules that
# tests/window/modulos.txt marks "arm" against the ARM game started by qemu
# on this machine's X server, and the first frame against the native build's
# (the one of $GRAVANE_CONSTRUCCION, build/ by default). Sets estado: 1 when a
# test failed, else 77 when one could not run here, else 0.

t0=$SECONDS
tareas=$(($(nproc) < 6 ? $(nproc) : 6))
sistema_ejecutar "cmake -S . -B build-$arq -DCMAKE_TOOLCHAIN_FILE=cmake/$arq.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVANE_TESTS=ON >/dev/null &&
    cmake --build build-$arq -j$tareas" >"$salida/compilar.log" 2>&1 || {
    tail -n 30 "$salida/compilar.log" >&2
    echo "arm: the cross-build failed" >&2
    exit 1
}
obra=$sistema/root/gravane/build-$arq
file -b "$obra/gravane" 2>/dev/null || true
echo "arm: cross-built with the tests in $((SECONDS - t0)) s"

# The ARM game as the window tests' binary: qemu with the system as sysroot.
# Beside the build's version.txt, where the tests read the window's title from.
juego=$obra/gravane-qemu
printf '#!/bin/sh\nexec %s -L %s %s "$@"\n' "$sistema/opt/qemu/usr/bin/$qemu" "$sistema" "$obra/gravane" >"$juego"
chmod 755 "$juego"
# The native build the first frame is compared with.
nativa=${GRAVANE_CONSTRUCCION:-$raiz/build}
if [ ! -x "$nativa/gravane" ]; then
    cmake -S "$raiz" -B "$nativa" >/dev/null
    cmake --build "$nativa" -j"$tareas" --target gravane >/dev/null
fi

# The list, in ctest's own language; each argument a bracket argument.
lista=$salida/pruebas
rm -rf "$lista"
mkdir -p "$lista"
# (name, command...)
prueba() {
    local nombre=$1 a
    shift
    printf 'add_test(%s' "$nombre"
    for a in "$@"; do printf ' [==[%s]==]' "$a"; done
    printf ')\nset_tests_properties(%s PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)\n' "$nombre"
}
{
    prueba arm.unitarias bash "$raiz/tests/arm/unitarias.sh" "$sistema" /root/gravane/build-$arq "$binfmt" sin-muertes
    prueba arm.muertes bash "$raiz/tests/arm/unitarias.sh" "$sistema" /root/gravane/build-$arq "$binfmt" muertes
    while read -r ruta _; do
        nombre=$(basename "$ruta" .py)
        prueba "arm.ventana.${nombre#prueba_}" python3 "$raiz/tests/$ruta" "$juego" "$raiz/assets"
    done < <(awk '!/^#/ { for (i = 2; i <= NF; i++) if ($i == "arm") print $1 }' "$raiz/tests/window/modulos.txt")
    prueba arm.primer_cuadro env GRAVANE_CUADRO_PNG="$salida/primer-cuadro.png" python3 \
        "$raiz/tests/arm/prueba_primer_cuadro.py" "$juego" "$nativa/gravane" "$raiz/assets"
    # The two unit runs share the build's ctest files: one at a time.
    echo 'set_tests_properties(arm.unitarias arm.muertes PROPERTIES RESOURCE_LOCK construccion)'
} >"$lista/CTestTestfile.cmake"

t0=$SECONDS
estado=0
esperar ctest --test-dir "$lista" --output-on-failure -j3 >"$salida/pruebas.log" 2>&1 || estado=1
# ctest's own count and what did not pass.
grep -E '^[0-9]+% tests passed|\((Failed|Skipped|Timeout|Not Run)\)$|Total Test time' "$salida/pruebas.log" |
    sed "s/^/arm $arq: /"
if [ "$estado" -eq 0 ] && grep -q '(Skipped)$' "$salida/pruebas.log"; then
    estado=77
fi
echo "arm $arq: tests in $((SECONDS - t0)) s (the whole output: $salida/pruebas.log)"

# With GRAVANE_ARM_MEDIR=1, bench/medir.py's figures under qemu: the ARM game
# and the ARM floors, each started through qemu, with this machine's screen
# reader. They say what qemu costs here, not what a Raspberry Pi does.
if [ -n "${GRAVANE_ARM_MEDIR:-}" ]; then
    banco=$obra/medir
    mkdir -p "$banco"
    # The frame micro-benchmarks (costes_cuadro) are left out: they stop under qemu.
    for programa in bench/piso_juego bench/piso_espera tests/reliability/sin_asignaciones; do
        printf '#!/bin/sh\nexec %s -L %s %s "$@"\n' "$sistema/opt/qemu/usr/bin/$qemu" "$sistema" \
            "$obra/$programa" >"$banco/${programa##*/}"
        chmod 755 "$banco/${programa##*/}"
    done
    cmake -S "$raiz" -B "$raiz/build-bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$raiz/build-bench" -j6 --target sondeo >/dev/null
    cp "$raiz/build-bench/bench/sondeo" "$banco/"
    python3 "$raiz/bench/medir.py" --binarios "$banco" --juego "$juego" --assets "$raiz/assets" \
        --segundos "${GRAVANE_ARM_SEGUNDOS:-10}" --espera 5 --repeticiones 3 --arranques 5 \
        >"$salida/medidas.txt" 2>&1 || echo "arm $arq: measuring failed (see $salida/medidas.txt)"
    sed -n '/^Measured/,$p' "$salida/medidas.txt"
fi
