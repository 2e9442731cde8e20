# Sourced by the scripts that fetch from Debian (the fresh-Debian run, the
# Windows library's source): espejo_debian prints the Debian mirror that this
# machine's apt takes its own release from, or nothing.
#
# It must not fail under `set -euo pipefail`: a missing sources file (a fresh
# Debian 13 has only sources.list, a current image only .sources files) or a
# reader stopped early would otherwise end the caller silently. So only files
# that exist are read, and nothing reads less than a whole pipe.

espejo_debian() {
    local codigo f
    local -a lista=() deb822=() espejos=()
    codigo=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}") || codigo=
    [ -n "$codigo" ] || return 0
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && lista+=("$f")
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && deb822+=("$f")
    done
    # One-line entries: "deb [options] URI SUITE COMPONENTS..."; the security
    # archive serves another suite and is passed over by the suite's name.
    if [ ${#lista[@]} -gt 0 ]; then
        mapfile -t -O ${#espejos[@]} espejos < <(sed -e 's/#.*//' -e 's/\[[^]]*\]//' "${lista[@]}" |
            awk -v c="$codigo" '$1 == "deb" && $3 == c { print $2 }')
    fi
    # deb822 stanzas: Types, URIs and Suites fields, separated by blank lines.
    if [ ${#deb822[@]} -gt 0 ]; then
        mapfile -t -O ${#espejos[@]} espejos < <(awk -v c="$codigo" '
            BEGIN { RS = ""; FS = "\n" }
            {
                tipos = ""; uris = ""; suites = ""
                for (i = 1; i <= NF; i++) {
                    l = $i
                    if (l ~ /^#/) continue
                    if (sub(/^Types:[ \t]*/, "", l)) tipos = l
                    else if (sub(/^URIs:[ \t]*/, "", l)) uris = l
                    else if (sub(/^Suites:[ \t]*/, "", l)) suites = l
                }
                if ((" " tipos " ") ~ / deb / && (" " suites " ") ~ (" " c " ")) {
                    split(uris, u, " ")
                    print u[1]
                }
            }' "${deb822[@]}")
    fi
    if [ ${#espejos[@]} -gt 0 ]; then
        printf '%s\n' "${espejos[0]%/}"
    fi
    return 0
}
