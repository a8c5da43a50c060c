// One-line questions asked on a row of the current window, for the editor's
// and the directory picker's own prompts (go to line, search, mask).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/keys.h"
#include "platform/terminal/screen.h"

namespace dt {

class Runtime;

// Writes `question` at the start of `row` and lets the user edit an answer
// after it, up to the row's end (longer answers scroll sideways), starting
// from `initial`. Enter, or any key of `accept`, gives the answer; Esc gives
// none. At most 255 characters, as at the facility's line prompts.
std::optional<std::u32string> ask_on_row(Runtime& rt, int row, std::u32string_view question, Attr attr,
                                         std::u32string initial = {}, std::initializer_list<Key> accept = {});

// The attribute with foreground and background exchanged, for highlights
// that follow the user's colours.
Attr inverse_attr(Attr a);

}  // namespace dt
