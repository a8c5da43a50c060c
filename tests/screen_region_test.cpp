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
    g.at(2, 2).attr = 0x71;
    return g;
}

const Legend kLegend = {{'m', 0x1F}, {'r', 0x71}};

TEST(ScreenRegion, MatchesTextAndColours) {
    EXPECT_TRUE(region_matches(sample(), 2, 1, R"(
abc |
dé|
)",
                               R"(
mrmm
mm
)",
                               kLegend));
    EXPECT_TRUE(region_matches(sample(), 2, 1, "abc |\ndé|"));
    EXPECT_TRUE(region_matches(sample(), 2, 0, " a|"));  // the blanks of a fresh grid
}

TEST(ScreenRegion, AFailurePrintsTheRegionReadyToPaste) {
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
    EXPECT_NE(message.find("  row 2: expected \"abd \" mmmm\n"
                           "         is \"abc \" mrmm\n"),
              std::string::npos)
        << message;
    EXPECT_EQ(message.find("row 3:"), std::string::npos) << "only rows that differ are listed\n" << message;
    EXPECT_NE(message.find("expect_region(h, 2, 1, R\"(\n"
                           "abc |\n"
                           "dé|\n"
                           ")\", R\"(\n"
                           "mrmm\n"
                           "mm\n"
                           ")\", {{'m', 0x1F}, {'r', 0x71}});\n"),
              std::string::npos)
        << message;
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
    EXPECT_FALSE(region_matches(sample(), 2, 1, "abc |", "mmmm", kLegend));
    EXPECT_TRUE(region_matches(sample(), 2, 1, "abc |", "mrmm", kLegend));
}

TEST(ScreenRegion, MalformedExpectationsFailAndSayWhy) {
    struct Case {
        const char* text;
        const char* colours;
        const char* says;
    };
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
    EXPECT_EQ(std::string(region_matches(sample(), 24, 78, "abc|").message()), "the region runs off the screen");
    EXPECT_EQ(std::string(region_matches(sample(), 24, 0, "a|\nb|").message()), "the region runs off the screen");
}

TEST(ScreenRegion, ExpectRegionReportsAtTheCallersLine) {
    Harness h;
    h.rt.write_text("hello");
    expect_region(h, 0, 0, "hello |");
    EXPECT_NONFATAL_FAILURE(expect_region(h, 0, 0, "help|"), "expect_region(h, 0, 0, R\"(\nhell|\n");

    ::testing::TestPartResultArray failures;
    int line = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        expect_region(h, 0, 0, "help|"), line = __LINE__;
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_STREQ(failures.GetTestPartResult(0).file_name(), __FILE__);
    EXPECT_EQ(failures.GetTestPartResult(0).line_number(), line);
}

}  // namespace
}  // namespace dt::test
