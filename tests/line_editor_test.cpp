/*
 * Tests reading one typed line through the harness runtime. Keys are scripted on the fake
 * terminal, and read_line edits them in place at the window cursor. Each test checks the returned
 * text, what the screen shows and where the cursor ends. Enter returns the line and moves to the
 * next row; Esc returns nothing and stays put.
 */
#include "platform/console/line_editor.h"

#include <string>

#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/screen_region.h"

namespace dt {
namespace {

using test::Harness;

// A typed answer as the program reads one: at the cursor of window 7,
// whose text area is screen row 1, column 2, 5 x 37.
class LineEditor : public ::testing::Test {
protected:
    // With the text area at screen row 1, column 2, screen positions are the window position plus
    // (1, 2).
    LineEditor() { h.rt.open_window(7, 0x1F, 0, "", 1, 2, 5, 37); }
    Harness h;
};

TEST_F(LineEditor, EditsAtTheCursorAndMovesToNextRowOnEnter) {
    h.rt.set_cursor(0, 1);
    h.rt.write_text("Code:");
    // "tux", then Backspace gives "tu"; "n" gives "tun"; Home then Del gives "un"; "T" gives
    // "Tun".
    h.term.type("tux").keys({key::kBackspace}).type("n").keys({key::kHome, key::kDel}).type("T");
    // End then "a" gives "Tuna"; two Lefts put the cursor before "na", and "-" gives "Tu-na".
    h.term.keys({key::kEnd}).type("a").keys({key::kLeft, key::kLeft}).type("-").keys({key::kEnter});
    const auto line = h.rt.read_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "Tu-na");
    // The text starts at window column 0, which is blank because the cursor began at column 1.
    test::expect_text(h, 1, 2, " Code:Tu-na ");
    EXPECT_EQ(h.rt.windows().cursor_row(), 1);
    EXPECT_EQ(h.rt.windows().cursor_col(), 0);
}

TEST_F(LineEditor, EscGivesNoResultAndStaysOnItsRow) {
    h.rt.set_cursor(0, 16);
    h.term.type("len").keys({key::kEsc});
    EXPECT_FALSE(h.rt.read_line());
    EXPECT_EQ(h.rt.windows().cursor_row(), 0);
}

// 300 x's are cut to 255. With only 7 columns left, the field scrolls, and its last 7 characters
// show at screen column 32, that is 2 + 30.
TEST_F(LineEditor, KeepsAtMost255CharactersAndScrollsItsField) {
    h.rt.set_cursor(0, 30);  // a field of 7 columns
    h.term.type(std::string(300, 'x') + "\n");
    const auto line = h.rt.read_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->size(), 255u);
    test::expect_text(h, 1, 32, "xxxxxxx");
}

// 37 dashes fill the row and leave a pending wrap, so the typed field begins on window row 1,
// which is screen row 2.
TEST_F(LineEditor, AfterPendingWrapStartsOnNextRow) {
    h.rt.set_cursor(0, 0);
    h.rt.write_text(std::string(37, '-'));
    h.term.type("ab\n");
    EXPECT_EQ(*h.rt.read_line(), "ab");
    test::expect_text(h, 2, 2, "ab");
}

}  // namespace
}  // namespace dt
