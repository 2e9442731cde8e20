# The browser build's page, and what a player or a game portal downloads:
#   gravane.js, gravane.wasm        the game, built with Emscripten
#   gravane-VERSION-web/            the folder a static server serves as it is:
#                                   index.html, pagina.js, pagina.css, the game,
#                                   the fonts, the web app manifest, the service
#                                   worker sw.js, the icons and favicon.ico,
#                                   LICENSE.txt and FONTS-LICENSE.txt
#   gravane-VERSION-web.zip         that folder's files, at the zip's top, where
#                                   game portals look for index.html
set(GRAVANE_WEB ${PROJECT_SOURCE_DIR}/pkg/web)
set(GRAVANE_CARPETA gravane-${PROJECT_VERSION}-web)
set(GRAVANE_DENTRO ${PROJECT_BINARY_DIR}/${GRAVANE_CARPETA})
set(GRAVANE_ZIP ${PROJECT_BINARY_DIR}/${GRAVANE_CARPETA}.zip)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The game's loop stays a blocking loop: every rest() sleeps in the browser
# through Asyncify, which makes the functions that can be on the stack then
# able to unwind. It follows direct calls only (calls through a pointer are
# ignored: else every function that makes one, drawing included, would be
# made able to, for a larger and slower page); the library's rest() reaches
# the browser's sleep by direct calls (pkg/web/descanso-directo.patch), so
# Asyncify finds every function on the way from main by itself, whatever is
# inlined, and no list is kept. The link prints Asyncify's advice to
# pkg/web/comprobar_dormir.py, which stops the build unless main is among the
# functions made able to sleep. The runtime exits when main returns, so the
# page hears of it; pkg/web/fallos.js brings every failure to the page's
# Module.onAbort, with names of Emscripten's own script, which
# pkg/web/comprobar_internos.py checks the link still defines. The page puts
# the fonts into the file system (FS) and the seed its address may give into
# the environment (ENV) before main starts.
set_target_properties(gravane PROPERTIES SUFFIX ".js"
  RULE_LAUNCH_LINK "${Python3_EXECUTABLE} ${GRAVANE_WEB}/comprobar_internos.py ${GRAVANE_WEB}/fallos.js ${Python3_EXECUTABLE} ${GRAVANE_WEB}/comprobar_dormir.py"
  LINK_DEPENDS "${GRAVANE_WEB}/comprobar_dormir.py;${GRAVANE_WEB}/comprobar_internos.py;${GRAVANE_WEB}/fallos.js")
target_link_options(gravane PRIVATE "SHELL:--pre-js ${GRAVANE_WEB}/fallos.js"
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 -sASYNCIFY_ADVISE=1
  -sASYNCIFY_STACK_SIZE=16384 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','ENV','addRunDependency','removeRunDependency']")

# The page's title until the game sets its own, from project()'s version; the
# installed app's name is the title without it (it stays across releases).
set(GRAVANE_NOMBRE "Orvel's Gravane Remake")
set(GRAVANE_TITULO "${GRAVANE_NOMBRE} ${PROJECT_VERSION}")
configure_file(${GRAVANE_WEB}/index.html.in ${PROJECT_BINARY_DIR}/index.html @ONLY)
configure_file(${GRAVANE_WEB}/manifest.webmanifest.in ${PROJECT_BINARY_DIR}/manifest.webmanifest
               @ONLY)

# The icons, from the project's own set, under the names the manifest gives
# them, and the page's own (192, 512 and the maskable one, in pkg/web/iconos/).
set(GRAVANE_ICONOS ${PROJECT_SOURCE_DIR}/pkg/linux/icons)
set(GRAVANE_ICONOS_PROPIOS icono-192.png icono-512.png icono-adaptable.png)
list(TRANSFORM GRAVANE_ICONOS_PROPIOS PREPEND ${GRAVANE_WEB}/iconos/ OUTPUT_VARIABLE
     GRAVANE_ICONOS_PROPIOS_RUTAS)
set(GRAVANE_ICONOS_WEB icono-64.png icono-128.png icono-256.png ${GRAVANE_ICONOS_PROPIOS})
set(GRAVANE_FAVICON ${PROJECT_BINARY_DIR}/favicon.ico)
add_custom_command(OUTPUT ${GRAVANE_FAVICON}
  COMMAND ${Python3_EXECUTABLE} ${GRAVANE_WEB}/favicon.py ${GRAVANE_FAVICON}
          ${GRAVANE_ICONOS}/gravane-16.png ${GRAVANE_ICONOS}/gravane-32.png
          ${GRAVANE_ICONOS}/gravane-48.png
  DEPENDS ${GRAVANE_WEB}/favicon.py ${GRAVANE_ICONOS}/gravane-16.png
          ${GRAVANE_ICONOS}/gravane-32.png ${GRAVANE_ICONOS}/gravane-48.png VERBATIM)

# What the service worker keeps for playing offline: the page and all it
# loads; its cache is named by the version (pkg/web/sw.js.in).
set(GRAVANE_SW_LISTA ./ index.html pagina.js pagina.css gravane.js gravane.wasm fuente.pcx
    fuente2.pcx manifest.webmanifest favicon.ico ${GRAVANE_ICONOS_WEB})
list(TRANSFORM GRAVANE_SW_LISTA PREPEND "\"")
list(TRANSFORM GRAVANE_SW_LISTA APPEND "\"")
list(JOIN GRAVANE_SW_LISTA ", " GRAVANE_SW_ARCHIVOS)
configure_file(${GRAVANE_WEB}/sw.js.in ${PROJECT_BINARY_DIR}/sw.js @ONLY)

# The licences under the names the Windows zip gives them.
set(GRAVANE_ARCHIVOS index.html pagina.js pagina.css gravane.js gravane.wasm fuente.pcx
    fuente2.pcx FONTS-LICENSE.txt LICENSE.txt manifest.webmanifest sw.js favicon.ico
    ${GRAVANE_ICONOS_WEB})
list(SORT GRAVANE_ARCHIVOS)

# The commit's time dates the zip's files, looked up at every build and
# rewritten only when it changes, as for the Windows zip.
set(GRAVANE_FECHA ${PROJECT_BINARY_DIR}/fecha-del-commit.txt)
add_custom_target(fecha_zip
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/pkg/windows/zip_fijo.py --fecha
          ${PROJECT_SOURCE_DIR} ${GRAVANE_FECHA}
  BYPRODUCTS ${GRAVANE_FECHA} VERBATIM)

# Fixed times, order and permissions: the same files give the same zip.
add_custom_command(OUTPUT ${GRAVANE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${GRAVANE_DENTRO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GRAVANE_DENTRO}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/index.html ${GRAVANE_WEB}/pagina.js
          ${GRAVANE_WEB}/pagina.css ${PROJECT_BINARY_DIR}/gravane.js
          ${PROJECT_BINARY_DIR}/gravane.wasm ${PROJECT_SOURCE_DIR}/assets/fuente.pcx
          ${PROJECT_SOURCE_DIR}/assets/fuente2.pcx ${PROJECT_BINARY_DIR}/manifest.webmanifest
          ${PROJECT_BINARY_DIR}/sw.js ${GRAVANE_FAVICON} ${GRAVANE_ICONOS_PROPIOS_RUTAS}
          ${GRAVANE_DENTRO}
  COMMAND ${CMAKE_COMMAND} -E copy ${GRAVANE_ICONOS}/gravane-64.png ${GRAVANE_DENTRO}/icono-64.png
  COMMAND ${CMAKE_COMMAND} -E copy ${GRAVANE_ICONOS}/gravane-128.png ${GRAVANE_DENTRO}/icono-128.png
  COMMAND ${CMAKE_COMMAND} -E copy ${GRAVANE_ICONOS}/gravane-256.png ${GRAVANE_DENTRO}/icono-256.png
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/assets/LICENCIA-FUENTES.txt
          ${GRAVANE_DENTRO}/FONTS-LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${GRAVANE_DENTRO}/LICENSE.txt
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/pkg/windows/zip_fijo.py ${GRAVANE_ZIP}
          ${GRAVANE_DENTRO} ${GRAVANE_FECHA} ${GRAVANE_ARCHIVOS}
  DEPENDS gravane ${PROJECT_BINARY_DIR}/index.html ${GRAVANE_WEB}/pagina.js
          ${PROJECT_BINARY_DIR}/manifest.webmanifest ${PROJECT_BINARY_DIR}/sw.js ${GRAVANE_FAVICON}
          ${GRAVANE_ICONOS}/gravane-64.png ${GRAVANE_ICONOS}/gravane-128.png
          ${GRAVANE_ICONOS}/gravane-256.png ${GRAVANE_ICONOS}/gravane.svg ${GRAVANE_ICONOS_PROPIOS_RUTAS}
          ${GRAVANE_WEB}/pagina.css ${PROJECT_SOURCE_DIR}/assets/fuente.pcx
          ${PROJECT_SOURCE_DIR}/assets/fuente2.pcx ${PROJECT_SOURCE_DIR}/assets/LICENCIA-FUENTES.txt
          ${PROJECT_SOURCE_DIR}/LICENSE ${GRAVANE_FECHA} ${PROJECT_SOURCE_DIR}/pkg/windows/zip_fijo.py
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Packing ${GRAVANE_CARPETA}.zip" VERBATIM)
add_custom_target(zip ALL DEPENDS ${GRAVANE_ZIP})
add_dependencies(zip fecha_zip)
