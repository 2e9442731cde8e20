#!/usr/bin/env bash
# ctest-label: web
# The browser page in Debian's headless chromium, Firefox ESR and WebKitGTK: the page built by
# `tools/run.sh web` into build-web/, then the window tests marked `web` in
# tests/window/modulos.txt run against it through tests/web/ventana_web.py,
# and the page's own tests (tests/web/prueba_pagina.py: the first frame
# against the Linux build's, the fit to phones (notched too), tablets,
# desktops and frames, a portal's frame far below the fold, touch,
# fullscreen, Click to play, the hidden page's pause, the end and leaving,
# every loading failure, damaged fonts, offline, releases and installing,
# the zip; the hidden
# page's test starts a second, throttled browser) and the platform's
# (tests/web/prueba_plataforma.py: fast taps, keys by layout, failures, the
# first frame, the pause of a hidden page), and the few checks that differ
# between engines in Firefox ESR over Marionette (tests/web/prueba_firefox.py:
# loads to playing, whole pixels on the screen, a key, the pause, a portal's
# frame leaving the host its keys; skipped without firefox-esr), and the same
# in WebKit, WebKitGTK's MiniBrowser over WebDriver under Xvfb
# (tests/web/prueba_webkit.py: loads to playing, whole pixels at 1 x and 2 x,
# keys, the pause, a minimised page, offline; skipped without
# webkit2gtk-driver), and a fake gamepad in chromium and Firefox ESR
# (tests/web/prueba_mando_web.py). The runs go side by side, each with a
# browser of its own. Before them, tests/web/prueba_internos.py: the link
# fails when Emscripten's script lacks a name pkg/web/fallos.js relies on.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$raiz/tests/comun/segunda_vuelta.sh"
solo_en_la_primera 'web' "the browser build is made and released from the first run's machine"
inicio=$SECONDS
bash "$raiz/tools/run.sh" web </dev/null
version=$(cat "$raiz/build/version.txt")
carpeta=$raiz/build-web/gravane-$version-web
zip=$raiz/build-web/gravane-$version-web.zip
echo "web: page built in $((SECONDS - inicio)) s"
# The link's check of the Emscripten names pkg/web/fallos.js relies on, against
# a stand-in link: a renamed one fails the build.
python3 "$raiz/tests/web/prueba_internos.py"

# Everything the run makes in the temporary folder (chromium's profiles and
# sockets, the served copies) goes with it, whatever happens. A short path:
# chromium's socket in it must fit a socket address.
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
export TMPDIR=$trabajo

mapfile -t modulos < <(awk '!/^#/ && NF > 1 { for (i = 2; i <= NF; i++) if ($i == "web") print $1 }' \
    "$raiz/tests/window/modulos.txt" | sed 's|^window/||; s|\.py$||')
python3 "$raiz/tests/web/ventana_web.py" "$carpeta" "$raiz/assets" "${modulos[@]}" \
    >"$trabajo/ventana.out" 2>&1 &
pid=$!
python3 "$raiz/tests/web/prueba_plataforma.py" "$carpeta" "$raiz/assets" \
    >"$trabajo/plataforma.out" 2>&1 &
pid_plataforma=$!
python3 "$raiz/tests/web/prueba_firefox.py" "$carpeta" >"$trabajo/firefox.out" 2>&1 &
pid_firefox=$!
python3 "$raiz/tests/web/prueba_webkit.py" "$carpeta" >"$trabajo/webkit.out" 2>&1 &
pid_webkit=$!
# A fake Xbox 360 pad through both browsers' Gamepad API (the script runs itself
# under umockdev).
python3 "$raiz/tests/web/prueba_mando_web.py" "$carpeta" "$raiz/assets" >"$trabajo/mando.out" 2>&1 &
pid_mando=$!
estado_pagina=0
python3 "$raiz/tests/web/prueba_pagina.py" "$carpeta" "$raiz/assets" "$raiz/build/gravane" "$zip" \
    >"$trabajo/pagina.out" 2>&1 || estado_pagina=$?
estado_ventana=0
wait "$pid" || estado_ventana=$?
estado_plataforma=0
wait "$pid_plataforma" || estado_plataforma=$?
estado_firefox=0
wait "$pid_firefox" || estado_firefox=$?
estado_webkit=0
wait "$pid_webkit" || estado_webkit=$?
estado_mando=0
wait "$pid_mando" || estado_mando=$?
echo "== the window tests against the page (${modulos[*]})"
cat "$trabajo/ventana.out"
echo "== the page's own tests"
cat "$trabajo/pagina.out"
echo "== the platform's tests"
cat "$trabajo/plataforma.out"
echo "== Firefox ESR"
cat "$trabajo/firefox.out"
echo "== WebKit"
cat "$trabajo/webkit.out"
echo "== the gamepad"
cat "$trabajo/mando.out"
fallo=0
[ "$estado_ventana" -eq 0 ] || { echo "web: window tests FAILED"; fallo=1; }
[ "$estado_pagina" -eq 0 ] || { echo "web: page tests FAILED"; fallo=1; }
[ "$estado_plataforma" -eq 0 ] || { echo "web: platform tests FAILED"; fallo=1; }
[ "$estado_firefox" -eq 0 ] || { echo "web: Firefox ESR's tests FAILED"; fallo=1; }
[ "$estado_webkit" -eq 0 ] || { echo "web: WebKit's tests FAILED"; fallo=1; }
[ "$estado_mando" -eq 0 ] || { echo "web: gamepad tests FAILED"; fallo=1; }
[ "$fallo" -eq 0 ] || exit 1
echo "web: passed in $((SECONDS - inicio)) s"
