# shellcheck shell=bash
# Sourced by the stages that test nothing a Debian release changes. Under CI the test
# command runs twice: on the CI machine's Debian 12, then on a freshly bootstrapped
# Debian 13 (tests/etapas/90-debian-13.sh), whose run has GRAVANE_SEGUNDA_VUELTA=1.
# That second run repeats what can differ between the releases (the build with their
# compilers and libraries, the quick, window and other short tests, the packages and
# their own checks); a stage whose tools or bytes are the first run's skips there:
#   solo_en_la_primera NAME WHY
solo_en_la_primera() {
    if [ "${GRAVANE_SEGUNDA_VUELTA:-}" = 1 ]; then
        echo "$1: skipped: covered by the first run ($2)"
        exit 77
    fi
}
