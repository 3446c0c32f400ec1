# SPDX-License-Identifier: MIT
# Makes the zip for Windows users from what `cmake --install` lays out (the
# programs, stripped, README.txt, MESSAGES.txt and LICENSE.txt), with the same bytes from
# every build of the same sources, wherever and whenever it is made:
#   - the files in the order of their names, under one folder, with no
#     entries for folders;
#   - every file dated to the release, the date and time of the newest entry
#     of debian/changelog (as written there), whatever the time zone;
#   - the modes that the install rules give (umask plays no part), and no
#     owners, no access or change times (Info-ZIP's zip -X);
#   - programs stripped without the time of the strip in them.
# Run by the `zip` target of a Windows build:
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DZIP=brendlum-1.0.0-win64 -P windows_zip.cmake
# Needs Info-ZIP's zip (Debian: zip) and touch.

foreach(var BUILD_DIR SOURCE_DIR ZIP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "windows_zip.cmake: ${var} is not set")
  endif()
endforeach()
find_program(zip_program zip)
if(NOT zip_program)
  message(FATAL_ERROR "zip not found: install Info-ZIP's zip (Debian: apt-get install zip)")
endif()

# " -- brendlum developers <...>  Tue, 15 Dec 2026 09:30:00 +0000" -> 202612150930.00
file(STRINGS "${SOURCE_DIR}/debian/changelog" trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH "([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9])" date
             "${trailer}")
if(NOT date)
  message(FATAL_ERROR "windows_zip.cmake: no date in the first trailer line of debian/changelog: ${trailer}")
endif()
set(day "${CMAKE_MATCH_1}")
set(month_name "${CMAKE_MATCH_2}")
set(year "${CMAKE_MATCH_3}")
set(clock "${CMAKE_MATCH_4}${CMAKE_MATCH_5}.${CMAKE_MATCH_6}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${month_name}" month)
math(EXPR month "${month} + 1")
foreach(part month day)
  string(LENGTH "${${part}}" length)
  if(length EQUAL 1)
    set(${part} "0${${part}}")
  endif()
endforeach()
set(release_time "${year}${month}${day}${clock}")

set(stage "${BUILD_DIR}/zip-stage")
file(REMOVE_RECURSE "${stage}" "${BUILD_DIR}/${ZIP}.zip")
# strip writes the time of day into a PE header, unless SOURCE_DATE_EPOCH
# gives one: 0, as the linker leaves it (cmake/reproducible.cmake).
execute_process(COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=0 "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
                        --prefix "${stage}/${ZIP}" --strip RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "windows_zip.cmake: cmake --install ${BUILD_DIR} failed")
endif()

file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
list(SORT members)
# zip writes a file's time as the local time of the build: both it and touch
# work in UTC here.
foreach(member IN LISTS members)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC0 touch -t "${release_time}" "${stage}/${member}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "windows_zip.cmake: cannot date ${member}")
  endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC0 "${zip_program}" -q -X -D "${BUILD_DIR}/${ZIP}.zip"
                        ${members} WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "windows_zip.cmake: zip failed")
endif()
file(REMOVE_RECURSE "${stage}")
list(JOIN members ", " listed)
message(STATUS "${BUILD_DIR}/${ZIP}.zip: ${listed}")
