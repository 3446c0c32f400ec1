# SPDX-License-Identifier: MIT
# GoogleTest for the tests, as GTest::gtest and GTest::gtest_main: the
# installed package (Debian: libgtest-dev), or, where BRENDLUM_GOOGLETEST_DIR
# names its sources (Debian: googletest, /usr/src/googletest/googletest),
# built here with the build's own compiler and flags. The cross builds and the
# Windows build have no GoogleTest of their own; built as part of the build,
# it compiles beside the other units rather than in a step before them.

# The tests' own units, and GoogleTest's, are optimised lightly (-Og, or as
# the build says when it asks for none): they set up files and start the
# programs, whose code keeps the build's optimisation, and -O3 took more than
# twice the compile time for no test that ran faster.
set(brendlum_test_optimisation $<$<NOT:$<CONFIG:Debug>>:-Og>)

if(TARGET GTest::gtest)
  return()
endif()
if(NOT BRENDLUM_GOOGLETEST_DIR)
  find_package(GTest REQUIRED)
  return()
endif()
if(NOT EXISTS ${BRENDLUM_GOOGLETEST_DIR}/src/gtest-all.cc)
  message(FATAL_ERROR "No GoogleTest sources in BRENDLUM_GOOGLETEST_DIR (${BRENDLUM_GOOGLETEST_DIR}): "
    "it names the folder holding src/gtest-all.cc")
endif()
find_package(Threads REQUIRED)
add_library(googletest STATIC ${BRENDLUM_GOOGLETEST_DIR}/src/gtest-all.cc)
target_include_directories(googletest SYSTEM PUBLIC ${BRENDLUM_GOOGLETEST_DIR}/include)
target_include_directories(googletest PRIVATE ${BRENDLUM_GOOGLETEST_DIR})
target_link_libraries(googletest PUBLIC Threads::Threads)
add_library(googletest_main STATIC ${BRENDLUM_GOOGLETEST_DIR}/src/gtest_main.cc)
target_link_libraries(googletest_main PUBLIC googletest)
# Not this project's code: its warnings are GoogleTest's affair.
foreach(target googletest googletest_main)
  target_compile_options(${target} PRIVATE -w ${brendlum_test_optimisation})
  set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
endforeach()
add_library(GTest::gtest ALIAS googletest)
add_library(GTest::gtest_main ALIAS googletest_main)
