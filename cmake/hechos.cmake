# The facts that a release changes, each written once: the version in
# project(), the release notes in NEWS.md, the keys in pkg/teclas.txt. Every
# copy a player reads is made from them here, at configure time:
#
#   version.txt                      the version, for the tests (build folder)
#   paquete/changelog                DOCDIR/changelog.gz, from NEWS.md
#   paquete/changelog.Debian         the .deb's changelog, from NEWS.md
#   paquete/changelog.rpm            the .rpm's changelog, from NEWS.md
#   GRAVANE_LANZAMIENTOS             the metainfo's <release> elements
#   GRAVANE_FECHA_MANUAL             the manual page's date: the newest release's month
#   GRAVANE_TECLAS_AYUDA             the keys in the launcher's --help
#   GRAVANE_TECLAS_MANUAL            the manual page's KEYS entries, each with its pad buttons
#   GRAVANE_MANDO_AYUDA              the gamepad's lines of --help and of the Windows README
#   GRAVANE_MANDO_HTML               the gamepad's items of the browser page's help
#   GRAVANE_README_WINDOWS           the Windows zip's README.txt, keys and version in it
#   GRAVANE_DESCRIPCION              the game's description, pkg/descripcion.txt: the
#                                    .rpm's, the metainfo's (GRAVANE_DESCRIPCION_XML,
#                                    indented) and README.txt's (a test
#                                    checks debian/control's and README.md's against it)
include(${CMAKE_CURRENT_LIST_DIR}/identidad.cmake)

# Writes a file only when its text changes, so that what is made from it is
# not made again at every configure.
function(gravane_escribir ruta texto)
  if(EXISTS ${ruta})
    file(READ ${ruta} antes)
    if(antes STREQUAL texto)
      return()
    endif()
  endif()
  file(WRITE ${ruta} "${texto}")
endfunction()

gravane_escribir(${PROJECT_BINARY_DIR}/version.txt "${PROJECT_VERSION}\n")

# Lines of a text file as a CMake list; ";", "[" and "]" would split or join
# list items, so they travel as placeholders until the text is written.
function(gravane_leer_lineas archivo salida)
  file(READ ${archivo} texto)
  string(REPLACE ";" "<pyc>" texto "${texto}")
  string(REPLACE "[" "<ca>" texto "${texto}")
  string(REPLACE "]" "<cc>" texto "${texto}")
  string(REPLACE "\n" ";" texto "${texto}")
  set(${salida} "${texto}" PARENT_SCOPE)
endfunction()

function(gravane_devolver_signos variable)
  set(texto "${${variable}}")
  string(REPLACE "<pyc>" ";" texto "${texto}")
  string(REPLACE "<ca>" "[" texto "${texto}")
  string(REPLACE "<cc>" "]" texto "${texto}")
  set(${variable} "${texto}" PARENT_SCOPE)
endfunction()

# ---- Dates: "Mon, 21 Dec 2026" for Debian, "Mon Dec 21 2026" for RPM ----
set(GRAVANE_DIAS Sun Mon Tue Wed Thu Fri Sat)
set(GRAVANE_MESES Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(GRAVANE_MESES_LARGOS January February March April May June July August September
    October November December)

# The day of the week of a Gregorian date (Sakamoto's method).
function(gravane_dia_semana anio mes dia salida)
  set(t 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR i "${mes} - 1")
  list(GET t ${i} ajuste)
  if(mes LESS 3)
    math(EXPR anio "${anio} - 1")
  endif()
  math(EXPR d "(${anio} + ${anio} / 4 - ${anio} / 100 + ${anio} / 400 + ${ajuste} + ${dia}) % 7")
  list(GET GRAVANE_DIAS ${d} nombre)
  set(${salida} ${nombre} PARENT_SCOPE)
endfunction()

# ---- NEWS.md: "## VERSION (YYYY-MM-DD)" and the notes below, a list ----
set(GRAVANE_NOVEDADES ${PROJECT_SOURCE_DIR}/NEWS.md)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GRAVANE_NOVEDADES}
               ${PROJECT_SOURCE_DIR}/pkg/teclas.txt)
endif()
gravane_leer_lineas(${GRAVANE_NOVEDADES} lineas)

set(GRAVANE_VERSIONES)
set(actual)
foreach(linea IN LISTS lineas)
  if(linea MATCHES "^## ")
    if(NOT linea MATCHES "^## ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      message(FATAL_ERROR "NEWS.md: a release heading is \"## VERSION (YYYY-MM-DD)\", "
                          "not \"${linea}\"")
    endif()
    set(actual ${CMAKE_MATCH_1})
    list(APPEND GRAVANE_VERSIONES ${actual})
    set(fecha_${actual} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
    set(notas_${actual} 0)
  elseif(actual AND linea MATCHES "^- (.*)$")
    math(EXPR n "${notas_${actual}} + 1")
    set(notas_${actual} ${n})
    set(nota_${actual}_${n} "${CMAKE_MATCH_1}")
  elseif(actual AND linea MATCHES "^  +([^ ].*)$")
    set(n ${notas_${actual}})
    if(n EQUAL 0)
      message(FATAL_ERROR "NEWS.md: under ${actual}, a continued line before any \"- \" note")
    endif()
    list(APPEND nota_${actual}_${n} "${CMAKE_MATCH_1}")
  elseif(actual AND NOT linea STREQUAL "")
    message(FATAL_ERROR "NEWS.md: under ${actual}, a note starts with \"- \" and goes on "
                        "indented, not \"${linea}\"")
  endif()
endforeach()

if(NOT GRAVANE_VERSIONES)
  message(FATAL_ERROR "NEWS.md names no release: add \"## ${PROJECT_VERSION} (YYYY-MM-DD)\"")
endif()
list(GET GRAVANE_VERSIONES 0 GRAVANE_ULTIMA)
if(NOT GRAVANE_ULTIMA STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS.md's newest release is ${GRAVANE_ULTIMA}, but project() says "
                      "${PROJECT_VERSION}: add \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" at the top "
                      "of NEWS.md with the release's notes")
endif()

# The notes of a release, each as "FIRST" then "REST" before its lines.
function(gravane_notas version primera resto salida)
  set(texto)
  foreach(n RANGE 1 ${notas_${version}})
    set(prefijo "${primera}")
    foreach(parte IN LISTS nota_${version}_${n})
      string(APPEND texto "${prefijo}${parte}\n")
      set(prefijo "${resto}")
    endforeach()
  endforeach()
  set(${salida} "${texto}" PARENT_SCOPE)
endfunction()

# The Debian changelog's revision, distribution and newest entry's date;
# cmake/changelog_debian.cmake sets them for the source package (the
# revision tells the Debian releases apart, the date is the commit's).
if(NOT DEFINED GRAVANE_REVISION_DEBIAN)
  set(GRAVANE_REVISION_DEBIAN 1)
endif()
if(NOT DEFINED GRAVANE_DISTRIBUCION_DEBIAN)
  set(GRAVANE_DISTRIBUCION_DEBIAN unstable)
endif()
set(cambios)
set(debian)
set(rpm)
set(GRAVANE_LANZAMIENTOS)
foreach(version IN LISTS GRAVANE_VERSIONES)
  if(notas_${version} EQUAL 0)
    message(FATAL_ERROR "NEWS.md: release ${version} has no notes")
  endif()
  list(GET fecha_${version} 0 anio)
  list(GET fecha_${version} 1 mes)
  list(GET fecha_${version} 2 dia)
  math(EXPR m "${mes} - 1")
  list(GET GRAVANE_MESES ${m} mes_nombre)
  gravane_dia_semana(${anio} ${mes} ${dia} dia_nombre)
  if(NOT "${cambios}" STREQUAL "")
    string(APPEND cambios "\n")
    string(APPEND debian "\n")
    string(APPEND rpm "\n")
  endif()
  gravane_notas(${version} "  * " "    " notas)
  string(APPEND cambios "Orvel's Gravane Remake ${version} (${anio}-${mes}-${dia})\n\n${notas}")
  set(fecha_debian "${dia_nombre}, ${dia} ${mes_nombre} ${anio} 00:00:00 +0000")
  if(version STREQUAL GRAVANE_ULTIMA AND GRAVANE_FECHA_DEBIAN)
    set(fecha_debian "${GRAVANE_FECHA_DEBIAN}")
  endif()
  # A fix of the packaging alone (tools/run.sh's GRAVANE_REVISION) renumbers
  # the newest entry only: the releases before it were packaged once.
  set(revision "${GRAVANE_REVISION_DEBIAN}")
  if(NOT version STREQUAL GRAVANE_ULTIMA)
    string(REGEX REPLACE "^[0-9]+" "1" revision "${revision}")
  endif()
  string(APPEND debian "gravane (${version}-${revision}) "
                       "${GRAVANE_DISTRIBUCION_DEBIAN}; urgency=medium\n\n${notas}\n"
                       " -- ${GRAVANE_MANTENEDOR}  ${fecha_debian}\n")
  gravane_notas(${version} "- " "  " notas)
  string(APPEND rpm "* ${dia_nombre} ${mes_nombre} ${dia} ${anio} ${GRAVANE_MANTENEDOR} - ${version}-1\n${notas}")
  string(APPEND GRAVANE_LANZAMIENTOS
         "\n    <release version=\"${version}\" date=\"${anio}-${mes}-${dia}\"/>")
endforeach()
foreach(texto cambios debian rpm)
  gravane_devolver_signos(${texto})
endforeach()
gravane_escribir(${PROJECT_BINARY_DIR}/paquete/changelog "${cambios}")
gravane_escribir(${PROJECT_BINARY_DIR}/paquete/changelog.Debian "${debian}")
gravane_escribir(${PROJECT_BINARY_DIR}/paquete/changelog.rpm "${rpm}")

list(GET fecha_${GRAVANE_ULTIMA} 0 anio)
list(GET fecha_${GRAVANE_ULTIMA} 1 mes)
math(EXPR m "${mes} - 1")
list(GET GRAVANE_MESES_LARGOS ${m} mes_nombre)
set(GRAVANE_FECHA_MANUAL "${mes_nombre} ${anio}")

# ---- pkg/teclas.txt: "KEY | PAD | ACTION" or "KEY | PAD | ACTION | MANUAL SENTENCE" ----
gravane_leer_lineas(${PROJECT_SOURCE_DIR}/pkg/teclas.txt lineas)
# The keys' column in the help and the Windows README: 14 and 15 wide, or
# wider where a key's wording is longer, two blanks after the longest.
set(ancho_ayuda 14)
set(ancho_windows 15)
set(ancho_mando 0)
foreach(linea IN LISTS lineas)
  # The pad's column, two blanks after its longest wording.
  if(linea MATCHES "^[^|#]*[^| ] \\| ([^|]*[^| ]) \\| ")
    string(LENGTH "${CMAKE_MATCH_1}" largo)
    math(EXPR largo "${largo} + 2")
    if(largo GREATER ancho_mando)
      set(ancho_mando ${largo})
    endif()
  endif()
  if(linea MATCHES "^([^|#]*[^| ]) \\| ")
    set(tecla "${CMAKE_MATCH_1}")
    string(REPLACE " or " ", " tecla_ayuda "${tecla}")
    string(LENGTH "${tecla_ayuda}" largo)
    math(EXPR largo "${largo} + 2")
    if(largo GREATER ancho_ayuda)
      set(ancho_ayuda ${largo})
    endif()
    string(LENGTH "${tecla}" largo)
    math(EXPR largo "${largo} + 2")
    if(largo GREATER ancho_windows)
      set(ancho_windows ${largo})
    endif()
  endif()
endforeach()
set(GRAVANE_TECLAS_AYUDA)
set(GRAVANE_TECLAS_MANUAL)
set(GRAVANE_TECLAS_WINDOWS)
set(GRAVANE_MANDO_AYUDA)
set(GRAVANE_MANDO_HTML)
foreach(linea IN LISTS lineas)
  if(linea STREQUAL "" OR linea MATCHES "^#")
    continue()
  endif()
  if(NOT linea MATCHES "^([^|]*[^| ]) \\| ([^|]*[^| ]) \\| ([^|]*[^| ])( \\| ([^|]+))?$")
    message(FATAL_ERROR "pkg/teclas.txt: \"KEY | PAD | ACTION\" or "
                        "\"KEY | PAD | ACTION | MANUAL SENTENCE\", not \"${linea}\"")
  endif()
  set(tecla "${CMAKE_MATCH_1}")
  set(mando "${CMAKE_MATCH_2}")
  set(accion "${CMAKE_MATCH_3}")
  set(frase "${CMAKE_MATCH_5}")
  # The help is short: two keys joined by a comma, the action without its remark.
  string(REPLACE " or " ", " tecla_ayuda "${tecla}")
  string(REGEX REPLACE " \\(.*\\)$" "" accion_corta "${accion}")
  string(LENGTH "${tecla_ayuda}" largo)
  math(EXPR relleno "${ancho_ayuda} - ${largo}")
  string(REPEAT " " ${relleno} blancos)
  string(APPEND GRAVANE_TECLAS_AYUDA "  ${tecla_ayuda}${blancos}${accion_corta}\n")
  # The pad's lines, for the help and the Windows README: its buttons, then the key.
  string(LENGTH "${mando}" largo)
  math(EXPR relleno "${ancho_mando} - ${largo}")
  string(REPEAT " " ${relleno} blancos)
  string(APPEND GRAVANE_MANDO_AYUDA "  ${mando}${blancos}as ${tecla_ayuda}\n")
  # The page's help: one item a key, the pad's buttons first.
  string(APPEND GRAVANE_MANDO_HTML "<li><b>${mando}</b>: ${accion_corta}</li>\n")
  string(LENGTH "${tecla}" largo)
  math(EXPR relleno "${ancho_windows} - ${largo}")
  string(REPEAT " " ${relleno} blancos)
  string(APPEND GRAVANE_TECLAS_WINDOWS "  ${tecla}${blancos}${accion}\n")
  # The manual: each key in bold, what joins two keys in roman; a sentence,
  # then the pad's buttons.
  if(tecla MATCHES "^(.+)(, | or )(.+)$")
    set(marca ".BR ${CMAKE_MATCH_1} \"${CMAKE_MATCH_2}\" ${CMAKE_MATCH_3}")
  else()
    set(marca ".B ${tecla}")
  endif()
  if(frase STREQUAL "")
    string(SUBSTRING "${accion}" 0 1 inicial)
    string(SUBSTRING "${accion}" 1 -1 frase)
    string(TOUPPER "${inicial}" inicial)
    set(frase "${inicial}${frase}.")
  endif()
  string(APPEND GRAVANE_TECLAS_MANUAL ".TP\n${marca}\n${frase}\nOn a gamepad: ${mando}.\n")
endforeach()
foreach(texto GRAVANE_TECLAS_AYUDA GRAVANE_TECLAS_MANUAL GRAVANE_TECLAS_WINDOWS
        GRAVANE_MANDO_AYUDA GRAVANE_MANDO_HTML)
  string(REGEX REPLACE "\n$" "" ${texto} "${${texto}}")
  gravane_devolver_signos(${texto})
endforeach()

# ---- pkg/descripcion.txt: what the game is, in lines of at most 79 (rpmlint's limit) ----
file(READ ${PROJECT_SOURCE_DIR}/pkg/descripcion.txt GRAVANE_DESCRIPCION)
string(REGEX REPLACE "\n+$" "" GRAVANE_DESCRIPCION "${GRAVANE_DESCRIPCION}")
string(REPLACE "\n" ";" lineas "${GRAVANE_DESCRIPCION}")
set(larga FALSE)
foreach(linea IN LISTS lineas)
  string(LENGTH "${linea}" largo)
  if(largo GREATER 79)
    set(larga TRUE)
  endif()
endforeach()
if(larga OR GRAVANE_DESCRIPCION MATCHES "[&<>@;]|\n\n")
  message(FATAL_ERROR "pkg/descripcion.txt: one paragraph in lines of at most 79 "
                      "characters, without &, <, >, @ or ; (the metainfo and the templates take it as it is)")
endif()
# The metainfo's copy, indented as its paragraphs are.
string(REPLACE "\n" "\n      " GRAVANE_DESCRIPCION_XML "      ${GRAVANE_DESCRIPCION}")

# The Windows README's title is underlined to its length.
set(GRAVANE_TITULO "Orvel's Gravane Remake ${PROJECT_VERSION}")
string(LENGTH "${GRAVANE_TITULO}" largo)
string(REPEAT "=" ${largo} GRAVANE_SUBRAYADO)
set(GRAVANE_README_WINDOWS ${PROJECT_BINARY_DIR}/paquete/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/pkg/windows/README.txt.in ${GRAVANE_README_WINDOWS} @ONLY)
