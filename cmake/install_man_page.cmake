# Runs at install time: the manual page made for the prefix installed to
# (the tree's own, or the package's), else the one of the tree's prefix.
set(page "${DIETRAK_MAN_PAGES}${CMAKE_INSTALL_PREFIX}/dietrak.1.gz")
if(NOT EXISTS "${page}")
  set(page "${DIETRAK_MAN_PAGES}${DIETRAK_CONFIGURED_PREFIX}/dietrak.1.gz")
endif()
set(man "${DIETRAK_MANDIR}")
if(NOT IS_ABSOLUTE "${man}")
  set(man "${CMAKE_INSTALL_PREFIX}/${man}")
endif()
file(INSTALL "${page}" DESTINATION "${man}/man1" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
