#!/usr/bin/env bash
# A release rehearsal: in a scratch clone of HEAD, the next version (the minor number one up)
# is set in project() and its entry put on top of NEWS.md, and committed, as a release is cut;
# then that clone is configured with its tests, built, and passes ctest -L quick and -L window.
# A release that would fail its own tests, because some test or file still names the old
# version or expects one release, fails here first. Uncommitted changes are not in the clone,
# so commit before running it.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$raiz/tests/comun/segunda_vuelta.sh"
solo_en_la_primera 'release rehearsal' "which files name the version is the same on every release"
if ! commit=$(git -C "$raiz" rev-parse --verify -q HEAD); then
    echo "release rehearsal: no git history here (an unpacked tarball?), nothing to clone"
    exit 77
fi
temp=$(mktemp -d "${TMPDIR:-/tmp}/gravane-ensayo.XXXXXX")
trap 'rm -rf "$temp"' EXIT
inicio=$SECONDS
copia=$temp/gravane
git clone -q --no-checkout "$raiz" "$copia"
git -C "$copia" checkout -q --detach "$commit"

# The next version and today's entry, the way HACKING.md's release steps write them.
actual=$(cmake -DARCHIVO="$copia/CMakeLists.txt" -P "$copia/cmake/version.cmake")
menor=${actual#*.}
nueva=${actual%%.*}.$((${menor%%.*} + 1))
sed -i "s/^project(gravane VERSION $actual /project(gravane VERSION $nueva /" "$copia/CMakeLists.txt"
if [ "$(cmake -DARCHIVO="$copia/CMakeLists.txt" -P "$copia/cmake/version.cmake")" != "$nueva" ]; then
    echo "release rehearsal: could not set version $nueva in project() (was $actual)"
    exit 1
fi
entrada="## $nueva ($(date -u +%F))\n\n- A rehearsal of the release after $actual.\n"
awk -v e="$entrada" '!hecho && /^## / {gsub(/\\n/, "\n", e); print e; hecho = 1} {print}' \
    "$copia/NEWS.md" >"$temp/NEWS.md"
mv "$temp/NEWS.md" "$copia/NEWS.md"
git -C "$copia" -c user.name=Ensayo -c user.email=ensayo@localhost commit -q -a \
    -m "Release $nueva (rehearsal)"

registro=$temp/construccion.log
if ! (cmake -S "$copia" -B "$copia/build" -DGRAVANE_TESTS=ON &&
    cmake --build "$copia/build" -j"$(nproc)") >"$registro" 2>&1; then
    tail -n 40 "$registro"
    echo "release rehearsal: $nueva does not configure or build"
    exit 1
fi
echo "release rehearsal: $actual -> $nueva configured and built in $((SECONDS - inicio)) s"
estado=0
(cd "$copia/build" && ctest -L 'quick|window' -j"$(nproc)" --output-on-failure \
    >"$temp/ctest.log" 2>&1) || estado=1
if [ "$estado" -ne 0 ]; then
    cat "$temp/ctest.log"
    echo "release rehearsal: the tests of $nueva fail: the release would fail its own tests"
    exit 1
fi
grep 'tests passed' "$temp/ctest.log"
echo "release rehearsal: $nueva passes ctest -L quick and -L window ($((SECONDS - inicio)) s)"
