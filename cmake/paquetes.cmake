# The .deb and the .rpm (cpack -G DEB, cpack -G RPM), made from the install
# rules; tools/run.sh package builds both in Debian's games layout.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gravane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Gravane developers")
set(CPACK_PACKAGE_CONTACT ${GRAVANE_MANTENEDOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "falling-block puzzle game")
# Words that a spelling checker knows, since rpmlint reports others as errors.
set(CPACK_PACKAGE_DESCRIPTION
    "A single-player puzzle game for the desktop, in a 680x480 window. Pieces\n\
of four blocks, in seven shapes, fall one row at a time into a well ten\n\
cells wide and twenty high. Move and turn them so that they fill whole\n\
rows: a full row is removed and the rows above it drop. The fall speeds up\n\
every twelve seconds, and the game ends when a new piece has no room to\n\
enter. It is played with the keyboard.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
# Both packages take their times from SOURCE_DATE_EPOCH, which
# tools/run.sh package sets from the last commit.

# ---- .deb ----
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GRAVANE_MANTENEDOR})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_PACKAGE_HOMEPAGE_URL ${GRAVANE_PAGINA}) # Homepage and URL, when there is one
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The library's message box runs xmessage, from x11-utils; dpkg-shlibdeps
# names the libraries' packages as the building machine has them.
find_program(GRAVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(GRAVANE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "x11-utils")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "liballegro4.4 (>= 2:4.4.2), libc6, libgcc-s1, libstdc++6, x11-utils")
endif()

# ---- .rpm ----
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE ${GRAVANE_LICENCIA})
set(CPACK_RPM_PACKAGE_GROUP "Amusements/Games")
set(CPACK_RPM_PACKAGE_SUMMARY "Falling-block puzzle game")
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RPM_PACKAGE_REQUIRES "/usr/bin/xmessage")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/paquete/changelog.rpm)
# Folders that the system or other packages own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/games /usr/lib/games /usr/share/games /usr/share/applications /usr/share/icons
    /usr/share/icons/hicolor /usr/share/icons/hicolor/48x48 /usr/share/icons/hicolor/48x48/apps
    /usr/share/icons/hicolor/64x64 /usr/share/icons/hicolor/64x64/apps
    /usr/share/icons/hicolor/128x128 /usr/share/icons/hicolor/128x128/apps
    /usr/share/icons/hicolor/256x256 /usr/share/icons/hicolor/256x256/apps /usr/share/metainfo
    /usr/share/man /usr/share/man/man6)
# The same sources give the same .rpm: no host name and no build time of its
# own, file times no later than the last commit.
set(CPACK_RPM_SPEC_MORE_DEFINE
    "%define packager ${GRAVANE_MANTENEDOR}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none")

# The .rpm leaves out the Debian-only files (component "debian").
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_por_generador.cmake.in
               ${PROJECT_BINARY_DIR}/cpack_por_generador.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_por_generador.cmake)

include(CPack)
