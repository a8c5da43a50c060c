// A few rows of the screen written as they look: the characters of the
// cells, and their colours as one letter a cell with a legend. A failure
// prints the region as it is, ready to paste into the test.
//
//   expect_region(h, 2, 1, R"(
//   abc |
//   def |
//   )", R"(
//   mrrm
//   rmmm
//   )", {{'m', 0x1F}, {'r', 0x71}});
//
// Each text row ends with '|', so that blanks at its end show; the first
// line of a literal may be left empty. Colour rows have a letter for every
// cell of the text row beside them.
#pragma once

#include <source_location>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/screen.h"

namespace dt::test {

struct Harness;

// Colour letters and the attributes they stand for.
using Legend = std::vector<std::pair<char, int>>;

// Whether the cells from (row, col) on hold `text`, and with `colours` the
// attributes too.
::testing::AssertionResult region_matches(const Grid& grid, int row, int col, std::string_view text,
                                          std::string_view colours = {}, const Legend& legend = {});

// The same as a non-fatal expectation on the harness's screen, reported at
// the caller's line.
void expect_region(const Harness& h, int row, int col, std::string_view text, std::string_view colours = {},
                   const Legend& legend = {}, std::source_location where = std::source_location::current());

}  // namespace dt::test
