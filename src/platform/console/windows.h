// Numbered, framed, titled text windows on the 25 x 80 screen, in the
// classic DOS manner rather than as a compositor: output to the current
// window reaches the screen at once inside its rectangle, whatever covers
// it. Each window keeps its own contents, so select_window can bring it to
// the front as it was last drawn, and what it covered, so closing it puts
// that back.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/unicode.h"
#include "platform/terminal/screen.h"

namespace dt {

struct WindowInfo {
    int number;
    Attr window_attr;
    Attr frame_attr;
    std::u32string title;
    int row, col, height, width;  // outer geometry, frame included
};

// Draws the frame of a `height` × `width` box, its title centred in the top
// edge, through `put(row, col, cell)` counted from the box's corner.
template <class Put>
void draw_box_frame(Put&& put, int height, int width, Attr a, std::u32string_view title) {
    for (int c = 1; c < width - 1; ++c) {
        put(0, c, Cell{U'─', a});
        put(height - 1, c, Cell{U'─', a});
    }
    for (int r = 1; r < height - 1; ++r) {
        put(r, 0, Cell{U'│', a});
        put(r, width - 1, Cell{U'│', a});
    }
    put(0, 0, Cell{U'┌', a});
    put(0, width - 1, Cell{U'┐', a});
    put(height - 1, 0, Cell{U'└', a});
    put(height - 1, width - 1, Cell{U'┘', a});
    const int len = std::min<int>(static_cast<int>(title.size()), width - 2);
    const int start = std::max(1, (width - len) / 2);
    for (int i = 0; i < len && start + i < width - 1; ++i)
        put(0, start + i, Cell{cell_char(title[static_cast<std::size_t>(i)]), a});
}

class WindowManager {
public:
    WindowManager();

    // Windows 1..127 (1209 otherwise); geometry must lie on the screen (1210).
    // An open window of the same number is closed first.
    void open_window(int number, int window_attr, int frame_attr, std::u32string_view title, int row, int col,
                     int height, int width);
    void select_window(int number);  // current and frontmost, repainted (1203 if absent)
    void switch_window(int number);  // current for output, stacking unchanged
    void close_window(int number, bool refresh);
    void close_current_window();
    bool is_open(int number) const;

    void clear_window();
    void set_cursor(int row, int col);  // 1202 outside the text area
    WindowInfo window_info() const;
    void set_text_attribute(int attr);
    void set_window_attribute(int attr);
    void set_frame_attribute(int attr);

    // Output into the current window: one cell per character, the deferred
    // wrap of the last column, scrolling on the bottom row.
    void put_char(char32_t c);
    void write(std::u32string_view text);
    void new_line();

    int current() const { return current_; }
    int cursor_row() const;
    int cursor_col() const;  // equals the text width while a wrap is pending
    int text_height() const;
    int text_width() const;
    Attr text_attribute() const;
    ScreenCursor screen_cursor() const;
    // Whether the cursor shows at all (not on a graphics page).
    void show_cursor(bool shown) { cursor_shown_ = shown; }

    // Direct access to the text area of the current window, for full-screen
    // components (the editor, the line editor) that draw themselves.
    void put_cell(int row, int col, Cell cell);

    const Grid& grid() const { return grid_; }
    // The whole screen and window state, to put back exactly after a
    // full-screen excursion (graphics, an overlay dialog).
    struct Snapshot;
    Snapshot snapshot() const;
    void restore(const Snapshot& s);
    Grid& raw_grid() { return grid_; }

private:
    struct Window {
        int number = 0;
        Attr window_attr = 7, frame_attr = 0, text_attr = 7;
        std::u32string title;
        int row = 0, col = 0, height = kScreenRows, width = kScreenCols;
        int cur_row = 0, cur_col = 0;
        std::vector<Cell> contents;  // the outer rectangle as last drawn
        std::vector<Cell> under;     // the screen it covered when it came to the front

        bool framed() const { return frame_attr != 0; }
        int text_top() const { return row + (framed() ? 1 : 0); }
        int text_left() const { return col + (framed() ? 1 : 0); }
        int text_height() const { return height - (framed() ? 2 : 0); }
        int text_width() const { return width - (framed() ? 2 : 0); }
    };

public:
    struct Snapshot {
        Grid grid;
        std::vector<Window> windows;
        std::vector<int> stack;
        int current;
        bool cursor_shown;
    };

private:
    Window* find(int number);
    const Window* find(int number) const;
    Window& cur();
    const Window& cur() const;
    void draw(Window& w, int r, int c, Cell cell);  // outer coordinates, into screen and contents
    void draw_frame(Window& w);
    void paint(const Window& w);  // contents onto the screen
    void save_under(Window& w);
    void restore_under(const Window& w);
    void scroll_up(Window& w);
    void advance_row(Window& w);
    void put_text_char(Window& w, char32_t c);
    void raise(int number);

    Grid grid_;
    std::vector<Window> windows_;  // window 0, the plain screen, is always first
    std::vector<int> stack_;       // back to front
    int current_ = 0;
    bool cursor_shown_ = true;
};

}  // namespace dt
