// Where the 25 x 80 screen stands in a terminal window of any size:
// centred in a bigger one; in one of 24 rows less the row that holds the
// least, one of only frame lines and blanks, so that no text is hidden;
// below that, a notice of the sizes in place of the screen.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/screen.h"

namespace dt {

// The least terminal that shows the screen.
inline constexpr int kLeastRows = kScreenRows - 1;
inline constexpr int kLeastCols = kScreenCols;

// Whether `c` is a frame line (box drawing) or a blank.
bool frame_or_blank(char32_t c);

// Whether screen row `row` holds only frame lines and blanks, and not the
// cursor.
bool row_may_hide(const Grid& grid, int row, ScreenCursor cursor);

// The row a 24-row terminal leaves out: the 25th (the bottom frame line of
// most screens) when it may hide; where a screen writes on its last row (a
// chart page), the lowest row that may; -1 when none may.
int row_to_hide(const Grid& grid, ScreenCursor cursor);

struct ScreenPlace {
    bool fits = false;  // else the terminal shows the size notice
    int top = 0;        // the terminal row of the first row shown
    int left = 0;       // the terminal column of screen column 0
    int hidden = -1;    // the screen row left out, or -1
    int rows = 0;       // the screen rows shown: 25, or 24

    // The terminal row of screen row `row`; -1 for the hidden row.
    int terminal_row(int row) const;
    // The screen row shown on terminal row `row`; -1 where none is.
    int screen_row(int row) const;
    friend bool operator==(const ScreenPlace&, const ScreenPlace&) = default;
};

// The place of `grid` in a terminal of `rows` x `cols`. A screen with no row
// that may hide loses its last row on a 24-row terminal.
ScreenPlace place_screen(int rows, int cols, const Grid& grid, ScreenCursor cursor);

// The lines of the notice for a terminal too small, each at most `cols`
// wide and at most `rows` of them: the sizes it has and needs and the way
// out, wrapped, or shortened where even that does not fit.
std::vector<std::string> size_notice(int rows, int cols);

}  // namespace dt
