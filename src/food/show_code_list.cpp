/*
 * Writes the code list block into the entry window: the heading, rule and first code line at fixed
 * rows, then the sixteen lines one below the other.
 */
#include "food/show_code_list.h"

#include "food/code_list.h"
#include "include/globalfd.h"

namespace dt {

void showCodeList(Runtime& rt) {
    const auto lines = codeListLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        rt.write_text(lines[i]);
        if (i + 1 < lines.size()) rt.new_line();
    }
}

void writeCodeListBlock(Runtime& rt) {
    rt.set_cursor(kCodeListHeadingRow, 0);
    rt.write_text(kCodeListHeading);
    rt.new_line();
    rt.set_cursor(kCodeListRuleRow, 0);
    rt.write_text(kCodeListRule);
    rt.set_cursor(kCodeListFirstRow, 0);
    showCodeList(rt);
}

}  // namespace dt
