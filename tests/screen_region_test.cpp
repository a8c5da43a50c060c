/*
 * Tests the screen checks the other tests rely on. region_matches compares a block of rows against
 * a Grid or a Shown screen with a cursor. The rows are written as text ending in '|', with
 * optional colour-letter rows, a legend and an optional default letter. text_matches checks one
 * run of text and, optionally, a single colour. On a mismatch each returns a failing
 * AssertionResult whose message lists the differing rows, gives a call ready to paste that
 * reproduces the screen as it is, and dumps the whole screen; a malformed expectation fails with a
 * one-line reason instead. expect_text and expect_region wrap these for a Harness or its terminal
 * and report non-fatal failures at the caller's line.
 */
#include "support/screen_region.h"

#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/harness.h"

namespace dt::test {
namespace {

// "abc " on row 2 from column 1 in 0x1F with "b" in 0x71, and "dé" below.
Grid sample() {
    Grid g;
    const char32_t* rows[] = {U"abc ", U"dé"};
    for (int r = 0; r < 2; ++r)
        for (int i = 0; rows[r][i] != 0; ++i) g.at(2 + r, 1 + i) = Cell{rows[r][i], 0x1F};
    // Only the cell at row 2, column 2 holds 'b', so that is the one cell of the top row in 0x71.
    g.at(2, 2).attr = 0x71;
    return g;
}

// Each letter maps to an attribute, so the colour row "mrmm" reads 0x1F, 0x71, 0x1F, 0x1F for the
// four cells of "abc ".
const Legend kLegend = {{'m', 0x1F}, {'r', 0x71}};

TEST(ScreenRegion, MatchesTextAndColours) {
    // The '|' closes each text row, so the blank after "abc" is part of the region. The leading
    // newline of a raw string is not a row, since the plain form below, written without it,
    // matches as well.
    EXPECT_TRUE(region_matches(sample(), 2, 1, R"(
abc |
dé|
)",
                               R"(
mrmm
mm
)",
                               kLegend));
    // With no colour rows and no legend only the characters are compared, so the 0x71 cell under
    // 'b' does not matter.
    EXPECT_TRUE(region_matches(sample(), 2, 1, "abc |\ndé|"));
    // Column 0 of row 2 was never written, yet it compares equal to a blank.
    EXPECT_TRUE(region_matches(sample(), 2, 0, " a|"));  // the blanks of a fresh grid
}

TEST(ScreenRegion, AFailurePrintsTheRegionReadyToPaste) {
    // Only 'd' against 'c' differs in the text, and "mmmm" differs from the cells at 'b', which is
    // 0x71.
    const auto result = region_matches(sample(), 2, 1, R"(
abd |
dé|
)",
                                       R"(
mmmm
mm
)",
                                       kLegend);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    // A differing row prints the expected text and colour letters, with what the screen holds
    // aligned below it.
    EXPECT_NE(message.find("  row 2: expected \"abd \" mmmm\n"
                           "         is \"abc \" mrmm\n"),
              std::string::npos)
        << message;
    // Row 3 matches in both text and colours, so it is left out of the listing.
    EXPECT_EQ(message.find("row 3:"), std::string::npos) << "only rows that differ are listed\n" << message;
    // The paste-ready call rebuilds the region from the screen itself, with the actual letters
    // "mrmm" and the legend written back in C++ form.
    EXPECT_NE(message.find("expect_region(h, 2, 1, R\"(\n"
                           "abc |\n"
                           "dé|\n"
                           ")\", R\"(\n"
                           "mrmm\n"
                           "mm\n"
                           ")\", {{'m', 0x1F}, {'r', 0x71}});\n"),
              std::string::npos)
        << message;
    // The dump of the whole screen follows, each row prefixed by its number and '|'.
    EXPECT_NE(message.find(" 2| abc "), std::string::npos) << "the whole screen follows\n" << message;
}

TEST(ScreenRegion, ColoursOutsideTheLegendGetSpareLetters) {
    // 0x07 (the blank grid) is in no legend: it takes the first letter free.
    const auto result = region_matches(sample(), 2, 0, " a|", "mm", {{'a', 0x1F}, {'m', 0x71}});
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("R\"(\nba\n)\", {{'b', 0x07}, {'a', 0x1F}});"), std::string::npos)
        << result.message();
}

TEST(ScreenRegion, ColoursAloneCanDiffer) {
    // The text matches in both checks, so only the colour given for 'b' decides the result.
    EXPECT_FALSE(region_matches(sample(), 2, 1, "abc |", "mmmm", kLegend));
    EXPECT_TRUE(region_matches(sample(), 2, 1, "abc |", "mrmm", kLegend));
}

TEST(ScreenRegion, MalformedExpectationsFailAndSayWhy) {
    struct Case {
        const char* text;
        const char* colours;
        const char* says;
    };
    // Each row pairs a malformed expectation with the exact message it must fail with. A text row
    // must end with '|'; the colour rows must equal the text rows in number and hold one letter
    // per cell (here 4, for "abc "); and every letter must be in the legend.
    const Case cases[] = {
        {"abc ", "", "text row 0 does not end with '|'"},
        {"ab|c", "", "text row 0 does not end with '|'"},
        {"", "", "the region has no rows"},
        {"abc |", "mrmm\nmm", "1 text rows but 2 colour rows"},
        {"abc |", "mrm", "colour row 0 has 3 letters for 4 cells"},
        {"abc |", "mxmm", "the letter 'x' is not in the legend"},
    };
    for (const auto& c : cases) {
        const auto result = region_matches(sample(), 2, 1, c.text, c.colours, kLegend);
        EXPECT_FALSE(result) << c.text;
        EXPECT_EQ(std::string(result.message()), c.says) << c.text;
    }
    // Three cells from column 78 would reach column 80, and two rows from row 24 would reach row
    // 25; both count as off the screen.
    EXPECT_EQ(std::string(region_matches(sample(), 24, 78, "abc|").message()), "the region runs off the screen");
    EXPECT_EQ(std::string(region_matches(sample(), 24, 0, "a|\nb|").message()), "the region runs off the screen");
}

TEST(ScreenRegion, ADefaultLetterStandsForBlankAndMissingLetters) {
    const Legend legend = {{'m', 0x1F}, {'r', 0x71}};
    // With default letter 'm', blank and missing letters take 'm'. So " r" gives m r m m for "abc
    // ", and the empty second colour row gives m m for "dé".
    EXPECT_TRUE(region_matches(sample(), 2, 1, R"(
abc |
dé|
)",
                               R"(
 r

)",
                               legend, 'm'));
    EXPECT_TRUE(region_matches(sample(), 3, 1, "dé|", "", legend, 'm'));  // no colour rows: all in it
    // With every cell taken as 'm' (0x1F), the 0x71 cell under 'b' fails the match.
    EXPECT_FALSE(region_matches(sample(), 2, 1, "abc |", "", legend, 'm'));
    // "r" puts 0x71 on the 'a', which is 0x1F.
    EXPECT_FALSE(region_matches(sample(), 2, 1, "abc |", "r", legend, 'm'));
    // The default letter must itself be in the legend.
    EXPECT_EQ(std::string(region_matches(sample(), 2, 1, "abc |", "", legend, 'x').message()),
              "the default letter 'x' is not in the legend");
    // Too many letters still fail even though a default fills rows that are short.
    EXPECT_EQ(std::string(region_matches(sample(), 2, 1, "abc |", " r   ", legend, 'm').message()),
              "colour row 0 has 5 letters for 4 cells");
}

TEST(ScreenRegion, AFailureWithADefaultLetterPrintsOnlyTheOtherLetters) {
    // The default colour is left out of the printed colour rows. For "abc " only the 0x71 'b', new
    // to the legend, prints, as 'a' at offset 1; the trailing default cells print nothing, and the
    // row of "dé" prints empty.
    const auto result = region_matches(sample(), 2, 1, "abd |\ndé|", "", {{'m', 0x1F}}, 'm');
    ASSERT_FALSE(result);
    EXPECT_NE(
        std::string(result.message())
            .find("expect_region(h, 2, 1, R\"(\nabc |\ndé|\n)\", R\"(\n a\n\n)\", {{'m', 0x1F}, {'a', 0x71}}, 'm');"),
        std::string::npos)
        << result.message();
    // When every cell has the default colour, the colour rows print as "".
    const auto plain = region_matches(sample(), 3, 1, "dx|", "", {{'m', 0x1F}}, 'm');
    EXPECT_NE(std::string(plain.message()).find("R\"(\ndé|\n)\", \"\", {{'m', 0x1F}}, 'm');"), std::string::npos)
        << plain.message();
}

// The sample with the cursor on its 'c'.
Shown with_cursor(const Grid& g, ScreenCursor cursor = {2, 3, true}) {
    // Shown pairs the grid with a cursor, which region_matches compares against a caret line.
    Shown shown(g);
    shown.cursor = cursor;
    return shown;
}

TEST(ScreenRegion, ACaretLineMarksTheCursor) {
    const Grid g = sample();
    // The caret stands two cells into a row that begins at column 1, so it marks column 3, the
    // 'c'.
    const char* marked = R"(
abc |
  ^
dé|
)";
    EXPECT_TRUE(region_matches(with_cursor(g), 2, 1, marked));
    EXPECT_TRUE(region_matches(with_cursor(g, {9, 9, true}), 2, 1, "abc |"))  // unmarked: not checked
        << "a region without a mark leaves the cursor alone";

    struct Case {
        Shown shown;
        const char* says;
    };
    // A wrong column, a hidden cursor (third field false) and a Shown built without a cursor each
    // fail and say which.
    const Case cases[] = {
        {with_cursor(g, {2, 2, true}), "  cursor: expected at row 2, column 3; it is at row 2, column 2\n"},
        {with_cursor(g, {2, 3, false}), "  cursor: expected at row 2, column 3; it is hidden\n"},
        {Shown(g), "  cursor: expected at row 2, column 3; this screen has no cursor to compare\n"},
    };
    for (const auto& c : cases) {
        const auto result = region_matches(c.shown, 2, 1, marked);
        ASSERT_FALSE(result) << c.says;
        EXPECT_NE(std::string(result.message()).find(c.says), std::string::npos) << result.message();
    }
}

TEST(ScreenRegion, AFailurePrintsTheCursorWhereItStandsInTheRegion) {
    const Grid g = sample();
    // Row 3, column 2 lies inside the two-row region, one cell into its second row, so the paste
    // puts " ^" under "dé|".
    const auto result = region_matches(with_cursor(g, {3, 2, true}), 2, 1, "abd |\ndé|");
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("R\"(\nabc |\ndé|\n ^\n)\""), std::string::npos) << result.message();
    EXPECT_NE(std::string(result.message()).find("the cursor is at row 3, column 2\n"), std::string::npos);
}

TEST(ScreenRegion, MisplacedCursorMarksFailAndSayWhy) {
    struct Case {
        const char* text;
        const char* says;
    };
    // A mark needs a text row above it, may appear once per region, and must fall within that
    // row's 4 cells; offset 4 is past "abc ". A line with other characters besides the '^' is read
    // as a text row.
    const Case cases[] = {
        {" ^\nabc |", "the cursor mark has no text row above it"},
        {"abc |\n^\n^", "the cursor is marked twice"},
        {"abc |\n    ^", "the cursor mark stands beyond its row"},
        {"abc |\n ^ x", "text row 1 does not end with '|'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(region_matches(with_cursor(sample()), 2, 1, c.text).message()), c.says) << c.text;
}

TEST(ScreenRegion, TextTakesItsWidthFromItself) {
    const Grid g = sample();
    // The width is the length of the text, so "abc " checks 4 cells; without an attribute, colours
    // are not compared.
    EXPECT_TRUE(text_matches(g, 2, 1, "abc "));
    EXPECT_TRUE(text_matches(g, 3, 1, "dé", 0x1F));
    EXPECT_TRUE(text_matches(g, 2, 2, "b", 0x71));
    EXPECT_FALSE(text_matches(g, 2, 1, "abc", 0x1F));  // one cell of it is 0x71
    // Row 2, column 4 holds the blank of "abc ", not 'd'.
    EXPECT_FALSE(text_matches(g, 2, 1, "abcd"));
    // "ab" from column 79 needs column 80, and row 25 is off the screen as well. An empty text is
    // refused rather than passing with nothing checked.
    EXPECT_EQ(std::string(text_matches(g, 2, 79, "ab").message()), "the text runs off the screen");
    EXPECT_EQ(std::string(text_matches(g, 25, 0, "a").message()), "the text runs off the screen");
    EXPECT_EQ(std::string(text_matches(g, 2, 1, "").message()), "the text is empty");
}

TEST(ScreenRegion, ATextFailurePrintsTheCheckReadyToPaste) {
    const Grid g = sample();
    struct Case {
        const char* name;
        ::testing::AssertionResult result;
        const char* says;
    };
    // Each case pairs a failure with a piece its message must hold: the expected and actual text
    // aligned under "row R, column C:", the colour after "in" when one was asked for, and a
    // paste-ready expect_text.
    const Case cases[] = {
        {"text", text_matches(g, 3, 1, "de"),
         "row 3, column 1: expected \"de\"\n"
         "                 is       \"dé\"\n"
         "as it is, ready to paste:\n"
         "expect_text(h, 3, 1, \"dé\");\n"
         "the whole screen:\n"},
        {"one colour", text_matches(g, 3, 1, "dé", 0x71),
         "expected \"dé\" in 0x71\n"
         "                 is       \"dé\" in 0x1F\n"
         "as it is, ready to paste:\n"
         "expect_text(h, 3, 1, \"dé\", 0x1F);\n"},
        {"mixed colours", text_matches(g, 2, 1, "abc", 0x1F),
         "is       \"abc\" in aba {{'a', 0x1F}, {'b', 0x71}}\n"
         "as it is, ready to paste:\n"
         "expect_region(h, 2, 1, R\"(\nabc|\n)\", R\"(\naba\n)\", {{'a', 0x1F}, {'b', 0x71}});\n"},
        {"quotes", text_matches(g, 2, 1, "\"b\\"), "is       \"abc\"\n"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.result) << c.name;
        EXPECT_NE(std::string(c.result.message()).find(c.says), std::string::npos) << c.name << "\n"
                                                                                   << c.result.message();
    }
    // The expected text, a quote, 'b' and a backslash, is printed with its quote and backslash
    // escaped, so the message reads as a C++ literal.
    EXPECT_NE(std::string(cases[3].result.message()).find("expected \"\\\"b\\\\\""), std::string::npos)
        << "quotes and backslashes are escaped\n"
        << cases[3].result.message();
}

TEST(ScreenRegion, ExpectTextReadsTheHarnessAndTheTerminal) {
    Harness h;
    // write_text leaves "hello" at row 0, column 0 in 0x07, with a blank cell after it.
    h.rt.write_text("hello");
    expect_text(h, 0, 0, "hello ");
    expect_text(h, 0, 0, "hello", 0x07);
    // expect_text fails without ending the test. Its paste takes 4 cells, the width of "help",
    // hence "hell".
    EXPECT_NONFATAL_FAILURE(expect_text(h, 0, 0, "help"), "expect_text(h, 0, 0, \"hell\");");
    expect_region(h, 0, 0, "hello |\n     ^");  // the cursor waits after the text
    h.rt.refresh();
    // The same region is read from the terminal side, h.term, after refresh().
    expect_region(h.term, 0, 0, "hello |\n     ^");
}

TEST(ScreenRegion, ExpectRegionReportsAtTheCallersLine) {
    Harness h;
    h.rt.write_text("hello");
    expect_region(h, 0, 0, "hello |");
    EXPECT_NONFATAL_FAILURE(expect_region(h, 0, 0, "help|"), "expect_region(h, 0, 0, R\"(\nhell|\n");

    ::testing::TestPartResultArray failures;
    // The comma operator captures __LINE__ on the same line as the call, which is the line the
    // failure must report.
    int line = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        expect_region(h, 0, 0, "help|"), line = __LINE__;
    }
    // There is one failure, placed in this file at the call's line rather than at a line inside
    // the helper.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_STREQ(failures.GetTestPartResult(0).file_name(), __FILE__);
    EXPECT_EQ(failures.GetTestPartResult(0).line_number(), line);
}

}  // namespace
}  // namespace dt::test
