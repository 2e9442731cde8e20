# Installs the game the way a desktop game is installed, and packs it as a .deb.
#
#   bin/gravane                      launcher: goes to the data folder, starts the game
#   libexec/gravane/gravane          the game itself
#   share/gravane/                   the two fonts and their licence
#   share/applications/gravane.desktop, share/icons/hicolor/*/apps/gravane.png
#   share/man/man6/gravane.6
include(GNUInstallDirs)

set(GRAVANE_DIR_JUEGO ${CMAKE_INSTALL_LIBEXECDIR}/gravane)
set(GRAVANE_DIR_DATOS ${CMAKE_INSTALL_DATADIR}/gravane)
set(GRAVANE_TAMANOS_ICONO 48 64)

# The launcher finds the game and the fonts relative to its own folder, so the
# tree can be installed under any prefix, or moved after installing.
file(RELATIVE_PATH GRAVANE_BIN_A_DATOS ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/gravane)
file(RELATIVE_PATH GRAVANE_BIN_A_JUEGO ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/gravane/gravane)
configure_file(${PROJECT_SOURCE_DIR}/data/gravane.in ${PROJECT_BINARY_DIR}/lanzador/gravane @ONLY)

install(TARGETS gravane RUNTIME DESTINATION ${GRAVANE_DIR_JUEGO})
install(PROGRAMS ${PROJECT_BINARY_DIR}/lanzador/gravane DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/fuente.pcx ${PROJECT_SOURCE_DIR}/assets/fuente2.pcx
        DESTINATION ${GRAVANE_DIR_DATOS})
if(EXISTS ${PROJECT_SOURCE_DIR}/assets/LICENCIA-FUENTES.txt)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/LICENCIA-FUENTES.txt DESTINATION ${GRAVANE_DIR_DATOS})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/gravane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(lado ${GRAVANE_TAMANOS_ICONO})
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/gravane-${lado}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${lado}x${lado}/apps
          RENAME gravane.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/gravane.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The icon is drawn from the game's own tiles by tools/icono. The PNGs are
# committed, so neither the build nor the install needs ImageMagick; the
# target "iconos" redraws them after a change to the tiles or to the tool, and
# the install tests check that the committed ones still match.
add_executable(icono ${PROJECT_SOURCE_DIR}/tools/icono.cpp)
target_compile_options(icono PRIVATE -Wall -Wextra)
target_link_libraries(icono PRIVATE gravane_core)

find_program(GRAVANE_CONVERT convert)
if(GRAVANE_CONVERT)
  set(ordenes)
  foreach(lado ${GRAVANE_TAMANOS_ICONO})
    list(APPEND ordenes
      COMMAND icono ${lado} ${PROJECT_BINARY_DIR}/icono-${lado}.bmp
      COMMAND ${CMAKE_COMMAND} -DCONVERT=${GRAVANE_CONVERT}
              -DBMP=${PROJECT_BINARY_DIR}/icono-${lado}.bmp
              -DPNG=${PROJECT_SOURCE_DIR}/data/icons/gravane-${lado}.png
              -P ${PROJECT_SOURCE_DIR}/cmake/bmp_a_png.cmake)
  endforeach()
  add_custom_target(iconos ${ordenes}
    COMMENT "Redrawing data/icons/gravane-*.png from the game's tiles" VERBATIM)
endif()

# ---- Debian package: cpack -G DEB ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gravane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvel's Gravane developers")
set(CPACK_PACKAGE_CONTACT "Orvel's Gravane developers <gravane@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "falling-block puzzle game for the desktop")
set(CPACK_PACKAGE_DESCRIPTION "Orvel's Gravane Remake 1.0 is a single-player puzzle game in a 680x480\n\
window. Pieces of four blocks, in seven shapes, fall into a playfield ten\n\
cells wide and twenty high. Whole rows are removed, the fall speeds up every\n\
twelve seconds, and the game ends when a new piece has no room to enter.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The library's message box runs xmessage, from x11-utils.
find_program(GRAVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(GRAVANE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "x11-utils")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "liballegro4.4 (>= 2:4.4.2), libc6, libgcc-s1, libstdc++6, x11-utils")
endif()
include(CPack)
