# The game's library's source, Allegro 4.4.3.1 from Debian's source package, for
# the builds that compile it themselves (pkg/windows/biblioteca.sh,
# pkg/web/biblioteca.sh). Sourced; after
#   traer_fuente_allegro FOLDER
# FOLDER/fuente/$tarball_allegro holds the upstream tarball, its SHA-256
# checked. The source comes through a private apt configuration kept in
# FOLDER; the machine's own is only read, for its mirror.
version_allegro=4.4.3.1
tarball_allegro=allegro4.4_$version_allegro.orig.tar.gz
suma_allegro=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4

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
