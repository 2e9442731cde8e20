# The game's library, Allegro 4.4.3.1 from Debian's source package, for the
# builds that compile it themselves (pkg/windows/biblioteca.sh,
# pkg/web/biblioteca.sh). Sourced, with $destino the library's PREFIX, $arbol
# what the patched and configured source tree is made from and $huella what
# the whole build is made from:
#   biblioteca_hecha                  true when PREFIX already holds this very build
#   preparar_fuente_allegro PATCH...  the source unpacked and patched into
#                                     $trabajo/fuente (sets $fuente), unless the
#                                     kept tree is already made from $arbol
#   copiar_fuentes_propias FOLDER     the project's own files of the library (FOLDER
#                                     as the source's tree) copied in, only those
#                                     that changed, so only they recompile
#   construir_biblioteca CONFIGURE... the source configured by the command given
#                                     (its build folder $trabajo/obra) when the tree
#                                     is new, built and installed into PREFIX
# The tree and its build stay in PREFIX.trabajo: an edit of a file of the
# project's rebuilds that file, not the library. The checked tarball stays in
# ${XDG_CACHE_HOME:-~/.cache}/gravane/; it is fetched, once, through a private
# apt configuration in a scratch folder under TMPDIR; the machine's own apt
# configuration is only read, for its mirror.
version_allegro=4.4.3.1
tarball_allegro=allegro4.4_$version_allegro.orig.tar.gz
suma_allegro=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
# Without a home folder, the cache sits beside the library's PREFIX.
cache_allegro=${XDG_CACHE_HOME:-${HOME:-$(dirname "$destino")}/.cache}/gravane

falla() {
    echo "biblioteca.sh: $*" >&2
    exit 1
}

tarball_bueno() {
    [ -f "$1" ] && echo "$suma_allegro  $1" | sha256sum --quiet -c - 2>/dev/null
}

# Fetches the tarball into the scratch folder $1 and checks it.
traer_fuente_allegro() {
    local temporal=$1 url llavero opciones=() apt
    mkdir -p "$temporal"/apt/{lists/partial,cache/archives/partial,partes} "$temporal/fuente"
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
    echo "deb-src ${opciones[*]} $url bookworm main" >"$temporal/apt/sources.list"
    apt=(apt-get -q
        -o "Dir::Etc::SourceList=$temporal/apt/sources.list"
        -o "Dir::Etc::SourceParts=$temporal/apt/partes"
        -o "Dir::State::Lists=$temporal/apt/lists"
        -o "Dir::Cache=$temporal/apt/cache"
        -o "APT::Sandbox::User=root")
    echo "Fetching the library's source package (allegro4.4) from the machine's Debian mirror"
    "${apt[@]}" update >"$temporal/apt-update.log" 2>&1 || {
        cat "$temporal/apt-update.log" >&2
        falla "apt-get update failed with the private sources list"
    }
    # The registry may lack the Debian patch tarball, which makes apt-get fail after
    # it has fetched the upstream tarball; the build needs only that one, checked below.
    (cd "$temporal/fuente" && "${apt[@]}" source --download-only allegro4.4 \
        >"$temporal/apt-source.log" 2>&1) || true
    [ -f "$temporal/fuente/$tarball_allegro" ] || {
        cat "$temporal/apt-source.log" >&2
        falla "apt-get source did not fetch $tarball_allegro"
    }
    tarball_bueno "$temporal/fuente/$tarball_allegro" ||
        falla "$tarball_allegro does not have the expected SHA-256 $suma_allegro"
}

# The cached tarball's path, fetched first when it is missing or damaged.
tarball_en_cache() {
    local guardado=$cache_allegro/$tarball_allegro temporal
    tarball_bueno "$guardado" && return 0
    rm -f "$guardado"
    temporal=$(mktemp -d "${TMPDIR:-/tmp}/gravane-allegro.XXXXXX")
    (traer_fuente_allegro "$temporal") || {
        rm -rf "$temporal"
        exit 1
    }
    mkdir -p "$cache_allegro"
    mv "$temporal/fuente/$tarball_allegro" "$guardado.$$"
    mv "$guardado.$$" "$guardado"
    rm -rf "$temporal"
}

biblioteca_hecha() {
    [ -f "$destino/lib/liballeg.a" ] && [ "$(cat "$destino/.huella" 2>/dev/null)" = "$huella" ]
}

preparar_fuente_allegro() {
    local parche
    trabajo=$destino.trabajo
    fuente=$trabajo/fuente/allegro-$version_allegro
    rm -f "$destino/.huella"
    arbol_nuevo=0
    if [ -f "$trabajo/obra/CMakeCache.txt" ] && [ "$(cat "$trabajo/.arbol" 2>/dev/null)" = "$arbol" ]; then
        return 0
    fi
    arbol_nuevo=1
    tarball_en_cache
    rm -rf "$trabajo" "$destino"
    mkdir -p "$trabajo/fuente"
    tar -xzf "$cache_allegro/$tarball_allegro" -C "$trabajo/fuente"
    for parche in "$@"; do
        patch -d "$fuente" -p1 --forward --quiet <"$parche" || falla "the patch $parche does not apply"
    done
}

copiar_fuentes_propias() {
    local propias=$1 archivo
    while IFS= read -r archivo; do
        if ! cmp -s "$propias/$archivo" "$fuente/$archivo"; then
            mkdir -p "$(dirname "$fuente/$archivo")"
            cp "$propias/$archivo" "$fuente/$archivo"
        fi
    done < <(cd "$propias" && find . -type f | sort)
}

construir_biblioteca() {
    if [ "$arbol_nuevo" = 1 ]; then
        "$@" -S "$fuente" -B "$trabajo/obra" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$destino" \
            -DSHARED=OFF -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF \
            -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF \
            >"$trabajo/cmake.log" 2>&1 || {
            cat "$trabajo/cmake.log" >&2
            falla "configuring the library failed"
        }
        echo "$arbol" >"$trabajo/.arbol"
    fi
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
}
