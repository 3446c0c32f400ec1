# SPDX-License-Identifier: MIT
# Debian armhf: 32-bit ARMv7 with hardware floating point, little-endian
# (32-bit Raspberry Pi systems, older NAS): size_t has 32 bits, file offsets
# 64. Needs g++-arm-linux-gnueabihf, and qemu-user-static to run the tests:
#   cmake -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(brendlum_triplet arm-linux-gnueabihf)
set(brendlum_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
