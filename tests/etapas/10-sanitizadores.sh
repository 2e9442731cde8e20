#!/usr/bin/env bash
# Builds the game and its tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan and runs every test labelled unit (the randomized rules run included) there.
# Any finding fails the run: the sanitizers stop at the first error and report leaks.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$raiz/tests/comun/segunda_vuelta.sh"
solo_en_la_primera 'sanitizers' "the game's own code and tests; the build and unit tests here meet this release's compiler"
carpeta=$raiz/build-asan
inicio=$SECONDS

cmake -S "$raiz" -B "$carpeta" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVANE_SANITIZE=ON \
    -DGRAVANE_TESTS=ON >/dev/null
cmake --build "$carpeta" -j"$(nproc)" >/dev/null

# LeakSanitizer cannot run under ptrace (some CI sandboxes trace their jobs); everything else
# still applies there.
fugas=1
if grep -qE '^TracerPid:[[:space:]]*[1-9]' /proc/self/status; then
    fugas=0
    echo "note: running under a tracer, leak detection off"
fi
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=$fugas:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

cd "$carpeta"
if ! salida=$(ctest -L unit -E '^reglas\.aleatorias$' --output-on-failure -j"$(nproc)" --timeout 900 2>&1); then
    printf '%s\n' "$salida"
    echo "sanitizers: FAILED"
    exit 1
fi
printf '%s\n' "$salida" | grep -E 'tests passed'
# The randomized rules run, with another seed than the plain build's ctest run.
if ! "$carpeta/tests/reliability/reglas_aleatorias" 2 1000000; then
    echo "sanitizers: randomized rules run FAILED"
    exit 1
fi
echo "sanitizers: unit tests and the randomized run clean under ASan+UBSan (leaks $([ $fugas = 1 ] && echo on || echo off)), $((SECONDS - inicio)) s"
