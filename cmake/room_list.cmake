# The rooms of src/: the one table of what each room holds and which rooms
# it stands on. The build makes a library of each room linking the rooms it
# uses; a room may include its own headers and those of every room below it.
# src/README.md's table is made from this one (cmake/room_table.cmake), and
# a test fails when the two differ.
#
# A room uses only rooms listed before it, so the arrows run one way and no
# circle can form. PROGRAM_WORDS are words no facility file may write: the
# facility knows nothing of the program.

set(DIETRAK_ROOMS "")
set(DIETRAK_FACILITY "")
set(DIETRAK_PROGRAM_WORDS food colorcfg headcfg pantry)

# dietrak_room(FOLDER [FACILITY] [USES room...] [LIBS target...] DOES text)
macro(dietrak_room folder)
  cmake_parse_arguments(room "FACILITY" "DOES" "USES;LIBS" ${ARGN})
  foreach(used IN LISTS room_USES)
    if(NOT used IN_LIST DIETRAK_ROOMS)
      message(FATAL_ERROR "room ${folder} uses ${used}, which is not a room listed before it")
    endif()
  endforeach()
  set(ALLOWED_${folder} ${folder})
  foreach(used IN LISTS room_USES)
    list(APPEND ALLOWED_${folder} ${ALLOWED_${used}})
  endforeach()
  list(REMOVE_DUPLICATES ALLOWED_${folder})
  list(APPEND DIETRAK_ROOMS ${folder})
  if(room_FACILITY)
    list(APPEND DIETRAK_FACILITY ${folder})
  endif()
  set(USES_${folder} ${room_USES})
  set(LIBS_${folder} ${room_LIBS})
  set(DOES_${folder} "${room_DOES}")
endmacro()

dietrak_room(platform/files FACILITY LIBS PkgConfig::UTF8PROC
  DOES "files and their four symbols, the locks sessions take on a note, paths, the message file, the facility's settings, system figures (date, disk, memory), text and Unicode helpers (widths and case folding by utf8proc), run-time errors and traps")
dietrak_room(platform/terminal FACILITY USES platform/files LIBS PkgConfig::NCURSESW
  DOES "the terminal interface, the real terminal backend (terminfo through ncursesw), where the screen stands in the terminal (`screen_fit.h`), the PC colours on a terminal (`palette.h`), the scripted test terminal, keys and the key decoder, signals, the virtual screen of cells")
dietrak_room(platform/console FACILITY USES platform/terminal
  DOES "numbered windows, the `Runtime` facade, the \"%\" format language, the Alt-P echo log, one-line prompts, the clock")
dietrak_room(platform/editor FACILITY USES platform/console
  DOES "the full-screen editor, its text model, the directory picker")
dietrak_room(platform/graphics FACILITY USES platform/console LIBS PkgConfig::CHAFA ZLIB::ZLIB
  DOES "the 640 × 480 graphics library, its 8 × 8 font, the page shown as cells")
dietrak_room(include USES platform/editor platform/graphics
  DOES "`globalfd.h`, the program's shared types, file names and shared procedures (the menu's return request, the end and escape questions), and `window_numbers.h`, the `win::` names")
dietrak_room(food USES include
  DOES "the food table, its lookups, codes, groups and the code-list block")
dietrak_room(analysis USES food
  DOES "Determine Foods and List Foods")
dietrak_room(charts USES analysis
  DOES "Graph Foods")
dietrak_room(pantry USES include
  DOES "the Pantry and its utilities")
dietrak_room(app USES analysis charts pantry
  DOES "entry, start-up, main menu, configuration files, colour page, error screens, window table, instructions")
