// The real terminal: the virtual screen drawn where screen_fit.h places it,
// in the colours of palette.h, with the sequences of the terminal's terminfo
// entry; keys read with poll() and decoded by KeyDecoder; resizes and
// signals noticed in the main loop; and the terminal given back on the way
// out with the last screen left visible.
#include "platform/terminal/curses_terminal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <system_error>

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include "platform/files/errors.h"
#include "platform/files/files.h"
#include "platform/files/unicode.h"
#include "platform/terminal/signals.h"

namespace dt {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr Key kCtrlC = 3;

// xterm's "meta sends escape" (DECSET 1036): Alt-P then arrives as Esc P,
// never as an eight-bit "ð". Saved and restored (XTSAVE, XTRESTORE) so that
// the user's own setting comes back; terminals without it ignore all three.
constexpr std::string_view kMetaEscapeOn = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kMetaEscapeBack = "\x1b[?1036r";

constexpr std::string_view kSuggestedTerm = "TERM=xterm-256color";

// A capability without its padding ("$<5>"), which no terminal of today
// needs; empty when the terminal lacks it.
std::string capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    std::string out;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

bool flag(const char* name) { return tigetflag(name) > 0; }

// Line drawing and shading for a terminal without UTF-8.
std::optional<char> ascii_stand_in(char32_t c) {
    switch (c) {
    case U'─':
    case U'━':
    case U'═':
    case U'┄':
    case U'┅':
    case U'┈':
    case U'┉':
    case U'╌':
    case U'╍':
        return '-';
    case U'│':
    case U'┃':
    case U'║':
    case U'┆':
    case U'┇':
    case U'┊':
    case U'┋':
    case U'╎':
    case U'╏':
        return '|';
    case U'░':
    case U'▒':
    case U'▓':
    case U'█':
    case U'▀':
    case U'▄':
    case U'▌':
    case U'▐':
    case U'■':
        return '#';
    default:
        break;
    }
    if (c >= 0x2500 && c <= 0x257F) return '+';
    return std::nullopt;
}

}  // namespace

milliseconds esc_delay_from(const char* env_value) {
    constexpr milliseconds kDefault{25};
    if (env_value == nullptr || *env_value == '\0') return kDefault;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(env_value, &end, 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > 10000) return kDefault;
    return milliseconds{v};
}

std::string eight_bit_meta_as_escape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            out += '\x1b';
            out += static_cast<char>(b & 0x7F);
        } else {
            out += c;
        }
    }
    return out;
}

CursesTerminal::CursesTerminal() : CursesTerminal(Options{}) {}

CursesTerminal::CursesTerminal(const Options& options)
    : decoder_(esc_delay_from(std::getenv("ESCDELAY"))), esc_delay_(esc_delay_from(std::getenv("ESCDELAY"))) {
    start(options);
}

// The terminal's entry, read once; nothing of ncurses stays in use.
void CursesTerminal::read_capabilities(const char* term) {
    const char* name = term != nullptr ? term : std::getenv("TERM");
    const std::string type = name != nullptr ? name : "";
    const std::string hint = "; set e.g. " + std::string(kSuggestedTerm);
    if (type.empty()) throw std::runtime_error("TERM is not set" + hint);
    int found = 0;
    if (setupterm(type.c_str(), out_fd_, &found) != OK || cur_term == nullptr) {
        if (found == -1) throw std::runtime_error("no terminfo entries found for TERM=" + type + hint);
        throw std::runtime_error("unknown terminal type TERM=" + type + hint);
    }
    cup_ = capability("cup");
    clear_ = capability("clear");
    civis_ = capability("civis");
    cnorm_ = capability("cnorm");
    smcup_ = capability("smcup");
    rmcup_ = capability("rmcup");
    bottom_right_scrolls_ = flag("am") && !flag("xenl");
    terminal_colours_ = std::max(tigetnum("colors"), 0);
    del_curterm(cur_term);
    if (cup_.empty()) throw std::runtime_error("TERM=" + type + " cannot move the cursor" + hint);
    if (clear_.empty()) clear_ = "\x1b[H\x1b[2J";
}

void CursesTerminal::start(const Options& options) {
    headless_ = options.headless;
    in_fd_ = options.in_fd;
    out_fd_ = options.out_fd;
    graphics_ = graphics_choice(options.graphics);

    // Only the character type: numbers keep the C locale's decimal point.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    placeholder_ = (utf8_ && wcwidth(static_cast<wchar_t>(kPlaceholder)) == 1) ? kPlaceholder : U'?';

    if (headless_) {
        if (options.out == nullptr) throw std::invalid_argument("headless terminal without output");
        out_file_ = options.out;
        out_fd_ = fileno(out_file_);
    } else if (!isatty(in_fd_) || !isatty(out_fd_)) {
        throw std::runtime_error("standard input and output must be a terminal");
    }
    read_capabilities(options.term);
    colour_mode_ =
        dt::colour_mode(terminal_colours_, std::getenv("NO_COLOR"), std::getenv("COLORTERM"), options.palette);
    for (int a = 0; a < 256; ++a) sgr_[static_cast<std::size_t>(a)] = sgr(static_cast<Attr>(a), colour_mode_);
    started_ = true;

    if (headless_) {
        rows_ = options.rows;
        cols_ = options.cols;
        small_ = rows_ < kLeastRows || cols_ < kLeastCols;
        return;
    }

    if (tcgetattr(in_fd_, &saved_modes_) != 0) throw std::system_error(errno, std::generic_category(), "tcgetattr");
    install_signal_handlers();
    // Raw enough for every key (Ctrl-S, Ctrl-Q, Ctrl-V, Ctrl-Z, Ctrl-\ all
    // reach the program) while Ctrl-C still raises SIGINT.
    raw_modes_ = saved_modes_;
    raw_modes_.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK);
    raw_modes_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw_modes_.c_lflag |= ISIG;
    raw_modes_.c_cc[VMIN] = 1;
    raw_modes_.c_cc[VTIME] = 0;
    raw_modes_.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw_modes_.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(in_fd_, TCSANOW, &raw_modes_);

    enter_ = smcup_ + std::string(kMetaEscapeOn);
    leave_ = "\x1b[0m" + cnorm_ + std::string(kMetaEscapeBack) + rmcup_;
    send(enter_);
    set_terminal_restore(in_fd_, out_fd_, saved_modes_, leave_);
    check_size(true);
}

CursesTerminal::~CursesTerminal() {
    try {
        finish();
    } catch (...) {
    }
}

void CursesTerminal::take_input(std::string_view bytes) {
    // A terminal that still sends Alt as the eighth bit (xterm without
    // "meta sends escape") does so where the locale is not UTF-8; there a
    // byte above 127 can only be Alt with the byte below it.
    if (utf8_)
        decoder_.feed(bytes, Clock::now());
    else
        decoder_.feed(eight_bit_meta_as_escape(bytes), Clock::now());
}

char32_t CursesTerminal::shown_char(char32_t c) const {
    if (c == 0) return U' ';
    if (utf8_) {
        char32_t d = cell_char(c);
        if (d != c || wcwidth(static_cast<wchar_t>(d)) != 1) return placeholder_;
        return d;
    }
    if (c >= 0x20 && c < 0x7F) return c;
    if (auto a = ascii_stand_in(c)) return static_cast<char32_t>(*a);
    char mb[MB_LEN_MAX];
    std::mbstate_t st{};
    if (cell_width(c) == 1 && std::wcrtomb(mb, static_cast<wchar_t>(c), &st) != static_cast<std::size_t>(-1) &&
        wcwidth(static_cast<wchar_t>(c)) == 1)
        return c;
    return U'?';
}

void CursesTerminal::present(const Grid& grid, ScreenCursor cursor) {
    last_ = grid;
    cursor_ = cursor;
    have_grid_ = true;
    // After an ending signal the handler has given the terminal back; the
    // screen is kept for the final print but no longer drawn.
    if (finished_ || suspended_ || pending_termination()) return;
    check_size(false);
    if (!small_ && !present_image()) draw();
}

void CursesTerminal::move_to(int row, int col) { out_ += tiparm(cup_.c_str(), row, col); }

// Everything cleared in the terminal's own colours: the margin around the
// screen shows them.
void CursesTerminal::clear_all() {
    out_ += "\x1b[0m";
    out_ += clear_;
    attr_sent_ = -1;
    drawn_valid_ = false;
}

// `count` cells from screen column `col` on terminal row `row`.
void CursesTerminal::put_cells(int row, int col, const Cell* cells, int count) {
    move_to(row, place_.left + col);
    for (int i = 0; i < count; ++i) {
        const Cell& cell = cells[i];
        // Where the last cell of the terminal would scroll it, it stays blank.
        if (bottom_right_scrolls_ && row == rows_ - 1 && place_.left + col + i == cols_ - 1) break;
        // Without colours a block symbol (a chart page) shows its ink as
        // drawn: reversed, it would show the other part of its cell.
        const Attr attr =
            colour_mode_ == ColourMode::none && cell.ch >= 0x2580 && cell.ch <= 0x259F ? Attr{0x07} : cell.attr;
        if (attr != attr_sent_) {
            out_ += sgr_[attr];
            attr_sent_ = attr;
        }
        const char32_t ch = shown_char(cell.ch);
        if (utf8_) {
            append_utf8(out_, ch);
        } else {
            char mb[MB_LEN_MAX];
            std::mbstate_t st{};
            const std::size_t n = std::wcrtomb(mb, static_cast<wchar_t>(ch), &st);
            if (n == static_cast<std::size_t>(-1))
                out_ += '?';
            else
                out_.append(mb, n);
        }
    }
}

void CursesTerminal::draw() {
    const ScreenPlace place = place_screen(rows_, cols_, last_, cursor_);
    if (!(place == place_)) {
        place_ = place;
        clear_all();
    }
    for (int r = 0; r < kScreenRows; ++r) {
        const int row = place_.terminal_row(r);
        if (row < 0) continue;
        int first = 0;
        int last = kScreenCols - 1;
        if (drawn_valid_) {
            while (first < kScreenCols && last_.at(r, first) == drawn_.at(r, first)) ++first;
            if (first == kScreenCols) continue;
            while (last_.at(r, last) == drawn_.at(r, last)) --last;
        }
        put_cells(row, first, &last_.at(r, first), last - first + 1);
        for (int c = first; c <= last; ++c) drawn_.at(r, c) = last_.at(r, c);
    }
    drawn_valid_ = true;
    const int cursor_row = place_.terminal_row(std::clamp(cursor_.row, 0, kScreenRows - 1));
    const bool visible = cursor_.visible && cursor_row >= 0;
    if (visible) move_to(cursor_row, place_.left + std::clamp(cursor_.col, 0, kScreenCols - 1));
    show_cursor(visible);
    flush();
}

void CursesTerminal::show_cursor(bool visible) {
    if (cursor_shown_ == (visible ? 1 : 0)) return;
    cursor_shown_ = visible ? 1 : 0;
    out_ += visible ? cnorm_ : civis_;
}

void CursesTerminal::flush() {
    if (out_.empty()) return;
    (void)write_all(out_fd_, out_);
    out_.clear();
}

void CursesTerminal::draw_notice() {
    clear_all();
    place_ = {};
    const std::vector<std::string> notice = size_notice(rows_, cols_);
    const int n = static_cast<int>(notice.size());
    const int top = std::max(0, (rows_ - n) / 2);
    for (int i = 0; i < n; ++i) {
        move_to(top + i, std::max(0, (cols_ - static_cast<int>(notice[static_cast<std::size_t>(i)].size())) / 2));
        out_ += notice[static_cast<std::size_t>(i)];
    }
    show_cursor(false);
    flush();
}

void CursesTerminal::check_size(bool force) {
    if (headless_) {
        if (!force) return;
    } else {
        if (!take_resize() && !force) return;
        winsize ws{};
        if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows_ = ws.ws_row;
            cols_ = ws.ws_col;
        }
    }
    small_ = rows_ < kLeastRows || cols_ < kLeastCols;
    // Whatever the terminal kept is unknown now: clear and send it all.
    take_image_off_screen();
    place_ = {};
    if (small_) {
        draw_notice();
    } else if (draw_image()) {
        // made anew for the new size
    } else if (have_grid_) {
        draw();
    } else {
        clear_all();
        flush();
    }
}

// Bytes straight to the terminal, after what was gathered before them.
void CursesTerminal::send(std::string_view bytes) {
    flush();
    (void)write_all(out_fd_, bytes);  // a terminal that is gone shows nothing more
}

void CursesTerminal::redraw() {
    if (finished_ || suspended_) return;
    place_ = {};
}

std::optional<Key> CursesTerminal::read_key(std::optional<milliseconds> timeout) {
    if (headless_ || finished_) return std::nullopt;
    const auto give_up = timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
    // Even a zero timeout looks once at what the terminal has sent.
    for (bool looked = false;; looked = true) {
        throw_if_terminating();
        if (!suspended_) check_size(false);
        const auto now = Clock::now();
        while (auto k = decoder_.next(now)) {
            if (!small_) return k;
            // Keys typed at the size notice would act on an unseen screen;
            // only the way out it names is taken, even where the terminal
            // sends Ctrl-C as a byte instead of a signal.
            if (*k == kCtrlC) throw Terminated{SIGINT};
        }
        if (give_up && now >= *give_up && looked) return std::nullopt;

        std::optional<Clock::time_point> until = give_up;
        if (auto d = decoder_.deadline(); d && (!until || *d < *until)) until = d;
        int wait_ms = -1;
        if (until) {
            auto left = std::chrono::ceil<milliseconds>(*until - now).count();
            wait_ms = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        std::array<pollfd, 2> fds = {pollfd{in_fd_, POLLIN, 0}, pollfd{signal_wakeup_fd(), POLLIN, 0}};
        int n = poll(fds.data(), fds.size(), wait_ms);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (fds[1].revents != 0) drain_signal_wakeups();
        if (fds[0].revents & POLLIN) {
            char buf[512];
            ssize_t got = read(in_fd_, buf, sizeof buf);
            if (got > 0) {
                take_input(std::string_view(buf, static_cast<std::size_t>(got)));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                throw Terminated{SIGHUP};
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            throw Terminated{SIGHUP};
        }
    }
}

void CursesTerminal::suspend() {
    if (headless_ || finished_ || suspended_) return;
    take_image_off_screen();
    clear_terminal_restore();
    flush();
    send(leave_);
    tcsetattr(in_fd_, TCSADRAIN, &saved_modes_);
    suspended_ = true;
}

void CursesTerminal::tell(std::string_view line) {
    if (!suspended_) return;
    write_all(out_fd_, std::string(line) + "\r\n");
}

void CursesTerminal::resume() {
    if (!suspended_) return;
    suspended_ = false;
    tcsetattr(in_fd_, TCSADRAIN, &raw_modes_);
    decoder_ = KeyDecoder(esc_delay_);
    cursor_shown_ = -1;
    send(enter_);
    set_terminal_restore(in_fd_, out_fd_, saved_modes_, leave_);
    // The size may have changed while the child ran; repaint in full.
    check_size(true);
}

std::string CursesTerminal::last_screen_text() const {
    std::string out;
    const int width = std::min(kScreenCols, cols_ > 0 ? cols_ : kScreenCols);
    for (int r = 0; r < kScreenRows; ++r) {
        int current = -1;
        for (int c = 0; c < width; ++c) {
            const Cell& cell = last_.at(r, c);
            if (cell.attr != current) {
                current = cell.attr;
                out += sgr_[cell.attr];
            }
            const char32_t ch = shown_char(cell.ch);
            if (utf8_) {
                append_utf8(out, ch);
            } else {
                char mb[MB_LEN_MAX];
                std::mbstate_t st{};
                std::size_t n = std::wcrtomb(mb, static_cast<wchar_t>(ch), &st);
                if (n == static_cast<std::size_t>(-1))
                    out += '?';
                else
                    out.append(mb, n);
            }
        }
        out += "\x1b[0m\r\n";
    }
    return out;
}

void CursesTerminal::finish() {
    if (finished_) return;
    finished_ = true;
    if (!started_) return;
    if (headless_) {
        flush();
        return;
    }
    if (!pending_termination()) take_image_off_screen();
    clear_terminal_restore();
    if (!suspended_) {
        flush();
        send(leave_);
    }
    tcsetattr(in_fd_, TCSADRAIN, &saved_modes_);
    if (have_grid_) (void)write_all(out_fd_, last_screen_text());
}

}  // namespace dt
