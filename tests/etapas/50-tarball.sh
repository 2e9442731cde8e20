#!/usr/bin/env bash
# The source tarball, as tools/run.sh release makes it: the last commit, from two clones of
# different names and depths, with a different umask, time zone and locale, gives the same
# bytes; it holds exactly the commit's files and the RPM spec made from them under
# gravane-VERSION/, VERSION being the one
# CMake's project() gives, and the commit's time; and unpacked where there is no git and no
# display it configures, builds and passes ctest -L quick. Uncommitted changes are not in the
# clones, so commit before running it.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$raiz/tests/comun/segunda_vuelta.sh"
solo_en_la_primera 'source tarball' "the release's tarball is made on the first run's machine; the packages here build from a tarball without git"
temp=$(mktemp -d "${TMPDIR:-/tmp}/gravane-tarball.XXXXXX")
trap 'rm -rf "$temp"' EXIT
inicio=$SECONDS
# Both clones take this commit, even if another one lands in between.
commit=$(git -C "$raiz" rev-parse HEAD)

# (folder, umask, time zone, locale) of each tarball
hacer() {
    git clone -q "$raiz" "$1"
    git -C "$1" checkout -q "$commit"
    (umask "$2" && cd "$1" && TZ=$3 LC_ALL=$4 bash tools/run.sh source "$1/salida" >/dev/null)
}
hacer "$temp/a" 022 UTC C.UTF-8
hacer "$temp/segunda/carpeta/mas/honda" 002 America/Santiago C

uno=$(echo "$temp"/a/salida/gravane-*.tar.gz)
nombre=$(basename "$uno")
otro=$temp/segunda/carpeta/mas/honda/salida/$nombre
sha256sum "$uno" "$otro" | sed "s|$temp/||"
if ! cmp -s "$uno" "$otro"; then
    echo "$nombre differs between the two clones"
    exit 1
fi

carpeta=${nombre%.tar.gz}
tar -tzf "$uno" >"$temp/miembros"
if grep -v "^$carpeta/" "$temp/miembros"; then
    echo "the members above are outside $carpeta/"
    exit 1
fi
sed -e "s|^$carpeta/||" -e '/\/$/d' -e '/^$/d' "$temp/miembros" | sort >"$temp/archivos"
# The commit's files, and the RPM spec made for rpmbuild -ta.
(git -C "$raiz" ls-tree -r --name-only "$commit" && echo gravane.spec) | sort >"$temp/esperados"
if ! diff "$temp/esperados" "$temp/archivos"; then
    echo "$nombre does not hold exactly the commit's files and gravane.spec (< expected, > tarball)"
    exit 1
fi
fecha=$(tar -xzOf "$uno" "$carpeta/tools/fecha_del_commit")
if [ "$fecha" != "$(git -C "$raiz" log -1 --format=%ct "$commit")" ]; then
    echo "$nombre carries the time '$fecha', not the commit's"
    exit 1
fi

# No git: any git command run by the build or the tests fails. No display either.
mkdir "$temp/sin-git"
tar -xzf "$uno" -C "$temp/sin-git"
fuente=$temp/sin-git/$carpeta
registro=$temp/construccion.log
if ! (cd "$fuente" && export GIT_DIR=$temp/no-hay-git && unset DISPLAY &&
    cmake -S . -B build -DGRAVANE_TESTS=ON && cmake --build build -j"$(nproc)") >"$registro" 2>&1; then
    tail -n 40 "$registro"
    echo "the unpacked $nombre does not build"
    exit 1
fi
if [ "$(cat "$fuente/build/version.txt")" != "${carpeta#gravane-}" ]; then
    echo "$nombre is not named for the version CMake gives: $(cat "$fuente/build/version.txt")"
    exit 1
fi
# Every unit test is in the quick loop, also those that GoogleTest's discovery names.
sin_quick=$(cd "$fuente/build" && ctest -N -L unit -LE quick | sed -n 's/^Total Tests: //p')
if [ "$sin_quick" != 0 ]; then
    (cd "$fuente/build" && ctest -N -L unit -LE quick)
    echo "the unit tests above are not labelled quick"
    exit 1
fi
(cd "$fuente/build" && export GIT_DIR=$temp/no-hay-git && unset DISPLAY &&
    ctest -L quick -j"$(nproc)" --output-on-failure >"$temp/ctest.log" 2>&1) || {
    cat "$temp/ctest.log"
    echo "ctest -L quick fails in the unpacked $nombre"
    exit 1
}
grep 'tests passed' "$temp/ctest.log"
echo "$nombre of ${commit:0:12}: the same from both clones, builds and passes ctest -L quick without git ($((SECONDS - inicio)) s)"
