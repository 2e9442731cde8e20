#!/usr/bin/env bash
# The packages are reproducible: the last commit, cloned into two folders of
# different names and depths and packed by tools/run.sh package in each, with a
# different umask, time zone and locale, gives the same .deb and .rpm bit for
# bit. Uncommitted changes are not in the clones, so commit before running it.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
temp=$(mktemp -d /tmp/gravane-reproducible.XXXXXX)
trap 'rm -rf "$temp"' EXIT
inicio=$SECONDS
# Both clones take this commit, even if another one lands in between.
commit=$(git -C "$raiz" rev-parse HEAD)

# (folder, umask, time zone, locale) of each build
construir() {
    git clone -q "$raiz" "$1"
    git -C "$1" checkout -q "$commit"
    (umask "$2" && unset SOURCE_DATE_EPOCH && cd "$1" && TZ=$3 LC_ALL=$4 bash tools/run.sh package >/dev/null)
}
construir "$temp/a" 022 UTC C.UTF-8
construir "$temp/segunda/carpeta/mas/honda" 002 America/Santiago C

# The packages' names carry the version that the build wrote.
version=$(cat "$temp/a/build-package/arbol/version.txt")
deb=gravane_$version-1_amd64.deb
distintos=0
for paquete in "$deb" "gravane-$version-1.x86_64.rpm"; do
    uno=$temp/a/build-package/$paquete
    otro=$temp/segunda/carpeta/mas/honda/build-package/$paquete
    sha256sum "$uno" "$otro" | sed "s|$temp/||"
    if ! cmp -s "$uno" "$otro"; then
        echo "$paquete differs between the two builds"
        distintos=1
    fi
done
if [ "$distintos" -ne 0 ]; then
    # Where: the files inside each .deb.
    for lado in a segunda/carpeta/mas/honda; do
        mkdir -p "$temp/x/$lado"
        dpkg-deb -R "$temp/$lado/build-package/$deb" "$temp/x/$lado"
    done
    diff -r "$temp/x/a" "$temp/x/segunda/carpeta/mas/honda" || true
    exit 1
fi
echo "both builds of ${commit:0:12} gave the same packages ($((SECONDS - inicio)) s)"
