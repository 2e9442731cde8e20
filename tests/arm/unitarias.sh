#!/usr/bin/env bash
# The ARM build's unit tests, each case in its own process under qemu, in the
# bootstrapped system of tools/arm.sh (a ctest test of tests/arm/pruebas.sh):
#   unitarias.sh SYSTEM BUILD_FOLDER QEMU_BINFMT sin-muertes|muertes
# sin-muertes: every case but the death tests. muertes: the death tests, which
# re-execute the test program and so need qemu registered in binfmt_misc: a
# private one, in a user namespace (Linux 6.7 and later) dropped with the run,
# never this machine's; where there is none they are skipped (exit 77).
set -euo pipefail

sistema=$1 obra=$2 binfmt=$3 modo=$4
tareas=$(($(nproc) < 6 ? $(nproc) : 6))
entorno=(/usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
ctest="cd $obra && ctest -L unit --no-tests=error --output-on-failure -j$tareas --timeout 300"
case "$modo" in
sin-muertes)
    exec chroot "$sistema" "${entorno[@]}" bash -c "$ctest -E DeathTest" </dev/null
    ;;
muertes) ;;
*)
    echo "usage: unitarias.sh SYSTEM BUILD_FOLDER QEMU_BINFMT sin-muertes|muertes" >&2
    exit 2
    ;;
esac

# The system's qemu with flags F (the interpreter opened now, from this
# machine's path) and C (credentials of the program).
qemu=$sistema/opt/qemu/usr/bin/${binfmt}-static
registro=$(awk -F: -v q="$qemu" '{ $7 = q; $8 = "FC"; print }' OFS=: \
    "$sistema/opt/qemu/usr/lib/binfmt.d/$binfmt.conf" 2>/dev/null) || registro=
montaje=$(dirname "$sistema")/binfmt
mkdir -p "$montaje"
if [ -z "$registro" ] || ! unshare --user --map-root-user --mount -- bash -c '
    mount -t binfmt_misc binfmt_misc "$1" 2>/dev/null && printf "%s" "$2" >"$1/register"' \
    _ "$montaje" "$registro" 2>/dev/null; then
    echo "no private binfmt_misc here (a user namespace of Linux 6.7 or later): the death tests are skipped"
    exit 77
fi
exec unshare --user --map-root-user --mount -- bash -c '
    mount -t binfmt_misc binfmt_misc "$1" && printf "%s" "$2" >"$1/register" || exit 1
    shift 2
    exec chroot "$@"' _ "$montaje" "$registro" "$sistema" "${entorno[@]}" \
    bash -c "$ctest -R DeathTest" </dev/null
