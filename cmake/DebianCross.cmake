# Shared part of the ARM toolchain files: Debian's cross compiler for VX_CROSS_TRIPLET, the
# target's libraries from Debian's multiarch packages in /usr/lib/<triplet>, and qemu-user to run
# what the build makes (tests, test discovery). Set VX_CROSS_TRIPLET, VX_CROSS_PROCESSOR and
# VX_CROSS_QEMU before including this.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${VX_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${VX_CROSS_TRIPLET})

set(CMAKE_C_COMPILER ${VX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VX_CROSS_TRIPLET}-g++)

# The multiarch libraries live beside the host's under /usr (CMAKE_LIBRARY_ARCHITECTURE picks the
# target's folder); the host's folders are kept out so that nothing of the wrong kind is linked.
set(_vx_host_triplet ${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/${_vx_host_triplet} /lib/${_vx_host_triplet}
                      /usr/lib/${_vx_host_triplet}/cmake /usr/include/${_vx_host_triplet})

# pkg-config must read the target's .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${VX_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# libc6:<arch> puts the dynamic loader where the binaries expect it (/lib), so qemu needs no prefix.
find_program(VX_CROSS_QEMU_PATH ${VX_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VX_CROSS_QEMU_PATH})
