/*
 * Edits a text inside a fixed-width field of the current window, with a cursor that moves, inserts
 * and deletes. Enter or an accept key returns the text, and Esc returns nothing. Each pass redraws
 * the whole field through `draw`, which first shifts `offset` so that the cursor column lies
 * inside the field.
 */
#include "platform/console/line_editor.h"

#include <algorithm>

#include "platform/files/unicode.h"

namespace dt {

std::optional<std::u32string> edit_line(WindowManager& w, const std::function<Key()>& read_key, LineField at,
                                        std::u32string text, std::initializer_list<Key> accept) {
    const auto [row, col, width, attr] = at;
    if (text.size() > kMaxLineLength) text.resize(kMaxLineLength);
    // A width below 1 counts as 1, so the cursor always has a cell.
    const auto field = static_cast<std::size_t>(std::max(1, width));
    std::size_t pos = text.size(), offset = 0;

    // The field scrolls sideways so that the cursor always stays in it.
    auto draw = [&] {
        if (pos < offset) offset = pos;
        // With field 10 and pos 15, offset becomes 6, putting the cursor in column 9, the last
        // cell.
        if (pos >= offset + field) offset = pos - field + 1;
        for (std::size_t i = 0; i < field; ++i) {
            const std::size_t shown = offset + i;
            // Cells past the end of the text are blanks, so a deletion also clears the old tail.
            w.put_cell(row, col + static_cast<int>(i), {shown < text.size() ? cell_char(text[shown]) : U' ', attr});
        }
        w.set_cursor(row, col + static_cast<int>(pos - offset));
    };

    for (;;) {
        draw();
        const Key k = read_key();
        if (k == key::kEnter || std::find(accept.begin(), accept.end(), k) != accept.end()) {
            // With pos 0, draw resets offset to 0.
            pos = 0;  // the answer is left showing from its start
            draw();
            return text;
        }
        if (k == key::kEsc) return std::nullopt;
        if (k == key::kBackspace) {
            if (pos > 0) text.erase(--pos, 1);
        } else if (k == key::kDel) {
            if (pos < text.size()) text.erase(pos, 1);
        } else if (k == key::kLeft) {
            if (pos > 0) --pos;
        } else if (k == key::kRight) {
            if (pos < text.size()) ++pos;
        } else if (k == key::kHome) {
            pos = 0;
        } else if (k == key::kEnd) {
            pos = text.size();
        } else if (key::is_printable(k) && text.size() < kMaxLineLength) {
            text.insert(pos++, 1, static_cast<char32_t>(k));
        }
    }
}

}  // namespace dt
