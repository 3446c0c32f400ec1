# SPDX-License-Identifier: MIT
# Cross-compiles brendlum.exe for 64-bit Windows with MinGW-w64 (Debian:
# g++-mingw-w64-x86-64):
#   cmake -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The program is linked statically, so that it needs no DLL beyond those
# that every Windows has.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${mingw_prefix}-g++-win32 ${mingw_prefix}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${mingw_prefix}-gcc-win32 ${mingw_prefix}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Built programs run here through Wine, where it is installed.
find_program(brendlum_wine NAMES wine wine64)
if(brendlum_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${brendlum_wine})
endif()

# The suites of the built programs are not cross-built: they run natively here
# and drive brendlum.exe under Wine. The Windows build has its own tests
# (tests/windows): the unit tests that make sense on Windows, and the Windows
# parts, with GoogleTest built from its sources.
set(BRENDLUM_TESTS OFF CACHE BOOL "Build the tests")
