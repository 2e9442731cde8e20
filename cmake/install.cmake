# Installs the game the way a desktop game is installed. With the standard
# GNUInstallDirs folders:
#
#   BINDIR/gravane                     launcher: answers --help and --version,
#                                      or goes to the data folder and starts the game
#   LIBEXECDIR/gravane/gravane         the game itself
#   DATADIR/gravane/                   the two fonts
#   DATAROOTDIR/applications/gravane.desktop, DATAROOTDIR/icons/hicolor/*/apps/gravane.png
#   DATAROOTDIR/icons/hicolor/scalable/apps/gravane.svg
#   DATAROOTDIR/metainfo/ID.metainfo.xml
#   MANDIR/man6/gravane.6.gz
#   DOCDIR/copyright, DOCDIR/changelog.gz, DOCDIR/LICENCIA-FUENTES.txt
#
# A plain install keeps bin, libexec and share; the Debian package
# (pkg/debian/rules) moves the launcher, the game and the fonts to games,
# lib/games and share/games, while the desktop files stay in share: DATADIR is
# only for the game's data.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(${CMAKE_CURRENT_LIST_DIR}/identidad.cmake)

set(GRAVANE_DIR_JUEGO ${CMAKE_INSTALL_LIBEXECDIR}/gravane)
set(GRAVANE_DIR_DATOS ${CMAKE_INSTALL_DATADIR}/gravane)
# The icon's sizes, drawn in pkg/linux/icons/ (and gravane.svg, scalable);
# the Windows icon takes them too, all but 22 (cmake/windows-paquete.cmake).
set(GRAVANE_TAMANOS_ICONO 16 22 24 32 48 64 128 256)

# The launcher finds the game and the fonts relative to its own folder, so the
# tree can be installed under any prefix, or moved after installing.
file(RELATIVE_PATH GRAVANE_BIN_A_DATOS ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/gravane)
file(RELATIVE_PATH GRAVANE_BIN_A_JUEGO ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/gravane/gravane)
configure_file(${PROJECT_SOURCE_DIR}/pkg/linux/gravane.in ${PROJECT_BINARY_DIR}/lanzador/gravane @ONLY)
if(GRAVANE_PAGINA)
  set(GRAVANE_URL_METAINFO "\n  <url type=\"homepage\">${GRAVANE_PAGINA}</url>")
endif()
configure_file(${PROJECT_SOURCE_DIR}/pkg/linux/gravane.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/paquete/${GRAVANE_ID}.metainfo.xml @ONLY)
# The manual page's FILES: where this install puts the fonts, the game and the
# licences, so each package's page names its own paths. The .deb and the
# .rpm install the licences themselves, each in its own place, and say where.
if(NOT GRAVANE_LICENCIAS_INSTALADAS)
  set(GRAVANE_LICENCIAS_INSTALADAS ${CMAKE_INSTALL_FULL_DOCDIR}/copyright)
endif()
set(GRAVANE_MANUAL_DATOS ${CMAKE_INSTALL_FULL_DATADIR}/gravane)
set(GRAVANE_MANUAL_JUEGO ${CMAKE_INSTALL_FULL_LIBEXECDIR}/gravane/gravane)
set(GRAVANE_MANUAL_LICENCIAS ${GRAVANE_LICENCIAS_INSTALADAS})
configure_file(${PROJECT_SOURCE_DIR}/pkg/linux/gravane.6.in ${PROJECT_BINARY_DIR}/paquete/gravane.6 @ONLY)
# The changelogs are made from NEWS.md by cmake/hechos.cmake.

# Manual page and changelogs go compressed, as gzip -9n makes them: no name
# and no time in the header, so the same text always gives the same bytes.
set(GRAVANE_COMPRIMIDOS
    "${PROJECT_BINARY_DIR}/paquete/gravane.6|${PROJECT_BINARY_DIR}/paquete/gravane.6.gz"
    "${PROJECT_BINARY_DIR}/paquete/changelog|${PROJECT_BINARY_DIR}/paquete/changelog.gz"
)
set(salidas)
foreach(par ${GRAVANE_COMPRIMIDOS})
  string(REPLACE "|" ";" par "${par}")
  list(GET par 0 entrada)
  list(GET par 1 salida)
  add_custom_command(OUTPUT ${salida}
    COMMAND ${CMAKE_COMMAND} -DENTRADA=${entrada} -DSALIDA=${salida}
            -P ${PROJECT_SOURCE_DIR}/cmake/comprimir.cmake
    DEPENDS ${entrada} ${PROJECT_SOURCE_DIR}/cmake/comprimir.cmake VERBATIM)
  list(APPEND salidas ${salida})
endforeach()
add_custom_target(comprimidos ALL DEPENDS ${salidas})

install(TARGETS gravane RUNTIME DESTINATION ${GRAVANE_DIR_JUEGO})
# A stripped install (--strip, and the packages) also drops the compiler's
# notes, as Debian's own tools strip a program.
if(CMAKE_STRIP)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${GRAVANE_DIR_JUEGO}/$<TARGET_FILE_NAME:gravane>\")
  endif()")
endif()
install(PROGRAMS ${PROJECT_BINARY_DIR}/lanzador/gravane DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/fuente.pcx ${PROJECT_SOURCE_DIR}/assets/fuente2.pcx
        DESTINATION ${GRAVANE_DIR_DATOS})
install(FILES ${PROJECT_SOURCE_DIR}/pkg/linux/gravane.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
foreach(lado ${GRAVANE_TAMANOS_ICONO})
  install(FILES ${PROJECT_SOURCE_DIR}/pkg/linux/icons/gravane-${lado}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${lado}x${lado}/apps
          RENAME gravane.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/pkg/linux/icons/gravane.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/paquete/${GRAVANE_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${PROJECT_BINARY_DIR}/paquete/gravane.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The copyright file holds every licence, the fonts' too; the fonts' notes
# say where their glyphs come from. The .rpm leaves them to its own %license
# and %doc (pkg/rpm/gravane.spec.in).
option(GRAVANE_DOCUMENTOS "Install the licences and the changelog into DOCDIR" ON)
if(GRAVANE_DOCUMENTOS)
  install(FILES ${PROJECT_SOURCE_DIR}/pkg/debian/copyright ${PROJECT_BINARY_DIR}/paquete/changelog.gz
                ${PROJECT_SOURCE_DIR}/assets/LICENCIA-FUENTES.txt
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
