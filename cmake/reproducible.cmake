# SPDX-License-Identifier: MIT
# brendlum.exe comes out the same, byte for byte, from the same sources,
# wherever and whenever it is built, with nothing for the user to set (the
# Debian package gets the same from dpkg-buildflags and dpkg-buildpackage):
#   - no link time in the PE header (MinGW-w64's linker writes one by
#     default, and a header checksum over it);
#   - no source or build folder in the program: the file names that the
#     compiler keeps (__FILE__, debug info) are relative to them.
# The zip around it is made the same way by cmake/windows_zip.cmake.
if(NOT WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

check_linker_flag(CXX "LINKER:--no-insert-timestamp" BRENDLUM_LINKER_NO_TIMESTAMP)
if(BRENDLUM_LINKER_NO_TIMESTAMP)
  add_link_options(LINKER:--no-insert-timestamp)
endif()

check_cxx_compiler_flag(-ffile-prefix-map=a=b BRENDLUM_CXX_FILE_PREFIX_MAP)
if(BRENDLUM_CXX_FILE_PREFIX_MAP)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()
