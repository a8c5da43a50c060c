// Row prompts of the editor and the picker.
#include "platform/console/prompt.h"

#include <algorithm>

#include "platform/console/runtime.h"

namespace dt {

Attr inverse_attr(Attr a) {
    const int fg = attr_foreground(a) & 7, bg = attr_background(a);
    if (fg == bg) return 0x70;  // an invisible colour pair would stay invisible
    return make_attr(bg, fg);
}

std::optional<std::u32string> ask_on_row(Runtime& rt, int row, std::u32string_view question, Attr attr,
                                         std::u32string initial, std::initializer_list<Key> accept) {
    const int width = rt.windows().text_width();
    // The question keeps at least a third of the row for the answer.
    const int left = std::min(static_cast<int>(question.size()), std::max(0, width - std::max(1, width / 3)));
    put_text(rt, row, 0, question.substr(0, static_cast<std::size_t>(left)), attr, left);
    return rt.edit_field(row, left, width - left, attr, std::move(initial), accept);
}

}  // namespace dt
