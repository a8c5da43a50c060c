# The package tests' fixture: the package made from this build in OUT and
# unpacked in OUT/root, once for all of them.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/root")
execute_process(COMMAND "${CPACK}" -G DEB --config "${CONFIG}" -B "${OUT}" COMMAND_ERROR_IS_FATAL ANY)
file(GLOB debs "${OUT}/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages in ${OUT}")
endif()
execute_process(COMMAND dpkg-deb -x ${debs} "${OUT}/root" COMMAND_ERROR_IS_FATAL ANY)
