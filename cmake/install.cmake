# Installing dietrak in the places of GNUInstallDirs, and `make deb`: a
# Debian package for /usr made by CPack. Included after the dietrak target.
include(GNUInstallDirs)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The package's prefix, whatever the tree installs to, so that a test can
# make the package from any build.
set(DIETRAK_PACKAGE_PREFIX /usr)

# A directory of GNUInstallDirs under `prefix` (an absolute one stays).
function(dietrak_full_dir var prefix dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# The program finds its data from its own directory: the way there from
# BINDIR is compiled in.
dietrak_full_dir(full_bin "${CMAKE_INSTALL_PREFIX}" "${CMAKE_INSTALL_BINDIR}")
dietrak_full_dir(full_data "${CMAKE_INSTALL_PREFIX}" "${CMAKE_INSTALL_DATADIR}/dietrak")
file(RELATIVE_PATH data_from_bin "${full_bin}" "${full_data}")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/workplace.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "DIETRAK_BIN_DIR=\"${CMAKE_INSTALL_BINDIR}\"" "DIETRAK_DATA_FROM_BIN=\"${data_from_bin}\"")

# The manual page names the directories of its prefix, so it is made for
# each prefix this tree installs to, compressed as distributions ship it.
find_program(GZIP gzip REQUIRED)
function(dietrak_man_page prefix)
  dietrak_full_dir(DIETRAK_FULL_DATA_DIR "${prefix}" "${CMAKE_INSTALL_DATADIR}/dietrak")
  dietrak_full_dir(DIETRAK_FULL_DOC_DIR "${prefix}" "${CMAKE_INSTALL_DOCDIR}")
  set(dir ${CMAKE_BINARY_DIR}/man${prefix})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/dietrak.1.in ${dir}/dietrak.1 @ONLY)
  execute_process(COMMAND ${GZIP} -9nc dietrak.1 WORKING_DIRECTORY ${dir} OUTPUT_FILE dietrak.1.gz
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()
dietrak_man_page("${CMAKE_INSTALL_PREFIX}")
dietrak_man_page("${DIETRAK_PACKAGE_PREFIX}")
execute_process(COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz
                COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)

# What the install scripts below need to know of this tree.
set(install_destinations
  "${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_DATADIR}/dietrak" "${CMAKE_INSTALL_MANDIR}/man1"
  "${CMAKE_INSTALL_DOCDIR}" "${CMAKE_INSTALL_DATAROOTDIR}/applications"
  "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps" "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
install(CODE "set(DIETRAK_DESTINATIONS \"${install_destinations}\")
set(DIETRAK_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(DIETRAK_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
set(DIETRAK_MAN_PAGES \"${CMAKE_BINARY_DIR}/man\")
set(DIETRAK_CONFIGURED_PREFIX \"${CMAKE_INSTALL_PREFIX}\")
set(DIETRAK_OBJCOPY \"${CMAKE_OBJCOPY}\")")
install(SCRIPT cmake/install_record_dirs.cmake)

install(TARGETS dietrak RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(SCRIPT cmake/install_strip_notes.cmake)
install(DIRECTORY data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dietrak)
install(SCRIPT cmake/install_man_page.cmake)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Menus and software centres look in the shared places of DATAROOTDIR,
# wherever DATADIR puts the program's own files. The metainfo file is
# named after its component ID, as AppStream asks.
install(FILES packaging/dietrak.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES packaging/dietrak.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES packaging/dietrak.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo
        RENAME io.github.dietrak.dietrak.metainfo.xml)

# `make deb`: a Debian package for /usr, its dependencies found by
# dpkg-shlibdeps from the libraries the program links. The maintainer
# address is the project's, in the package's metadata only.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dietrak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The dietrak authors <dietrak@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "menu-driven nutrition program for the terminal")
set(CPACK_PACKAGE_DESCRIPTION "A table of 93 common foods: complementary proteins, nutrient totals of
combinations, bar charts against a daily requirement, and notes kept in a
built-in full-screen editor, on a 25 x 80 colour screen.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Installed with DESTDIR, so the install scripts see the real prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${DIETRAK_PACKAGE_PREFIX})
# Lintian's notes on the package belong to the package alone.
set(CPACK_INSTALLED_DIRECTORIES
    "${CMAKE_SOURCE_DIR}/packaging/lintian;.${DIETRAK_PACKAGE_PREFIX}/share/lintian/overrides")
include(CPack)
