// Screen checks written as the screen looks, so nobody counts widths.
//
// One run of text, its width taken from the text, the colour optional:
//
//   expect_text(h, 18, 12, "Enter 'cls' (clearscreen) below");
//   expect_text(h, 1, 41, "  SPACE BAR:RE-ENTER  ESC:END", 0x07);
//
// A few rows: the characters of the cells, their colours as one letter a
// cell with a legend, and the cursor as a '^' under its cell:
//
//   expect_region(h, 2, 1, R"(
//   abc |
//    ^
//   def |
//   )", R"(
//   mrrm
//   rmmm
//   )", {{'m', 0x1F}, {'r', 0x71}});
//
// Each text row ends with '|', so that blanks at its end show; the first
// line of a literal may be left empty. Colour rows have a letter for every
// cell of the text row beside them; with a default letter, a blank or a
// missing letter at the end of a colour row stands for it, and no colour
// rows at all mean every cell is in it. The cursor is checked only where
// a '^' line marks it. A failure prints the screen as it is in the same
// form, ready to paste into the test.
#pragma once

#include <optional>
#include <source_location>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/screen.h"

namespace dt {
class ScriptedTerminal;
}

namespace dt::test {

struct Harness;

// What a check reads: the cells, and the cursor where the source knows it.
struct Shown {
    Shown(const Harness& h);           // the screen as it is now
    Shown(const ScriptedTerminal& t);  // the screen as last presented
    Shown(const Grid& g) : grid(g) {}  // cells without a cursor
    const Grid& grid;
    std::optional<ScreenCursor> cursor;
};

// Colour letters and the attributes they stand for.
using Legend = std::vector<std::pair<char, int>>;

// Whether the cells from (row, col) on hold `text`, and with `colours` (or
// a default letter) the attributes too.
::testing::AssertionResult region_matches(const Shown& shown, int row, int col, std::string_view text,
                                          std::string_view colours = {}, const Legend& legend = {},
                                          char default_letter = 0);

// The same as a non-fatal expectation, reported at the caller's line.
void expect_region(const Shown& shown, int row, int col, std::string_view text, std::string_view colours = {},
                   const Legend& legend = {}, char default_letter = 0,
                   std::source_location where = std::source_location::current());

// Whether the cells from (row, col) on hold `text`, all in `attr` if given.
::testing::AssertionResult text_matches(const Shown& shown, int row, int col, std::string_view text,
                                        std::optional<int> attr = {});

void expect_text(const Shown& shown, int row, int col, std::string_view text, std::optional<int> attr = {},
                 std::source_location where = std::source_location::current());

}  // namespace dt::test
