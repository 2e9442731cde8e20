# shellcheck shell=bash disable=SC2154  # raiz and quien are the caller's
# Sourced by the scripts that run something on a freshly bootstrapped Debian
# (tools/debian_nueva.sh, tools/arm.sh): a minimal Debian in a temporary folder
# under /var/tmp, with /proc, /sys and /dev mounted in it, a clone of HEAD, and
# commands run there as root in a clean environment. Everything it mounted and
# made goes away when the caller exits, also when it is interrupted.
#   sistema_crear NAME 12|13   bootstrap; sets $carpeta and $sistema
#   sistema_clonar             the committed HEAD into $sistema/root/gravane
#   sistema_ejecutar CMD...    run CMD in the system (bash -c CMD in the clone)
# The caller names itself in $quien for messages. Needs root.

. "$raiz/tools/espejo.sh"

carpeta=
sistema=
hijo=

sistema_requisitos() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "$quien: needs root (debootstrap, chroot, mount)" >&2
        exit 2
    fi
    local herramienta
    for herramienta in debootstrap git chroot mount umount findmnt; do
        if ! command -v "$herramienta" >/dev/null; then
            echo "$quien: $herramienta is missing (bash tools/run.sh test installs it)" >&2
            exit 2
        fi
    done
}

# Processes started in the folder (debootstrap's second stage, the run inside, a server a
# test left behind) keep its mounts busy.
procesos_dentro() {
    local p raizp dirp
    for p in /proc/[0-9]*; do
        [ "${p#/proc/}" = "$$" ] && continue
        raizp=$(readlink "$p/root" 2>/dev/null) || continue
        dirp=$(readlink "$p/cwd" 2>/dev/null) || dirp=
        case "$raizp/" in "$carpeta"/*)
            echo "${p#/proc/}"
            continue
            ;;
        esac
        case "$dirp/" in "$carpeta"/*) echo "${p#/proc/}" ;; esac
    done
}

montajes_dentro() {
    findmnt -rn -o TARGET | grep -F -e "$carpeta/" || true
}

limpiar() {
    local estado=$? p m
    trap - EXIT INT TERM HUP
    set +e
    if [ -n "$hijo" ]; then
        kill -TERM "$hijo" 2>/dev/null
    fi
    if [ -z "$carpeta" ]; then
        exit "$estado"
    fi
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        p=$(procesos_dentro)
        [ -z "$p" ] && break
        # shellcheck disable=SC2086
        kill -KILL $p 2>/dev/null
        sleep 1
    done
    [ -n "$hijo" ] && wait "$hijo" 2>/dev/null
    # The deepest mounts first; a mount still busy is detached.
    for _ in 1 2 3; do
        montajes_dentro | sort -r | while read -r m; do
            m=$(printf '%b' "$m")
            umount "$m" 2>/dev/null || umount -l "$m"
        done
        [ -z "$(montajes_dentro)" ] && break
    done
    if [ -n "$(montajes_dentro)" ]; then
        echo "$quien: still mounted, $carpeta left in place:" >&2
        montajes_dentro >&2
        [ "$estado" -ne 0 ] || estado=1
    else
        rm -rf --one-file-system "$carpeta"
    fi
    exit "$estado"
}
trap limpiar EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# In the background and waited for, so that a signal reaches the trap at once instead of
# when the command ends.
esperar() {
    "$@" &
    hijo=$!
    local estado=0
    wait "$hijo" || estado=$?
    hijo=
    return "$estado"
}

sistema_crear() {
    local nombre=$1 version espejo inicio
    case "$2" in
    12) version=bookworm ;;
    13) version=trixie ;;
    *)
        echo "$quien: no Debian $2" >&2
        exit 2
        ;;
    esac
    espejo=${ESPEJO:-$(espejo_debian)}
    if [ -z "$espejo" ]; then
        echo "$quien: no Debian mirror in this machine's apt sources; give one: ESPEJO=URL" >&2
        exit 2
    fi
    # On disk rather than in memory: a system with its packages and builds takes a GB or two.
    carpeta=$(mktemp -d "${TMPDIR:-/var/tmp}/gravane-$nombre.XXXXXX")
    sistema=$carpeta/sistema
    inicio=$SECONDS
    echo "$quien: bootstrapping Debian $2 ($version, minbase) from the Debian mirror into $sistema"
    esperar debootstrap --variant=minbase --components=main "$version" "$sistema" "$espejo" \
        >"$carpeta/debootstrap.log" 2>&1 || {
        tail -n 30 "$carpeta/debootstrap.log" >&2
        echo "$quien: debootstrap failed" >&2
        exit 1
    }
    echo "$quien: debootstrap took $((SECONDS - inicio)) s"

    # No service that a package brings starts inside: it would outlive the run.
    printf '#!/bin/sh\nexit 101\n' >"$sistema/usr/sbin/policy-rc.d"
    chmod 755 "$sistema/usr/sbin/policy-rc.d"
    [ -s "$sistema/etc/resolv.conf" ] || cp -L /etc/resolv.conf "$sistema/etc/resolv.conf"

    # Bind mounts made private, so that nothing mounted below them shows up on the host.
    mkdir -p "$sistema/proc" "$sistema/sys" "$sistema/dev"
    mount -t proc proc "$sistema/proc"
    mount -t sysfs sysfs "$sistema/sys"
    mount --bind /dev "$sistema/dev"
    mount --make-private "$sistema/dev"
    mkdir -p "$sistema/dev/pts" "$sistema/dev/shm"
    mount --bind /dev/pts "$sistema/dev/pts"
    mount --make-private "$sistema/dev/pts"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$sistema/dev/shm"
}

# A clone of the committed HEAD, as CI gets it. The checkout may belong to another user.
sistema_clonar() {
    local cabeza
    cabeza=$(git -C "$raiz" rev-parse HEAD)
    if [ -n "$(git -C "$raiz" status --porcelain --untracked-files=no)" ]; then
        echo "$quien: note: uncommitted changes are not used, only HEAD $cabeza"
    fi
    git init -q "$sistema/root/gravane"
    git -c safe.directory='*' -C "$sistema/root/gravane" fetch -q "$raiz" HEAD
    git -C "$sistema/root/gravane" checkout -q --detach FETCH_HEAD
    echo "$quien: using $(git -C "$sistema/root/gravane" log --oneline -1)"
}

# A clean environment: no display, no CI; GRAVANE_DEBIAN_NUEVA tells the stages
# that run on the host only (the ARM one) where they are.
sistema_ejecutar() {
    esperar chroot "$sistema" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb GRAVANE_DEBIAN_NUEVA=1 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/gravane && $1" </dev/null
}
