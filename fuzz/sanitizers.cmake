# SPDX-License-Identifier: MIT
# Included from the top CMakeLists.txt before any target when BRENDLUM_FUZZ is
# on: every target is built with AddressSanitizer and UndefinedBehaviorSanitizer
# and with the fuzzer's coverage instrumentation; fuzz_walk links libFuzzer.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "BRENDLUM_FUZZ needs clang++: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
