# Installing the program and its data, and `make deb`'s package.

# The program finds its data files at ../share/dietrak beside its
# executable, so the two directories keep that shape under any prefix.
include(GNUInstallDirs)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS dietrak RUNTIME DESTINATION bin)
install(DIRECTORY data/ DESTINATION share/dietrak)
install(CODE "set(DIETRAK_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
set(DIETRAK_BINARY_DIR \"${CMAKE_BINARY_DIR}\")
set(DIETRAK_DATADIR share)
set(DIETRAK_MANDIR \"${CMAKE_INSTALL_MANDIR}\")")
install(SCRIPT cmake/install_man_page.cmake)

# `make deb`: a Debian package for /usr, its dependencies found by
# dpkg-shlibdeps from the libraries the program links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dietrak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "dietrak developers <dietrak@localhost>")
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
set(CPACK_INSTALL_PREFIX /usr)
include(CPack)
