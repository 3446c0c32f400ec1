# SPDX-License-Identifier: MIT
# Debian s390x: 64-bit IBM Z, big-endian; here to show that nothing in the
# program takes the machine's byte order for the file's. Needs
# g++-s390x-linux-gnu, and qemu-user-static to run the tests:
#   cmake -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(brendlum_triplet s390x-linux-gnu)
set(brendlum_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
