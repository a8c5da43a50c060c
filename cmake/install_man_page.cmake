# Runs at install time: the manual page with the data directory of the
# prefix actually installed to (the page in the tree names the default).
file(READ "${DIETRAK_SOURCE_DIR}/dietrak.1" page)
string(REPLACE "/usr/local/share/dietrak" "${CMAKE_INSTALL_PREFIX}/${DIETRAK_DATADIR}/dietrak" page "${page}")
file(WRITE "${DIETRAK_BINARY_DIR}/man/dietrak.1" "${page}")
file(INSTALL "${DIETRAK_BINARY_DIR}/man/dietrak.1" DESTINATION "${CMAKE_INSTALL_PREFIX}/${DIETRAK_MANDIR}/man1")
