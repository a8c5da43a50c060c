#include "platform/console/runtime.h"

#include <algorithm>
#include <chrono>

#include "platform/files/errors.h"
#include "platform/files/paths.h"
#include "platform/files/sysinfo.h"
#include "platform/files/text.h"
#include "platform/files/unicode.h"

namespace dt {
namespace {

constexpr Key kCtrlD = 4, kCtrlE = 5, kCtrlX = 24;

bool is_echo_key(Key k) { return k == key::alt('p') || k == key::alt('P'); }

}  // namespace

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
    const WindowInfo info = windows_.window_info();
    const Attr original = frame ? info.frame_attr : info.window_attr;
    auto show = [&](int a) { frame ? windows_.set_frame_attribute(a) : windows_.set_window_attribute(a); };
    int a = original & 0x7F;  // the chooser never offers blinking
    show(a);
    for (;;) {
        const Key k = read_key();
        if (k == key::kEnter) return static_cast<Attr>(a);
        if (k == key::kEsc) {
            show(original);
            return original;
        }
        // Steps stop at the ends of the ranges: wrapping round, one key took
        // black on grey to black on black. A frame of attribute 0 would be
        // no frame at all at the next start, so the frame chooser never
        // reaches it.
        const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
        int next = a;
        if (k == key::kUp || k == kCtrlE)
            next = bg << 4 | std::max(fg - 1, 0);
        else if (k == key::kDown || k == kCtrlX)
            next = bg << 4 | std::min(fg + 1, 15);
        else if (k == key::kLeft || k == key::kCtrlS)
            next = std::max(bg - 1, 0) << 4 | fg;
        else if (k == key::kRight || k == kCtrlD)
            next = std::min(bg + 1, 7) << 4 | fg;
        if (!(frame && next == 0)) a = next;
        show(a);
    }
}

// --- Output ------------------------------------------------------------------

void Runtime::emit(std::u32string_view text) { windows_.write(text); }

void Runtime::write_text(std::string_view text) {
    if (output_) {
        files_.write(*output_, text);
        return;
    }
    emit(decode_text(text));
    if (echo_.active()) echo_.write(text);
}

void Runtime::write_char(char32_t c) {
    std::string s;
    append_utf8(s, c);
    write_text(s);
}

void Runtime::write_int(long long value) { write_text(std::to_string(value)); }

void Runtime::write_real(double value) { write_text(format_real_g(value)); }

void Runtime::new_line() {
    if (output_) {
        files_.write(*output_, "\n");
        return;
    }
    windows_.new_line();
    if (echo_.active()) echo_.write("\n");
}

void Runtime::write_to(FileSym symbol) {
    if (!files_.is_open(symbol)) raise_error(err::kFileNotOpen);
    output_ = symbol;
}

void Runtime::read_from(FileSym symbol) {
    if (!files_.is_open(symbol)) raise_error(err::kFileNotOpen);
    input_ = symbol;
}

void Runtime::close_file(FileSym s) {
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

Key Runtime::next_key() {
    refresh();
    for (;;)
        if (auto k = terminal_.read_key(std::nullopt)) return *k;
}

std::optional<Key> Runtime::poll_key() { return terminal_.read_key(std::chrono::milliseconds{0}); }

Key Runtime::read_key() {
    for (;;) {
        const Key k = next_key();
        if (!is_echo_key(k)) return k;
        echo_dialog();
    }
}

std::optional<Key> Runtime::read_key_if_ready() {
    auto k = poll_key();
    if (!k) return std::nullopt;
    if (is_echo_key(*k)) {
        echo_dialog();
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
    WindowManager& w = windows_;
    if (text.size() > kMaxLine) text.resize(kMaxLine);
    const auto field = static_cast<std::size_t>(std::max(1, width));
    std::size_t pos = text.size(), offset = 0;

    // The field scrolls sideways so that the cursor always stays in it.
    auto draw = [&] {
        if (pos < offset) offset = pos;
        if (pos >= offset + field) offset = pos - field + 1;
        for (std::size_t i = 0; i < field; ++i) {
            const std::size_t at = offset + i;
            w.put_cell(row, col + static_cast<int>(i), {at < text.size() ? cell_char(text[at]) : U' ', attr});
        }
        w.set_cursor(row, col + static_cast<int>(pos - offset));
    };

    for (;;) {
        draw();
        const Key k = read_key();
        if (k == key::kEnter || std::find(accept.begin(), accept.end(), k) != accept.end()) {
            pos = 0;  // the answer is left showing from its start
            draw();
            return text;
        }
        if (k == key::kEsc) return std::nullopt;
        if (k == key::kBackspace) {
            if (pos > 0) text.erase(--pos, 1);
        } else if (k == key::kDel) {
            if (pos < text.size()) text.erase(pos, 1);
        } else if (k == key::kLeft) {
            if (pos > 0) --pos;
        } else if (k == key::kRight) {
            if (pos < text.size()) ++pos;
        } else if (k == key::kHome) {
            pos = 0;
        } else if (k == key::kEnd) {
            pos = text.size();
        } else if (key::is_printable(k) && text.size() < kMaxLine) {
            text.insert(pos++, 1, static_cast<char32_t>(k));
        }
    }
}

std::optional<std::string> Runtime::read_line() {
    if (input_) return files_.read_line(*input_);

    WindowManager& w = windows_;
    if (w.cursor_col() >= w.text_width()) w.new_line();  // a pending wrap: the field starts below
    const int row = w.cursor_row(), left = w.cursor_col();
    const auto text = edit_field(row, left, w.text_width() - left, w.text_attribute());
    if (!text) return std::nullopt;
    w.set_cursor(row, std::min(left + static_cast<int>(text->size()), w.text_width() - 1));
    std::string line = encode_utf8(*text);
    if (echo_.active()) echo_.write(line);
    new_line();
    return line;
}

// The Alt-P dialog: an overlay that puts the screen back as it was. A
// printer or log that cannot be switched on stays off, with the reason on
// the dialog's bottom line: the dialog is reached wherever the keyboard is
// read, even on an error screen, so it must never raise an error itself.
void Runtime::echo_dialog() {
    constexpr int kTop = 9, kLeft = 9, kHeight = 4, kWidth = 61;
    constexpr Attr kAttr = 0x70, kSelected = 0x07;
    constexpr std::u32string_view kTitle = U"PRINTER LOG    F10/Esc:Continue    Return:Change status";
    Grid& g = windows_.raw_grid();
    struct Restore {
        Grid& g;
        const Grid saved;
        ~Restore() { g = saved; }
    } restore{g, g};
    auto put = [&](int r, int c, std::u32string_view s, Attr a) {
        for (std::size_t i = 0; i < s.size(); ++i) g.at(kTop + r, kLeft + c + static_cast<int>(i)) = {s[i], a};
    };
    int selected = 0;
    std::u32string note;
    for (;;) {
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kWidth; ++c) {
                const bool edge_r = r == 0 || r == kHeight - 1, edge_c = c == 0 || c == kWidth - 1;
                char32_t ch = edge_r && edge_c ? (r == 0 ? (c == 0 ? U'┌' : U'┐') : (c == 0 ? U'└' : U'┘'))
                              : edge_r       ? U'─'
                              : edge_c       ? U'│'
                                             : U' ';
                g.at(kTop + r, kLeft + c) = {ch, kAttr};
            }
        put(0, (kWidth - static_cast<int>(kTitle.size())) / 2, kTitle, kAttr);
        put(1, 2, echo_.printer_on() ? U"Printer   on " : U"Printer   off", selected == 0 ? kSelected : kAttr);
        put(2, 2, echo_.log_on() ? U"LOG file  on " : U"LOG file  off", selected == 1 ? kSelected : kAttr);
        if (!note.empty()) put(3, 2, note, kAttr);
        terminal_.present(g, {kTop + 1 + selected, kLeft + 2, false});
        Key k;
        while (!(k = terminal_.read_key(std::nullopt).value_or(0))) {
        }
        if (k == key::kEsc || k == key::F(10)) break;
        if (k == key::kUp || k == key::kDown) selected ^= 1;
        if (k == key::kEnter) {
            note.clear();
            try {
                if (selected == 0)
                    echo_.set_printer(!echo_.printer_on());
                else
                    echo_.set_log(!echo_.log_on());
            } catch (const RuntimeError& e) {
                note = decode_text(" " + std::string(selected == 0 ? "No printer" : "orvane.log cannot be written") +
                                   " (error " + std::to_string(e.number) + ") ");
            }
        }
    }
}

// --- System ------------------------------------------------------------------

void Runtime::pause_for(int hundredths) {
    refresh();
    if (hundredths > 0) clock_.sleep_for(std::chrono::milliseconds{hundredths * 10});
}

int Runtime::run_dos(const std::string& command) {
    refresh();
    terminal_.suspend();
    struct Resume {
        Terminal& t;
        ~Resume() { t.resume(); }
    } resume{terminal_};
    // The program's screen is gone and the shell may show an old one: say
    // how to come back.
    if (command.empty()) terminal_.tell("Type exit to return to dietrak.");
    return run_shell(command);
}

void Runtime::set_app_key_label(int key_number, std::string_view label) {
    if (key_number < 1 || key_number > 8) return;
    std::u32string text = decode_text(label);
    if (text.size() > 19) text.resize(19);
    app_key_labels_[static_cast<std::size_t>(key_number - 1)] = encode_utf8(text);
}

void Runtime::load_settings(const std::string& name) {
    settings_name_ = name;
    settings_ = ::dt::load_settings(program_file(name));
}

void Runtime::save_settings(const std::string& name) {
    ::dt::save_settings(name == settings_name_ ? program_file(name) : name, settings_);
}

}  // namespace dt
