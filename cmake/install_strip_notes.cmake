# Runs at install time after the program: a stripped program also loses
# the compiler's notes (.comment, .note), which nothing at run time reads.
if(CMAKE_INSTALL_DO_STRIP AND DIETRAK_OBJCOPY)
  set(bin "${DIETRAK_BINDIR}")
  if(NOT IS_ABSOLUTE "${bin}")
    set(bin "${CMAKE_INSTALL_PREFIX}/${bin}")
  endif()
  execute_process(COMMAND "${DIETRAK_OBJCOPY}" --remove-section=.comment --remove-section=.note
                          "$ENV{DESTDIR}${bin}/dietrak" COMMAND_ERROR_IS_FATAL ANY)
endif()
