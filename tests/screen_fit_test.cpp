// Where the 25 x 80 screen stands in terminals of every size, the notice of
// a terminal too small, and the whole program walked on a terminal of
// 80 x 24: every screen it shows keeps all its text, less one row of frame
// lines or blanks.
#include "platform/terminal/screen_fit.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/entry.h"
#include "platform/files/unicode.h"
#include "support/harness.h"

namespace dt {
namespace {

using test::Harness;
using test::screen_dump;

// A screen framed like the program's, with `text` on screen row `row`.
Grid framed(int row = 5, std::u32string_view text = U"TEXT") {
    // Fills all 25 x 80 cells with blanks in colour 0x1F and draws a single-line frame in 0x1B on
    // the outer rows and columns; the vertical bars overwrite the corners. It then writes text
    // from column 10 of the given row. Only the characters change there, so the text keeps the
    // blank's colour.
    Grid g;
    g.fill({U' ', 0x1F});
    for (int c = 0; c < kScreenCols; ++c) g.at(0, c) = g.at(kScreenRows - 1, c) = {U'─', 0x1B};
    for (int r = 0; r < kScreenRows; ++r) g.at(r, 0) = g.at(r, kScreenCols - 1) = {U'│', 0x1B};
    for (std::size_t i = 0; i < text.size(); ++i) g.at(row, 10 + static_cast<int>(i)).ch = text[i];
    return g;
}

// A cursor that is not visible never keeps a row from being hidden.
constexpr ScreenCursor kNoCursor{0, 0, false};

TEST(PlaceScreen, CentredInABiggerTerminalAndARowLessIn24) {
    struct Case {
        int rows, cols;
        ScreenPlace want;
    };
    // Each expected place reads: fits, top offset, left offset, hidden screen row (-1 for none),
    // and a row count that is 24 when a row is hidden. Bigger terminals centre with offsets
    // rounded down; for example, 200 x 300 gives (200-25)/2 = 87 and (300-80)/2 = 110. At 24 rows
    // the bottom frame line, row 24, is hidden, and below 24 rows or 80 columns the place is a
    // default one.
    const Case cases[] = {
        {25, 80, {true, 0, 0, -1, 25}},
        {24, 80, {true, 0, 0, 24, 24}},
        {30, 100, {true, 2, 10, -1, 25}},
        {26, 81, {true, 0, 0, -1, 25}},
        {27, 82, {true, 1, 1, -1, 25}},
        {24, 120, {true, 0, 20, 24, 24}},
        {200, 300, {true, 87, 110, -1, 25}},
        {23, 80, {}},
        {24, 79, {}},
        {5, 20, {}},
        {0, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(place_screen(c.rows, c.cols, framed(), kNoCursor), c.want) << c.rows << " x " << c.cols;
}

TEST(PlaceScreen, RowsOfTheScreenAndOfTheTerminal) {
    // At 24 x 100 the hidden row is the bottom frame line, 24. Rows up to 23 map straight through,
    // row 24 maps to -1, and the left offset is (100-80)/2 = 10.
    const ScreenPlace p = place_screen(24, 100, framed(), kNoCursor);
    EXPECT_EQ(p.terminal_row(0), 0);
    EXPECT_EQ(p.terminal_row(23), 23);
    EXPECT_EQ(p.terminal_row(24), -1);
    EXPECT_EQ(p.screen_row(23), 23);
    EXPECT_EQ(p.left, 10);

    Grid chart = framed(24, U"PRESS 'e' TO END");
    chart.at(12, 40).ch = U'x';  // the lowest row of only frame and blanks is 23... made text
    for (int c = 1; c < 79; ++c) chart.at(23, c).ch = U'▄';
    // Text on row 24 and shading across row 23 leave row 22 as the lowest row of only frame and
    // blanks. Rows above it keep their terminal rows, rows below shift up one (23 to 22, 24 to
    // 23), and the inverse map sends terminal row 22 back to screen row 23.
    const ScreenPlace q = place_screen(24, 80, chart, kNoCursor);
    EXPECT_EQ(q.hidden, 22);
    EXPECT_EQ(q.terminal_row(21), 21);
    EXPECT_EQ(q.terminal_row(22), -1);
    EXPECT_EQ(q.terminal_row(23), 22);
    EXPECT_EQ(q.terminal_row(24), 23);
    EXPECT_EQ(q.screen_row(22), 23);
    EXPECT_EQ(q.screen_row(23), 24);
    EXPECT_EQ(q.screen_row(24), -1);
}

TEST(RowToHide, TheLastRowUnlessItHoldsText) {
    EXPECT_EQ(row_to_hide(framed(), kNoCursor), 24) << "the bottom frame line";
    // Text on the last row: the lowest row of only frame lines and blanks.
    EXPECT_EQ(row_to_hide(framed(24), kNoCursor), 23);
    // Never the cursor's row, though blank: what is typed there must show.
    EXPECT_EQ(row_to_hide(framed(24), ScreenCursor{23, 4, true}), 22);
    EXPECT_EQ(row_to_hide(framed(24), ScreenCursor{23, 4, false}), 23) << "a hidden cursor is no text";
    // Frame lines of every kind, and blanks, may go; shading may not.
    Grid g = framed(24);
    // Row 23 filled with double-line frame characters is still hidden, so those count as frame
    // just as single lines do.
    for (int c = 0; c < kScreenCols; ++c) g.at(23, c).ch = c % 2 ? U'═' : U'╬';
    g.at(22, 5).ch = U'░';
    EXPECT_EQ(row_to_hide(g, kNoCursor), 23);
    // A character in column 40 on every row leaves no row of only frame and blanks, so no row
    // qualifies.
    for (int r = 0; r < kScreenRows; ++r) g.at(r, 40).ch = U'x';
    EXPECT_EQ(row_to_hide(g, kNoCursor), -1);
    EXPECT_EQ(place_screen(24, 80, g, kNoCursor).hidden, 24) << "none may: the last row goes";
}

// The notice steps down as the terminal shrinks: full lines first, then the needed size wrapped
// between width and height, then a short form, then bare sizes, and at 3 columns only a cut
// fragment.
TEST(SizeNotice, TheSizesInFullWhereTheyFit) {
    EXPECT_EQ(size_notice(20, 60), (std::vector<std::string>{"Terminal too small", "Width = 60 Height = 20",
                                                             "Needed: Width = 80 Height = 24", "Ctrl-C quits"}));
    EXPECT_EQ(size_notice(10, 22), (std::vector<std::string>{"Terminal too small", "Width = 22 Height = 10",
                                                             "Needed: Width = 80", "Height = 24", "Ctrl-C quits"}))
        << "wrapped between the sizes, never inside one";
    EXPECT_EQ(size_notice(5, 20), (std::vector<std::string>{"Too small: 20 x 5", "Needs 80 x 24", "Ctrl-C quits"}))
        << "shortened where the wrapped form is too long";
    EXPECT_EQ(size_notice(2, 12), (std::vector<std::string>{"12x2", "need 80x24"}));
    EXPECT_EQ(size_notice(1, 3), (std::vector<std::string>{"80x"}));
}

TEST(SizeNotice, FitsEveryTerminalTooSmall) {
    // Sweeps every size below the least one up to 30 x 100. The notice is never empty, never has
    // more lines than rows, and never has a line wider than the columns. From 12 columns and 2
    // rows up, it must also name both current sizes and 80.
    for (int rows = 1; rows <= 30; ++rows)
        for (int cols = 1; cols <= 100; ++cols) {
            if (rows >= kLeastRows && cols >= kLeastCols) continue;
            const std::vector<std::string> lines = size_notice(rows, cols);
            ASSERT_FALSE(lines.empty()) << rows << " x " << cols;
            ASSERT_LE(static_cast<int>(lines.size()), rows) << rows << " x " << cols;
            for (const std::string& l : lines) ASSERT_LE(static_cast<int>(l.size()), cols) << rows << " x " << cols;
            // Where there is room for them, both sizes are named.
            if (cols >= 12 && rows >= 2) {
                std::string all;
                for (const std::string& l : lines) all += l + "\n";
                EXPECT_NE(all.find(std::to_string(cols)), std::string::npos) << all;
                EXPECT_NE(all.find(std::to_string(rows)), std::string::npos) << all;
                EXPECT_NE(all.find("80"), std::string::npos) << all;
            }
        }
}

// ---------------------------------------------------------------------
// The program at 80 x 24.

// Checks every screen the program presents on a terminal of 24 rows: the
// terminal's rows are the screen's in order, less one that holds only frame
// lines and blanks, and the cursor stands on a row shown.
class TwentyFourRows : public ::testing::Test {
protected:
    // The terminal gets the least row count, and every presented frame is checked as it is drawn.
    // That catches a bad screen even when the walk never waits on it.
    TwentyFourRows() {
        h.term.rows = kLeastRows;
        h.term.on_present = [this](const Grid& grid, ScreenCursor cursor) { check(h.term, grid, cursor); };
    }

    // Matches the 25 screen rows in order against the terminal's shown rows. A row equal to the
    // next shown row consumes it; otherwise it may be skipped once, and only if row_may_hide
    // allows it. That test uses a default cursor, so the cursor is judged separately below. When
    // no row was skipped, kScreenRows is recorded in place of a row number.
    void check(const ScriptedTerminal& term, const Grid& grid, ScreenCursor cursor) {
        ++screens;
        const std::vector<std::u32string> shown = term.shown();
        std::size_t next = 0;
        int dropped = -1;
        for (int r = 0; r < kScreenRows; ++r) {
            std::u32string row;
            for (int c = 0; c < kScreenCols; ++c) row += grid.at(r, c).ch;
            if (next < shown.size() && shown[next] == row) {
                ++next;
                continue;
            }
            if (dropped >= 0 || !row_may_hide(grid, r, ScreenCursor{})) {
                ADD_FAILURE() << "screen row " << r << " is not shown on 24 rows\n" << screen_dump(grid);
                return;
            }
            dropped = r;
        }
        if (dropped < 0) dropped = kScreenRows;  // two equal rows: one of them
        hidden_rows.insert(dropped);
        if (cursor.visible) {
            // A visible cursor's row must map to a terminal row when placed at the least size with
            // the real cursor.
            EXPECT_GE(place_screen(kLeastRows, kLeastCols, grid, cursor).terminal_row(cursor.row), 0)
                << "the cursor's row is hidden\n"
                << screen_dump(grid);
        }
    }

    // A check of the screen the program waits on: `text` is shown.
    void expect(const std::string& name, std::string_view text) {
        // Counts the expectation and queues a step behind the keys scripted so far. The step
        // records the name in reached and searches every shown row, joined as UTF-8 lines, for the
        // text. The text is copied into the step because the view may not outlive this call.
        ++expected;
        h.term.then([this, name, text = std::string(text)] {
            reached.push_back(name);
            std::string all;
            for (const auto& row : h.term.shown()) all += encode_utf8(row) + "\n";
            EXPECT_NE(all.find(text), std::string::npos) << name << ": " << text << " is not shown\n" << all;
        });
    }

    Harness h;
    // screens counts presented frames and hidden_rows collects the row dropped in each. Comparing
    // reached with expected at the end shows that every queued check actually ran.
    int screens = 0;
    std::set<int> hidden_rows;
    std::vector<std::string> reached;
    std::size_t expected = 0;
};

TEST_F(TwentyFourRows, EveryScreenOfTheProgramKeepsAllItsText) {
    // DIET and MYRECIPE start with a position line. EMPTY has zero bytes, so opening it brings up
    // the 0-bytes notice.
    h.dir.write("DIET", "20          \nlentils and brown rice\n");
    h.dir.write("MYRECIPE", "20          \nsoup\n");
    h.dir.write("EMPTY", "");
    auto& t = h.term;
    expect("menu", "Please enter your choice 1 through 6:");
    t.keys({'1'});
    // Five instruction pages are checked by their "N of 6" counter, and a space advances each;
    // three colour pages follow, each left with Enter.
    for (int page = 1; page <= 5; ++page) {
        expect("instructions page " + std::to_string(page), std::to_string(page) + " of 6");
        t.keys({' '});
    }
    expect("colour page: border", "Change color for the Border");
    t.keys({key::kEnter});
    expect("colour page: main windows", "Change color for the Main Windows");
    t.keys({key::kEnter});
    expect("colour page: headings", "Change color for Heading, Directory, Misc.");
    t.keys({key::kEnter});

    t.keys({'2'});
    expect("List Foods", "ENTER ONE FOOD GROUP TO LIST");
    t.type("f\n");
    expect("List Foods: the fish", "PRESS SPACE BAR TO CONTINUE");
    t.keys({'e'});

    t.keys({'3'});
    expect("Determine Foods", "Enter Food 1:");
    t.type("len\nrib\n");
    expect("Determine Foods: exclusions", "Exclude Grp1");
    t.type("\n\n\n\n\n\n");
    expect("Determine Foods: results", "Third Food Choices");
    t.keys({key::kEsc});

    t.keys({'4'});
    expect("the Pantry", "DIRECTORY");
    t.keys({'D', key::kEnter});
    expect("the editor", "F1:Help");
    t.keys({key::F(1)});
    expect("the editor's help", "THE PANTRY EDITOR: KEYS");
    t.keys({key::kEsc});
    t.keys({key::alt('3')});
    expect("Find Patterns", "Enter the key phrase to find patterns for:");
    t.keys({key::kEsc, key::alt('4')});
    expect("Transfer Alt-P Log", "orvane.log");
    t.keys({key::kEsc, key::alt('5')});
    expect("Change Directory", "Change the Directory/Drive to:");
    // A directory that does not exist brings up the error window, which Esc then leaves.
    t.type("no such place\n");
    expect("the error window", "Press the Space Bar or Esc to Continue");
    t.keys({key::kEsc, key::alt('6')});
    expect("Delete a File", "Enter the file name you want to delete:");
    t.keys({key::kEsc, key::alt('7')});
    expect("Delete all .bak Files", "We delete all '.bak' files in the directory");
    t.keys({key::kEsc, key::alt('8')});
    expect("Copy one/all Files", "Enter 1 to copy one file; 2 to copy all files:");
    t.keys({key::kEsc, key::alt('9')});
    expect("Date, Time, Space", "Press Space Bar to Continue");
    t.keys({key::kEsc, key::alt('p')});
    expect("the Alt-P dialog", "PRINTER LOG");
    t.keys({key::kEsc, key::kEsc});
    expect("the Pantry again", "DIRECTORY");
    t.keys({'M', key::kEnter});
    expect("the editor under a heading", "RECIPE");
    t.keys({key::kEsc, 'E', key::kEnter});
    expect("an empty file", "File selected has 0 bytes");
    t.keys({' '});
    expect("the menu after the empty file", "Please enter your choice 1 through 6:");

    t.keys({'5'});
    expect("Graph Foods", "Enter Food 1:");
    // Two food prefixes, then six empty lines to get through the remaining prompts to the chart.
    t.type("tun\nsal\n\n\n\n\n\n\n");
    expect("a chart page as symbols", "PRESS 'e' TO END; ENTER KEY TO CONTINUE GRAPHS");
    t.keys({'e', key::kEsc});
    expect("Graph Foods: the closing prompt", "SPACE BAR:RE-ENTER  ESC:END");
    t.keys({key::kEsc});
    expect("the menu at the end", "Please enter your choice 1 through 6:");
    t.keys({'6'});

    int status = -1;
    // script_ended being true means the keys ran out before the program finished; the message
    // names the last screen reached to show where the walk went astray.
    const auto ending = h.run([&] { status = runProgram(h.term, h.clock); });
    EXPECT_FALSE(ending.script_ended) << "the walk lost its way after "
                                      << (reached.empty() ? std::string("the start") : reached.back()) << "\n"
                                      << h.dump();
    EXPECT_EQ(status, 0);
    EXPECT_NE(test::row_text(h.term.screen(), 11).find("HAVE A GREAT DAY!"), std::string::npos)
        << "the farewell, checked as it was presented\n"
        << h.dump();
    // Each queued check ran, and more than a hundred frames passed through check.
    EXPECT_EQ(reached.size(), expected);
    EXPECT_GT(screens, 100);
    // The bottom frame line is left out, but on the chart pages, which
    // write on the last row: there a blank row between their texts.
    EXPECT_EQ(hidden_rows, (std::set<int>{21, 24})) << "hidden rows seen";
}

TEST_F(TwentyFourRows, TheErrorScreensKeepAllTheirText) {
    // A configuration file that cannot be read: the large error screen.
    std::filesystem::remove(h.dir.path() / "colorcfg.dat");
    // A FIFO in place of colorcfg.dat is a configuration file that exists but cannot be read,
    // which leads to the large error screen; a space ends the run.
    ASSERT_EQ(::mkfifo("colorcfg.dat", 0644), 0);
    expect("the error screen", "Sorry; the error");
    h.term.keys({' '});
    EXPECT_EQ(h.run([&] { runProgram(h.term, h.clock); }).script_ended, false);

    // One that is missing: its own screen.
    Harness missing;
    // A second harness, set up by hand like the fixture, with headcfg.dat removed. Its frames feed
    // the same screens and hidden_rows counters through check.
    missing.term.rows = kLeastRows;
    missing.term.on_present = [&](const Grid& grid, ScreenCursor cursor) { check(missing.term, grid, cursor); };
    std::filesystem::remove(missing.dir.path() / "headcfg.dat");
    missing.term.then([&] {
        std::string all;
        for (const auto& row : missing.term.shown()) all += encode_utf8(row) + "\n";
        EXPECT_NE(all.find("PRESS THE SPACE BAR TO RETURN TO DOS AND MAKE CORRECTIONS"), std::string::npos) << all;
    });
    missing.term.keys({' '});
    EXPECT_EQ(missing.run([&] { runProgram(missing.term, missing.clock); }).script_ended, false);
    // Only the first check went through expect, so reached holds one name, while screens counts
    // frames from both runs.
    EXPECT_EQ(reached.size(), 1u);
    EXPECT_GT(screens, 2);
}

}  // namespace
}  // namespace dt
