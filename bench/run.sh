#!/usr/bin/env bash
# Measures what the game costs against floor programs that do the least the
# same loop can do with the same library, and writes the table into
# docs/performance.md. Builds in release mode into build-bench/.
#   bash bench/run.sh [--segundos S] [--espera S] [--repeticiones N]
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What the measurement needs on top of the game's own build tools.
paquetes=(g++ cmake make pkg-config liballegro4-dev libx11-dev libxrandr-dev libsdl2-dev
          libbenchmark-dev libgtest-dev python3 xvfb xdotool x11-xserver-utils umockdev
          gir1.2-umockdev-1.0 python3-gi)
faltan=()
for p in "${paquetes[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
    como=()
    [ "$(id -u)" -eq 0 ] || como=(sudo)
    echo "Installing: ${faltan[*]}"
    "${como[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${como[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${faltan[@]}" </dev/null
fi

# With the tests configured: the no-allocation check is one of them.
cmake -S "$raiz" -B "$raiz/build-bench" -DCMAKE_BUILD_TYPE=Release \
    -DGRAVANE_TESTS=ON -DGRAVANE_BENCH=ON >/dev/null
cmake --build "$raiz/build-bench" -j"$(nproc)" --target gravane piso_juego piso_espera \
    sondeo costes_cuadro sin_asignaciones

exec python3 "$raiz/bench/medir.py" --binarios "$raiz/build-bench/bench" \
    --asignaciones "$raiz/build-bench/tests/reliability/sin_asignaciones" \
    --juego "$raiz/build-bench/gravane" --assets "$raiz/assets" \
    --documento "$raiz/docs/performance.md" "$@"
