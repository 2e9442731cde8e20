# The Windows exe's resources, and what a Windows player downloads:
#   gravane.exe                    icon (allegro_icon) and version information
#   gravane-VERSION-win64.zip      one folder gravane-VERSION-win64/ with the exe,
#                                  the fonts, the licences and README.txt
#   gravane-VERSION-win64-setup.exe  the NSIS installer (target "instalador")
set(GRAVANE_WIN ${PROJECT_SOURCE_DIR}/data/windows)
set(GRAVANE_CARPETA gravane-${PROJECT_VERSION}-win64)
set(GRAVANE_ZIP ${PROJECT_BINARY_DIR}/${GRAVANE_CARPETA}.zip)
set(GRAVANE_SETUP ${PROJECT_BINARY_DIR}/${GRAVANE_CARPETA}-setup.exe)
set(GRAVANE_ICO ${PROJECT_BINARY_DIR}/gravane.ico)
# Fixed times, order and permissions: the same files give the same zip.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# A GUI program: no console window opens beside the game.
set_target_properties(gravane PROPERTIES WIN32_EXECUTABLE ON)

# ---- The icon, from every size drawn in data/icons/ ----
find_program(GRAVANE_CONVERT convert REQUIRED)
file(GLOB GRAVANE_PNGS ${PROJECT_SOURCE_DIR}/data/icons/gravane-*.png)
list(SORT GRAVANE_PNGS COMPARE NATURAL)
add_custom_command(OUTPUT ${GRAVANE_ICO}
  COMMAND ${GRAVANE_CONVERT} ${GRAVANE_PNGS} ${GRAVANE_ICO}
  DEPENDS ${GRAVANE_PNGS}
  COMMENT "Making the Windows icon from data/icons/gravane-*.png" VERBATIM)

enable_language(RC)
configure_file(${GRAVANE_WIN}/gravane.rc.in ${PROJECT_BINARY_DIR}/gravane.rc @ONLY)
target_sources(gravane PRIVATE ${PROJECT_BINARY_DIR}/gravane.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/gravane.rc PROPERTIES OBJECT_DEPENDS ${GRAVANE_ICO})

# ---- The folder the zip and the installer hold ----
set(GRAVANE_DENTRO ${PROJECT_BINARY_DIR}/${GRAVANE_CARPETA})
set(GRAVANE_ARCHIVOS gravane.exe fuente.pcx fuente2.pcx LICENCIA-FUENTES.txt README.txt)
set(copias
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${GRAVANE_DENTRO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GRAVANE_DENTRO}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:gravane> ${GRAVANE_DENTRO}/gravane.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/assets/fuente.pcx
          ${PROJECT_SOURCE_DIR}/assets/fuente2.pcx ${PROJECT_SOURCE_DIR}/assets/LICENCIA-FUENTES.txt
          ${GRAVANE_README_WINDOWS} ${GRAVANE_DENTRO})
set(dependencias gravane ${PROJECT_SOURCE_DIR}/assets/fuente.pcx ${PROJECT_SOURCE_DIR}/assets/fuente2.pcx
    ${PROJECT_SOURCE_DIR}/assets/LICENCIA-FUENTES.txt ${GRAVANE_README_WINDOWS})
set(GRAVANE_NSIS_LICENCIA)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  list(APPEND copias COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE
       ${GRAVANE_DENTRO}/LICENSE.txt)
  list(APPEND dependencias ${PROJECT_SOURCE_DIR}/LICENSE)
  list(APPEND GRAVANE_ARCHIVOS LICENSE.txt)
  set(GRAVANE_NSIS_LICENCIA -DLICENCIA)
endif()
list(SORT GRAVANE_ARCHIVOS)
list(TRANSFORM GRAVANE_ARCHIVOS PREPEND ${GRAVANE_CARPETA}/ OUTPUT_VARIABLE GRAVANE_ENTRADAS)

add_custom_command(OUTPUT ${GRAVANE_ZIP}
  ${copias}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/windows/zip_fijo.py ${GRAVANE_ZIP}
          ${PROJECT_BINARY_DIR} ${GRAVANE_ENTRADAS}
  DEPENDS ${dependencias} ${PROJECT_SOURCE_DIR}/tools/windows/zip_fijo.py
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Packing ${GRAVANE_CARPETA}.zip" VERBATIM)
add_custom_target(zip ALL DEPENDS ${GRAVANE_ZIP})

# ---- The installer ----
find_program(GRAVANE_MAKENSIS makensis)
if(GRAVANE_MAKENSIS)
  add_custom_command(OUTPUT ${GRAVANE_SETUP}
    COMMAND ${CMAKE_COMMAND} -E copy ${GRAVANE_ICO} ${GRAVANE_DENTRO}/gravane.ico
    COMMAND ${GRAVANE_MAKENSIS} -V2 -DCARPETA=${GRAVANE_DENTRO} -DSALIDA=${GRAVANE_SETUP}
            -DVERSION=${PROJECT_VERSION} -DTAMANO_KB=2048 ${GRAVANE_NSIS_LICENCIA}
            ${GRAVANE_WIN}/gravane.nsi
    COMMAND ${CMAKE_COMMAND} -E rm -f ${GRAVANE_DENTRO}/gravane.ico
    DEPENDS ${GRAVANE_ZIP} ${GRAVANE_ICO} ${GRAVANE_WIN}/gravane.nsi
    COMMENT "Making ${GRAVANE_CARPETA}-setup.exe" VERBATIM)
  add_custom_target(instalador ALL DEPENDS ${GRAVANE_SETUP})
  # The zip's folder is the installer's input: one after the other.
  add_dependencies(instalador zip)
endif()
