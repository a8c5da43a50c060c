cmake_minimum_required(VERSION 3.25)
# Fails the build when a file of a room includes a header of a room it may
# not use. Run in script mode:
#   cmake -DROOM=platform/files -DALLOWED="platform/files" -DROOMS="…"
#         -DSOURCE_DIR=src -DSTAMP=file -P check_includes.cmake
# ROOMS lists every folder that counts as a room; an include of a folder
# outside it (the standard library, ncurses) is not this check's business.
file(GLOB files "${SOURCE_DIR}/${ROOM}/*.h" "${SOURCE_DIR}/${ROOM}/*.cpp")
set(faults "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    get_filename_component(folder "${header}" DIRECTORY)
    if(folder STREQUAL "" OR NOT folder IN_LIST ROOMS OR folder IN_LIST ALLOWED)
      continue()
    endif()
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
    string(APPEND faults "\n  ${shown} includes ${header}")
  endforeach()
endforeach()
if(faults)
  string(REPLACE ";" ", " allowed "${ALLOWED}")
  message(FATAL_ERROR "${ROOM} may include only ${allowed}:${faults}")
endif()
file(TOUCH "${STAMP}")
