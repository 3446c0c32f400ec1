# SPDX-License-Identifier: MIT
# The hardening that a distribution gives its programs, in every build with
# GCC or Clang (Linux, the MinGW-w64 cross build, the sanitizer and fuzz
# builds), each flag only where the compiler and linker take it:
#   - position-independent executables, so that the program itself is loaded
#     at a random address (the libraries linked into it are compiled to match);
#   - _FORTIFY_SOURCE=3 (2 where the compiler lacks __builtin_dynamic_object_size)
#     in optimised builds, unless the flags given choose a level themselves
#     (dpkg-buildflags does) or sanitizers are on (fortified calls would hide
#     the accesses they check from them);
#   - -fstack-protector-strong, -fstack-clash-protection, and -fcf-protection
#     on x86-64;
#   - ELF: relocations read-only after start-up, every symbol bound at start
#     (-z relro -z now);
#   - PE (brendlum.exe): ASLR with 64-bit entropy, and no execution of data
#     (--dynamicbase --high-entropy-va --nxcompat).
# -DBRENDLUM_HARDENING=OFF leaves all of it out.
option(BRENDLUM_HARDENING "Build with stack protection, fortified libc calls, PIE, RELRO and the like" ON)
if(NOT BRENDLUM_HARDENING OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_pie_supported(OUTPUT_VARIABLE brendlum_pie_output LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

string(TOUPPER "${CMAKE_BUILD_TYPE}" brendlum_build_type)
set(brendlum_given_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${brendlum_build_type}}")
if(brendlum_given_flags MATCHES "_FORTIFY_SOURCE")
  message(STATUS "Hardening: _FORTIFY_SOURCE as the flags given set it")
elseif(BRENDLUM_FUZZ OR brendlum_given_flags MATCHES "-fsanitize=")
  message(STATUS "Hardening: no _FORTIFY_SOURCE next to sanitizers")
elseif(NOT brendlum_given_flags MATCHES "(^| )-O([1-9gsz]|fast)?( |$)")
  message(STATUS "Hardening: no _FORTIFY_SOURCE without optimisation")
else()
  check_cxx_source_compiles([[
#if defined(__has_builtin)
#if __has_builtin(__builtin_dynamic_object_size)
#define BRENDLUM_DYNAMIC_OBJECT_SIZE 1
#endif
#endif
#ifndef BRENDLUM_DYNAMIC_OBJECT_SIZE
#error "no __builtin_dynamic_object_size"
#endif
int main() { return 0; }
]] BRENDLUM_HAS_DYNAMIC_OBJECT_SIZE)
  if(BRENDLUM_HAS_DYNAMIC_OBJECT_SIZE)
    set(brendlum_fortify_level 3)
  else()
    set(brendlum_fortify_level 2)
  endif()
  message(STATUS "Hardening: _FORTIFY_SOURCE=${brendlum_fortify_level}")
  # Undefined first: some compilers define a level of their own.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${brendlum_fortify_level})
endif()

set(brendlum_hardening_flags -fstack-protector-strong -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  list(APPEND brendlum_hardening_flags -fcf-protection)
endif()
foreach(flag IN LISTS brendlum_hardening_flags)
  string(MAKE_C_IDENTIFIER "BRENDLUM_CXX${flag}" supported)
  check_cxx_compiler_flag(${flag} ${supported})
  if(${supported})
    add_compile_options(${flag})
    # MinGW-w64 keeps the stack protector's functions in libssp, which GCC
    # links (statically here) only when the flag is given at link time too.
    if(WIN32 AND flag STREQUAL "-fstack-protector-strong")
      add_link_options(${flag})
    endif()
  endif()
endforeach()

if(WIN32)
  set(brendlum_hardening_link_flags "LINKER:--dynamicbase,--high-entropy-va,--nxcompat")
else()
  set(brendlum_hardening_link_flags "LINKER:-z,relro,-z,now")
endif()
check_linker_flag(CXX "${brendlum_hardening_link_flags}" BRENDLUM_LINKER_HARDENING)
if(BRENDLUM_LINKER_HARDENING)
  add_link_options("${brendlum_hardening_link_flags}")
endif()
