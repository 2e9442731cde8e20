# 64-bit ARM (Raspberry Pi 3, 4 and 5 with a 64-bit system):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/arm64.cmake ...
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GRAVANE_TRIPLETE aarch64-linux-gnu)
set(GRAVANE_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/arm.cmake)
