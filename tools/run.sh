#!/usr/bin/env bash
# The one entry for the game on a Debian machine: each mode installs what it
# is missing, then plays, tests, packs or releases.
#   tools/run.sh play   build the game and start it
#   tools/run.sh test   the same set-up plus the test tools, then every test
#   tools/run.sh package [FOLDER [TARBALL]]
#                       the Debian source package, the .deb and the .rpm, into
#                       FOLDER (build-package/), from HEAD's source tarball (or TARBALL)
#   tools/run.sh windows [FOLDER]
#                       cross-build the Windows exe, zip and installer into
#                       FOLDER (build-windows/); signed with GRAVANE_CERTIFICADO
#                       and GRAVANE_CLAVE when both are set (pkg/windows/README.md)
#   tools/run.sh web [FOLDER]
#                       build the game for the browser: the page's folder and its
#                       zip into FOLDER (build-web/)
#   tools/run.sh source [FOLDER]
#                       the source tarball of HEAD, into FOLDER (dist/)
#   tools/run.sh arm arm64|armhf [FOLDER [TARBALL]]
#                       the ARM Debian package, cross-built on a fresh Debian 12
#                       from HEAD's source tarball (or TARBALL), into FOLDER
#                       (build-ARCH/); root. Its tests: tests/etapas/60-arm.sh
#   tools/run.sh release   the tarball, the packages, the Windows zip and installer,
#                       the web zip and their SHA256SUMS, in dist/; no test runs (the
#                       test command runs them)
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
modo=${1:-play}

# The names of a package list, without comments and blank lines.
paquetes_de() {
    grep -v -e '^#' -e '^[[:space:]]*$' "$raiz/pkg/paquetes/$1" | tr -d '[:blank:]'
}

# apt-get through sudo when not root, waiting for the dpkg lock when another
# apt holds it.
apt_get() {
    local como=()
    [ "$(id -u)" -eq 0 ] || como=(sudo)
    "${como[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" </dev/null
}

instalado() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep 'install ok installed' >/dev/null
}

# The package lists, refreshed once a run: on a fresh system they may be
# empty, and old ones may name versions the mirror no longer has.
listas_al_dia=0
refrescar_listas() {
    [ "$listas_al_dia" = 0 ] || return 0
    # apt-get update does not wait for the package lists' lock as install
    # waits for dpkg's: another run's update holding it is waited out.
    local intento
    for intento in $(seq 60); do
        apt_get update -qq && break
        [ "$intento" -lt 60 ] || return 1
        echo "run.sh: apt-get update failed, trying again in 10 s"
        sleep 10
    done
    listas_al_dia=1
}

# The names given that dpkg does not report as installed.
faltan_de() {
    local nombre
    for nombre in "$@"; do
        instalado "$nombre" || echo "$nombre"
    done
}

# Installs the packages that dpkg does not report as installed, the package
# lists refreshed first.
instalar() {
    local faltan
    mapfile -t faltan < <(faltan_de "$@")
    [ ${#faltan[@]} -eq 0 ] && return 0
    refrescar_listas
    echo "Installing: ${faltan[*]}"
    apt_get install -y -qq --no-install-recommends "${faltan[@]}"
}

# The same for packages that only some Debian releases have: those missing
# are installed where the refreshed lists know them (apt-cache show), and
# named as left out elsewhere; their tests skip without them.
instalar_si_existen() {
    local faltan hay=() nombre
    mapfile -t faltan < <(faltan_de "$@")
    [ ${#faltan[@]} -eq 0 ] && return 0
    refrescar_listas
    for nombre in "${faltan[@]}"; do
        if apt-cache show "$nombre" >/dev/null 2>&1; then
            hay+=("$nombre")
        else
            echo "run.sh: $nombre is not in this release's packages: left out"
        fi
    done
    [ ${#hay[@]} -eq 0 ] || instalar "${hay[@]}"
}

compilar() {
    cmake -S "$raiz" -B "$raiz/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$raiz/build" -j"$(nproc)"
}

# The time of the commit the sources come from: the one that git archive wrote
# into a source tarball (export-subst), else the checkout's last commit. The
# tarball's own file comes first, so one unpacked inside another repository
# does not take that repository's time.
fecha_del_commit() {
    local escrita
    escrita=$(cat "$raiz/tools/fecha_del_commit" 2>/dev/null) || escrita=
    case "$escrita" in
    '' | *[!0-9]*) git -C "$raiz" log -1 --format=%ct ;;
    *) echo "$escrita" ;;
    esac
}

# The version that project() in a CMakeLists.txt gives, read from file $1.
version_de() {
    cmake -DARCHIVO="$1" -P "$raiz/cmake/version.cmake"
}

# The source tarball of commit $2 (HEAD) into folder $1: gravane-VERSION.tar.gz,
# one folder gravane-VERSION/. The same commit gives the same bytes from any
# clone: git archive takes every time from the commit, the modes from a fixed
# umask, and gzip -n writes no name and no time. Prints the tarball's path.
fuentes() {
    local carpeta commit version temp
    mkdir -p "$1"
    carpeta=$(cd "$1" && pwd)
    commit=$(git -C "$raiz" rev-parse --verify "${2:-HEAD}^{commit}")
    temp=$(mktemp)
    git -C "$raiz" show "$commit:CMakeLists.txt" >"$temp"
    version=$(version_de "$temp")
    rm -f "$temp"
    # The RPM spec, made from the commit's version and NEWS.md, goes at the
    # top of the tarball, where rpmbuild -ta looks for it.
    temp=$(mktemp -d)
    git -C "$raiz" archive --format=tar "$commit" CMakeLists.txt NEWS.md cmake pkg | tar -xf - -C "$temp"
    mkdir "$temp/spec"
    cmake -DFUENTES="$temp" -DSALIDA="$temp/spec/gravane.spec" -P "$temp/cmake/spec_rpm.cmake"
    chmod 644 "$temp/spec/gravane.spec"
    git -C "$raiz" -c tar.umask=0022 archive --format=tar --prefix="gravane-$version/" \
        --add-file="$temp/spec/gravane.spec" "$commit" | gzip -9 -n >"$carpeta/gravane-$version.tar.gz"
    rm -rf "$temp"
    echo "$carpeta/gravane-$version.tar.gz"
}

# The package's Debian revision, with the release that os-release file $1
# (this machine's) names: 1~deb12u1 on Debian 12, 1~deb13u1 on 13 (the
# libraries' packages differ). GRAVANE_REVISION gives the number before it, for
# a fix of the packaging alone (2: 1.0-2~deb12u1).
revision_debian() {
    local VERSION_ID= numero=${GRAVANE_REVISION:-1}
    if ! [[ "$numero" =~ ^[0-9]+$ ]] || [ "$numero" -lt 1 ]; then
        echo "tools/run.sh: GRAVANE_REVISION takes a whole number from 1 (the Debian revision), not '$numero'" >&2
        return 1
    fi
    . "${1:-/etc/os-release}"
    echo "$((10#$numero))~deb${VERSION_ID%%.*}u1"
}

# The Debian source tree of source tarball $1, unpacked into folder $2: its
# pkg/debian as debian/, and the changelog made from its NEWS.md with the
# commit's time ($SOURCE_DATE_EPOCH), for the Debian release that os-release
# file $3 (this machine's) names. Prints the tree's path.
arbol_debian() {
    local os=${3:-/etc/os-release} nombre unidad revision
    revision=$(revision_debian "$os") || return 1
    nombre=$(tar -tzf "$1" | sed -n 1p)
    unidad=$2/${nombre%%/*}
    tar -xzf "$1" -C "$2"
    cp -r "$unidad/pkg/debian" "$unidad/debian"
    chmod -R u=rwX,go=rX "$unidad/debian"
    cmake -DFUENTES="$unidad" -DSALIDA="$unidad/debian/changelog" -DREVISION="$revision" \
        -DDISTRIBUCION="$(. "$os" && echo "${VERSION_CODENAME:-unstable}")" \
        -DFECHA="$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")" -P "$unidad/cmake/changelog_debian.cmake" >&2
    echo "$unidad"
}

# Takes lock file $1 on descriptor 9, waiting up to an hour for another run that
# holds it. Its holder removes it when done: a lock taken on a file that was
# removed meanwhile is taken again on the new one.
tomar_cerrojo() {
    while :; do
        exec 9>>"$1"
        flock -w 3600 9 || {
            echo "tools/run.sh: $1 stays taken" >&2
            exit 1
        }
        [ "$(stat -L -c %d:%i /dev/fd/9)" != "$(stat -c %d:%i "$1" 2>/dev/null)" ] || return 0
        exec 9>&-
    done
}

# The packages, into folder $1: the Debian source package and its .deb (and
# dbgsym .deb), built by dpkg-buildpackage from the source tarball (made from
# HEAD here; where there is no git, the one named by $2), and the .rpm. The
# same commit gives the same packages from any folder: times come from
# SOURCE_DATE_EPOCH (the commit's when unset) and the source and build folders
# are mapped out of the binary.
empaquetar() {
    local carpeta version tarball unidad
    # A revision refused before any old package is removed.
    revision_debian >/dev/null || exit 1
    mkdir -p "$1"
    carpeta=$(cd "$1" && pwd)
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH=$(fecha_del_commit) || {
            echo "tools/run.sh package: neither a git checkout nor a source tarball; set SOURCE_DATE_EPOCH" >&2
            exit 1
        }
    fi
    export SOURCE_DATE_EPOCH
    # The packages' members take the modes the umask leaves.
    umask 022
    version=$(version_de "$raiz/CMakeLists.txt")
    if [ -z "${2:-}" ] && ! git -C "$raiz" rev-parse --verify -q HEAD >/dev/null 2>&1; then
        echo "tools/run.sh package: no git here; name the source tarball: tools/run.sh package FOLDER gravane-$version.tar.gz" >&2
        exit 1
    fi
    # A tarball given is set aside first: it may lie among the old packages.
    if [ -n "${2:-}" ]; then
        cp "$2" "$carpeta/.fuentes.tar.gz"
    fi
    rm -rf "$carpeta/gravane-$version" "$carpeta/rpmbuild"
    rm -f "$carpeta"/gravane[-_]*
    if [ -n "${2:-}" ]; then
        mv "$carpeta/.fuentes.tar.gz" "$carpeta/gravane_$version.orig.tar.gz"
    else
        tarball=$(fuentes "$carpeta")
        mv "$tarball" "$carpeta/gravane_$version.orig.tar.gz"
    fi
    unidad=$(arbol_debian "$carpeta/gravane_$version.orig.tar.gz" "$carpeta")
    local tareas
    tareas=$(nproc)
    [ "$tareas" -le 6 ] || tareas=6
    (cd "$unidad" && dpkg-buildpackage -us -uc -J"$tareas" >"$carpeta/dpkg-buildpackage.log" 2>&1) || {
        tail -n 40 "$carpeta/dpkg-buildpackage.log" >&2
        exit 1
    }
    rm -rf "$unidad"
    # The .rpm and its source package, by rpmbuild from the same tarball's
    # spec; --nodeps, since the build requirements carry Fedora's names. No
    # host name and no build time of their own, file times no later than the
    # commit's (clamp_mtime_to_source_date_epoch for rpm 4.18, Debian 12;
    # build_mtime_policy for 4.20, Debian 13). Fedora's own setting that
    # Debian's rpm lacks: documents in folders without the version. No
    # debuginfo package: rpm 4.20 would make an empty one, since gravane.spec's
    # plain commands strip the game where there are no %cmake macros.
    # rpmbuild -ta takes gravane.spec's Source0, the tarball by its release name.
    # The source .rpm holds gravane.spec as rpmbuild expanded it, folders and
    # all: it builds in one fixed folder, whatever TMPDIR says, one run at a
    # time. The folder and its lock go when the build ends, also when it is
    # interrupted.
    # nocheck in DEB_BUILD_OPTIONS leaves out the .rpm's %check as well.
    local obra=/var/tmp/gravane-rpmbuild-$(id -u) sin_pruebas=()
    case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) sin_pruebas=(--nocheck) ;; esac
    (
        tomar_cerrojo "$obra.lock"
        trap 'rm -rf "$obra" "$obra.lock"' EXIT
        rm -rf "$obra"
        mkdir -m 700 "$obra"
        cp "$carpeta/gravane_$version.orig.tar.gz" "$obra/gravane-$version.tar.gz"
        rpmbuild -ta "${sin_pruebas[@]}" --nodeps --define "_topdir $obra" --define "_buildhost reproducible" \
            --define "use_source_date_epoch_as_buildtime 1" --define "clamp_mtime_to_source_date_epoch 1" \
            --define "_build_id_links none" \
            --define "packager $(sed -n 's/^set(GRAVANE_MANTENEDOR "\(.*\)")$/\1/p' "$raiz/cmake/identidad.cmake")" \
            --define "build_mtime_policy clamp_to_source_date_epoch" \
            --define "_smp_mflags -j$tareas" --define "_docdir_fmt %%{NAME}" \
            --define "debug_package %{nil}" \
            "$obra/gravane-$version.tar.gz" >"$carpeta/rpmbuild.log" 2>&1 || {
            tail -n 40 "$carpeta/rpmbuild.log" >&2
            exit 1
        }
        mv "$obra"/RPMS/*/gravane-*.rpm "$obra"/SRPMS/gravane-*.src.rpm "$carpeta/"
    )
    (cd "$carpeta" && sha256sum gravane[-_]*.dsc gravane[-_]*.debian.tar.xz gravane[-_]*.deb gravane[-_]*.rpm)
}

# tools/arm.sh takes the functions above: sourced, this file stops here.
(return 0 2>/dev/null) && return 0

case "$modo" in
play)
    mapfile -t lista < <(paquetes_de juego.txt)
    instalar "${lista[@]}"
    # The game alone, in a folder of its own: build/ keeps its tests.
    cmake -S "$raiz" -B "$raiz/build-juego" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$raiz/build-juego" -j"$(nproc)" --target gravane
    # The game reads its fonts from the working directory.
    cd "$raiz/assets"
    exec "$raiz/build-juego/gravane"
    ;;
test)
    mapfile -t lista < <(paquetes_de juego.txt; paquetes_de pruebas.txt)
    instalar "${lista[@]}"
    mapfile -t lista < <(paquetes_de si_existe.txt)
    instalar_si_existen "${lista[@]}"
    compilar -DGRAVANE_TESTS=ON
    cd "$raiz/build"
    # One ctest run for everything: the short tests side by side, the long
    # stages (tests/etapas/) each alone. Its count, with the
    # stages that do not apply here (exit 77) told apart as skipped, is the
    # last line.
    rm -f "$raiz"/build/etapas/*.log
    estado=0
    ctest --output-on-failure -j"$(nproc)" --timeout 900 | tee "$raiz/build/ctest.log" || estado=1
    # Each stage's own closing line; its whole output is in build/etapas/.
    for registro in "$raiz"/build/etapas/*.log; do
        [ -e "$registro" ] || continue
        echo "== $(basename "$registro" .log): $(tail -n 1 "$registro")"
    done
    total=$(sed -n 's/.*tests passed, [0-9]* tests failed out of \([0-9]*\).*/\1/p' "$raiz/build/ctest.log" | tail -n 1)
    fallaron=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of.*/\1/p' "$raiz/build/ctest.log" | tail -n 1)
    omitidas=$(grep -c '(Skipped)$' "$raiz/build/ctest.log" || true)
    fallaron=${fallaron:-1}
    pasaron=$((${total:-0} - fallaron - omitidas))
    if [ "$omitidas" -gt 0 ]; then
        echo "Summary: $pasaron passed, $fallaron failed, $omitidas skipped"
    else
        echo "Summary: $pasaron passed, $fallaron failed"
    fi
    exit "$estado"
    ;;
package)
    mapfile -t lista < <(paquetes_de juego.txt; paquetes_de empaquetar.txt)
    instalar "${lista[@]}"
    empaquetar "${2:-$raiz/build-package}" "${3:-}"
    ;;
windows)
    mapfile -t lista < <(paquetes_de windows.txt; paquetes_de wine.txt)
    instalar "${lista[@]}"
    # The library is built once and kept in build-windows/allegro, for
    # every build folder.
    bash "$raiz/pkg/windows/biblioteca.sh" "$raiz/build-windows/allegro"
    obra=${2:-$raiz/build-windows}
    # The signing files by their paths only; empty ones sign nothing.
    cmake -S "$raiz" -B "$obra" -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-w64.cmake" \
        -DGRAVANE_ALLEGRO_WINDOWS="$raiz/build-windows/allegro" -DCMAKE_BUILD_TYPE=Release \
        -DGRAVANE_CERTIFICADO="${GRAVANE_CERTIFICADO:-}" -DGRAVANE_CLAVE="${GRAVANE_CLAVE:-}" \
        -DGRAVANE_CLAVE_CONTRASENA="${GRAVANE_CLAVE_CONTRASENA:-}" \
        -DGRAVANE_SELLO_TIEMPO="${GRAVANE_SELLO_TIEMPO:-}" >/dev/null
    cmake --build "$obra" -j"$(nproc)"
    ls -l "$obra"/gravane.exe "$obra"/gravane-*-win64.zip "$obra"/gravane-*-win64-setup.exe
    ;;
web)
    mapfile -t lista < <(paquetes_de web.txt)
    instalar "${lista[@]}"
    # Debian's Emscripten runs under Debian's python3 and finds its optimiser's
    # modules (acorn) in Debian's node folder, whatever python3 and node come
    # first on PATH.
    export EMSDK_PYTHON=/usr/bin/python3
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    # The library is built once and kept in build-web/allegro, for every build folder.
    bash "$raiz/pkg/web/biblioteca.sh" "$raiz/build-web/allegro"
    obra=${2:-$raiz/build-web}
    emcmake cmake -S "$raiz" -B "$obra" -DGRAVANE_ALLEGRO_WEB="$raiz/build-web/allegro" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$obra" -j"$(nproc)"
    version=$(version_de "$raiz/CMakeLists.txt")
    ls -l "$obra/gravane-$version-web" "$obra/gravane-$version-web.zip"
    ;;
source)
    fuentes "${2:-$raiz/dist}"
    ;;
arm)
    # The host's part: debootstrap (tests/etapas/60-arm.sh adds the tests, with
    # the X server and tools of the window tests).
    mapfile -t lista < <(paquetes_de juego.txt; paquetes_de pruebas.txt)
    instalar "${lista[@]}"
    exec bash "$raiz/tools/arm.sh" "${2:-}" ${3:+"$3"} ${4:+"$4"}
    ;;
release)
    # A release is one commit: changes to tracked files would be in the packages
    # but not in the tarball, so they stop it; untracked files are only named.
    if [ -n "$(git -C "$raiz" status --porcelain --untracked-files=no)" ]; then
        echo "tools/run.sh release: uncommitted changes; commit or stash them first:" >&2
        git -C "$raiz" status --short --untracked-files=no >&2
        exit 1
    fi
    if [ -n "$(git -C "$raiz" status --porcelain)" ]; then
        echo "tools/run.sh release: note: untracked files are left out of the release:"
        git -C "$raiz" status --short
    fi
    # The ARM packages are built in bootstrapped Debian systems, which needs root;
    # GRAVANE_SIN_ARM=1 leaves them out, for root too.
    arm=(arm64 armhf)
    if [ "${GRAVANE_SIN_ARM:-}" = 1 ]; then
        arm=()
    elif [ "$(id -u)" -ne 0 ]; then
        echo "tools/run.sh release: the ARM packages need root (they are built in bootstrapped" >&2
        echo "Debian systems): sudo bash tools/run.sh release, or GRAVANE_SIN_ARM=1 to leave them out" >&2
        exit 1
    fi
    commit=$(git -C "$raiz" rev-parse HEAD)
    rm -rf "$raiz/dist"
    tarball=$(fuentes "$raiz/dist" "$commit")
    version=$(basename "$tarball" .tar.gz)
    version=${version#gravane-}
    # The one tarball: the packages here and on each ARM system are built from it.
    # Without the packages' own checks: the test command ran those quick tests,
    # and they change no byte of the packages (tests/etapas/42-paquetes-reproducibles.sh).
    DEB_BUILD_OPTIONS="nocheck${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" \
        bash "$raiz/tools/run.sh" package "$raiz/build-package" "$tarball"
    bash "$raiz/tools/run.sh" windows
    bash "$raiz/tools/run.sh" web
    cp "$raiz"/build-package/gravane[-_]*.deb "$raiz"/build-package/gravane[-_]*.rpm \
        "$raiz"/build-package/gravane_*.dsc "$raiz"/build-package/gravane_*.debian.tar.xz \
        "$raiz"/build-package/gravane_*.orig.tar.gz "$raiz"/build-package/gravane_*.buildinfo \
        "$raiz"/build-package/gravane_*.changes \
        "$raiz/build-windows/gravane-$version-win64.zip" \
        "$raiz/build-windows/gravane-$version-win64-setup.exe" \
        "$raiz/build-web/gravane-$version-web.zip" "$raiz/dist/"
    # Only the ARM packages: their tests are the test command's (tests/etapas/60-arm.sh).
    for arq in "${arm[@]}"; do
        bash "$raiz/tools/run.sh" arm "$arq" "$raiz/build-$arq" "$tarball"
        cp "$raiz/build-$arq"/gravane*_"$arq".deb "$raiz/build-$arq"/gravane_*_"$arq".buildinfo \
            "$raiz/build-$arq"/gravane_*_"$arq".changes "$raiz/dist/"
    done
    # Both builds read the working tree: it must still be the commit.
    if [ "$(git -C "$raiz" rev-parse HEAD)" != "$commit" ] ||
        [ -n "$(git -C "$raiz" status --porcelain --untracked-files=no)" ]; then
        echo "tools/run.sh release: the working tree changed during the build" >&2
        exit 1
    fi
    (cd "$raiz/dist" && sha256sum -- gravane[-_]* >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
    echo "Release $version of ${commit:0:12} in dist/:"
    (cd "$raiz/dist" && ls -l)
    ;;
*)
    echo "usage: tools/run.sh play|test|package [FOLDER [TARBALL]]|windows [FOLDER]|web [FOLDER]|source [FOLDER]|arm arm64|armhf [FOLDER [TARBALL]]|release" >&2
    exit 2
    ;;
esac
