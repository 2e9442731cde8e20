# 32-bit ARM with hardware floating point (32-bit Raspberry Pi systems):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake ...
set(CMAKE_SYSTEM_PROCESSOR arm)
set(GRAVANE_TRIPLETE arm-linux-gnueabihf)
set(GRAVANE_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/arm.cmake)
