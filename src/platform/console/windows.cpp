/*
 * Keeps a screen grid plus, for each window, its own contents and the screen cells it covered.
 * Every draw writes both the contents and the grid, so select_window can repaint a window as it
 * was and close_window can put back what lay beneath. stack_ orders the windows back to front.
 * current_ picks the window that output goes to, which after switch_window need not be the
 * frontmost. Window 0, the unframed whole screen, is created by the constructor and is never
 * removed. put_cell takes text-area coordinates, draw takes outer-rectangle coordinates, and the
 * grid takes screen coordinates.
 */
#include "platform/console/windows.h"

#include <algorithm>

#include "platform/files/errors.h"
#include "platform/files/unicode.h"

namespace dt {
namespace {

// Only the low byte is kept; for example, 0x170 becomes 0x70.
Attr as_attr(int value) { return static_cast<Attr>(value & 0xFF); }

}  // namespace

// The stack starts as [0], so closing any other window always leaves a top for current_ to fall
// back to.
WindowManager::WindowManager() {
    Window plain;
    plain.contents.assign(kScreenRows * kScreenCols, Cell{});
    windows_.push_back(std::move(plain));
    stack_.push_back(0);
    grid_.fill(Cell{});
}

WindowManager::Window* WindowManager::find(int number) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.number == number; });
    return it == windows_.end() ? nullptr : &*it;
}

const WindowManager::Window* WindowManager::find(int number) const {
    return const_cast<WindowManager*>(this)->find(number);
}

// Needs current_ to name an open window; it is only ever set to a number just found, or to the top
// of the stack.
WindowManager::Window& WindowManager::cur() { return *find(current_); }
const WindowManager::Window& WindowManager::cur() const { return *find(current_); }

// Window 0 sits in windows_ but counts as not open.
bool WindowManager::is_open(int number) const { return number != 0 && find(number) != nullptr; }

// Writes at r * width + c in the contents and at the offset position on the screen; for example, a
// window at (5,10) of width 20 puts (1,2) at index 22 and at grid cell (6,12).
void WindowManager::draw(Window& w, int r, int c, Cell cell) {
    w.contents[static_cast<std::size_t>(r * w.width + c)] = cell;
    grid_.at(w.row + r, w.col + c) = cell;
}

void WindowManager::draw_frame(Window& w) {
    if (!w.framed()) return;
    // The frame goes through draw, so it is kept in the contents and comes back on repaint.
    draw_box_frame([&](int r, int c, Cell cell) { draw(w, r, c, cell); }, w.height, w.width, w.frame_attr, w.title);
}

void WindowManager::paint(const Window& w) {
    for (int r = 0; r < w.height; ++r)
        for (int c = 0; c < w.width; ++c)
            grid_.at(w.row + r, w.col + c) = w.contents[static_cast<std::size_t>(r * w.width + c)];
}

void WindowManager::save_under(Window& w) {
    w.under.resize(static_cast<std::size_t>(w.height * w.width));
    for (int r = 0; r < w.height; ++r)
        for (int c = 0; c < w.width; ++c)
            w.under[static_cast<std::size_t>(r * w.width + c)] = grid_.at(w.row + r, w.col + c);
}

void WindowManager::restore_under(const Window& w) {
    // A window whose covered cells were never saved restores nothing.
    if (w.under.empty()) return;
    for (int r = 0; r < w.height; ++r)
        for (int c = 0; c < w.width; ++c)
            grid_.at(w.row + r, w.col + c) = w.under[static_cast<std::size_t>(r * w.width + c)];
}

void WindowManager::raise(int number) {
    // Erasing before pushing keeps one entry per number, with this one on top.
    stack_.erase(std::remove(stack_.begin(), stack_.end(), number), stack_.end());
    stack_.push_back(number);
}

void WindowManager::open_window(int number, int window_attr, int frame_attr, std::u32string_view title, int row,
                                int col, int height, int width) {
    if (number < 1 || number > 127) raise_error(err::kWindowNumber);
    const bool framed = (frame_attr & 0xFF) != 0;
    // A frame needs two rows and columns plus one text cell, hence the minimum of 3. Geometry must
    // end inside the screen, so row 20 with height 6 reaches 26 > 25 and is rejected.
    const int min_size = framed ? 3 : 1;
    if (row < 0 || col < 0 || height < min_size || width < min_size || row + height > kScreenRows ||
        col + width > kScreenCols)
        raise_error(err::kWindowGeometry);
    // Closing the old window first restores its covered cells, so save_under records the real
    // screen.
    if (is_open(number)) close_window(number, true);

    Window w;
    w.number = number;
    w.window_attr = w.text_attr = as_attr(window_attr);
    w.frame_attr = as_attr(frame_attr);
    w.title = title;
    w.row = row;
    w.col = col;
    w.height = height;
    w.width = width;
    w.contents.assign(static_cast<std::size_t>(height * width), Cell{U' ', w.window_attr});
    // The covered cells are saved before painting, or they would hold the new window itself.
    save_under(w);
    windows_.push_back(std::move(w));
    // The window is taken from the vector after push_back because the push may reallocate.
    Window& added = windows_.back();
    paint(added);
    draw_frame(added);
    raise(number);
    current_ = number;
}

void WindowManager::select_window(int number) {
    if (number < 1 || number > 127) raise_error(err::kWindowNumber);
    Window* w = find(number);
    if (!w) raise_error(err::kNoSuchWindow);
    // The covered cells are saved anew from what is visible now, then the stored contents are
    // painted over them.
    save_under(*w);
    paint(*w);
    raise(number);
    current_ = number;
}

void WindowManager::switch_window(int number) {
    if (number < 1 || number > 127) raise_error(err::kWindowNumber);
    if (!find(number)) raise_error(err::kNoSuchWindow);
    // Only output moves: the window is neither raised nor repainted, yet writes still reach the
    // screen at once through draw.
    current_ = number;
}

void WindowManager::close_window(int number, bool refresh) {
    if (number == 0) return;
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.number == number; });
    if (it == windows_.end()) return;  // harmless: nothing to remove
    // With refresh false, the closed window's cells stay visible on screen.
    if (refresh) restore_under(*it);
    windows_.erase(it);
    stack_.erase(std::remove(stack_.begin(), stack_.end(), number), stack_.end());
    if (current_ == number) current_ = stack_.back();
}

void WindowManager::close_current_window() { close_window(current_, true); }

void WindowManager::clear_window() {
    Window& w = cur();
    const Cell blank{U' ', w.text_attr};
    // Offsets of the text area inside the outer rectangle; clearing leaves the frame untouched and
    // sends the cursor home.
    const int top = w.text_top() - w.row, left = w.text_left() - w.col;
    for (int r = 0; r < w.text_height(); ++r) {
        std::fill_n(w.contents.begin() + (top + r) * w.width + left, w.text_width(), blank);
        std::fill_n(&grid_.at(w.text_top() + r, w.text_left()), w.text_width(), blank);
    }
    w.cur_row = w.cur_col = 0;
}

void WindowManager::set_cursor(int row, int col) {
    Window& w = cur();
    // On an error the cursor stays where it was.
    if (row < 0 || col < 0 || row >= w.text_height() || col >= w.text_width()) raise_error(err::kCursorOutside);
    w.cur_row = row;
    w.cur_col = col;
}

WindowInfo WindowManager::window_info() const {
    const Window& w = cur();
    return {w.number, w.window_attr, w.frame_attr, w.title, w.row, w.col, w.height, w.width};
}

void WindowManager::set_text_attribute(int attr) { cur().text_attr = as_attr(attr); }

void WindowManager::set_window_attribute(int attr) {
    Window& w = cur();
    w.window_attr = w.text_attr = as_attr(attr);
    // The characters are kept and only their attribute changes; put_cell updates the contents and
    // the screen together.
    for (int r = 0; r < w.text_height(); ++r)
        for (int c = 0; c < w.text_width(); ++c) {
            Cell cell = w.contents[static_cast<std::size_t>((r + w.text_top() - w.row) * w.width +
                                                            (c + w.text_left() - w.col))];
            cell.attr = w.window_attr;
            put_cell(r, c, cell);
        }
}

void WindowManager::set_frame_attribute(int attr) {
    Window& w = cur();
    if (!w.framed()) return;
    const Attr a = as_attr(attr);
    // An attribute of 0 keeps the old frame colour.
    w.frame_attr = a ? a : w.frame_attr;  // a frame never turns into no frame
    draw_frame(w);
}

void WindowManager::put_cell(int row, int col, Cell cell) {
    Window& w = cur();
    // Text-area coordinates become outer ones, shifted by 1 on each axis in a framed window.
    draw(w, row + w.text_top() - w.row, col + w.text_left() - w.col, cell);
}

// The rows move inside the contents, the bottom row is blanked in the text attribute, and then the
// whole text area is copied to the grid; the frame is never touched.
void WindowManager::scroll_up(Window& w) {
    const int top = w.text_top() - w.row, left = w.text_left() - w.col, width = w.text_width();
    auto row_start = [&](int r) { return w.contents.begin() + (top + r) * w.width + left; };
    for (int r = 0; r + 1 < w.text_height(); ++r) std::copy_n(row_start(r + 1), width, row_start(r));
    std::fill_n(row_start(w.text_height() - 1), width, Cell{U' ', w.text_attr});
    for (int r = 0; r < w.text_height(); ++r)
        std::copy_n(row_start(r), width, &grid_.at(w.text_top() + r, w.text_left()));
}

void WindowManager::advance_row(Window& w) {
    if (w.cur_row + 1 < w.text_height())
        ++w.cur_row;
    else
        scroll_up(w);
}

void WindowManager::put_text_char(Window& w, char32_t c) {
    if (c == U'\n') {
        w.cur_col = 0;
        advance_row(w);
        return;
    }
    if (c == U'\r') {
        w.cur_col = 0;
        return;
    }
    // Writing the last column leaves cur_col equal to the width, and only the next printable
    // character wraps. A newline at that point moves down once, so no blank row appears.
    if (w.cur_col >= w.text_width()) {  // the wrap deferred from the last column
        w.cur_col = 0;
        advance_row(w);
    }
    draw(w, w.cur_row + w.text_top() - w.row, w.cur_col + w.text_left() - w.col, {cell_char(c), w.text_attr});
    ++w.cur_col;
}

void WindowManager::put_char(char32_t c) { put_text_char(cur(), c); }

void WindowManager::write(std::u32string_view text) {
    Window& w = cur();
    for (char32_t c : text) put_text_char(w, c);
}

void WindowManager::new_line() {
    Window& w = cur();
    w.cur_col = 0;
    advance_row(w);
}

int WindowManager::cursor_row() const { return cur().cur_row; }
int WindowManager::cursor_col() const { return cur().cur_col; }
int WindowManager::text_height() const { return cur().text_height(); }
int WindowManager::text_width() const { return cur().text_width(); }
Attr WindowManager::text_attribute() const { return cur().text_attr; }

ScreenCursor WindowManager::screen_cursor() const {
    const Window& w = cur();
    // During a pending wrap the cursor is shown on the last column; for example, 78 is shown at
    // 77.
    const int col = std::min(w.cur_col, w.text_width() - 1);
    return {w.text_top() + w.cur_row, w.text_left() + col, cursor_shown_};
}

// The copy is made by value, so restore brings back the contents, the covered cells and the
// stacking exactly as they were.
WindowManager::Snapshot WindowManager::snapshot() const { return {grid_, windows_, stack_, current_, cursor_shown_}; }

void WindowManager::restore(const Snapshot& s) {
    grid_ = s.grid;
    windows_ = s.windows;
    stack_ = s.stack;
    current_ = s.current;
    cursor_shown_ = s.cursor_shown;
}

}  // namespace dt
