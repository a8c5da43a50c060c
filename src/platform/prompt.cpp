// Row prompts of the editor and the picker.
#include "platform/prompt.h"

#include <algorithm>

#include "platform/runtime.h"
#include "platform/unicode.h"

namespace dt {

// Only the low three bits of the foreground become the new background, so a bright foreground
// comes back as its dark counterpart. A pair that would match falls back to a fixed attribute.
Attr inverse_attr(Attr a) {
    const int fg = attr_foreground(a) & 7, bg = attr_background(a);
    if (fg == bg) return 0x70;  // an invisible colour pair would stay invisible
    return make_attr(bg, fg);
}

// Exactly `width` cells are written, clipped at the text width, and spaces fill in past the end of
// the text. This is how a shorter redraw erases what a longer earlier text left behind.
void put_text(Runtime& rt, int row, int col, std::u32string_view text, Attr attr, int width) {
    WindowManager& w = rt.windows();
    const int stop = std::min(col + width, w.text_width());
    for (int c = col, i = 0; c < stop; ++c, ++i) {
        const auto at = static_cast<std::size_t>(i);
        w.put_cell(row, c, {at < text.size() ? cell_char(text[at]) : U' ', attr});
    }
}

std::optional<std::u32string> ask_on_row(Runtime& rt, int row, std::u32string_view question, Attr attr,
                                         std::u32string initial, std::initializer_list<Key> accept) {
    WindowManager& w = rt.windows();
    const int width = w.text_width();
    // The question keeps at least a third of the row for the answer.
    const int left = std::min(static_cast<int>(question.size()), std::max(0, width - std::max(1, width / 3)));
    put_text(rt, row, 0, question.substr(0, static_cast<std::size_t>(left)), attr, left);
    const int field = width - left;
    std::u32string text = std::move(initial);
    if (text.size() > static_cast<std::size_t>(Runtime::kMaxLine)) text.resize(Runtime::kMaxLine);
    // The cursor starts after the initial text. `offset` is the first character shown in the
    // field.
    std::size_t pos = text.size(), offset = 0;

    for (;;) {
        // These keep `pos` within offset to offset + field - 1. For example, with field 26 and pos
        // 30, offset becomes 5 and the cursor lands on column left + 25.
        if (pos < offset) offset = pos;
        if (pos >= offset + static_cast<std::size_t>(field)) offset = pos - static_cast<std::size_t>(field) + 1;
        put_text(rt, row, left, std::u32string_view(text).substr(std::min(offset, text.size())), attr, field);
        w.set_cursor(row, left + static_cast<int>(pos - offset));
        const Key k = rt.read_key();
        // The text comes back as typed. Keys not handled below are ignored.
        if (k == key::kEnter || std::find(accept.begin(), accept.end(), k) != accept.end()) return text;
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
        } else if (key::is_printable(k) && text.size() < static_cast<std::size_t>(Runtime::kMaxLine)) {
            text.insert(pos++, 1, static_cast<char32_t>(k));
        }
    }
}

}  // namespace dt
