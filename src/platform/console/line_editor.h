// The line editor of every typed answer: one row of cells that scrolls
// sideways under a cursor that always stays in it.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/console/windows.h"
#include "platform/terminal/keys.h"

namespace dt {

inline constexpr std::size_t kMaxLineLength = 255;

// `width` cells of `row` of the current window from `col`, in `attr`.
struct LineField {
    int row, col, width;
    Attr attr;
};

// Starts from `text` (cut to kMaxLineLength) with the cursor at its end;
// ends with Enter or a key of `accept` (the text, left showing from its
// start) or Esc (none).
std::optional<std::u32string> edit_line(WindowManager& w, const std::function<Key()>& read_key, LineField at,
                                        std::u32string text, std::initializer_list<Key> accept = {});

}  // namespace dt
