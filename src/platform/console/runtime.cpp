/*
 * Carries out the runtime's window, output, input and system calls by handing them to the window
 * manager, the file table, the echo log, the terminal and the clock. Output and line input go to a
 * file once write_to or read_from has chosen one, and otherwise to the current window, where
 * screen output is also copied to the echo log. Every blocking key wait first presents the grid
 * through refresh. Alt+P is handled inside the key readers and never reaches the program. run_dos
 * suspends the terminal around the shell and leaves a notice that take_notice hands out once.
 */
#include "platform/console/runtime.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/console/colour_chooser.h"
#include "platform/console/echo_dialog.h"
#include "platform/console/line_editor.h"
#include "platform/files/errors.h"
#include "platform/files/paths.h"
#include "platform/files/sysinfo.h"
#include "platform/files/text.h"
#include "platform/files/unicode.h"
#include "platform/terminal/subshell.h"

namespace dt {
namespace {

// Both cases of Alt+P open the echo dialog, whichever the terminal reports.
bool is_echo_key(Key k) { return k == key::alt('p') || k == key::alt('P'); }

}  // namespace

// start_dir_ is taken once here, so program_file keeps naming the start directory after any later
// change of directory.
Runtime::Runtime(Terminal& terminal, Clock& clock) : terminal_(terminal), clock_(clock) {
    try {
        start_dir_ = current_dir();
    } catch (const RuntimeError&) {
        // A directory that is gone: names stay relative.
    }
}

std::string Runtime::program_file(const std::string& name) const { return compose_path(start_dir_, name); }

// --- Windows -----------------------------------------------------------------

void Runtime::open_window(int number, int window_attr, int frame_attr, std::string_view title, int row, int col,
                          int height, int width) {
    windows_.open_window(number, window_attr, frame_attr, decode_text(title), row, col, height, width);
}

Attr Runtime::choose_colour(bool frame) {
    return ::dt::choose_colour(windows_, frame, [this] { return read_key(); });
}

// --- Output ------------------------------------------------------------------

void Runtime::emit(std::u32string_view text) { windows_.write(text); }

// A chosen output file gets the text alone, with no screen or echo copy. The window gets the
// decoded text, while the echo log gets the original bytes.
void Runtime::write_text(std::string_view text) {
    if (output_) {
        files_.write(*output_, text);
        return;
    }
    emit(decode_text(text));
    if (echo_.active()) echo_.write(text);
}

// Encoding to UTF-8 and going through write_text gives a single character the same file, screen
// and echo routing as a string.
void Runtime::write_char(char32_t c) {
    std::string s;
    append_utf8(s, c);
    write_text(s);
}

void Runtime::write_int(long long value) { write_text(std::to_string(value)); }

void Runtime::write_real(double value) { write_text(format_real_g(value)); }

// Follows write_text's routing: a file gets a bare newline, the window moves down a row (scrolling
// on the bottom row), and the echo log gets a newline.
void Runtime::new_line() {
    if (output_) {
        files_.write(*output_, "\n");
        return;
    }
    windows_.new_line();
    if (echo_.active()) echo_.write("\n");
}

void Runtime::write_to(FileSym symbol) {
    // The check comes before the assignment, so a failing call leaves the previous target in
    // force.
    if (!files_.is_open(symbol)) raise_error(err::kFileNotOpen);
    output_ = symbol;
}

void Runtime::read_from(FileSym symbol) {
    if (!files_.is_open(symbol)) raise_error(err::kFileNotOpen);
    input_ = symbol;
}

void Runtime::close_file(FileSym s) {
    // The redirections are dropped first, so later writes and reads fall back to the screen and
    // keyboard instead of a closed symbol.
    if (output_ == s) output_.reset();
    if (input_ == s) input_.reset();
    files_.close_file(s);
}

void Runtime::discard_file(FileSym s) {
    if (output_ == s) output_.reset();
    if (input_ == s) input_.reset();
    files_.discard_file(s);
}

// --- Keyboard ----------------------------------------------------------------

void Runtime::refresh() { terminal_.present(windows_.grid(), windows_.screen_cursor()); }

// The screen is presented once before waiting with no timeout; an empty answer from the terminal
// just means waiting again.
Key Runtime::next_key() {
    refresh();
    for (;;)
        if (auto k = terminal_.read_key(std::nullopt)) return *k;
}

std::optional<Key> Runtime::poll_key() { return terminal_.read_key(std::chrono::milliseconds{0}); }

Key Runtime::read_key() {
    for (;;) {
        // After the echo dialog closes, the loop waits for a fresh key, so callers never see
        // Alt+P.
        const Key k = next_key();
        if (!is_echo_key(k)) return k;
        echo_dialog(windows_.raw_grid(), terminal_, echo_);
    }
}

std::optional<Key> Runtime::read_key_if_ready() {
    // The poll uses a zero timeout, and Alt+P and Ctrl+S are consumed here and reported as no key.
    auto k = poll_key();
    if (!k) return std::nullopt;
    if (is_echo_key(*k)) {
        echo_dialog(windows_.raw_grid(), terminal_, echo_);
        return std::nullopt;
    }
    if (*k == key::kCtrlS) {  // paused until the next key, which only resumes
        next_key();
        return std::nullopt;
    }
    return k;
}

std::optional<int> Runtime::read_int() {
    auto line = read_line();
    if (!line) return std::nullopt;
    return text_to_int(*line);
}

std::optional<std::u32string> Runtime::edit_field(int row, int col, int width, Attr attr, std::u32string text,
                                                  std::initializer_list<Key> accept) {
    return edit_line(
        windows_, [this] { return read_key(); }, {row, col, width, attr}, std::move(text), accept);
}

std::optional<std::string> Runtime::read_line() {
    // A line from a file is neither shown on screen nor echoed.
    if (input_) return files_.read_line(*input_);

    WindowManager& w = windows_;
    if (w.cursor_col() >= w.text_width()) w.new_line();  // a pending wrap: the field starts below
    const int row = w.cursor_row(), left = w.cursor_col();
    // The field runs from the cursor to the right edge of the text area; for example, column 30 of
    // a 78-wide area gives 48 cells.
    const auto text = edit_field(row, left, w.text_width() - left, w.text_attribute());
    if (!text) return std::nullopt;
    // The cursor is left after the answer but clamped to the last column; for example, left 30
    // with 60 characters gives min(90, 77) = 77. new_line then moves below.
    w.set_cursor(row, std::min(left + static_cast<int>(text->size()), w.text_width() - 1));
    std::string line = encode_utf8(*text);
    // The line editor draws on the window directly, not through write_text, so the answer is
    // copied to the echo log here before its newline.
    if (echo_.active()) echo_.write(line);
    new_line();
    return line;
}

// --- System ------------------------------------------------------------------

void Runtime::pause_for(int hundredths) {
    // The screen is brought up to date before the sleep; a zero or negative count returns at once,
    // and 50 hundredths sleep 500 ms.
    refresh();
    if (hundredths > 0) clock_.sleep_for(std::chrono::milliseconds{hundredths * 10});
}

int Runtime::run_dos(const std::string& command) {
    // An earlier notice is dropped so that only this run's outcome is reported.
    notice_ = {};
    refresh();
    terminal_.suspend();
    // The destructor resumes the terminal even when run_shell throws.
    struct Resume {
        Terminal& t;
        ~Resume() { t.resume(); }
    } resume{terminal_};
    // The program's screen is gone and the shell may show an old one: say
    // how to come back.
    if (command.empty()) terminal_.tell("Type exit to return to " + program_names_.name + ".");
    const ShellRun run = run_shell(command, fallback_shell_);
    const std::u32string why = decode_text(std::strerror(run.error));
    const std::u32string fallback = decode_text(fallback_shell_);
    // Three cases: nothing ran and nothing was refused, which names the fallback; nothing ran
    // after a refusal, which names both; or a refusal followed by a shell that ran. A shell that
    // ran with no refusal leaves no notice.
    if (run.shell.empty() && run.refused.empty()) {
        notice_ = {U"No shell ran (status " + decode_text(std::to_string(run.status)) + U"): ", fallback_shell_,
                   U": " + why};
    } else if (run.shell.empty()) {
        notice_ = {U"No shell ran (status " + decode_text(std::to_string(run.status)) + U"): ", run.refused,
                   U", " + fallback + U": " + why};
    } else if (!run.refused.empty()) {
        notice_ = {U"$SHELL ", run.refused, U": " + why + U"; " + fallback + U" ran instead"};
    }
    return run.status;
}

std::u32string Runtime::take_notice(std::size_t width) {
    // The notice is fitted to the row's width, and clearing it means it is shown only once.
    std::u32string told = notice_.empty() ? U"" : notice_.fit(width);
    notice_ = {};
    return told;
}

void Runtime::set_app_key_label(int key_number, std::string_view label) {
    // Keys outside 1..8 are ignored. The label is cut after decoding, so 19 code points are kept
    // and no multibyte sequence is split.
    if (key_number < 1 || key_number > 8) return;
    std::u32string text = decode_text(label);
    if (text.size() > 19) text.resize(19);
    app_key_labels_[static_cast<std::size_t>(key_number - 1)] = encode_utf8(text);
}

void Runtime::load_settings(const std::string& name) {
    settings_name_ = name;
    settings_ = ::dt::load_settings(program_file(name));
}

// Only the name that was loaded is resolved against the start directory; any other name is used as
// given.
void Runtime::save_settings(const std::string& name) {
    ::dt::save_settings(name == settings_name_ ? program_file(name) : name, settings_);
}

void put_text(Runtime& rt, int row, int col, std::u32string_view text, Attr attr, int width) {
    WindowManager& w = rt.windows();
    // Writing stops at the text width; for example, col 70 and width 20 on a 78-wide area fill 8
    // cells. Text shorter than the cells written is padded with blanks.
    const int stop = std::min(col + width, w.text_width());
    for (int c = col, i = 0; c < stop; ++c, ++i) {
        const auto at = static_cast<std::size_t>(i);
        w.put_cell(row, c, {at < text.size() ? cell_char(text[at]) : U' ', attr});
    }
}

}  // namespace dt
