# The program's code without its entry point as one static library, for the
# builds that instrument all of it at once (fuzz, soak). DIETRAK_ROOT names
# the checkout.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
pkg_check_modules(CHAFA REQUIRED IMPORTED_TARGET chafa)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
find_package(ZLIB REQUIRED)

function(dietrak_whole_core name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${DIETRAK_ROOT}/src/*.cpp)
  list(REMOVE_ITEM sources ${DIETRAK_ROOT}/src/main.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${DIETRAK_ROOT}/src)
  target_link_libraries(${name} PUBLIC PkgConfig::NCURSESW PkgConfig::CHAFA PkgConfig::UTF8PROC ZLIB::ZLIB)
endfunction()
