# Writes the RPM spec from pkg/rpm/gravane.spec.in, for the source tarball
# (tools/run.sh source), with the version from project() and the changelog
# from NEWS.md, as the build makes them:
#
#   cmake -DFUENTES=TREE -DSALIDA=FILE -P cmake/spec_rpm.cmake
include(${CMAKE_CURRENT_LIST_DIR}/version_proyecto.cmake)
gravane_version_de(${FUENTES}/CMakeLists.txt PROJECT_VERSION)
set(PROJECT_SOURCE_DIR ${FUENTES})
# What hechos.cmake makes besides goes to a folder removed afterwards.
set(PROJECT_BINARY_DIR ${SALIDA}.hechos)
include(${CMAKE_CURRENT_LIST_DIR}/hechos.cmake)
file(READ ${PROJECT_BINARY_DIR}/paquete/changelog.rpm GRAVANE_CAMBIOS_RPM)
string(REGEX REPLACE "\n$" "" GRAVANE_CAMBIOS_RPM "${GRAVANE_CAMBIOS_RPM}")
# With a home page, URL and the tarball's download there, as Fedora's
# guidelines want them; the folder the releases are downloaded from may need
# adding once the project is hosted.
if(GRAVANE_PAGINA)
  set(GRAVANE_URL_RPM "URL:            ${GRAVANE_PAGINA}\n")
  set(GRAVANE_FUENTE_RPM "%{url}/%{name}-%{version}.tar.gz")
else()
  set(GRAVANE_URL_RPM "")
  set(GRAVANE_FUENTE_RPM "%{name}-%{version}.tar.gz")
endif()
configure_file(${FUENTES}/pkg/rpm/gravane.spec.in ${SALIDA} @ONLY)
file(REMOVE_RECURSE ${PROJECT_BINARY_DIR})
