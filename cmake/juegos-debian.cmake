# Settings of the .deb and .rpm build (tools/run.sh package), read with
# cmake -C: a release build in Debian's layout for games, with the launcher in
# /usr/games, the game in /usr/lib/games/gravane and its fonts in
# /usr/share/games/gravane. The desktop entry, icons, metainfo, manual page
# and documents stay in the ordinary folders under /usr/share.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "")
set(CMAKE_INSTALL_BINDIR games CACHE PATH "")
set(CMAKE_INSTALL_LIBEXECDIR lib/games CACHE PATH "")
set(CMAKE_INSTALL_DATADIR share/games CACHE PATH "")
set(GRAVANE_NOTAS_DEBIAN ON CACHE BOOL "")
set(GRAVANE_TESTS OFF CACHE BOOL "")
set(GRAVANE_BENCH OFF CACHE BOOL "")
