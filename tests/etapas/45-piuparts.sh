#!/usr/bin/env bash
# The .deb passes piuparts on a fresh base of this machine's Debian release:
# installed with its dependencies, removed and purged, it leaves nothing
# behind. The base is bootstrapped once per run (debootstrap --variant=minbase,
# from the mirror this machine's apt sources name; ESPEJO=URL gives another)
# and the package is the run's, built from the last commit by tools/run.sh
# package (tests/comun/paquetes.sh), so commit before running it. Needs root
# (piuparts chroots), else it is skipped.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "piuparts: needs root; skipped"
    exit 77
fi
for herramienta in piuparts debootstrap; do
    if ! command -v "$herramienta" >/dev/null; then
        echo "piuparts: $herramienta is missing (bash tools/run.sh test installs it)" >&2
        exit 1
    fi
done
. "$raiz/tools/espejo.sh"
espejo=${ESPEJO:-$(espejo_debian)}
codigo=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ -z "$espejo" ] || [ -z "$codigo" ]; then
    echo "piuparts: no Debian mirror or release name on this machine; give one: ESPEJO=URL" >&2
    exit 1
fi
inicio=$SECONDS
temp=$(mktemp -d "${TMPDIR:-/var/tmp}/gravane-piuparts.XXXXXX")
trap 'rm -rf "$temp"' EXIT

paquetes=$(bash "$raiz/tests/comun/paquetes.sh" "${GRAVANE_CONSTRUCCION:-$raiz/build}")
deb=$(echo "$paquetes"/gravane_*_amd64.deb)
debootstrap --variant=minbase "$codigo" "$temp/base" "$espejo" >"$temp/debootstrap.log" 2>&1 || {
    tail -n 20 "$temp/debootstrap.log"
    echo "piuparts: debootstrap failed"
    exit 1
}
tar -C "$temp/base" -czf "$temp/base.tgz" .
rm -rf "$temp/base"
if ! piuparts --basetgz="$temp/base.tgz" --distribution="$codigo" --mirror="$espejo main" \
    --tmpdir="$temp" --log-file="$temp/piuparts.log" "$deb" >/dev/null 2>&1; then
    grep -E '^[0-9:]+ (FAIL|ERROR)' -A 20 "$temp/piuparts.log" | head -n 60 || tail -n 60 "$temp/piuparts.log"
    echo "piuparts: $(basename "$deb") FAILED on a fresh Debian $codigo"
    exit 1
fi
grep -E 'PASS:' "$temp/piuparts.log" | tail -n 1 || true
echo "piuparts: $(basename "$deb") passed on a fresh Debian $codigo ($((SECONDS - inicio)) s)"
