#include "support/grid_text.h"

#include <cstdio>

namespace dt::test {

std::string to_utf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string cells_text(const Grid& grid, int row, int col, int width) {
    std::u32string s;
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
        if (a != last) {
            if (!out.empty()) out += ' ';
            out += std::to_string(c) + ":" + std::to_string(a);
            last = a;
        }
    }
    return out;
}

}  // namespace dt::test
