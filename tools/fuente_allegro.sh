# The game's library, Allegro 4.4.3.1 from Debian's source package, for the
# builds that compile it themselves (pkg/windows/biblioteca.sh,
# pkg/web/biblioteca.sh). Sourced, with $destino the library's PREFIX and
# $huella what the build is made from:
#   biblioteca_hecha                  true when PREFIX already holds this very build
#   preparar_fuente_allegro PATCH...  the source fetched, checked, unpacked and
#                                     patched into $trabajo; sets $fuente
#   construir_biblioteca CONFIGURE... the source configured by the command given
#                                     (its build folder $trabajo/obra), built and
#                                     installed into PREFIX, $trabajo removed
# The source comes through a private apt configuration kept in $trabajo; the
# machine's own is only read, for its mirror.
version_allegro=4.4.3.1
tarball_allegro=allegro4.4_$version_allegro.orig.tar.gz
suma_allegro=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4

falla() {
    echo "biblioteca.sh: $*" >&2
    exit 1
}

traer_fuente_allegro() {
    local trabajo=$1 url llavero opciones=() apt
    mkdir -p "$trabajo"/apt/{lists/partial,cache/archives/partial,partes} "$trabajo/fuente"
    # The machine's Debian mirror, checked against Debian's archive keyring where it is installed.
    . "$(dirname "${BASH_SOURCE[0]}")/espejo.sh"
    url=${ESPEJO:-$(espejo_debian)}
    [ -n "$url" ] || falla "no Debian mirror in this machine's apt sources; give one: ESPEJO=URL"
    for llavero in /usr/share/keyrings/debian-archive-keyring.gpg /usr/share/keyrings/debian-archive-keyring.pgp; do
        if [ -f "$llavero" ]; then
            opciones=("[signed-by=$llavero]")
            break
        fi
    done
    # Bookworm's source package, whatever release the machine runs.
    echo "deb-src ${opciones[*]} $url bookworm main" >"$trabajo/apt/sources.list"
    apt=(apt-get -q
        -o "Dir::Etc::SourceList=$trabajo/apt/sources.list"
        -o "Dir::Etc::SourceParts=$trabajo/apt/partes"
        -o "Dir::State::Lists=$trabajo/apt/lists"
        -o "Dir::Cache=$trabajo/apt/cache"
        -o "APT::Sandbox::User=root")
    echo "Fetching the library's source package (allegro4.4) from the machine's Debian mirror"
    "${apt[@]}" update >"$trabajo/apt-update.log" 2>&1 || {
        cat "$trabajo/apt-update.log" >&2
        falla "apt-get update failed with the private sources list"
    }
    # The registry may lack the Debian patch tarball, which makes apt-get fail after
    # it has fetched the upstream tarball; the build needs only that one, checked below.
    (cd "$trabajo/fuente" && "${apt[@]}" source --download-only allegro4.4 \
        >"$trabajo/apt-source.log" 2>&1) || true
    [ -f "$trabajo/fuente/$tarball_allegro" ] || {
        cat "$trabajo/apt-source.log" >&2
        falla "apt-get source did not fetch $tarball_allegro"
    }
    echo "$suma_allegro  $trabajo/fuente/$tarball_allegro" | sha256sum --quiet -c - ||
        falla "$tarball_allegro does not have the expected SHA-256 $suma_allegro"
}

biblioteca_hecha() {
    [ -f "$destino/lib/liballeg.a" ] && [ "$(cat "$destino/.huella" 2>/dev/null)" = "$huella" ]
}

preparar_fuente_allegro() {
    local parche
    trabajo=$destino.trabajo
    rm -rf "$trabajo" "$destino"
    traer_fuente_allegro "$trabajo"
    tar -xzf "$trabajo/fuente/$tarball_allegro" -C "$trabajo/fuente"
    fuente=$trabajo/fuente/allegro-$version_allegro
    for parche in "$@"; do
        patch -d "$fuente" -p1 --forward --quiet <"$parche" || falla "the patch $parche does not apply"
    done
}

construir_biblioteca() {
    "$@" -S "$fuente" -B "$trabajo/obra" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$destino" \
        -DSHARED=OFF -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF \
        -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF \
        >"$trabajo/cmake.log" 2>&1 || {
        cat "$trabajo/cmake.log" >&2
        falla "configuring the library failed"
    }
    cmake --build "$trabajo/obra" -j"$(nproc)" >"$trabajo/build.log" 2>&1 || {
        tail -40 "$trabajo/build.log" >&2
        falla "building the library failed"
    }
    cmake --install "$trabajo/obra" >"$trabajo/install.log" 2>&1 || {
        cat "$trabajo/install.log" >&2
        falla "installing the library failed"
    }
    [ -f "$destino/lib/liballeg.a" ] || falla "the build left no $destino/lib/liballeg.a"
    echo "$huella" >"$destino/.huella"
    rm -rf "$trabajo"
}
