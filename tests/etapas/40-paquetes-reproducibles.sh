#!/usr/bin/env bash
# The packages are reproducible: the last commit, cloned into one folder and
# unpacked from its source tarball (tools/run.sh source) into another of a
# different name and depth where there is no git, and packed by tools/run.sh
# package in each, with a different umask, time zone and locale, gives the same
# source package (.dsc and .debian.tar.xz), .deb, dbgsym .deb, .rpm and source
# .rpm bit for bit. The second build runs no test (nocheck): the tests that
# the package's build runs change none of its bytes. Uncommitted changes are
# not in the clone, so commit before running it.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
temp=$(mktemp -d /tmp/gravane-reproducible.XXXXXX)
trap 'rm -rf "$temp"' EXIT
inicio=$SECONDS
# Both builds take this commit, even if another one lands in between.
commit=$(git -C "$raiz" rev-parse HEAD)

# (folder, umask, time zone, locale[, source tarball]) of each build
construir() {
    (umask "$2" && unset SOURCE_DATE_EPOCH && cd "$1" &&
        TZ=$3 LC_ALL=$4 bash tools/run.sh package build-package ${5:+"$5"} >/dev/null)
}
git clone -q "$raiz" "$temp/a"
git -C "$temp/a" checkout -q "$commit"
construir "$temp/a" 022 UTC C.UTF-8
# The tarball's packing finds no git (GIT_DIR leads nowhere): the time is the
# one it carries, and the source package is made from the tarball itself.
mkdir -p "$temp/segunda/carpeta/mas/honda"
tarball=$(bash "$temp/a/tools/run.sh" source "$temp/fuentes")
tar -xzf "$tarball" --strip-components=1 -C "$temp/segunda/carpeta/mas/honda"
GIT_DIR=$temp/no-hay-git DEB_BUILD_OPTIONS=nocheck construir "$temp/segunda/carpeta/mas/honda" 002 America/Santiago C "$tarball"

# The packages' names carry the version that the build wrote.
version=$(cmake -DARCHIVO="$temp/a/CMakeLists.txt" -P "$temp/a/cmake/version.cmake")
debian=$(cd "$temp/a/build-package" && ls gravane_"$version"-*.dsc)
debian=${debian#gravane_}
debian=${debian%.dsc}
deb=gravane_${debian}_amd64.deb
distintos=0
for paquete in "gravane_$debian.dsc" "gravane_$debian.debian.tar.xz" "$deb" \
    "gravane-dbgsym_${debian}_amd64.deb" "gravane-$version-1.x86_64.rpm" \
    "gravane-$version-1.src.rpm"; do
    uno=$temp/a/build-package/$paquete
    otro=$temp/segunda/carpeta/mas/honda/build-package/$paquete
    sha256sum "$uno" "$otro" | sed "s|$temp/||"
    if ! cmp -s "$uno" "$otro"; then
        echo "$paquete differs between the clone's build and the tarball's"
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
echo "the clone and the source tarball of ${commit:0:12} gave the same packages ($((SECONDS - inicio)) s)"
