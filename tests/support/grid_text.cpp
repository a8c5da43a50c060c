/*
 * Turns a Grid's cells into UTF-8 text. cells_text collects a slice of characters and encodes it,
 * row_text and screen_dump build on it, and attr_runs lists the columns where a row's attribute
 * changes.
 */
#include "support/grid_text.h"

#include <cstdio>

#include "platform/files/unicode.h"

namespace dt::test {

std::string to_utf8(std::u32string_view s) { return encode_utf8(s); }

std::string cells_text(const Grid& grid, int row, int col, int width) {
    std::u32string s;
    // The slice stops at the last column, so a width reaching past the row's end reads no further.
    for (int c = col; c < col + width && c < kScreenCols; ++c) s += grid.at(row, c).ch;
    return to_utf8(s);
}

std::string row_text(const Grid& grid, int row) { return cells_text(grid, row, 0, kScreenCols); }

std::string screen_dump(const Grid& grid) {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) {
        char label[8];
        std::snprintf(label, sizeof label, "%2d|", r);
        out += label + row_text(grid, r) + "|\n";
    }
    return out;
}

std::string attr_runs(const Grid& grid, int row) {
    std::string out;
    int last = -1;
    for (int c = 0; c < kScreenCols; ++c) {
        int a = grid.at(row, c).attr;
        // A pair is written only where the attribute differs from the column before, so each run
        // is named by its first column.
        if (a != last) {
            if (!out.empty()) out += ' ';
            out += std::to_string(c) + ":" + std::to_string(a);
            last = a;
        }
    }
    return out;
}

}  // namespace dt::test
