// The ncursesw backend, the signal handlers and the real clock. The
// end-to-end cases run this very binary inside tmux as a small program
// (chosen by $DT_TERM_CHILD) that shows a screen and echoes its keys.
#include "platform/terminal/curses_terminal.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/console/clock.h"
#include "platform/files/errors.h"
#include "platform/files/unicode.h"
#include "platform/terminal/signals.h"
#include "support/pty.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace dt {
namespace {

using namespace std::chrono_literals;
using test::Pty;
using test::TmuxSession;

// ---------------------------------------------------------------------
// The program that the end-to-end cases drive.

constexpr Attr kFrame = 0x1F;  // white on blue
constexpr Attr kTitle = 0x1E;  // yellow on blue
constexpr Attr kPlain = 0x07;

// Writes text along one row starting at col. It stops at the right edge of the screen, so long
// text is clipped instead of running past the grid.
void put(Grid& g, int row, int col, std::u32string_view text, Attr a) {
    for (char32_t c : text) {
        if (col >= kScreenCols) break;
        g.at(row, col++) = Cell{c, a};
    }
}

// Builds a full screen of plain blanks with a box frame on the outer rows and columns, then writes
// the line at the given row from column 10.
Grid framed(std::u32string_view line, int row) {
    Grid g;
    g.fill(Cell{U' ', kPlain});
    for (int c = 0; c < kScreenCols; ++c) {
        g.at(0, c) = g.at(kScreenRows - 1, c) = Cell{U'─', kFrame};
    }
    for (int r = 0; r < kScreenRows; ++r) {
        g.at(r, 0) = g.at(r, kScreenCols - 1) = Cell{U'│', kFrame};
    }
    // The corners are written after both edge loops so that they replace the straight pieces
    // there.
    g.at(0, 0) = Cell{U'┌', kFrame};
    g.at(0, kScreenCols - 1) = Cell{U'┐', kFrame};
    g.at(kScreenRows - 1, 0) = Cell{U'└', kFrame};
    g.at(kScreenRows - 1, kScreenCols - 1) = Cell{U'┘', kFrame};
    put(g, row, 10, line, kTitle);
    return g;
}

void show(Terminal& term, Grid& g, const std::string& status) {
    std::u32string text = decode_text(status);
    // The status is padded to 40 cells, so a short status blanks out whatever a longer earlier one
    // left behind.
    text.resize(40, U' ');
    put(g, 12, 10, text, kPlain);
    term.present(g, ScreenCursor{12, 10 + static_cast<int>(status.size()), true});
}

int run_demo() {
    const char* log_path = std::getenv("DT_TERM_LOG");
    // Each decoded key name is appended to the log, or to /dev/null when DT_TERM_LOG is unset.
    // KeysArriveDecoded reads the log back to check the order.
    int log = open(log_path ? log_path : "/dev/null", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    CursesTerminal term;
    try {
        Grid g = framed(U"HELLO FROM THE GRID", 2);
        show(term, g, "READY");
        for (;;) {
            // No timeout is given. The result is dereferenced directly: the call either brings a
            // key or throws Terminated when a signal ends the wait.
            const Key k = *term.read_key(std::nullopt);
            const std::string name = describe_key(k) + "\n";
            [[maybe_unused]] auto n = write(log, name.data(), name.size());
            // 'q' draws a different screen and then finishes. The exit status 7 lets a test tell a
            // normal quit apart from an end by signal.
            if (k == 'q') {
                Grid bye = framed(U"GOODBYE FROM THE GRID", 10);
                term.present(bye, ScreenCursor{21, 77, true});
                term.finish();
                return 7;
            }
            if (k == 's') {
                // The terminal is suspended before the child runs, so the child finds the
                // terminal's normal modes. The stty listing it writes to a file is what
                // SuspendHandsOverTheTerminalInItsNormalModes checks.
                term.suspend();
                {
                    // The parent ignores interrupts while it waits for the child. The child puts
                    // every signal back to its default before it runs the shell.
                    InterruptsIgnored quiet;
                    pid_t pid = fork();
                    if (pid == 0) {
                        reset_signals_for_child();
                        execl("/bin/sh", "sh", "-c", "stty -a > stty-in-child.txt", static_cast<char*>(nullptr));
                        _exit(127);
                    }
                    int status = 0;
                    waitpid(pid, &status, 0);
                }
                term.resume();
                show(term, g, "RESUMED");
            } else if (k == 't') {
                show(term, g, "SLEEPING");
                // A one-minute pause on the real clock; APauseEndsAtCtrlC expects a signal to cut
                // it short.
                RealClock().sleep_for(60s);
                show(term, g, "WOKE");
            } else if (k == 'w') {
                show(term, g, "WAITING");
                // Waits at most 300 ms. An empty result shows as "WAITED: none".
                auto got = term.read_key(300ms);
                show(term, g, "WAITED: " + (got ? describe_key(*got) : std::string("none")));
            } else {
                show(term, g, "LAST KEY: " + describe_key(k));
            }
        }
    } catch (const Terminated& t) {
        term.finish();
        return 128 + t.signal;
    }
}

// When this binary runs as the program under test, it does so before the
// test framework starts and never reaches it.
[[maybe_unused]] const bool kRanAsChild = [] {
    const char* mode = std::getenv("DT_TERM_CHILD");
    if (mode == nullptr) return false;
    int status = 99;
    try {
        if (std::string(mode) == "demo") status = run_demo();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child failed: %s\n", e.what());
    }
    std::exit(status);
}();

// ---------------------------------------------------------------------
// Helpers for the tests.

// The terminal's modes as `stty -a` lists them.
std::string stty_of(const std::string& tty) {
    std::string out;
    // Runs stty on the given tty and merges stderr into the output. If popen fails, the result is
    // empty and every mode_on check on it is false.
    if (FILE* p = popen(("stty -a -F " + tty + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Whether `flag` is listed as on (present, and not as "-flag").
bool mode_on(const std::string& stty, const std::string& flag) {
    std::istringstream in(stty);
    for (std::string w; in >> w;) {
        // A trailing semicolon is dropped before comparing. A flag listed as off reads as "-flag",
        // which never equals flag.
        if (!w.empty() && w.back() == ';') w.pop_back();
        if (w == flag) return true;
    }
    return false;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

class RealTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        // Without tmux, every test in this suite is skipped rather than failed.
        if (!test::tmux_available()) GTEST_SKIP() << "tmux is not installed";
        TmuxSession::Options o;
        // The child is this very binary, told to run the demo. LC_ALL=C.UTF-8 lets frame
        // characters and "é" pass as UTF-8, and ASan leak detection is switched off for it.
        o.command = {test::self_executable()};
        o.env = {{"DT_TERM_CHILD", "demo"},
                 {"DT_TERM_LOG", "keys.log"},
                 {"LC_ALL", "C.UTF-8"},
                 {"ASAN_OPTIONS", "detect_leaks=0"}};
        s = std::make_unique<TmuxSession>(o);
        // Waits for READY so that no key is sent before the demo reads input.
        ASSERT_TRUE(s->wait_for("READY")) << s->dump();
    }

    std::string keys_log() { return test::read_bytes(s->working_dir() + "/keys.log"); }

    // Waits until screen row `row` starts with `text`.
    bool row_starts(std::size_t row, const std::string& text) {
        // Polls the screen every 20 ms until the row matches or TmuxSession::kWait has passed.
        const auto give_up = std::chrono::steady_clock::now() + TmuxSession::kWait;
        for (;;) {
            const auto rows = s->screen();
            if (row < rows.size() && rows[row].starts_with(text)) return true;
            if (std::chrono::steady_clock::now() >= give_up) return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    // Sends keys and waits for the program to show the last of them.
    void press(std::initializer_list<std::string_view> names, const std::string& shown) {
        s->keys(names);
        // Waiting for the demo to show each key before sending the next keeps the keys and the log
        // in step.
        ASSERT_TRUE(s->wait_for("LAST KEY: " + shown)) << "waiting for " << shown << "\n" << s->dump();
    }

    std::unique_ptr<TmuxSession> s;
};

// A row of the demo screen as tmux shows it: `text` from column 10
// inside the frame.
std::string demo_row(const std::string& text) {
    // The frame takes columns 0 and 79. Text starts at column 10, after 9 blanks, and the padding
    // fills up to column 78, so 79 - 10 cells are shared between text and padding.
    return "│" + std::string(9, ' ') + text + std::string(static_cast<std::size_t>(79 - 10) - text.size(), ' ') + "│";
}

TEST_F(RealTerminal, DrawsTheGridInTheAlternateScreen) {
    auto rows = s->screen();
    std::string top = "┌";
    // 78 dashes between the two corners fill the 80-column top row.
    for (int i = 0; i < 78; ++i) top += "─";
    EXPECT_EQ(rows[0], top + "┐") << s->dump();
    EXPECT_EQ(rows[2], demo_row("HELLO FROM THE GRID"));
    EXPECT_EQ(rows[12], demo_row("READY"));
    EXPECT_TRUE(rows[24].starts_with("└")) << s->dump();
    EXPECT_TRUE(rows[24].ends_with("┘")) << "the bottom-right cell is drawn too\n" << s->dump();
    EXPECT_TRUE(s->alternate_screen());

    // Yellow on blue, by name: PC yellow is bright brown, PC blue is ANSI blue.
    const auto coloured = s->screen_with_colours();
    EXPECT_NE(coloured[2].find("HELLO"), std::string::npos);
    // Checks that the escape codes 93 and 44 appear in row 2's output.
    EXPECT_NE(coloured[2].find("93"), std::string::npos) << coloured[2];
    EXPECT_NE(coloured[2].find("44"), std::string::npos) << coloured[2];

    const std::string modes = stty_of(s->tty());
    // While the program runs, line editing and echo are off. Flow control is off so Ctrl-S arrives
    // as a key, and signals stay on so Ctrl-C still raises SIGINT.
    EXPECT_FALSE(mode_on(modes, "icanon")) << modes;
    EXPECT_FALSE(mode_on(modes, "echo")) << modes;
    EXPECT_FALSE(mode_on(modes, "ixon")) << "Ctrl-S must reach the program\n" << modes;
    EXPECT_TRUE(mode_on(modes, "isig")) << "Ctrl-C still interrupts\n" << modes;
}

TEST_F(RealTerminal, LeavesTheLastScreenAndTheTerminalAsItWas) {
    s->type("q");
    // 7 is the demo's exit status for 'q'.
    ASSERT_EQ(s->wait_for_exit(), 7);
    EXPECT_FALSE(s->alternate_screen());
    const std::string all = joined(s->history_and_screen());
    // After the alternate screen is left, only the goodbye screen is printed into the normal
    // screen, complete down to its bottom frame row.
    EXPECT_NE(all.find("│         GOODBYE FROM THE GRID"), std::string::npos) << all;
    EXPECT_EQ(all.find("HELLO FROM THE GRID"), std::string::npos) << "only the last screen is printed\n" << all;
    EXPECT_NE(all.find("└──"), std::string::npos) << "all 25 rows are printed\n" << all;

    const std::string modes = stty_of(s->tty());
    // Each mode switched off while the program ran must be on again after it exits.
    for (const char* flag : {"icanon", "echo", "ixon", "isig", "icrnl", "iexten"})
        EXPECT_TRUE(mode_on(modes, flag)) << flag << " is restored\n" << modes;
}

TEST_F(RealTerminal, KeysArriveDecoded) {
    press({"C-s"}, "^S");
    press({"M-x"}, "Alt-x");
    press({"C-q"}, "^Q");
    press({"C-z"}, "^Z");
    press({"C-\\"}, "^\\");
    press({"F1"}, "F1");
    press({"Up"}, "Up");
    press({"C-Right"}, "Ctrl-Right");
    press({"M-F5"}, "Alt-F5");
    press({"S-Up"}, "Shift-Up");
    press({"PPage"}, "PgUp");
    press({"DC"}, "Del");
    press({"BTab"}, "Shift-Tab");
    press({"BSpace"}, "Backspace");
    press({"Enter"}, "Enter");
    // "é" is typed as text because it is not a tmux key name. The log must then hold every key
    // name, one per line, in the order sent.
    s->type("é");
    ASSERT_TRUE(s->wait_for("LAST KEY: é")) << s->dump();
    press({"Escape"}, "Esc");
    EXPECT_EQ(keys_log(),
              "^S\nAlt-x\n^Q\n^Z\n^\\\nF1\nUp\nCtrl-Right\nAlt-F5\nShift-Up\nPgUp\nDel\nShift-Tab\nBackspace\n"
              "Enter\né\nEsc\n");
}

TEST_F(RealTerminal, WaitsForAKeyNoLongerThanAsked) {
    s->type("w");
    ASSERT_TRUE(s->wait_for("WAITED: none")) << s->dump();
}

TEST_F(RealTerminal, TooSmallShowsTheSizesAndComesBack) {
    s->resize(60, 20);
    ASSERT_TRUE(s->wait_for("Width = 60 Height = 20")) << s->dump();
    EXPECT_TRUE(s->wait_for("Needed: Width = 80 Height = 24"));
    auto rows = s->screen();
    // "Terminal too small" is 18 characters, centred in 60 columns, so it starts at column (60 -
    // 18) / 2 = 21.
    EXPECT_EQ(rows[8].find("Terminal too small"), (60 - 18) / 2u) << "centred\n" << s->dump();

    // Where the long lines do not fit, a short form, never cut.
    s->resize(20, 5);
    ASSERT_TRUE(s->wait_for("Too small: 20 x 5")) << s->dump();
    // At 20 x 5 the short form is used, and the whole screen is compared row by row.
    EXPECT_EQ(s->screen(),
              (std::vector<std::string>{"", " Too small: 20 x 5", "   Needs 80 x 24", "    Ctrl-C quits", ""}))
        << s->dump();

    s->resize(80, 25);
    ASSERT_TRUE(s->wait_for("HELLO FROM THE GRID")) << s->dump();
    // On resize back to full size, the notice must vanish and the kept grid return, down to its
    // bottom-right corner.
    EXPECT_TRUE(s->wait_until_gone("Needs 80 x 24"));
    EXPECT_TRUE(s->screen()[24].ends_with("┘")) << s->dump();
}

TEST_F(RealTerminal, TwentyFourRowsShowAllButTheBottomFrameLine) {
    s->resize(80, 24);
    press({"a"}, "a");
    const auto rows = s->screen();
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_TRUE(rows[0].starts_with("┌")) << s->dump();
    EXPECT_EQ(rows[2], demo_row("HELLO FROM THE GRID")) << s->dump();
    EXPECT_EQ(rows[12], demo_row("LAST KEY: a")) << s->dump();
    // With 24 rows, grid rows 0 to 23 show. Row 23 holds only the frame's sides, and the bottom
    // frame row 24 is the one left out.
    EXPECT_EQ(rows[23], demo_row("")) << "the 25th row, only a frame line, is the one left out\n" << s->dump();
    // Keys and the cursor as ever.
    s->type("w");
    ASSERT_TRUE(s->wait_for("WAITED: none")) << s->dump();
    // The cursor sits after "WAITED: none", 12 characters from column 10, so at column 22 on row
    // 12.
    EXPECT_EQ(s->tmux({"display-message", "-p", "#{cursor_y},#{cursor_x}"}), "12,22\n");

    s->resize(80, 25);
    press({"b"}, "b");
    EXPECT_TRUE(s->screen()[24].starts_with("└")) << s->dump();
}

TEST_F(RealTerminal, ABiggerWindowCentresTheScreen) {
    s->resize(100, 30);
    // At 100 x 30 the 80 x 25 grid is offset by (100 - 80) / 2 = 10 columns and (30 - 25) / 2 = 2
    // rows.
    ASSERT_TRUE(row_starts(2, std::string(10, ' ') + "┌")) << s->dump();
    press({"b"}, "b");
    auto rows = s->screen();
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[0], "") << s->dump();
    EXPECT_EQ(rows[1], "") << s->dump();
    // substr(13) skips 10 blanks plus the 3 UTF-8 bytes of the corner.
    EXPECT_EQ(rows[2], std::string(10, ' ') + "┌" + rows[2].substr(13)) << "2 rows above, 10 columns before\n"
                                                                        << s->dump();
    EXPECT_TRUE(rows[26].starts_with(std::string(10, ' ') + "└")) << s->dump();
    EXPECT_EQ(rows[27], "") << s->dump();
    // The cursor is shifted by the same margin: row 12 + 2 = 14, and column 10 + 11 (the length of
    // "LAST KEY: b") + 10 = 31.
    EXPECT_EQ(s->tmux({"display-message", "-p", "#{cursor_y},#{cursor_x}"}), "14,31\n") << "the cursor moves too";
    // The margin keeps the terminal's own colours.
    const auto coloured = s->screen_with_colours();
    EXPECT_EQ(coloured[1], "") << coloured[1];
    // A colour escape begins only after the 10-blank margin, so the margin is drawn in the
    // terminal's own colours.
    EXPECT_TRUE(coloured[2].starts_with(std::string(10, ' ') + "\x1b[")) << coloured[2];

    // A resize places it again.
    s->resize(90, 27);
    // At 90 x 27 the offset becomes (90 - 80) / 2 = 5 columns and (27 - 25) / 2 = 1 row.
    EXPECT_TRUE(row_starts(1, std::string(5, ' ') + "┌")) << s->dump();
    EXPECT_EQ(s->screen()[0], "") << s->dump();
}

TEST_F(RealTerminal, CtrlCEndsWithTheSignalStatus) {
    s->keys({"C-c"});
    // The demo's Terminated handler turns SIGINT into exit status 128 + SIGINT.
    ASSERT_EQ(s->wait_for_exit(), 128 + SIGINT);
    EXPECT_FALSE(s->alternate_screen());
    EXPECT_TRUE(mode_on(stty_of(s->tty()), "icanon"));
    EXPECT_NE(joined(s->history_and_screen()).find("HELLO FROM THE GRID"), std::string::npos)
        << "the screen of the moment stays visible";
}

TEST_F(RealTerminal, APauseEndsAtCtrlC) {
    s->type("t");
    ASSERT_TRUE(s->wait_for("SLEEPING"));
    s->keys({"C-c"});
    // The pause is a minute long; the signal must cut it short.
    ASSERT_EQ(s->wait_for_exit(20s), 128 + SIGINT);
}

TEST_F(RealTerminal, SuspendHandsOverTheTerminalInItsNormalModes) {
    s->type("s");
    ASSERT_TRUE(s->wait_for("RESUMED")) << s->dump();
    EXPECT_TRUE(s->alternate_screen());
    // After resume, the grid is repainted in full in the alternate screen.
    EXPECT_TRUE(s->screen()[0].starts_with("┌")) << "repainted in full\n" << s->dump();
    const std::string child = test::read_bytes(s->working_dir() + "/stty-in-child.txt");
    EXPECT_TRUE(mode_on(child, "icanon")) << child;
    EXPECT_TRUE(mode_on(child, "echo")) << child;
    EXPECT_TRUE(mode_on(child, "ixon")) << child;
    // The child's listing shows the normal modes, while the tty is back to raw once the program
    // resumes. The Up press confirms that input works again.
    EXPECT_FALSE(mode_on(stty_of(s->tty()), "icanon")) << "raw again afterwards";
    press({"Up"}, "Up");
}

// ---------------------------------------------------------------------
// Drawing into memory, as the benchmark does.

// An in-memory file with a descriptor, as ncurses writes to descriptors.
struct MemoryTerminal {
    explicit MemoryTerminal(const char* term, const char* palette = nullptr) {
        // memfd gives a real descriptor with file contents that can be read back, since ncurses
        // writes through descriptors.
        fd = memfd_create("dietrak-term-test", MFD_CLOEXEC);
        file = fdopen(fd, "w+");
        CursesTerminal::Options o;
        o.headless = true;
        o.out = file;
        o.term = term;
        o.palette = palette;
        terminal = std::make_unique<CursesTerminal>(o);
    }
    ~MemoryTerminal() {
        // The terminal is destroyed before the file is closed, so anything it sends on its way out
        // still reaches an open file.
        terminal.reset();
        std::fclose(file);
    }
    // What was sent since the last call.
    std::string take() {
        // Flushes first so buffered output is in the file. pread then reads from the last offset
        // without moving the write position.
        std::fflush(file);
        off_t end = lseek(fd, 0, SEEK_CUR);
        std::string s(static_cast<std::size_t>(end - read_), '\0');
        pread(fd, s.data(), s.size(), read_);
        read_ = end;
        return s;
    }
    int fd = -1;
    FILE* file = nullptr;
    off_t read_ = 0;
    std::unique_ptr<CursesTerminal> terminal;
};

TEST(CursesDrawing, SendsOnlyWhatChanged) {
    // COLORTERM and NO_COLOR are cleared so the environment cannot change the colour mode under
    // test.
    test::EnvGuard colorterm("COLORTERM", std::nullopt), no_color("NO_COLOR", std::nullopt);
    MemoryTerminal m("xterm-256color");
    Grid g = framed(U"HELLO FROM THE GRID", 2);
    m.terminal->present(g, ScreenCursor{5, 5, false});
    const std::string first = m.take();
    EXPECT_NE(first.find("HELLO FROM THE GRID"), std::string::npos);
    EXPECT_NE(first.find("┌─"), std::string::npos);

    put(g, 2, 10, U"J", kTitle);
    m.terminal->present(g, ScreenCursor{5, 5, false});
    const std::string second = m.take();
    EXPECT_NE(second.find('J'), std::string::npos);
    // After one cell changes, only that cell goes out. The 48-byte bound allows a cursor move, the
    // colours and one character.
    EXPECT_EQ(second.find("ELLO"), std::string::npos) << "unchanged cells are not sent again";
    EXPECT_LT(second.size(), 48u) << "a move, the colours and one character";

    m.terminal->present(g, ScreenCursor{5, 5, false});
    EXPECT_LT(m.take().size(), 8u) << "an unchanged screen sends next to nothing";

    // redraw discards what the terminal believes is on screen, so the next present sends every
    // cell, including "JELLO".
    m.terminal->redraw();
    m.terminal->present(g, ScreenCursor{5, 5, false});
    EXPECT_NE(m.take().find("JELLO FROM THE GRID"), std::string::npos) << "a redraw sends everything";
}

struct ColourCase {
    const char* name;
    const char* term;
    Attr attr;
    std::string sent;  // a sequence that must be among the output
    // The environment ($COLORTERM, $NO_COLOR) and the user's palette.
    std::optional<std::string> colorterm = {}, no_color = {};
    const char* palette = nullptr;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class CursesColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(CursesColours, MapPcColoursByName) {
    const ColourCase& c = GetParam();
    // Each case sets its own COLORTERM and NO_COLOR, and the guards put them back afterwards.
    test::EnvGuard colorterm("COLORTERM", c.colorterm), no_color("NO_COLOR", c.no_color);
    MemoryTerminal m(c.term, c.palette);
    Grid g;
    g.fill(Cell{U' ', kPlain});
    put(g, 3, 3, U"SAMPLE", c.attr);
    m.terminal->present(g, ScreenCursor{0, 0, false});
    const std::string out = m.take();
    // The expected sequence must come immediately before "SAMPLE".
    EXPECT_NE(out.find(c.sent + "SAMPLE"), std::string::npos) << c.name << ": " << c.sent;
}

// clang-format off
const ColourCase kColourCases[] = {
    // PC 1 blue is ANSI 4, PC 4 red is ANSI 1, PC 6 brown is ANSI 3.
    {"BlueOnRed", "xterm-256color", make_attr(1, 4), "\x1b[0;34;41m"},
    {"RedOnBlue", "xterm-256color", make_attr(4, 1), "\x1b[0;31;44m"},
    {"BrownOnCyan", "xterm-256color", make_attr(6, 3), "\x1b[0;33;46m"},
    {"BrightYellowOnMagenta", "xterm-256color", make_attr(14, 5), "\x1b[0;93;45m"},
    {"BrightBlueOnGreen", "xterm-256color", make_attr(9, 2), "\x1b[0;94;42m"},
    {"Blink", "xterm-256color", static_cast<Attr>(0x80 | make_attr(7, 0)), "\x1b[0;37;40;5m"},
    // Eight colours only: bright foregrounds are bold.
    {"EightColoursBoldForBright", "xterm", make_attr(14, 1), "\x1b[0;1;33;44m"},
    // A terminal that declares 24-bit colour gets the PC colours' values.
    {"ExactWhereTheTerminalTakes24Bit", "xterm-256color", make_attr(14, 1), "\x1b[0;38;2;255;255;85;48;2;0;0;170m",
     "truecolor"},
    {"ExactBy24bitToo", "xterm-256color", make_attr(6, 7), "\x1b[0;38;2;170;85;0;48;2;170;170;170m", "24bit"},
    {"PaletteTerminalOverrides24Bit", "xterm-256color", make_attr(14, 1), "\x1b[0;93;44m", "truecolor", {},
     "terminal"},
    {"PalettePcWithoutTheDeclaration", "xterm", make_attr(1, 0), "\x1b[0;38;2;0;0;170;48;2;0;0;0m", {}, {},
     "pc"},
    // No colours: dark text on a lighter background reversed, bright text
    // bold, coloured text on a lighter background underlined as well.
    {"NoColorBold", "xterm-256color", make_attr(15, 1), "\x1b[0;1m", "truecolor", "1"},
    {"NoColorReverse", "xterm-256color", make_attr(0, 7), "\x1b[0;7m", {}, "yes"},
    {"NoColorUnderline", "xterm-256color", make_attr(1, 7), "\x1b[0;4;7m", {}, "1"},
    {"NoColorEmptyIsColour", "xterm-256color", make_attr(1, 7), "\x1b[0;34;47m", {}, ""},
    {"MonochromeTerminal", "vt100", make_attr(0, 7), "\x1b[0;7m"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Terminals, CursesColours, ::testing::ValuesIn(kColourCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct CharCase {
    const char* name;
    const char* locale;
    char32_t ch;
    const char* shown;
};

void PrintTo(const CharCase& c, std::ostream* os) { *os << c.name; }

class CursesCharacters : public ::testing::TestWithParam<CharCase> {};

TEST_P(CursesCharacters, ShowOneCellEach) {
    const CharCase& c = GetParam();
    // LC_ALL is saved, set for the case, and restored. The terminal is scoped so it is gone before
    // the restore. setlocale(LC_CTYPE, "") then re-reads the environment so later tests see the
    // original locale.
    const char* before = std::getenv("LC_ALL");
    const std::string saved = before ? before : "";
    setenv("LC_ALL", c.locale, 1);
    std::string out;
    {
        MemoryTerminal m("xterm-256color");
        Grid g;
        g.fill(Cell{U' ', kPlain});
        g.at(3, 3) = Cell{U'<', kPlain};
        g.at(3, 4) = Cell{c.ch, kPlain};
        g.at(3, 5) = Cell{U'>', kPlain};
        m.terminal->present(g, ScreenCursor{0, 0, false});
        out = m.take();
    }
    if (before)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    std::setlocale(LC_CTYPE, "");
    // The character must appear exactly as expected between "<" and ">", taking up one cell.
    EXPECT_NE(out.find(std::string("<") + c.shown + ">"), std::string::npos) << c.name;
}

// clang-format off
const CharCase kCharCases[] = {
    {"Utf8Frame", "C.UTF-8", U'┌', "┌"},
    {"Utf8Accent", "C.UTF-8", U'é', "é"},
    {"Utf8WideIsPlaceholder", "C.UTF-8", U'一', "\xef\xbf\xbd"},
    {"Utf8CombiningIsPlaceholder", "C.UTF-8", 0x0301, "\xef\xbf\xbd"},
    {"Utf8ControlIsPlaceholder", "C.UTF-8", 0x01, "\xef\xbf\xbd"},
    {"AsciiCorner", "C", U'┌', "+"},
    {"AsciiDoubleCorner", "C", U'╝', "+"},
    {"AsciiHorizontal", "C", U'═', "-"},
    {"AsciiVertical", "C", U'│', "|"},
    {"AsciiShade", "C", U'▒', "#"},
    {"AsciiUnknown", "C", U'é', "?"},
    {"AsciiLetter", "C", U'A', "A"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Locales, CursesCharacters, ::testing::ValuesIn(kCharCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CursesInput, KeysAtTheSizeNoticeAreDropped) {
    Pty pty(20, 60);
    CursesTerminal term(pty.options());
    // 60 x 20 is below the size the program needs, so the size notice shows from the start.
    EXPECT_TRUE(term.too_small());
    EXPECT_TRUE(pty.output_has("Width = 60 Height = 20"));
    Grid g = framed(U"HELLO FROM THE GRID", 2);
    term.present(g, ScreenCursor{2, 10, true});

    pty.type("a");
    // Keys typed while only the notice is shown are dropped, because the user could not see the
    // screen.
    EXPECT_EQ(term.read_key(0ms), std::nullopt) << "typed blind, so dropped";

    pty.set_size(25, 80);
    // The new size takes effect only on SIGWINCH. After it, keys arrive again and the kept grid is
    // drawn.
    raise(SIGWINCH);
    pty.type("b");
    EXPECT_EQ(term.read_key(5s), Key{'b'});
    EXPECT_FALSE(term.too_small());
    EXPECT_TRUE(pty.output_has("HELLO FROM THE GRID")) << "the kept screen comes back";
}

TEST(CursesInput, CtrlCAtTheSizeNoticeQuitsEvenAsAByte) {
    Pty pty(20, 60);
    CursesTerminal term(pty.options());
    EXPECT_TRUE(pty.output_has("Ctrl-C quits"));
    // A terminal whose interrupt key is another one sends Ctrl-C as a byte.
    termios modes{};
    ASSERT_EQ(tcgetattr(pty.options().in_fd, &modes), 0);
    // With the tty's interrupt character disabled, Ctrl-C reaches the program as byte 0x03. At the
    // notice, that byte still ends the program with SIGINT.
    modes.c_cc[VINTR] = _POSIX_VDISABLE;
    ASSERT_EQ(tcsetattr(pty.options().in_fd, TCSANOW, &modes), 0);
    pty.type("a\x03");
    try {
        term.read_key(5s);
        ADD_FAILURE() << "Ctrl-C at the notice ends the program";
    } catch (const Terminated& t) {
        EXPECT_EQ(t.signal, SIGINT);
    }
}

TEST(CursesInput, EscWaitsForItsDelayThenArrives) {
    Pty pty(25, 80);
    CursesTerminal term(pty.options());
    pty.type("\x1b");
    // A lone ESC is held back because it may start a sequence. It arrives as Esc once the delay
    // passes within the 5 s wait.
    EXPECT_EQ(term.read_key(0ms), std::nullopt) << "it may still become a sequence";
    EXPECT_EQ(term.read_key(5s), key::kEsc);
    pty.type("\x1b[1;5D");
    // A complete sequence decodes at once into one key, leaving nothing behind.
    EXPECT_EQ(term.read_key(0ms), key::ctrl(key::kLeft));
    EXPECT_EQ(term.read_key(0ms), std::nullopt);
}

TEST(CursesInput, ALostTerminalEndsLikeAHangup) {
    Pty pty(25, 80);
    CursesTerminal term(pty.options());
    // Losing the terminal ends a read the same way a hangup does, with Terminated carrying SIGHUP.
    pty.hang_up();
    try {
        term.read_key(5s);
        ADD_FAILURE() << "no key can come from a terminal that is gone";
    } catch (const Terminated& t) {
        EXPECT_EQ(t.signal, SIGHUP);
    }
}

// xterm sends Alt as the eighth bit unless "meta sends escape" is on: the
// program switches it on for its time and gives back the user's setting
// (saved and restored) whichever way it leaves the terminal.
TEST(CursesAltKeys, MetaSendsEscapeWhileTheProgramRuns) {
    // The "on" sequence saves the user's setting and then turns it on. "back" restores the saved
    // setting.
    const std::string on = "\x1b[?1036s\x1b[?1036h";
    const std::string back = "\x1b[?1036r";
    Pty pty(25, 80);
    {
        CursesTerminal term(pty.options());
        EXPECT_TRUE(pty.output_has(on));
        term.suspend();  // Access DOS's shell
        EXPECT_TRUE(pty.output_has(back));
        term.resume();
        EXPECT_TRUE(pty.output_has(on));
        term.finish();
        EXPECT_TRUE(pty.output_has(back));
    }
    {
        // A fault that ends the program: the destructor gives it back.
        CursesTerminal term(pty.options());
        EXPECT_TRUE(pty.output_has(on));
    }
    EXPECT_TRUE(pty.output_has(back));
    {
        CursesTerminal term(pty.options());
        EXPECT_TRUE(pty.output_has(on));
        // SIGTERM's handler writes the restore sequence at once. The following read then throws.
        raise(SIGTERM);  // the handler gives the terminal back at once
        EXPECT_TRUE(pty.output_has(back));
        EXPECT_THROW(term.read_key(0ms), Terminated);
    }
    // The pending SIGTERM is cleared so that later tests in this process do not see it.
    clear_pending_termination();
}

TEST(CursesAltKeys, EightBitMetaIsAnEscapeBeforeTheKey) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"\xf0", "\x1bp"},  // Alt-P, which xterm shows as "ð"
        {"\xb4",
         "\x1b"
         "4"},  // Alt-4
        {"a\xe5"
         "b",
         "a\x1b"
         "eb"},
        {"\x8d", "\x1b\r"},  // Alt-Enter
        {"plain", "plain"},
    };
    // Each byte with the high bit set becomes ESC followed by that byte with the bit cleared: 0xf0
    // becomes ESC p, 0xb4 becomes ESC 4, 0x8d becomes ESC followed by a carriage return. Plain
    // ASCII is left as it is.
    for (const Case& c : cases) EXPECT_EQ(eight_bit_meta_as_escape(c.in), c.out) << c.out;
}

TEST(CursesAltKeys, EightBitMetaReadsAsAltWhereTheLocaleIsNotUtf8) {
    struct Case {
        const char* locale;
        const char* typed;
        Key key;
    };
    const Case cases[] = {
        {"C", "\xf0", key::alt('p')},
        {"C", "\xb4", key::alt('4')},
        {"C", "\x1bp", key::alt('p')},
        {"C.UTF-8", "\xc3\xb0", Key{U'ð'}},  // a UTF-8 terminal's "ð" stays a letter
    };
    for (const Case& c : cases) {
        // In the C locale an eight-bit byte reads as Alt plus a key. Under C.UTF-8 the same letter
        // arrives as two UTF-8 bytes and stays a character.
        test::EnvGuard locale("LC_ALL", c.locale);
        Pty pty(25, 80);
        {
            CursesTerminal term(pty.options());
            pty.type(c.typed);
            EXPECT_EQ(term.read_key(5s), c.key) << c.locale << " " << describe_key(c.key);
        }
        std::setlocale(LC_CTYPE, "");
    }
    std::setlocale(LC_CTYPE, "");
}

// A terminal that cannot address its cursor (TERM=dumb) or that the system
// does not know: one line that says what is wrong and what to set.
TEST(CursesStart, AnUnusableTerminalIsRefusedWithAHint) {
    struct Case {
        const char* term;
        const char* problem;
    };
    const Case cases[] = {
        {"dumb", "TERM=dumb cannot move the cursor"},
        {"bogusterm", "unknown terminal type TERM=bogusterm"},
        {"", "TERM is not set"},
    };
    for (const Case& c : cases) {
        Pty pty(25, 80);
        CursesTerminal::Options o = pty.options();
        o.term = c.term;
        try {
            // Construction must throw a runtime_error with a one-line message naming the problem
            // and suggesting TERM=xterm-256color.
            CursesTerminal term(o);
            ADD_FAILURE() << c.term << " was taken";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.problem), std::string::npos) << what;
            EXPECT_NE(what.find("TERM=xterm-256color"), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
        // A refused terminal gets no output at all, and its modes stay as they were.
        EXPECT_EQ(pty.output(), "") << c.term << ": nothing is sent to such a terminal";
        EXPECT_TRUE(mode_on(stty_of(ttyname(pty.options().in_fd)), "icanon")) << "its modes stay as they were";
    }
}

// ---------------------------------------------------------------------
// Signals.

TEST(Signals, EndingSignalSetsTheFlagAndGivesTheTerminalBack) {
    install_signal_handlers();
    // Opens a pseudo-terminal pair. The slave is put into raw mode, and its cooked modes and the
    // string "LEAVE" are registered for restoring.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);

    termios cooked{};
    ASSERT_EQ(tcgetattr(slave, &cooked), 0);
    termios raw = cooked;
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    set_terminal_restore(slave, slave, cooked, "LEAVE");

    // The handler both records SIGTERM and gives the terminal back: the cooked modes return and
    // "LEAVE" is written, which the master reads as 5 bytes.
    raise(SIGTERM);
    EXPECT_EQ(pending_termination(), SIGTERM);
    termios now{};
    tcgetattr(slave, &now);
    EXPECT_TRUE(now.c_lflag & ICANON) << "the saved modes are back";
    char buf[16] = {};
    EXPECT_EQ(read(master, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "LEAVE");
    EXPECT_THROW(throw_if_terminating(), Terminated);
    // With a termination pending, a pause throws at once instead of sleeping for an hour.
    EXPECT_THROW(RealClock().sleep_for(1h), Terminated) << "a pause does not start after the signal";

    // A later signal does not write the leave sequence a second time.
    raise(SIGHUP);
    // A second signal neither replaces the first nor writes "LEAVE" again.
    EXPECT_EQ(pending_termination(), SIGTERM) << "the first signal is kept";
    clear_pending_termination();
    EXPECT_EQ(pending_termination(), 0);
    close(slave);
    close(master);
}

// The first Ctrl-C starts the rescue of a changed text; a second one, a
// SIGTERM or a SIGHUP while it is written wait for it, and the program is
// not ended at once by them afterwards either: the ending is in hand.
TEST(Signals, EndingSignalsWaitForTheRescue) {
    // Runs in a forked child. The first SIGINT is pending when the duty starts, and the signals
    // raised during it must not end the process. A second run_ending_duty call does nothing. Exit
    // 0 means the duty finished and SIGINT is still the signal recorded.
    EXPECT_EXIT(
        {
            install_signal_handlers();
            clear_pending_termination();
            raise(SIGINT);
            int finished = 0;
            EndingDuty rescue([&] {
                raise(SIGINT);
                raise(SIGTERM);
                raise(SIGHUP);
                finished = 1;
            });
            run_ending_duty();
            run_ending_duty();  // done once only
            raise(SIGINT);
            _exit(finished == 1 && pending_termination() == SIGINT ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Without a rescue in hand, a second Ctrl-C still ends a stuck program.
TEST(Signals, ASecondCtrlCEndsAProgramStuckBeforeItNoticedTheFirst) {
    // With no duty in hand, the second SIGINT ends the process at once with status 128 + SIGINT,
    // before _exit(0) is reached.
    EXPECT_EXIT(
        {
            install_signal_handlers();
            clear_pending_termination();
            raise(SIGINT);
            raise(SIGINT);
            _exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGINT), "");
}

TEST(Signals, PauseWakesForASignal) {
    install_signal_handlers();
    clear_pending_termination();
    // Another thread sends SIGHUP to this thread after 50 ms. The 120 s pause must end by throwing
    // Terminated, well within 60 s.
    const pthread_t me = pthread_self();
    std::thread sender([me] {
        std::this_thread::sleep_for(50ms);
        pthread_kill(me, SIGHUP);
    });
    const auto start = std::chrono::steady_clock::now();
    try {
        RealClock().sleep_for(120s);
        ADD_FAILURE() << "the pause ran to its end";
    } catch (const Terminated& t) {
        EXPECT_EQ(t.signal, SIGHUP);
    }
    sender.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    clear_pending_termination();
}

TEST(Signals, BrokenPipeIsIgnored) {
    install_signal_handlers();
    struct sigaction sa {};
    // Reads the current SIGPIPE disposition without changing it.
    sigaction(SIGPIPE, nullptr, &sa);
    EXPECT_EQ(sa.sa_handler, SIG_IGN) << "a printer that goes away is an error, not the end";
}

TEST(Signals, ResizeIsAFlag) {
    install_signal_handlers();
    // Clears any resize flag left by earlier tests. A SIGWINCH then reads as true exactly once and
    // never counts as a termination.
    take_resize();
    raise(SIGWINCH);
    EXPECT_TRUE(take_resize());
    EXPECT_FALSE(take_resize());
    EXPECT_EQ(pending_termination(), 0);
}

TEST(Signals, InterruptsIgnoredWhileTheChildRuns) {
    install_signal_handlers();
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    {
        // Within the scope, SIGINT and SIGQUIT are ignored, so a raised SIGINT leaves nothing
        // pending. Leaving the scope puts back the handler that was there before.
        InterruptsIgnored quiet;
        struct sigaction during {};
        sigaction(SIGINT, nullptr, &during);
        EXPECT_EQ(during.sa_handler, SIG_IGN);
        sigaction(SIGQUIT, nullptr, &during);
        EXPECT_EQ(during.sa_handler, SIG_IGN);
        raise(SIGINT);
        EXPECT_EQ(pending_termination(), 0);
    }
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(Signals, ChildStartsWithDefaults) {
    install_signal_handlers();
    InterruptsIgnored quiet;
    // The forked child resets its handlers. Its exit status counts the signals that are not back
    // at their defaults, so 0 means all five are.
    pid_t pid = fork();
    if (pid == 0) {
        reset_signals_for_child();
        struct sigaction sa {};
        int bad = 0;
        for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGWINCH}) {
            sigaction(s, nullptr, &sa);
            if (sa.sa_handler != SIG_DFL) ++bad;
        }
        _exit(bad);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// In the death-test child, a pipe serves as the output descriptor. The SIGSEGV handler must write
// "LEAVE" there and still let the process die by SIGSEGV.
TEST(SignalsDeathTest, CrashGivesTheTerminalBackAndStillDies) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EXIT(
        {
            install_signal_handlers();
            termios modes{};
            set_terminal_restore(-1, fds[1], modes, "LEAVE");
            raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // The write end is closed in the parent before reading, so only what the child wrote is in the
    // pipe.
    close(fds[1]);
    char buf[16] = {};
    EXPECT_EQ(read(fds[0], buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "LEAVE");
    close(fds[0]);
}

// ---------------------------------------------------------------------
// The clock and the Esc delay.

TEST(RealClockTime, LocalTimeIsInRange) {
    const LocalTime t = RealClock().local_now();
    EXPECT_GE(t.year, 2024);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12);
    EXPECT_TRUE(t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
    EXPECT_TRUE(t.minute >= 0 && t.minute <= 59);
    // A second value of 60 is allowed for a leap second.
    EXPECT_TRUE(t.second >= 0 && t.second <= 60);
    EXPECT_TRUE(t.hundredths >= 0 && t.hundredths <= 99);
}

TEST(EscDelay, FromTheEnvironment) {
    struct {
        const char* value;
        int ms;
    } const cases[] = {
        {nullptr, 25}, {"", 25},   {"10", 10},   {"0", 0},      {"100", 100},
        {"abc", 25},   {"-5", 25}, {"12ms", 25}, {"99999", 25},
    };
    // Plain non-negative integers such as 0, 10 and 100 are taken as milliseconds. Unset, empty,
    // non-numeric, negative, suffixed or too-large values ("99999") fall back to 25 ms.
    for (const auto& c : cases) EXPECT_EQ(esc_delay_from(c.value).count(), c.ms) << (c.value ? c.value : "(unset)");
}

}  // namespace
}  // namespace dt
