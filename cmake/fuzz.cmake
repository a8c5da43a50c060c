# The fuzz targets (libFuzzer, so clang), built by the same rules as the
# program: every room library is instrumented by dietrak_set_options, and
# each target links the rooms it needs. `make fuzz` runs them.

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "the fuzz targets need clang (the fuzz preset chooses it)")
endif()

file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(source IN LISTS fuzz_sources)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE dietrak_program)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  dietrak_set_options(${name})
endforeach()
