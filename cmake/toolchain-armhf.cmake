# 32-bit ARMv7 with hardware floating point (Android's armeabi-v7a):
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(VX_CROSS_TRIPLET arm-linux-gnueabihf)
set(VX_CROSS_PROCESSOR armv7l)
set(VX_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
