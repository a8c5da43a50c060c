# The tests: one executable a test file, each registered with ctest under a
# label saying what it needs:
#   unit     the scripted terminal or a pseudo-terminal, nothing else
#   tmux     the real program in tmux
#   x11      real X terminals under Xvfb
#   package  Debian's packaging tools
#   bench    each benchmark run once, so none of them rots
# `ctest -L unit` is the quick run before a commit.

find_package(GTest QUIET)
if(NOT GTest_FOUND)
  message(STATUS "googletest not found: the tests are not built (make test installs it)")
  return()
endif()
enable_testing()
include(GoogleTest)

file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
list(REMOVE_ITEM support_sources ${CMAKE_SOURCE_DIR}/tests/support/build_paths.cpp)
add_library(dietrak_test_support STATIC ${support_sources})
target_link_libraries(dietrak_test_support PUBLIC dietrak_build_paths dietrak_program GTest::gtest GTest::gmock)
dietrak_set_options(dietrak_test_support)

# Suites that need tmux inside a test file whose other suites are unit tests.
set(DIETRAK_TMUX_SUITES curses_terminal_test:RealTerminal)

# A test file's label follows the terminal it drives: x11 where it includes
# the X helpers, tmux where it includes the tmux helpers, else unit.
function(dietrak_test_label source out)
  file(STRINGS ${source} uses REGEX "#include \"support/(x11|tmux)\\.h\"")
  if(uses MATCHES "x11")
    set(${out} x11 PARENT_SCOPE)
  elseif(uses MATCHES "tmux")
    set(${out} tmux PARENT_SCOPE)
  else()
    set(${out} unit PARENT_SCOPE)
  endif()
endfunction()

function(dietrak_add_test source)
  cmake_parse_arguments(arg "" "LABEL;TIMEOUT;FIXTURES_REQUIRED" "" ${ARGN})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE dietrak_test_support GTest::gtest_main)
  add_dependencies(${name} dietrak)
  dietrak_set_options(${name})
  if(NOT arg_LABEL)
    dietrak_test_label(${source} arg_LABEL)
  endif()
  set(properties ENVIRONMENT "LC_ALL=C.UTF-8" LABELS ${arg_LABEL})
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
  endif()
  if(arg_FIXTURES_REQUIRED)
    list(APPEND properties FIXTURES_REQUIRED ${arg_FIXTURES_REQUIRED})
  endif()
  set(tmux_filter "")
  foreach(entry IN LISTS DIETRAK_TMUX_SUITES)
    if(entry MATCHES "^${name}:(.*)$")
      list(APPEND tmux_filter "${CMAKE_MATCH_1}.*")
    endif()
  endforeach()
  if(tmux_filter)
    list(JOIN tmux_filter ":" tmux_filter)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${tmux_filter}"
                         PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8" LABELS tmux)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${tmux_filter}" PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endif()
  set_property(GLOBAL APPEND PROPERTY DIETRAK_TEST_PROGRAMS $<TARGET_FILE:${name}>)
endfunction()

file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/*_test.cpp)
foreach(source IN LISTS test_sources)
  dietrak_add_test(${source})
endforeach()

# The package tests only where Debian's packaging tools are. One fixture
# makes the package, in test-package/ beside the program, for all of them.
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_DEB AND DPKG_SHLIBDEPS)
  add_test(NAME PackageMade
           COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DCONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
                   -DOUT=${CMAKE_BINARY_DIR}/test-package -P ${CMAKE_SOURCE_DIR}/cmake/make_test_package.cmake)
  set_tests_properties(PackageMade PROPERTIES FIXTURES_SETUP package LABELS package TIMEOUT 300)
  dietrak_add_test(${CMAKE_SOURCE_DIR}/tests/package/package_e2e_test.cpp LABEL package TIMEOUT 300
                   FIXTURES_REQUIRED package)
  target_compile_definitions(package_e2e_test PRIVATE
    DIETRAK_HARDENED=$<BOOL:${DIETRAK_HARDENED}> DIETRAK_CXX_COMPILER="${CMAKE_CXX_COMPILER}")
else()
  message(STATUS "dpkg-deb or dpkg-shlibdeps not found: the package tests are not built")
endif()

get_property(test_programs GLOBAL PROPERTY DIETRAK_TEST_PROGRAMS)
add_test(NAME TestListingsNameTheirCases
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-test-names.sh ${test_programs})
set_tests_properties(TestListingsNameTheirCases PROPERTIES LABELS unit)

# src/README.md's table of rooms is the build's (cmake/room_list.cmake).
add_test(NAME RoomTableMatchesTheBuild
         COMMAND ${CMAKE_COMMAND} -DREADME=${CMAKE_SOURCE_DIR}/src/README.md
                 -P ${CMAKE_SOURCE_DIR}/cmake/room_table.cmake)
set_tests_properties(RoomTableMatchesTheBuild PROPERTIES LABELS unit)

# The tree keeps the house format; checked where the formatter is installed.
find_program(CLANG_FORMAT clang-format)
if(CLANG_FORMAT)
  add_test(NAME FormatIsClean COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-format.sh ${CLANG_FORMAT})
  set_tests_properties(FormatIsClean PROPERTIES LABELS unit)
else()
  message(STATUS "clang-format not found: the format check is not run (make test installs it)")
endif()
