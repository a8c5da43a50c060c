# The benchmarks (Google Benchmark), one executable a file. Each is also a
# ctest test labelled bench that runs every case once, so none of them
# rots between the runs that measure.

find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(STATUS "Google Benchmark not found: the benchmarks are not built (make test installs it)")
  return()
endif()

file(GLOB bench_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
foreach(source IN LISTS bench_sources)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE dietrak_build_paths dietrak_program benchmark::benchmark_main)
  add_dependencies(${name} dietrak)
  dietrak_set_options(${name})
  if(DIETRAK_TESTS AND TARGET dietrak_test_support)
    add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.001)
    set_tests_properties(${name} PROPERTIES LABELS bench ENVIRONMENT "LC_ALL=C.UTF-8")
  endif()
endforeach()
