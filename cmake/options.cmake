# The options every target of the project is built with: one place for the
# warnings and the sanitizers, so the program, its tests, benchmarks,
# fuzzers and soaks are compiled alike. Warnings become errors through
# CMake's own CMAKE_COMPILE_WARNING_AS_ERROR (CI sets it).

set(DIETRAK_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
set(DIETRAK_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

function(dietrak_set_options target)
  target_compile_options(${target} PRIVATE ${DIETRAK_WARNINGS})
  if(DIETRAK_SANITIZE OR DIETRAK_FUZZ)
    target_compile_options(${target} PRIVATE ${DIETRAK_SANITIZERS})
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(DIETRAK_FUZZ)
    # Coverage for libFuzzer in every object; only the fuzz targets link
    # its main.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
