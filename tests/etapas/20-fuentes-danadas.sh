#!/usr/bin/env bash
# Bad font files. First the libFuzzer target of the font check (cargarFuenteSegura), built
# with clang, ASan and UBSan in build-fuzz and seeded with the committed fonts and damaged
# variants of them; then a corpus of damaged files through the real game under Xvfb.
#   FUZZ_SEGUNDOS=3600 tests/etapas/20-fuentes-danadas.sh    a longer fuzzing run
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$raiz/tests/comun/segunda_vuelta.sh"
solo_en_la_primera 'damaged fonts' "the font check is the game's own code, fuzzed and fed the same files"
# The build folder whose game it tests: ctest gives it; by hand, build/.
construccion=${GRAVANE_CONSTRUCCION:-$raiz/build}
carpeta=$raiz/build-fuzz
segundos=${FUZZ_SEGUNDOS:-90}
inicio=$SECONDS
mkdir -p "$carpeta/semillas" "$carpeta/corpus" "$carpeta/hallazgos"

cmake -S "$raiz" -B "$carpeta" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DGRAVANE_TESTS=ON -DGRAVANE_FUZZ=ON >/dev/null
cmake --build "$carpeta" -j"$(nproc)" --target fuzz_fuentes >/dev/null

cp "$raiz"/assets/fuente.pcx "$raiz"/assets/fuente2.pcx "$carpeta/semillas/"
python3 "$raiz/tests/reliability/fuentes_danadas.py" semillas "$raiz/assets" "$carpeta/semillas"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# -timeout catches hangs, -malloc_limit_mb allocations the check should have refused. The
# target writes each input to fuente.pcx in its working folder: one of the build folder's,
# made afresh, so nothing is left in /tmp.
rm -rf "$carpeta/obra"
mkdir "$carpeta/obra"
if ! (cd "$carpeta/obra" && exec "$carpeta/fuzz_fuentes" -max_total_time="$segundos" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=256 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$carpeta/hallazgos/" "$carpeta/corpus" "$carpeta/semillas") \
    >"$carpeta/fuzz.log" 2>&1; then
    tail -60 "$carpeta/fuzz.log"
    echo "font fuzzer: FAILED, input saved in $carpeta/hallazgos/"
    exit 1
fi
ejecuciones=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$carpeta/fuzz.log" | grep -o '[0-9]*$')
grep -o 'fuzz_fuentes: .*' "$carpeta/fuzz.log" | tail -1
echo "font fuzzer: $ejecuciones executions in $segundos s, corpus $(ls "$carpeta/corpus" | wc -l) files, no finding"

python3 "$raiz/tests/reliability/fuentes_danadas.py" ventana "$construccion/gravane" "$raiz/assets"
echo "bad font files: done in $((SECONDS - inicio)) s"
