# Sourced by the scripts that fetch from Debian: espejo_debian prints the
# mirror this machine's apt takes its packages from.

# The Debian archive that serves this machine's own release, from its apt sources in either
# format (one-line .list files, deb822 .sources files); the security archive serves another
# suite and is passed over.
espejo_debian() {
    local codigo
    codigo=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codigo" ] || return 0
    {
        cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            sed -e 's/#.*//' -e 's/\[[^]]*\]//' |
            awk -v c="$codigo" '$1 == "deb" && $3 == c { print $2 }'
        cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
            awk -v c="$codigo" 'BEGIN { RS = ""; FS = "\n" }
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
                }'
    } | head -n 1
}
