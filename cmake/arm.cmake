# Cross-building for ARM Linux with Debian's cross compilers and the ARM
# libraries of Debian's multiarch (dpkg --add-architecture); included by
# cmake/arm64.cmake and cmake/armhf.cmake, which set GRAVANE_TRIPLETE and
# GRAVANE_QEMU. Test programs run under qemu-user with the ARM libraries from
# GRAVANE_SYSROOT (/ where the build runs on the system that holds them).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${GRAVANE_TRIPLETE}-gcc)
set(CMAKE_CXX_COMPILER ${GRAVANE_TRIPLETE}-g++)

if(NOT DEFINED GRAVANE_SYSROOT)
  set(GRAVANE_SYSROOT /)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${GRAVANE_QEMU} -L ${GRAVANE_SYSROOT})

# pkg-config reads the ARM architecture's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${GRAVANE_TRIPLETE}/pkgconfig:/usr/share/pkgconfig)

set(CMAKE_LIBRARY_ARCHITECTURE ${GRAVANE_TRIPLETE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
