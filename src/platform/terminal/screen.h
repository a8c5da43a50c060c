// The 25 x 80 text screen as cells of a character and a PC attribute byte.
#pragma once

#include <array>
#include <cstdint>

namespace dt {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// PC text attribute: background in bits 4-6, foreground in bits 0-3, bit 7 blink.
using Attr = std::uint8_t;

inline constexpr int attr_foreground(Attr a) { return a & 0x0F; }
inline constexpr int attr_background(Attr a) { return (a >> 4) & 0x07; }
inline constexpr bool attr_blink(Attr a) { return (a & 0x80) != 0; }
inline constexpr Attr make_attr(int fg, int bg) { return static_cast<Attr>((bg & 7) << 4 | (fg & 15)); }

struct Cell {
    char32_t ch = U' ';
    Attr attr = 7;
    friend bool operator==(const Cell&, const Cell&) = default;
};

class Grid {
public:
    Cell& at(int row, int col) { return cells_[static_cast<std::size_t>(row * kScreenCols + col)]; }
    const Cell& at(int row, int col) const { return cells_[static_cast<std::size_t>(row * kScreenCols + col)]; }
    void fill(Cell c) { cells_.fill(c); }
    friend bool operator==(const Grid&, const Grid&) = default;

private:
    std::array<Cell, kScreenRows * kScreenCols> cells_{};
};

// Where the terminal's cursor stands, in screen coordinates.
struct ScreenCursor {
    int row = 0;
    int col = 0;
    bool visible = true;
};

}  // namespace dt
