// The ncursesw backend: the virtual screen drawn at the top-left corner of
// the terminal, keys read with poll() and decoded by KeyDecoder, resizes and
// signals noticed in the main loop, and the terminal given back on the way
// out with the last screen left visible.
#include "platform/terminal/curses_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/files/errors.h"
#include "platform/files/files.h"
#include "platform/files/unicode.h"
#include "platform/terminal/signals.h"

namespace dt {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// PC colour order (black, blue, green, cyan, red, magenta, brown, light
// grey) to the terminal's colours by name.
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// The same by ANSI number, for the SGR text printed after the end.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kNeedRows = kScreenRows;
constexpr int kNeedCols = kScreenCols;
constexpr Key kCtrlC = 3;

std::string capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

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

CursesTerminal::CursesTerminal() : CursesTerminal(Options{}) {}

CursesTerminal::CursesTerminal(const Options& options)
    : decoder_(esc_delay_from(std::getenv("ESCDELAY"))), esc_delay_(esc_delay_from(std::getenv("ESCDELAY"))) {
    start(options);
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
        in_file_ = std::fopen("/dev/null", "r");
        out_fd_ = fileno(out_file_);
    } else {
        if (!isatty(in_fd_) || !isatty(out_fd_))
            throw std::runtime_error("standard input and output must be a terminal");
        if (tcgetattr(in_fd_, &saved_modes_) != 0) throw std::system_error(errno, std::generic_category(), "tcgetattr");
        // Before ncurses starts, so that it leaves these signals to us.
        install_signal_handlers();
        int out_dup = dup(out_fd_);
        int in_dup = dup(in_fd_);
        out_file_ = out_dup >= 0 ? fdopen(out_dup, "w") : nullptr;
        in_file_ = in_dup >= 0 ? fdopen(in_dup, "r") : nullptr;
        own_out_file_ = true;
        if (out_file_ == nullptr) {
            if (out_dup >= 0) close(out_dup);
        }
    }
    if (out_file_ == nullptr || in_file_ == nullptr) {
        if (in_file_) std::fclose(in_file_);
        if (own_out_file_ && out_file_) std::fclose(out_file_);
        throw std::runtime_error("cannot open the terminal");
    }

    screen_ = newterm(options.term, out_file_, in_file_);
    if (screen_ == nullptr) {
        std::fclose(in_file_);
        if (own_out_file_) std::fclose(out_file_);
        const char* t = options.term ? options.term : std::getenv("TERM");
        throw std::runtime_error(std::string("unknown terminal type: ") + (t ? t : "(none)"));
    }
    set_term(screen_);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    // Never hold back output because keys are waiting: we read them ourselves.
    typeahead(-1);
    setup_colours();

    if (headless_) {
        resize_term(options.rows, options.cols);
        rows_ = options.rows;
        cols_ = options.cols;
        small_ = rows_ < kNeedRows || cols_ < kNeedCols;
        return;
    }

    // Raw enough for every key (Ctrl-S, Ctrl-Q, Ctrl-V, Ctrl-Z, Ctrl-\ all
    // reach the program) while Ctrl-C still raises SIGINT.
    tcgetattr(in_fd_, &raw_modes_);
    raw_modes_.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK);
    raw_modes_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw_modes_.c_lflag |= ISIG;
    raw_modes_.c_cc[VMIN] = 1;
    raw_modes_.c_cc[VTIME] = 0;
    raw_modes_.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw_modes_.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(in_fd_, TCSANOW, &raw_modes_);
    def_prog_mode();

    leave_ = capability("sgr0") + capability("cnorm") + capability("rmcup");
    set_terminal_restore(in_fd_, out_fd_, saved_modes_, leave_);
    check_size(true);
}

CursesTerminal::~CursesTerminal() {
    try {
        finish();
    } catch (...) {
    }
}

void CursesTerminal::setup_colours() {
    colour_ = has_colors();
    if (!colour_) return;
    start_color();
    bright16_ = COLORS >= 16;
    const int nfg = bright16_ ? 16 : 8;
    const int needed = nfg * 8;
    if (COLOR_PAIRS > needed) {
        plenty_pairs_ = true;
        // Pair 0 is then never drawn with; letting it mean the terminal's
        // own colours makes the reset after each update shorter.
        use_default_colors();
    } else if (COLOR_PAIRS < needed) {
        colour_ = false;
        return;
    }
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < nfg; ++fg) {
            short pair = pair_of(fg, bg);
            if (pair == 0) continue;
            short cfg = static_cast<short>(kPcToCurses[static_cast<std::size_t>(fg & 7)] + (fg >= 8 ? 8 : 0));
            init_pair(pair, cfg, kPcToCurses[static_cast<std::size_t>(bg)]);
        }
}

// Pair 0 shows the terminal's own default colours, so it is used only
// where the terminal has no spare pair: there it stands for light grey on
// black, the default of a PC screen.
short CursesTerminal::pair_of(int fg, int bg) const {
    const int nfg = bright16_ ? 16 : 8;
    const int index = bg * nfg + fg;
    if (plenty_pairs_) return static_cast<short>(index + 1);
    constexpr int kGreyOnBlack = 7;
    if (index == kGreyOnBlack) return 0;
    return static_cast<short>(index < kGreyOnBlack ? index + 1 : index);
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
    set_term(screen_);
    check_size(false);
    if (!small_ && !present_image()) draw();
}

// One screen row of `cells` into ncurses.
void CursesTerminal::put_row(int r, const Cell* cells) {
    std::array<cchar_t, kScreenCols> row{};
    for (int c = 0; c < kScreenCols; ++c) {
        const Cell& cell = cells[c];
        int fg = attr_foreground(cell.attr);
        const int bg = attr_background(cell.attr);
        attr_t a = A_NORMAL;
        short pair = 0;
        if (colour_) {
            if (!bright16_ && fg >= 8) {
                a |= A_BOLD;
                fg &= 7;
            }
            pair = pair_of(fg, bg);
        } else {
            if (bg != 0) a |= A_REVERSE;
            if (fg >= 8) a |= A_BOLD;
        }
        if (attr_blink(cell.attr)) a |= A_BLINK;
        wchar_t wc[2] = {static_cast<wchar_t>(shown_char(cell.ch)), L'\0'};
        setcchar(&row[static_cast<std::size_t>(c)], wc, a, pair, nullptr);
    }
    // Writing the row whole never moves the cursor, so the bottom-right
    // cell is as safe as any other.
    mvwadd_wchnstr(stdscr, r, 0, row.data(), kScreenCols);
}

void CursesTerminal::draw() {
    for (int r = 0; r < kScreenRows; ++r) {
        bool same = drawn_valid_;
        for (int c = 0; same && c < kScreenCols; ++c) same = last_.at(r, c) == drawn_.at(r, c);
        if (same) continue;
        put_row(r, &last_.at(r, 0));
        for (int c = 0; c < kScreenCols; ++c) drawn_.at(r, c) = last_.at(r, c);
    }
    drawn_valid_ = true;
    if (cursor_.visible) {
        wmove(stdscr, std::clamp(cursor_.row, 0, kScreenRows - 1), std::clamp(cursor_.col, 0, kScreenCols - 1));
    }
    show_cursor(cursor_.visible);
    wnoutrefresh(stdscr);
    doupdate();
}

void CursesTerminal::show_cursor(bool visible) {
    leaveok(stdscr, visible ? FALSE : TRUE);
    if (cursor_shown_ == (visible ? 1 : 0)) return;
    cursor_shown_ = visible ? 1 : 0;
    curs_set(visible ? 1 : 0);
}

void CursesTerminal::draw_notice() {
    werase(stdscr);
    const std::string lines[] = {
        "Terminal too small",
        "Width = " + std::to_string(cols_) + " Height = " + std::to_string(rows_),
        "Needed: Width = " + std::to_string(kNeedCols) + " Height = " + std::to_string(kNeedRows),
        "Ctrl-C quits",
    };
    const int n = static_cast<int>(std::size(lines));
    const int top = std::max(0, (rows_ - n) / 2);
    for (int i = 0; i < n && top + i < rows_; ++i) {
        const int len = std::min(static_cast<int>(lines[i].size()), cols_);
        mvwaddnstr(stdscr, top + i, std::max(0, (cols_ - len) / 2), lines[i].c_str(), len);
    }
    show_cursor(false);
    wnoutrefresh(stdscr);
    doupdate();
}

void CursesTerminal::check_size(bool force) {
    if (headless_) return;
    if (!take_resize() && !force) return;
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        cols_ = ws.ws_col;
    } else {
        rows_ = LINES;
        cols_ = COLS;
    }
    resize_term(rows_, cols_);
    small_ = rows_ < kNeedRows || cols_ < kNeedCols;
    // Whatever the terminal kept is unknown now: clear and send it all.
    clearok(curscr, TRUE);
    werase(stdscr);
    drawn_valid_ = false;
    take_image_off_screen();
    if (small_) {
        draw_notice();
    } else if (draw_image()) {
        // made anew for the new size
    } else if (have_grid_) {
        draw();
    } else {
        wnoutrefresh(stdscr);
        doupdate();
    }
}

// Bytes straight to the terminal, after what ncurses has written.
void CursesTerminal::send(std::string_view bytes) {
    std::fflush(out_file_);
    (void)write_all(out_fd_, bytes);  // a terminal that is gone shows nothing more
}

void CursesTerminal::redraw() {
    if (finished_ || suspended_) return;
    set_term(screen_);
    clearok(curscr, TRUE);
    drawn_valid_ = false;
}

std::optional<Key> CursesTerminal::read_key(std::optional<milliseconds> timeout) {
    if (headless_ || finished_) return std::nullopt;
    const auto give_up = timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
    // Even a zero timeout looks once at what the terminal has sent.
    for (bool looked = false;; looked = true) {
        throw_if_terminating();
        if (!suspended_) {
            set_term(screen_);
            check_size(false);
        }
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
                decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)), Clock::now());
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
    set_term(screen_);
    clear_terminal_restore();
    endwin();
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
    set_term(screen_);
    tcsetattr(in_fd_, TCSADRAIN, &raw_modes_);
    decoder_ = KeyDecoder(esc_delay_);
    cursor_shown_ = -1;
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
                const int fg = attr_foreground(cell.attr);
                const int bg = attr_background(cell.attr);
                std::string sgr = "\x1b[0";
                if (colour_) {
                    const int f = kPcToAnsi[static_cast<std::size_t>(fg & 7)];
                    // Appended piece by piece: GCC 12 -O3 misreads ";" + string
                    // as an overlapping copy.
                    const bool bold = fg >= 8 && !bright16_;
                    sgr += bold ? ";1;" : ";";
                    sgr += std::to_string((fg >= 8 && bright16_ ? 90 : 30) + f);
                    sgr += ';';
                    sgr += std::to_string(40 + kPcToAnsi[static_cast<std::size_t>(bg)]);
                } else {
                    if (fg >= 8) sgr += ";1";
                    if (bg != 0) sgr += ";7";
                }
                if (attr_blink(cell.attr)) sgr += ";5";
                out += sgr + "m";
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
    if (screen_ == nullptr) return;
    set_term(screen_);
    if (headless_) {
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        std::fclose(in_file_);
        return;
    }
    if (!pending_termination()) take_image_off_screen();
    clear_terminal_restore();
    if (!suspended_) endwin();
    delscreen(screen_);
    screen_ = nullptr;
    std::fflush(out_file_);
    tcsetattr(in_fd_, TCSADRAIN, &saved_modes_);
    if (have_grid_) (void)write_all(out_fd_, last_screen_text());
    std::fclose(in_file_);
    if (own_out_file_) std::fclose(out_file_);
}

}  // namespace dt
