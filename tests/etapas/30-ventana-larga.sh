#!/usr/bin/env bash
# Real-window soak of the built game under Xvfb with random key presses, and a shorter run
# under valgrind memcheck, side by side on two private X servers.
#   SOAK_SEGUNDOS=1800 VALGRIND_SEGUNDOS=600 tests/etapas/30-ventana-larga.sh   long runs
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$raiz/tests/comun/segunda_vuelta.sh"
solo_en_la_primera 'soak' "the same game under the same random keys; the window tests here meet this release's X server and library"
# The build folder whose game it tests: ctest gives it; by hand, build/.
construccion=${GRAVANE_CONSTRUCCION:-$raiz/build}
soak=${SOAK_SEGUNDOS:-130}
vg=${VALGRIND_SEGUNDOS:-75}
inicio=$SECONDS
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT

python3 "$raiz/tests/reliability/soak.py" "$construccion/gravane" "$raiz/assets" "$soak" \
    >"$trabajo/soak.out" 2>&1 &
pid_soak=$!
estado_vg=0
SOAK_SEMILLA=2 python3 "$raiz/tests/reliability/soak.py" "$construccion/gravane" "$raiz/assets" \
    "$vg" --valgrind "$trabajo/valgrind.log" >"$trabajo/vg.out" 2>&1 || estado_vg=$?
estado_soak=0
wait "$pid_soak" || estado_soak=$?

cat "$trabajo/soak.out"
cat "$trabajo/vg.out"
fallo=0
[ "$estado_soak" -eq 0 ] || { echo "soak: FAILED"; fallo=1; }
[ "$estado_vg" -eq 0 ] || { echo "valgrind run: FAILED"; fallo=1; }

# Invalid accesses anywhere fail; definite leaks fail when one of our .cpp files is on the
# allocation's stack (the library's own leaks at exit are not ours to fix).
if [ -s "$trabajo/valgrind.log" ]; then
    invalidos=$(grep -cE 'Invalid (read|write)|uninitialised value|Mismatched free|Invalid free' "$trabajo/valgrind.log" || true)
    # The count alone on standard output; the leaks themselves into a file.
    nuestras=$(awk -v fugas="$trabajo/fugas" '/definitely lost in loss record/ {b=1; t=""} b {t=t $0 "\n"} b && /^==[0-9]+== *$/ {if (t ~ /\.cpp:[0-9]+\)/) {n++; printf "%s", t > fugas}; b=0} END {print n+0}' "$trabajo/valgrind.log")
    resumen=$(grep -E 'ERROR SUMMARY|definitely lost:|indirectly lost:' "$trabajo/valgrind.log" | sed 's/^==[0-9]*== *//' | tr '\n' ';')
    echo "valgrind: $resumen invalid accesses $invalidos, definite leaks from our code $nuestras"
    if [ "$invalidos" -ne 0 ] || [ "$nuestras" -ne 0 ]; then
        grep -B2 -A25 -E 'Invalid (read|write)|uninitialised|definitely lost in' "$trabajo/valgrind.log" | head -150
        echo "valgrind: FAILED"
        fallo=1
    fi
else
    echo "valgrind: no log"
    fallo=1
fi
echo "real-window soak and valgrind: $((SECONDS - inicio)) s"
exit "$fallo"
