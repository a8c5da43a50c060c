/*
 * Tests for WindowManager, which keeps numbered windows on a character grid and draws each one
 * straight into that grid. open_window takes the number, the text and frame attributes, a title,
 * then row, column, height and width. A non-zero frame attribute draws a border with the title
 * centred in it and puts the text area one cell inside. Cursor positions count from the text area.
 * Closing a window with refresh puts back the cells it covered. Snapshots save and restore the
 * grid together with the window state.
 */
#include "platform/console/windows.h"

#include <gtest/gtest.h>

#include "platform/files/errors.h"
#include "support/grid_text.h"
#include "support/screen_region.h"

namespace dt {
namespace {

using test::screen_dump;

// Writes each character with put_char, so wrapping, scrolling and placeholders apply one character
// at a time.
void write(WindowManager& w, std::u32string_view s) {
    for (char32_t c : s) w.put_char(c);
}

// Returns the number of the RuntimeError that f throws, or 0 when f returns normally; any other
// exception passes on to the test.
int error_of(auto&& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number;
    }
    return 0;
}

TEST(Windows, FramedWindowHasTitleCentredInTopLine) {
    struct Case {
        std::u32string title;
        int width;
        int expected_col;
    };
    // (width - length) / 2 from the window's left edge, rounded down.
    const Case cases[] = {
        {U"  FOOD            GRP PROTgm eff  CAL FATgm  %    P:M:Sgm  CHOLmg SODmg FBgm", 80, 2},
        {U" Food            Group  Description and Amounts                               ", 80, 1},
        {U"ERROR", 75, 35},
        {U" First Food ", 78, 33},
    };
    // Each case opens a 25-row window at row 0, so its bottom-left corner lands on grid row 24.
    // For example, "ERROR" in width 75 starts at (75 - 5) / 2 = 35.
    for (const auto& c : cases) {
        WindowManager w;
        w.open_window(9, 7, 7, c.title, 0, 0, 25, c.width);
        const Grid& g = w.grid();
        test::expect_text(g, 0, c.expected_col, test::to_utf8(c.title));
        EXPECT_EQ(g.at(0, 0).ch, U'┌');
        EXPECT_EQ(g.at(0, c.width - 1).ch, U'┐');
        EXPECT_EQ(g.at(24, 0).ch, U'└');
    }
}

TEST(Windows, TextAreaIsInsideTheFrameAndCursorCountsFromIt) {
    WindowManager w;
    w.open_window(4, 0x70, 0x07, U" First Food ", 1, 1, 3, 78);
    // A height of 3 minus two frame rows leaves 1 text row, and a width of 78 minus two leaves 76
    // columns. Text cell (0,0) is grid (2,2).
    EXPECT_EQ(w.text_height(), 1);
    EXPECT_EQ(w.text_width(), 76);
    write(w, U"tuna");
    test::expect_text(w.grid(), 2, 2, "tuna");
    EXPECT_EQ(w.grid().at(2, 2).attr, 0x70);
    EXPECT_EQ(w.grid().at(2, 1).attr, 0x07);  // frame
}

TEST(Windows, LastColumnDefersTheWrapUntilTheNextCharacter) {
    WindowManager w;
    w.open_window(4, 7, 7, U"", 1, 1, 3, 78);  // one text row of 76
    std::u32string line(76, U'x');
    write(w, line);
    // The line stays: the cursor waits beyond the last column.
    test::expect_text(w.grid(), 2, 2, std::string(76, 'x'));
    // After 76 characters the cursor column is 76, one past the last valid column, and it stays on
    // row 0 until something else is written.
    EXPECT_EQ(w.cursor_col(), 76);
    EXPECT_EQ(w.cursor_row(), 0);
    // Only the next character wraps, and on the single row that scrolls.
    w.put_char(U'y');
    // The wrap needs a new row, and with only one text row this scrolls the text area. The old
    // line is gone and "y" starts the blank row.
    test::expect_text(w.grid(), 2, 2, "y" + std::string(75, ' '));
}

TEST(Windows, NewLineWhileWrapPendingAdvancesExactlyOneRow) {
    WindowManager w;
    w.open_window(2, 7, 0, U"", 0, 0, 5, 10);
    write(w, U"0123456789");
    ASSERT_EQ(w.cursor_col(), 10);
    // The pending wrap and the new line together advance one row, not two.
    w.new_line();
    EXPECT_EQ(w.cursor_row(), 1);
    EXPECT_EQ(w.cursor_col(), 0);
    write(w, U"ab");
    test::expect_text(w.grid(), 1, 0, "ab");
}

TEST(Windows, SetCursorCancelsPendingWrap) {
    WindowManager w;
    w.open_window(2, 7, 0, U"", 0, 0, 3, 10);
    write(w, U"0123456789");
    // Moving the cursor drops the pending wrap, so 'Z' overwrites column 2 and row 1 stays blank.
    w.set_cursor(0, 2);
    w.put_char(U'Z');
    test::expect_text(w.grid(), 0, 0, "01Z3456789");
    test::expect_text(w.grid(), 1, 0, std::string(10, ' '));
}

TEST(Windows, NewLineOnBottomRowScrollsTextAreaOnly) {
    WindowManager w;
    w.open_window(6, 0x70, 0x07, U" T ", 0, 0, 5, 20);  // three text rows
    // Four lines in three text rows scroll "one" out of the text area. The title stays at column
    // (20 - 3) / 2 = 8.
    write(w, U"one\ntwo\nthree\nfour");
    test::expect_text(w.grid(), 1, 1, "two  ");
    test::expect_text(w.grid(), 2, 1, "three");
    test::expect_text(w.grid(), 3, 1, "four ");
    test::expect_text(w.grid(), 0, 8, " T ");  // the frame does not scroll
    // The row that scrolls in is filled with the text attribute, not the frame's.
    EXPECT_EQ(w.grid().at(3, 10).attr, 0x70);
}

TEST(Windows, CloseRestoresWhatTheWindowCovered) {
    WindowManager w;
    w.open_window(10, 7, 7, U" MAIN ", 0, 0, 25, 80);
    w.set_cursor(10, 10);
    write(w, U"underneath");
    const Grid before = w.grid();
    w.open_window(26, 7, 7, U"ERROR", 4, 2, 19, 75);
    write(w, U"Sorry");
    EXPECT_NE(w.grid(), before);
    // With refresh, the covered cells come back exactly, and window 10 becomes current again.
    w.close_window(26, true);
    EXPECT_EQ(w.grid(), before) << screen_dump(w.grid());
    EXPECT_EQ(w.current(), 10);
}

TEST(Windows, CloseWithoutRefreshLeavesScreen) {
    WindowManager w;
    w.open_window(3, 7, 7, U"", 0, 0, 25, 80);
    write(w, U"kept");
    const Grid drawn = w.grid();
    // Without refresh, the window is forgotten but its cells stay drawn.
    w.close_window(3, false);
    EXPECT_EQ(w.grid(), drawn);
}

TEST(Windows, SelectBringsWindowBackAsLastDrawn) {
    WindowManager w;
    w.open_window(11, 7, 0, U"", 0, 0, 25, 80);
    w.set_cursor(8, 0);
    write(w, U" FISH:  CLAms");
    w.open_window(9, 7, 7, U"HEADER", 0, 0, 25, 80);
    EXPECT_FALSE(test::text_matches(w.grid(), 8, 0, " FISH:  CLAms"));
    // Selecting redraws window 11's own contents over HEADER and makes 11 current.
    w.select_window(11);
    test::expect_text(w.grid(), 8, 0, " FISH:  CLAms");
    EXPECT_EQ(w.current(), 11);
}

// The main menu selects the frame window and then writes into the box
// beneath it: output must reach the screen whatever covers the window.
TEST(Windows, OutputToCoveredWindowReachesScreenAtOnce) {
    WindowManager w;
    w.open_window(1, 0x70, 0, U"", 4, 16, 17, 47);
    w.open_window(10, 0x07, 0x07, U" PROGRAM ", 0, 0, 25, 80);
    w.select_window(10);
    // switch_window makes window 1 current without raising it above window 10, yet its output is
    // still drawn into the grid.
    w.switch_window(1);
    w.clear_window();
    // Window 1 has no frame, so text row 6 is grid row 4 + 6 = 10 and column 0 is grid column 16.
    w.set_cursor(6, 0);
    write(w, U"            1. List Instructions     ");
    test::expect_text(w.grid(), 10, 16, "            1. List Instructions     ");
    EXPECT_EQ(w.grid().at(10, 16).attr, 0x70);
    EXPECT_EQ(w.grid().at(10, 15).attr, 0x07);
}

TEST(Windows, TextAttributeAppliesToLaterTextAndClearing) {
    WindowManager w;
    w.open_window(8, 0x70, 0, U"", 0, 0, 25, 80);
    // Only later text and clearing use the new attribute. Cell (0,1) keeps 0x70, and the window
    // attribute stays 0x70 too.
    w.set_text_attribute(7);
    write(w, U"a");
    EXPECT_EQ(w.grid().at(0, 0).attr, 7);
    EXPECT_EQ(w.grid().at(0, 1).attr, 0x70);
    w.clear_window();
    EXPECT_EQ(w.grid().at(5, 5).attr, 7);
    EXPECT_EQ(w.window_info().window_attr, 0x70);
}

TEST(Windows, WindowAttributeRecoloursWholeWindowKeepingText) {
    WindowManager w;
    w.open_window(12, 0x1E, 0, U"", 1, 41, 5, 37);
    write(w, U"Enter Food 2:");
    // Every cell of the window, rows 1 to 5 and columns 41 to 77, takes the new attribute, and the
    // text is kept.
    w.set_window_attribute(7);
    test::expect_text(w.grid(), 1, 41, "Enter Food 2:");
    for (int r = 1; r < 6; ++r) EXPECT_EQ(w.grid().at(r, 60).attr, 7);
    EXPECT_EQ(w.window_info().window_attr, 7);
}

TEST(Windows, ColourValuesAreUsedAsBytes) {
    WindowManager w;
    // The attribute is kept as a byte, so -7 becomes 256 - 7 = 249.
    w.open_window(1, -7, 0, U"", 0, 0, 2, 2);
    EXPECT_EQ(w.window_info().window_attr, 249);
    EXPECT_EQ(w.grid().at(0, 0).attr, 249);
}

TEST(Windows, RunTimeErrors) {
    struct Case {
        const char* what;
        std::function<void(WindowManager&)> act;
        int number;
    };
    // A 20 + 6 = 26-row window goes past the bottom of the grid. The text area of a 3 by 78 framed
    // window allows only row 0 and columns 0 to 75, so column 76 is refused here even though the
    // deferred wrap can leave the cursor there.
    const Case cases[] = {
        {"number 0", [](WindowManager& w) { w.open_window(0, 7, 0, U"", 0, 0, 1, 1); }, err::kWindowNumber},
        {"number 128", [](WindowManager& w) { w.select_window(128); }, err::kWindowNumber},
        {"absent window", [](WindowManager& w) { w.select_window(5); }, err::kNoSuchWindow},
        {"switch to absent", [](WindowManager& w) { w.switch_window(5); }, err::kNoSuchWindow},
        {"off the screen", [](WindowManager& w) { w.open_window(3, 7, 7, U"", 20, 0, 6, 80); }, err::kWindowGeometry},
        {"cursor row",
         [](WindowManager& w) {
             w.open_window(4, 7, 7, U"", 1, 1, 3, 78);
             w.set_cursor(1, 0);
         },
         err::kCursorOutside},
        {"cursor column",
         [](WindowManager& w) {
             w.open_window(4, 7, 7, U"", 1, 1, 3, 78);
             w.set_cursor(0, 76);
         },
         err::kCursorOutside},
    };
    for (const auto& c : cases) {
        WindowManager w;
        EXPECT_EQ(error_of([&] { c.act(w); }), c.number) << c.what;
    }
}

TEST(Windows, ClosingAbsentWindowIsHarmless) {
    WindowManager w;
    w.open_window(26, 7, 7, U"ERROR", 4, 2, 19, 75);
    w.close_window(26, true);
    const Grid g = w.grid();
    // Window 25 was never opened, so nothing changes and nothing is thrown.
    w.close_window(25, true);
    EXPECT_EQ(w.grid(), g);
}

TEST(Windows, ClosingCurrentWindowMakesFrontmostCurrent) {
    WindowManager w;
    w.open_window(13, 7, 7, U"", 0, 0, 24, 80);
    w.open_window(25, 7, 7, U"", 10, 10, 7, 60);
    // Window 13, the only one left, becomes current.
    w.close_current_window();
    EXPECT_EQ(w.current(), 13);
    EXPECT_FALSE(w.is_open(25));
}

TEST(Windows, ReopeningANumberReplacesTheWindow) {
    WindowManager w;
    const Grid blank = w.grid();
    w.open_window(25, 7, 7, U"", 10, 10, 7, 60);
    // The second open replaces the first, and closing it restores the blank grid, not the first
    // window's drawing.
    w.open_window(25, 7, 7, U"", 9, 8, 7, 62);
    w.close_window(25, true);
    EXPECT_EQ(w.grid(), blank);
}

TEST(Windows, CharactersThatDoNotTakeOneCellShowAPlaceholder) {
    WindowManager w;
    w.open_window(1, 7, 0, U"", 0, 0, 1, 10);
    // The wide U+4E2D and the combining U+0301 each show as U+FFFD in a single cell. Five
    // characters written gives cursor column 5.
    write(w, U"a\u4e2db\u0301c");
    test::expect_text(w.grid(), 0, 0, "a\uFFFDb\uFFFDc");
    EXPECT_EQ(w.cursor_col(), 5);
}

TEST(Windows, SnapshotRestoresScreenAndWindows) {
    WindowManager w;
    w.open_window(8, 0x70, 0, U"", 0, 0, 25, 80);
    write(w, U"before");
    const auto snap = w.snapshot();
    // Painting every cell, closing the window and hiding the cursor all change state that restore
    // must undo.
    w.raw_grid().fill({U'#', 1});
    w.close_window(8, false);
    w.show_cursor(false);
    EXPECT_FALSE(w.screen_cursor().visible);
    w.restore(snap);
    EXPECT_EQ(w.grid(), snap.grid);
    EXPECT_TRUE(w.is_open(8));
    EXPECT_EQ(w.current(), 8);
    EXPECT_TRUE(w.screen_cursor().visible);
}

}  // namespace
}  // namespace dt
