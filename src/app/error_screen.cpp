// The two screens that show a run-time error: the large one of the error
// traps and the small one over the editor and the directory picker.
#include "app/error_screen.h"

#include <string_view>

#include "app/window_table.h"
#include "include/globalfd.h"
#include "platform/files/errors.h"
#include "platform/files/messages.h"

namespace dt {
namespace {

void closeErrorWindows(Runtime& rt) {
    rt.close_window(win::kError, true);
    rt.close_window(win::kUtility, true);
}

// The Pantry may have been writing when the error struck: its half-done
// work is thrown away, never committed.
void dropPantryFiles(Runtime& rt) {
    rt.write_to(Device::screen);
    rt.discard_file(FileSym::pattern);
    rt.discard_file(FileSym::datafile);
}

void writeAll(Runtime& rt, std::initializer_list<std::string_view> texts) {
    for (auto t : texts) rt.write_text(t);
}

}  // namespace

void errorScreen(Runtime& rt, int number) {
    if (number == 0) exit_program();
    rt.clear_window();
    rt.open_window(win::kError, 7, 7, "ERROR", 4, 2, 19, 75);
    dropPantryFiles(rt);
    // Never fails: a missing message file or line gives the number and a note.
    const std::string message = error_text(rt.program_file(kMessageFile), number).message;
    writeAll(rt, {"\nSorry; the error \n", message, "\n       has occured in your program",
                  "\n\nMake sure you are in the right directory",
                  "\nMake sure you have graphics drivers and files in correct directory",
                  "\n\nIf you just get an error number here and no message,",
                  "\nyou get more information when you have the file 'Orvane.err' in",
                  "\nthe same directory you run the program in, with the current",
                  "\ndirectory set to it -- or put Orvane.err (or driver) in the directory",
                  "\nor on the disk which is used by the program.",
                  "\n\nMake corrections and continue or rerun program", "\n\nPress the Space Bar to Continue"});
    rt.read_key();
    closeErrorWindows(rt);
}

void MNU_FileError(Runtime& rt, int number, const std::string&) {
    rt.open_window(win::kError, 7, 7, "ERROR", 10, 10, 8, 60);
    dropPantryFiles(rt);
    const std::string message = error_text(rt.program_file(kMessageFile), number).message;
    rt.new_line();
    rt.write_text(" ");
    rt.write_text(message);
    rt.new_line();
    rt.new_line();
    rt.write_text("  Press the Space Bar or Esc to Continue");
    rt.read_key();
    closeErrorWindows(rt);
}

}  // namespace dt
