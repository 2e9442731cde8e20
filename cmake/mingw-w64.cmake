# Cross-building for 64-bit Windows with Debian's MinGW-w64:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GRAVANE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GRAVANE_MINGW}-gcc)
set(CMAKE_CXX_COMPILER ${GRAVANE_MINGW}-g++)
set(CMAKE_RC_COMPILER ${GRAVANE_MINGW}-windres)

# Libraries and headers come from the cross sysroot (and the prefix of the
# cross-built library, given in CMAKE_PREFIX_PATH); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${GRAVANE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
