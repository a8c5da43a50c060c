# The rooms of src/ (see src/README.md): one library a facility room, the
# program on top, and the check that holds the table of what each room may
# include.

set(DIETRAK_ROOMS
  platform/files platform/terminal platform/console platform/editor platform/graphics
  include app food analysis charts pantry)
set(DIETRAK_FACILITY platform/files platform/terminal platform/console platform/editor platform/graphics)
set(ALLOWED_platform/files      platform/files)
set(ALLOWED_platform/terminal   platform/terminal platform/files)
set(ALLOWED_platform/console    platform/console platform/terminal platform/files)
set(ALLOWED_platform/editor     platform/editor ${ALLOWED_platform/console})
set(ALLOWED_platform/graphics   platform/graphics ${ALLOWED_platform/console})
set(ALLOWED_include             include ${DIETRAK_FACILITY})
set(ALLOWED_food                food ${ALLOWED_include})
set(ALLOWED_pantry              pantry ${ALLOWED_include})
set(ALLOWED_analysis            analysis ${ALLOWED_food})
set(ALLOWED_charts              charts ${ALLOWED_analysis})
set(ALLOWED_app                 ${DIETRAK_ROOMS})

# A room's includes are checked before it is compiled, so a header of a
# higher room included by a lower one fails the build.
add_custom_target(dietrak_layers)
foreach(room IN LISTS DIETRAK_ROOMS)
  string(REPLACE "/" "_" stamp_name "${room}")
  set(stamp ${CMAKE_BINARY_DIR}/layers/${stamp_name}.checked)
  file(GLOB room_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${room}/*.h ${CMAKE_SOURCE_DIR}/src/${room}/*.cpp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOM=${room} "-DALLOWED=${ALLOWED_${room}}" "-DROOMS=${DIETRAK_ROOMS}"
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${room_files} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${room}"
    VERBATIM)
  add_custom_target(layers_${stamp_name} DEPENDS ${stamp})
  add_dependencies(dietrak_layers layers_${stamp_name})
endforeach()

# The facility: one library a room, each linking the rooms it stands on.
function(dietrak_facility_room name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/${name}/*.cpp)
  add_library(dietrak_${name} STATIC ${sources})
  target_include_directories(dietrak_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(dietrak_${name} PUBLIC ${ARGN})
  add_dependencies(dietrak_${name} dietrak_layers)
  dietrak_set_options(dietrak_${name})
endfunction()
dietrak_facility_room(files)
dietrak_facility_room(terminal dietrak_files PkgConfig::NCURSESW)
dietrak_facility_room(console dietrak_terminal)
dietrak_facility_room(editor dietrak_console)
dietrak_facility_room(graphics dietrak_console PkgConfig::CHAFA ZLIB::ZLIB)

# The program stands on the facility; its folders call one another, so
# they are one library.
set(program_sources "")
foreach(room include app food analysis charts pantry)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${room}/*.cpp)
  list(APPEND program_sources ${sources})
endforeach()
add_library(dietrak_program STATIC ${program_sources})
target_link_libraries(dietrak_program PUBLIC dietrak_editor dietrak_graphics)
add_dependencies(dietrak_program dietrak_layers)
dietrak_set_options(dietrak_program)

add_executable(dietrak src/main.cpp)
target_link_libraries(dietrak PRIVATE dietrak_program)
# --version and the package take their number from the project.
target_compile_definitions(dietrak PRIVATE DIETRAK_VERSION="${PROJECT_VERSION}")
dietrak_set_options(dietrak)
