# Writes debian/changelog from NEWS.md, as the build makes changelog.Debian,
# for the source package (tools/run.sh package), before anything is configured,
# and gives debian/control beside it the Standards-Version of the policy of
# the release it is built for (DISTRIBUCION):
#
#   cmake -DFUENTES=TREE -DSALIDA=TREE/debian/changelog -DREVISION=1~deb12u1
#         -DDISTRIBUCION=bookworm -DFECHA="Mon, 21 Dec 2026 06:00:00 +0000"
#         -P cmake/changelog_debian.cmake
#
# FECHA, the newest entry's, is the commit's time, which dpkg-buildpackage
# then takes as SOURCE_DATE_EPOCH.
include(${CMAKE_CURRENT_LIST_DIR}/version_proyecto.cmake)
gravane_version_de(${FUENTES}/CMakeLists.txt PROJECT_VERSION)
set(PROJECT_SOURCE_DIR ${FUENTES})
# What hechos.cmake makes besides goes to a folder removed afterwards.
set(PROJECT_BINARY_DIR ${SALIDA}.hechos)
set(GRAVANE_REVISION_DEBIAN ${REVISION})
set(GRAVANE_DISTRIBUCION_DEBIAN ${DISTRIBUCION})
set(GRAVANE_FECHA_DEBIAN ${FECHA})
include(${CMAKE_CURRENT_LIST_DIR}/hechos.cmake)
configure_file(${PROJECT_BINARY_DIR}/paquete/changelog.Debian ${SALIDA} COPYONLY)
file(REMOVE_RECURSE ${PROJECT_BINARY_DIR})

# The Debian policy of a release older than the one pkg/debian/control is
# written for (Debian 13's); a release not named here takes control's.
set(GRAVANE_POLITICA_bookworm 4.6.2)
get_filename_component(carpeta ${SALIDA} DIRECTORY)
if(GRAVANE_POLITICA_${DISTRIBUCION} AND EXISTS ${carpeta}/control)
  file(READ ${carpeta}/control control)
  string(REGEX REPLACE "\nStandards-Version: [0-9.]+\n"
         "\nStandards-Version: ${GRAVANE_POLITICA_${DISTRIBUCION}}\n" control "${control}")
  file(WRITE ${carpeta}/control "${control}")
endif()
