// The directory picker of the facility: a scrolling list of the files of a
// directory that match a mask, from which the user chooses one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dt {

class Runtime;

// What the caller makes of a name typed after F2: the file it made, picked
// as if chosen, or why it made none, shown before the name is asked again.
struct NewFile {
    std::optional<std::string> made;
    std::u32string refusal;
};

// The program passes 1, 1, 1 or 1, 1, 0.
// The picker accepts them and gives them no meaning: it adapts its layout to
// the window it is given, and offers the same keys everywhere.
struct PickOptions {
    int a = 1, b = 1, c = 1;
};

// A caller that lets the user make a file with F2 names what it makes
// (`label`, shown in the hint row after "F2:"), the question for its name,
// and `make`, which gets the directory listed (ending in '/') and the name
// typed. A run-time error of `make` goes to the file-error hook.
struct NewFileOffer {
    std::u32string label;
    std::u32string question;
    std::function<NewFile(const std::string& dir, std::u32string_view name)> make;
};

// Lists, in the current window, the files of `dir` ("" = the current
// directory) that match `mask`, sorted by name with letters compared without
// regard to case; returns the chosen file's full name (an absolute path), or
// no result on Esc. Directories are never listed, nor hidden files (names
// starting with ".") unless the mask itself starts with "."; a mask ending
// in "." lists regular files whose name has no dot.
//
// Keys: arrows, PgUp/PgDn, Home/End; a character jumps to the next name
// starting with it; F4 asks for another mask, which may name another
// directory ("../notes/*"); F2, where the caller offers it, makes a file;
// Enter picks; Esc gives no result.
//
// A directory that cannot be read goes to the file-error hook; the picker
// then keeps the listing it had, or gives no result when it had none (or
// when the hook removed the picker's window).
std::optional<std::string> pick_file(Runtime& rt, const std::string& dir, const std::string& mask,
                                     PickOptions options = {}, NewFileOffer offer = {});

}  // namespace dt
