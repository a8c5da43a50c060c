# The rooms of src/ (cmake/room_list.cmake): one library a room, linking the
# rooms it uses, and the check that holds what each room may include.

include(${CMAKE_CURRENT_LIST_DIR}/room_list.cmake)

function(dietrak_room_target room out)
  string(REGEX REPLACE ".*/" "" name "${room}")
  set(${out} dietrak_${name} PARENT_SCOPE)
endfunction()

# Every room's includes are checked before any room is compiled, each as
# the compiler finds it (from the including file's folder and the room's
# include directories), so an include against the table fails the build
# however it is spelt.
add_custom_target(dietrak_layers)
foreach(room IN LISTS DIETRAK_ROOMS)
  dietrak_room_target(${room} target)
  string(REPLACE "/" "_" stamp_name "${room}")
  set(stamp ${CMAKE_BINARY_DIR}/layers/${stamp_name}.checked)
  file(GLOB room_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/src/${room}/*)
  set(words "")
  if(room IN_LIST DIETRAK_FACILITY)
    set(words ${DIETRAK_PROGRAM_WORDS})
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOM=${room} "-DALLOWED=${ALLOWED_${room}}"
            "-DINCLUDE_DIRS=$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,|>"
            "-DWORDS=${words}" -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${room_files} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake ${CMAKE_SOURCE_DIR}/cmake/room_list.cmake
    COMMENT "Checking the includes of ${room}"
    VERBATIM)
  add_custom_target(layers_${stamp_name} DEPENDS ${stamp})
  add_dependencies(dietrak_layers layers_${stamp_name})
endforeach()

foreach(room IN LISTS DIETRAK_ROOMS)
  dietrak_room_target(${room} target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${room}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set(uses "")
  foreach(used IN LISTS USES_${room})
    dietrak_room_target(${used} used_target)
    list(APPEND uses ${used_target})
  endforeach()
  target_link_libraries(${target} PUBLIC ${uses} ${LIBS_${room}})
  add_dependencies(${target} dietrak_layers)
  dietrak_set_options(${target})
endforeach()

# The whole program, for the executable, the tests, benchmarks, fuzzers
# and soaks.
add_library(dietrak_program INTERFACE)
target_link_libraries(dietrak_program INTERFACE dietrak_app)

add_executable(dietrak src/main.cpp)
target_link_libraries(dietrak PRIVATE dietrak_program)
# --version and the package take their number from the project.
target_compile_definitions(dietrak PRIVATE DIETRAK_VERSION="${PROJECT_VERSION}")
dietrak_set_options(dietrak)

