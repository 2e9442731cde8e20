# The Windows exe's resources, and what a Windows player downloads:
#   gravane.exe                    icon (allegro_icon), manifest and version
#                                  information; stripped
#   gravane-VERSION-win64.zip      one folder gravane-VERSION-win64/ with the exe,
#                                  the fonts, the licences and README.txt (texts
#                                  with Windows line ends), dated at the commit
#   gravane-VERSION-win64-setup.exe  the NSIS installer (target "instalador")
set(GRAVANE_WIN ${PROJECT_SOURCE_DIR}/pkg/windows)
set(GRAVANE_CARPETA gravane-${PROJECT_VERSION}-win64)
set(GRAVANE_ZIP ${PROJECT_BINARY_DIR}/${GRAVANE_CARPETA}.zip)
set(GRAVANE_SETUP ${PROJECT_BINARY_DIR}/${GRAVANE_CARPETA}-setup.exe)
set(GRAVANE_ICO ${PROJECT_BINARY_DIR}/gravane.ico)
# The commit's time, order and fixed permissions: the same files of the same
# commit give the same zip.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# A GUI program: no console window opens beside the game.
set_target_properties(gravane PROPERTIES WIN32_EXECUTABLE ON)

# ---- Signing, when a certificate is given (tools/run.sh windows passes them
# on from GRAVANE_CERTIFICADO, GRAVANE_CLAVE, GRAVANE_CLAVE_CONTRASENA and
# GRAVANE_SELLO_TIEMPO). Without one, nothing is signed and the build stays
# reproducible. ----
set(GRAVANE_CERTIFICADO "" CACHE FILEPATH "PEM certificate to sign the exe, the uninstaller and the installer")
set(GRAVANE_CLAVE "" CACHE FILEPATH "PEM key of that certificate")
set(GRAVANE_CLAVE_CONTRASENA "" CACHE FILEPATH "File holding the key's password, if it has one")
set(GRAVANE_SELLO_TIEMPO "" CACHE STRING "RFC 3161 time-stamp server, if any")
set(GRAVANE_FIRMAR)
set(GRAVANE_FIRMADOR ${PROJECT_SOURCE_DIR}/pkg/windows/firmar.sh)
set(GRAVANE_DESINSTALADOR_FIRMADO ${PROJECT_BINARY_DIR}/uninstall-signed.exe)
if(GRAVANE_CERTIFICADO OR GRAVANE_CLAVE)
  if(NOT GRAVANE_CERTIFICADO OR NOT GRAVANE_CLAVE)
    message(FATAL_ERROR "Signing needs both GRAVANE_CERTIFICADO and GRAVANE_CLAVE")
  endif()
  find_program(GRAVANE_OSSLSIGNCODE osslsigncode REQUIRED)
  set(GRAVANE_FIRMAR ${CMAKE_COMMAND} -E env GRAVANE_CERTIFICADO=${GRAVANE_CERTIFICADO}
      GRAVANE_CLAVE=${GRAVANE_CLAVE} GRAVANE_CLAVE_CONTRASENA=${GRAVANE_CLAVE_CONTRASENA}
      GRAVANE_SELLO_TIEMPO=${GRAVANE_SELLO_TIEMPO})
  # Signed as soon as it is linked, before the zip and the installer take it.
  add_custom_command(TARGET gravane POST_BUILD
    COMMAND ${GRAVANE_FIRMAR} sh ${GRAVANE_FIRMADOR} $<TARGET_FILE:gravane> VERBATIM)
endif()
# Which certificate (by path), rewritten only when that changes: the exe is
# linked again, and so signed or left unsigned, when a build folder starts or
# stops signing.
set(GRAVANE_FIRMA_ELEGIDA ${PROJECT_BINARY_DIR}/firma-elegida.txt)
file(CONFIGURE OUTPUT ${GRAVANE_FIRMA_ELEGIDA}
     CONTENT "${GRAVANE_CERTIFICADO}\n${GRAVANE_CLAVE}\n${GRAVANE_SELLO_TIEMPO}\n" @ONLY)
set_property(TARGET gravane APPEND PROPERTY LINK_DEPENDS ${GRAVANE_FIRMA_ELEGIDA})

# ---- The icon, from the sizes drawn in pkg/linux/icons/ ----
# All but 22, the size of Linux panels and toolbars, which Windows never shows.
find_program(GRAVANE_CONVERT convert REQUIRED)
set(GRAVANE_PNGS)
foreach(lado 16 24 32 48 64 128 256)
  list(APPEND GRAVANE_PNGS ${PROJECT_SOURCE_DIR}/pkg/linux/icons/gravane-${lado}.png)
endforeach()
add_custom_command(OUTPUT ${GRAVANE_ICO}
  COMMAND ${GRAVANE_CONVERT} ${GRAVANE_PNGS} ${GRAVANE_ICO}
  DEPENDS ${GRAVANE_PNGS}
  COMMENT "Making the Windows icon from pkg/linux/icons/" VERBATIM)

enable_language(RC)
set(GRAVANE_MANIFIESTO ${PROJECT_BINARY_DIR}/gravane.manifest)
configure_file(${GRAVANE_WIN}/gravane.manifest ${GRAVANE_MANIFIESTO} @ONLY)
configure_file(${GRAVANE_WIN}/gravane.rc.in ${PROJECT_BINARY_DIR}/gravane.rc @ONLY)
target_sources(gravane PRIVATE ${PROJECT_BINARY_DIR}/gravane.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/gravane.rc PROPERTIES
  OBJECT_DEPENDS "${GRAVANE_ICO};${GRAVANE_MANIFIESTO}")

# ---- The folder the zip and the installer hold ----
# The texts with Windows line ends (CRLF): Notepad before Windows 10 shows a
# text with Unix ones as a single line. Written here, only when they change.
set(GRAVANE_TEXTOS ${PROJECT_BINARY_DIR}/textos)
function(gravane_escribir_windows texto destino)
  string(REPLACE "\r\n" "\n" texto "${texto}")
  string(REPLACE "\n" "\r\n" texto "${texto}")
  set(escrito)
  if(EXISTS ${destino})
    file(READ ${destino} escrito)
  endif()
  if(NOT escrito STREQUAL texto)
    file(WRITE ${destino} "${texto}")
  endif()
endfunction()
# The text of `origen` as `nombre` in the zip's folder.
function(gravane_texto_windows origen nombre)
  file(READ ${origen} texto)
  gravane_escribir_windows("${texto}" ${GRAVANE_TEXTOS}/${nombre})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${origen})
endfunction()
gravane_texto_windows(${GRAVANE_README_WINDOWS} README.txt)
# The game's licence names the fonts' by the name beside the exe.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE GRAVANE_LICENCIA_WINDOWS)
string(REPLACE "font images in assets/ (" "font images (" GRAVANE_LICENCIA_WINDOWS
       "${GRAVANE_LICENCIA_WINDOWS}")
string(REPLACE "assets/LICENCIA-FUENTES.txt" "FONTS-LICENSE.txt" GRAVANE_LICENCIA_WINDOWS
       "${GRAVANE_LICENCIA_WINDOWS}")
gravane_escribir_windows("${GRAVANE_LICENCIA_WINDOWS}" ${GRAVANE_TEXTOS}/LICENSE.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
# Under an English name for a Windows player; the source and the Linux
# packages keep assets/LICENCIA-FUENTES.txt.
gravane_texto_windows(${PROJECT_SOURCE_DIR}/assets/LICENCIA-FUENTES.txt FONTS-LICENSE.txt)
set(GRAVANE_TEXTOS_WINDOWS ${GRAVANE_TEXTOS}/FONTS-LICENSE.txt ${GRAVANE_TEXTOS}/LICENSE.txt
    ${GRAVANE_TEXTOS}/README.txt)

# The commit's time, looked up at every build and rewritten only when it
# changes, so a new commit dates the zip anew and an unchanged one repacks nothing.
set(GRAVANE_FECHA ${PROJECT_BINARY_DIR}/fecha-del-commit.txt)
add_custom_target(fecha_zip
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/pkg/windows/zip_fijo.py --fecha
          ${PROJECT_SOURCE_DIR} ${GRAVANE_FECHA}
  BYPRODUCTS ${GRAVANE_FECHA} VERBATIM)

set(GRAVANE_DENTRO ${PROJECT_BINARY_DIR}/${GRAVANE_CARPETA})
set(GRAVANE_ARCHIVOS gravane.exe fuente.pcx fuente2.pcx FONTS-LICENSE.txt LICENSE.txt README.txt)
list(TRANSFORM GRAVANE_ARCHIVOS PREPEND ${GRAVANE_CARPETA}/ OUTPUT_VARIABLE GRAVANE_ENTRADAS)

add_custom_command(OUTPUT ${GRAVANE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${GRAVANE_DENTRO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GRAVANE_DENTRO}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:gravane> ${GRAVANE_DENTRO}/gravane.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/assets/fuente.pcx
          ${PROJECT_SOURCE_DIR}/assets/fuente2.pcx ${GRAVANE_TEXTOS_WINDOWS} ${GRAVANE_DENTRO}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/pkg/windows/zip_fijo.py ${GRAVANE_ZIP}
          ${PROJECT_BINARY_DIR} ${GRAVANE_FECHA} ${GRAVANE_ENTRADAS}
  DEPENDS gravane ${PROJECT_SOURCE_DIR}/assets/fuente.pcx ${PROJECT_SOURCE_DIR}/assets/fuente2.pcx
          ${GRAVANE_TEXTOS_WINDOWS} ${GRAVANE_FECHA} ${PROJECT_SOURCE_DIR}/pkg/windows/zip_fijo.py
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Packing ${GRAVANE_CARPETA}.zip" VERBATIM)
add_custom_target(zip ALL DEPENDS ${GRAVANE_ZIP})
add_dependencies(zip fecha_zip)

# ---- The installer ----
# Its licence page: the game's licence, then the fonts', with Windows line ends
# as the texts beside the exe; rewritten only when it changes, so configuring
# again rebuilds nothing.
set(GRAVANE_LICENCIAS ${PROJECT_BINARY_DIR}/licencias.txt)
set(texto "${GRAVANE_LICENCIA_WINDOWS}\n\n")
file(READ ${PROJECT_SOURCE_DIR}/assets/LICENCIA-FUENTES.txt fuentes)
gravane_escribir_windows("${texto}${fuentes}" ${GRAVANE_LICENCIAS})

set(GRAVANE_NSIS_FIRMA)
if(GRAVANE_FIRMAR)
  set(GRAVANE_NSIS_FIRMA -DFIRMAR=${GRAVANE_FIRMADOR} -DFIRMADO=${GRAVANE_DESINSTALADOR_FIRMADO})
endif()
find_program(GRAVANE_MAKENSIS makensis)
if(GRAVANE_MAKENSIS)
  # The side picture at 2 x and 3 x, each pixel a square block of the 1 x one.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(GRAVANE_ASISTENTES)
  foreach(n 2 3)
    set(GRAVANE_ASISTENTE${n} ${PROJECT_BINARY_DIR}/asistente-${n}x.bmp)
    add_custom_command(OUTPUT ${GRAVANE_ASISTENTE${n}}
      COMMAND Python3::Interpreter ${GRAVANE_WIN}/ampliar_bmp.py ${GRAVANE_WIN}/asistente.bmp ${n}
              ${GRAVANE_ASISTENTE${n}}
      DEPENDS ${GRAVANE_WIN}/asistente.bmp ${GRAVANE_WIN}/ampliar_bmp.py VERBATIM)
    list(APPEND GRAVANE_ASISTENTES ${GRAVANE_ASISTENTE${n}})
  endforeach()
  add_custom_command(OUTPUT ${GRAVANE_SETUP}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${GRAVANE_DESINSTALADOR_FIRMADO}
    COMMAND ${CMAKE_COMMAND} -E copy ${GRAVANE_ICO} ${GRAVANE_DENTRO}/gravane.ico
    COMMAND ${GRAVANE_FIRMAR} ${GRAVANE_MAKENSIS} -V2 -DCARPETA=${GRAVANE_DENTRO}
            -DSALIDA=${GRAVANE_SETUP} -DVERSION=${PROJECT_VERSION} "-DEDITOR=${GRAVANE_AUTORES}"
            "-DPAGINA=${GRAVANE_PAGINA}"
            -DLICENCIAS=${GRAVANE_LICENCIAS} -DASISTENTE=${GRAVANE_WIN}/asistente.bmp
            -DASISTENTE2=${GRAVANE_ASISTENTE2} -DASISTENTE3=${GRAVANE_ASISTENTE3}
            ${GRAVANE_NSIS_FIRMA}
            ${GRAVANE_WIN}/gravane.nsi
    COMMAND ${CMAKE_COMMAND} -E rm -f ${GRAVANE_DENTRO}/gravane.ico
    DEPENDS ${GRAVANE_ZIP} ${GRAVANE_ICO} ${GRAVANE_WIN}/gravane.nsi ${GRAVANE_LICENCIAS}
            ${GRAVANE_WIN}/asistente.bmp ${GRAVANE_ASISTENTES}
            ${GRAVANE_FIRMADOR} ${GRAVANE_FIRMA_ELEGIDA}
    COMMENT "Making ${GRAVANE_CARPETA}-setup.exe" VERBATIM)
  add_custom_target(instalador ALL DEPENDS ${GRAVANE_SETUP})
  # The zip's folder is the installer's input: one after the other.
  add_dependencies(instalador zip)
endif()

# ---- The Windows tests' probe (tests/wine/sonda.c), which looks at the exe's
# resources and at the message boxes from inside Wine; not part of what ships,
# so built only on request: target "sonda", into pruebas/sonda.exe ----
enable_language(C)
add_executable(sonda EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/wine/sonda.c)
target_compile_options(sonda PRIVATE -O2 -Wall -Wextra)
target_link_libraries(sonda PRIVATE version)
set_target_properties(sonda PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/pruebas)
