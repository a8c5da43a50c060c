// Turns screen cells into text that a test can compare and print: rows of
// characters, and the attributes of a row as runs.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/screen.h"

namespace dt::test {

// One row of the grid as UTF-8, trailing blanks kept.
std::string row_text(const Grid& grid, int row);
// A slice of a row: `width` cells from `col`.
std::string cells_text(const Grid& grid, int row, int col, int width);
// The whole screen, one line per row, for failure messages.
std::string screen_dump(const Grid& grid);
// The attribute runs of a row as "col:attr" pairs, e.g. "0:7 10:112".
std::string attr_runs(const Grid& grid, int row);

std::string to_utf8(std::u32string_view s);

}  // namespace dt::test
