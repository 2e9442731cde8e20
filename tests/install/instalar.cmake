# Installs the build tree into a fresh prefix and checks that exactly the
# expected files are there. Run with -DCONSTRUCCION=build-folder -DPREFIJO=...
# -DID=appstream-id
file(REMOVE_RECURSE ${PREFIJO})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${CONSTRUCCION} --prefix ${PREFIJO}
                RESULT_VARIABLE resultado OUTPUT_QUIET)
if(NOT resultado EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${resultado}")
endif()

# The ordinary folders of a plain install, bin and share, whatever the prefix.
set(esperados
  bin/gravane
  libexec/gravane/gravane
  share/applications/gravane.desktop
  share/doc/gravane/LICENCIA-FUENTES.txt
  share/doc/gravane/changelog.gz
  share/doc/gravane/copyright
  share/gravane/fuente.pcx
  share/gravane/fuente2.pcx
  share/icons/hicolor/128x128/apps/gravane.png
  share/icons/hicolor/16x16/apps/gravane.png
  share/icons/hicolor/22x22/apps/gravane.png
  share/icons/hicolor/24x24/apps/gravane.png
  share/icons/hicolor/256x256/apps/gravane.png
  share/icons/hicolor/32x32/apps/gravane.png
  share/icons/hicolor/48x48/apps/gravane.png
  share/icons/hicolor/64x64/apps/gravane.png
  share/icons/hicolor/scalable/apps/gravane.svg
  share/man/man6/gravane.6.gz
  share/metainfo/${ID}.metainfo.xml)
file(GLOB_RECURSE hallados RELATIVE ${PREFIJO} ${PREFIJO}/*)
list(SORT hallados)
if(NOT hallados STREQUAL esperados)
  message(FATAL_ERROR "installed files:\n  ${hallados}\nexpected:\n  ${esperados}")
endif()

# The fonts installed are the committed ones.
foreach(nombre fuente.pcx fuente2.pcx)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PREFIJO}/share/gravane/${nombre}
                          ${CMAKE_CURRENT_LIST_DIR}/../../assets/${nombre}
                  RESULT_VARIABLE distintos)
  if(NOT distintos EQUAL 0)
    message(FATAL_ERROR "installed ${nombre} differs from assets/${nombre}")
  endif()
endforeach()

message(STATUS "the install tree under ${PREFIJO} is complete")
