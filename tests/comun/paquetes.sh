#!/usr/bin/env bash
# The run's packages, built once per test run and shared by every test that
# needs them (install.paquete, the reproducibility and piuparts stages):
#   bash tests/comun/paquetes.sh BUILD_FOLDER      prints BUILD_FOLDER/paquetes
# That folder holds what tools/run.sh package makes from HEAD; when the work tree
# has uncommitted changes, a note on stderr says that they are not in it. They are built
# only when the folder is missing or was made from another commit or another
# tools/run.sh; a second caller meanwhile waits for the first one's build.
# The build's conditions are fixed (umask 022, UTC, C.UTF-8, the commit's
# time), so that the reproducibility stage's second build, under others,
# compares with them.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ $# -ne 1 ]; then
    echo "usage: tests/comun/paquetes.sh BUILD_FOLDER" >&2
    exit 2
fi
mkdir -p "$1"
construccion=$(cd "$1" && pwd)
paquetes=$construccion/paquetes

# What the packages are made from: the commit and the script that packs it.
origen() {
    echo "commit $(git -C "$raiz" rev-parse HEAD)"
    echo "run.sh $(sha256sum <"$raiz/tools/run.sh" | cut -d' ' -f1)"
}

(
    flock -w 3600 9 || {
        echo "paquetes.sh: $paquetes.lock stays taken" >&2
        exit 1
    }
    esperado=$(origen)
    if [ "$(cat "$paquetes/HECHO" 2>/dev/null)" != "$esperado" ]; then
        rm -rf "$paquetes"
        (umask 022 && unset SOURCE_DATE_EPOCH && TZ=UTC LC_ALL=C.UTF-8 \
            bash "$raiz/tools/run.sh" package "$paquetes" >/dev/null)
        printf '%s\n' "$esperado" >"$paquetes/HECHO"
    fi
) 9>"$paquetes.lock"
# They are HEAD's: changes not committed are in none of them, which is said, not kept quiet.
cambiados=$(git -C "$raiz" status --porcelain --untracked-files=no | wc -l) || cambiados=0
if [ "$cambiados" -gt 0 ]; then
    echo "paquetes.sh: note: the packages tested are HEAD's ($(git -C "$raiz" rev-parse --short HEAD)), older" \
        "than the work tree: its uncommitted changes to $cambiados files are not in them; commit to test those" >&2
fi
echo "$paquetes"
