#!/usr/bin/env bash
# The packages are reproducible: the run's packages of the last commit
# (tests/comun/paquetes.sh: packed by tools/run.sh package in the checkout,
# umask 022, UTC, C.UTF-8), and the same commit's source tarball (tools/run.sh
# source) unpacked into another folder, of a different name and depth where
# there is no git, and packed there with a different umask, time zone and
# locale, give the same source package (.dsc and .debian.tar.xz), .deb, dbgsym
# .deb, .rpm and source .rpm bit for bit. The second build runs no test
# (nocheck: neither dh_auto_test nor the .rpm's %check), so the comparison also
# shows that the tests the packages' builds run change none of their bytes. Uncommitted changes are in neither,
# so commit before running it.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
construccion=${GRAVANE_CONSTRUCCION:-$raiz/build}
inicio=$SECONDS
paquetes=$(bash "$raiz/tests/comun/paquetes.sh" "$construccion")
# The second build takes the commit the run's packages were made from.
commit=$(sed -n 's/^commit //p' "$paquetes/HECHO")
mkdir -p "$construccion/etapas"
temp=$(mktemp -d "$construccion/etapas/reproducibles.XXXXXX")
trap 'rm -rf "$temp"' EXIT

# The tarball's packing finds no git (GIT_DIR leads nowhere): the time is the
# one it carries, and the source package is made from the tarball itself.
otra=$temp/segunda/carpeta/mas/honda
mkdir -p "$otra"
tarball=$(bash "$raiz/tools/run.sh" source "$temp/fuentes" "$commit")
tar -xzf "$tarball" --strip-components=1 -C "$otra"
(umask 002 && unset SOURCE_DATE_EPOCH && cd "$otra" && export GIT_DIR=$temp/no-hay-git &&
    TZ=America/Santiago LC_ALL=C DEB_BUILD_OPTIONS=nocheck bash tools/run.sh package build-package "$tarball" >/dev/null)

# The packages' names carry the version that the build wrote.
version=$(cmake -DARCHIVO="$otra/CMakeLists.txt" -P "$otra/cmake/version.cmake")
debian=$(cd "$paquetes" && ls gravane_"$version"-*.dsc)
debian=${debian#gravane_}
debian=${debian%.dsc}
deb=gravane_${debian}_amd64.deb
distintos=0
for paquete in "gravane_$debian.dsc" "gravane_$debian.debian.tar.xz" "$deb" \
    "gravane-dbgsym_${debian}_amd64.deb" "gravane-$version-1.x86_64.rpm" \
    "gravane-$version-1.src.rpm"; do
    uno=$paquetes/$paquete
    otro=$otra/build-package/$paquete
    sha256sum "$uno" "$otro" | sed -e "s|$temp/||" -e "s|$construccion/||"
    if ! cmp -s "$uno" "$otro"; then
        echo "$paquete differs between the run's packages and the tarball's"
        distintos=1
    fi
done
if [ "$distintos" -ne 0 ]; then
    # Where: the files inside each .deb.
    mkdir -p "$temp/x/uno" "$temp/x/otro"
    dpkg-deb -R "$paquetes/$deb" "$temp/x/uno"
    dpkg-deb -R "$otra/build-package/$deb" "$temp/x/otro"
    diff -r "$temp/x/uno" "$temp/x/otro" || true
    exit 1
fi
echo "the checkout and the source tarball of ${commit:0:12} gave the same packages ($((SECONDS - inicio)) s)"
