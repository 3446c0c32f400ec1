# SPDX-License-Identifier: MIT
# Cross-compiles brendlum for another Linux architecture with Debian's cross
# compilers (g++-<triplet>), whose C library lies in /usr/<triplet>. Included
# by the file for each architecture beside it, which sets
# CMAKE_SYSTEM_PROCESSOR, brendlum_triplet and brendlum_qemu.
#
# What is built runs here through qemu-user (Debian: qemu-user-static),
# without binfmt_misc: ctest and the test discovery start each program as
#   qemu-<arch>-static -L /usr/<triplet> PROGRAM ...
# and the tests start the program under test the same way.
#
# GoogleTest is not in /usr/<triplet>: pass
# -DBRENDLUM_GOOGLETEST_DIR=/usr/src/googletest/googletest to build it from its
# sources with the tests (see .ci/cross).

set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_CXX_COMPILER NAMES ${brendlum_triplet}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${brendlum_triplet}-gcc)

set(CMAKE_FIND_ROOT_PATH /usr/${brendlum_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(brendlum_qemu_path NAMES ${brendlum_qemu}-static ${brendlum_qemu})
if(brendlum_qemu_path)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${brendlum_qemu_path} -L /usr/${brendlum_triplet})
endif()
