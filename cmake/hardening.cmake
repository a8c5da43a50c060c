# Hardening as Debian builds its packages (dpkg-buildflags with
# hardening=+all: PIE, stack protector, _FORTIFY_SOURCE, RELRO with
# BIND_NOW, format checks) plus control-flow and stack-clash protection,
# for the program and the libraries of its own it links; tests and
# benchmarks are not shipped and keep their flags. Optimised builds only:
# _FORTIFY_SOURCE needs the optimiser, and the sanitizers bring checks of
# their own. Included once the program's targets exist.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(DIETRAK_HARDEN "Build the program with the hardening flags of a distribution (optimised builds)" ON)

set(DIETRAK_HARDENED OFF)
if(DIETRAK_HARDEN AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT DIETRAK_SANITIZE AND NOT DIETRAK_FUZZ)
  set(DIETRAK_HARDENED ON)
  check_pie_supported(LANGUAGES CXX)
  set(hardening_flags -fstack-protector-strong -Wformat -Werror=format-security
                      -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  foreach(flag -fcf-protection -fstack-clash-protection)
    string(MAKE_C_IDENTIFIER "DIETRAK_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      list(APPEND hardening_flags ${flag})
    endif()
  endforeach()

  # The program and each dietrak_ library it reaches through its links.
  set(targets dietrak)
  set(pending dietrak)
  while(pending)
    list(POP_FRONT pending target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      if(TARGET ${link} AND link MATCHES "^dietrak_" AND NOT link IN_LIST targets)
        list(APPEND targets ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      target_compile_options(${target} PRIVATE ${hardening_flags})
    endif()
  endforeach()
  target_link_options(dietrak PRIVATE LINKER:-z,relro LINKER:-z,now)
endif()
