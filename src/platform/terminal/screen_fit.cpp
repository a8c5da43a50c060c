// The place of the screen in the terminal, and the notice when it has none.
#include "platform/terminal/screen_fit.h"

#include <algorithm>

namespace dt {
namespace {

// A terminal of at least 24 rows and 80 columns shows the screen; anything smaller gets the size
// notice instead.
bool fits_on(int rows, int cols) { return rows >= kLeastRows && cols >= kLeastCols; }

using Paragraph = std::vector<std::string>;  // words that are never split

// The paragraphs as lines of at most `cols`; none when a word is wider.
std::vector<std::string> wrapped(const std::vector<Paragraph>& text, int cols) {
    // Packs words greedily onto lines joined by single spaces, and each paragraph starts a new
    // line. At 10 columns, "Ctrl-C quits" needs 6 + 1 + 5 = 12, so it becomes two lines.
    std::vector<std::string> lines;
    const auto width = static_cast<std::size_t>(cols);
    for (const Paragraph& p : text) {
        std::string line;
        for (const std::string& word : p) {
            // One word that is too wide spoils the whole form, so the caller moves on to a shorter
            // one.
            if (word.size() > width) return {};
            if (line.empty()) {
                line = word;
            } else if (line.size() + 1 + word.size() <= width) {
                line += ' ' + word;
            } else {
                lines.push_back(line);
                line = word;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// U+2500 to U+257F is the Unicode box drawing block; NUL and the no-break space count as blanks.
bool frame_or_blank(char32_t c) { return c == U' ' || c == 0 || c == U'\u00A0' || (c >= 0x2500 && c <= 0x257F); }

bool row_may_hide(const Grid& grid, int row, ScreenCursor cursor) {
    // A row that holds the visible cursor must stay, or the cursor would have nowhere to show.
    if (cursor.visible && cursor.row == row) return false;
    for (int c = 0; c < kScreenCols; ++c)
        if (!frame_or_blank(grid.at(row, c).ch)) return false;
    return true;
}

int row_to_hide(const Grid& grid, ScreenCursor cursor) {
    for (int r = kScreenRows - 1; r >= 0; --r)
        if (row_may_hide(grid, r, cursor)) return r;
    return -1;
}

int ScreenPlace::terminal_row(int row) const {
    if (!fits || row < 0 || row >= kScreenRows || row == hidden) return -1;
    // Rows below the hidden one move up by one: with top 0 and hidden 3, screen row 5 lands on
    // terminal row 4.
    return top + row - (hidden >= 0 && row > hidden ? 1 : 0);
}

int ScreenPlace::screen_row(int row) const {
    if (!fits || row < top || row >= top + rows) return -1;
    const int r = row - top;
    // The inverse of terminal_row: with hidden 3 and top 0, terminal row 4 gives screen row 5.
    return hidden >= 0 && r >= hidden ? r + 1 : r;
}

ScreenPlace place_screen(int rows, int cols, const Grid& grid, ScreenCursor cursor) {
    ScreenPlace p;
    if (!fits_on(rows, cols)) return p;
    p.fits = true;
    p.rows = kScreenRows;
    if (rows < kScreenRows) {
        // Only a 24-row terminal gets here, because fits_on has already ruled out fewer rows. If
        // no row may hide, the last row goes.
        p.hidden = row_to_hide(grid, cursor);
        if (p.hidden < 0) p.hidden = kScreenRows - 1;
        p.rows = kScreenRows - 1;
    }
    // Centres the shown rows and the 80 columns: a 30 x 100 terminal gives top (30 - 25) / 2 = 2
    // and left 10.
    p.top = (rows - p.rows) / 2;
    p.left = (cols - kScreenCols) / 2;
    return p;
}

std::vector<std::string> size_notice(int rows, int cols) {
    const std::string has_w = std::to_string(cols), has_h = std::to_string(rows);
    const std::string need_w = std::to_string(kLeastCols), need_h = std::to_string(kLeastRows);
    const std::vector<std::vector<Paragraph>> forms = {
        {{"Terminal", "too", "small"},
         {"Width = " + has_w, "Height = " + has_h},
         {"Needed:", "Width = " + need_w, "Height = " + need_h},
         {"Ctrl-C", "quits"}},
        {{"Too", "small:", has_w + " x " + has_h}, {"Needs", need_w + " x " + need_h}, {"Ctrl-C", "quits"}},
        {{has_w + "x" + has_h}, {"need", need_w + "x" + need_h}},
        {{need_w + "x" + need_h}},
    };
    // Forms run from the fullest to the shortest; the first whose wrapped lines fit both the width
    // and the row count wins.
    for (const auto& form : forms) {
        const std::vector<std::string> lines = wrapped(form, cols);
        if (!lines.empty() && static_cast<int>(lines.size()) <= rows) return lines;
    }
    // Smaller than any form: as much of the last as there is room for.
    std::string last = need_w + "x" + need_h;
    last.resize(static_cast<std::size_t>(std::max(cols, 0)) < last.size() ? static_cast<std::size_t>(std::max(cols, 0))
                                                                          : last.size());
    if (rows <= 0 || last.empty()) return {};
    return {last};
}

}  // namespace dt
