# The soaks, not part of `make test`; `make soak` builds and runs them:
#   menu_soak  thousands of passes through the menu and every choice on the
#              scripted terminal, with the memory in use before and after;
#   key_soak   random keys on the real program (the sanitizer build) in tmux.

add_executable(menu_soak ${CMAKE_SOURCE_DIR}/tests/soak/menu_soak.cpp)

add_executable(key_soak ${CMAKE_SOURCE_DIR}/tests/soak/key_soak.cpp
                        ${CMAKE_SOURCE_DIR}/tests/support/tmux.cpp ${CMAKE_SOURCE_DIR}/tests/support/process.cpp)

foreach(soak menu_soak key_soak)
  target_link_libraries(${soak} PRIVATE dietrak_build_paths dietrak_program)
  dietrak_set_options(${soak})
endforeach()
