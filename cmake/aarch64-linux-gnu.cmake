# SPDX-License-Identifier: MIT
# Debian arm64: 64-bit ARM, little-endian (Raspberry Pi 3 to 5, most ARM NAS).
# Needs g++-aarch64-linux-gnu, and qemu-user-static to run the tests:
#   cmake -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(brendlum_triplet aarch64-linux-gnu)
set(brendlum_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
