#!/usr/bin/env bash
# ctest-label: fresh
# Under CI: the test command again, on a Debian 13 bootstrapped from nothing
# (tools/debian_nueva.sh 13), so that every landing also passes where nothing was installed
# by hand and on the other release. That run repeats only what can differ between the
# releases: the stages that test the first run's bytes or tools skip there as covered
# (tests/comun/segunda_vuelta.sh). It needs root and takes about six minutes on two cores,
# so elsewhere it is skipped; by hand, the same run (without CI=true, everything):
#   sudo CI=true bash tools/debian_nueva.sh 13
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

if [ "${CI:-}" != true ]; then
    echo "debian-13: skipped, runs under CI only (CI=true)"
    exit 77
fi

# The run's whole output goes to a log; here only its outcome, and on failure what failed.
mkdir -p "$raiz/build"
registro=$raiz/build/debian-13.log
estado=0
bash "$raiz/tools/debian_nueva.sh" 13 >"$registro" 2>&1 </dev/null || estado=$?
# The run inside has its own Summary line; told here as its, so that the test
# command's own is the only one.
# Each stage's closing line too, so that the ones skipped as covered are named.
grep -E '^debian_nueva: (debootstrap took|the test command)|^== |^Summary:' "$registro" |
    sed -e 's/^Summary: /debian-13: the test command there: /' -e 's/^== /debian-13: /' || true
if [ "$estado" -ne 0 ]; then
    grep -E 'FAILED|\(Failed\)|\(Timeout\)|^E: ' "$registro" | tail -n 40 || true
    tail -n 30 "$registro"
    echo "debian-13: FAILED, whole output in $registro"
    # 77 means skipped to run.sh; the run inside never ends so.
    [ "$estado" -ne 77 ] || estado=1
fi
exit "$estado"
