/*
 * Checks drawRequirementChart and graphFoods end to end. The Chart fixture initialises a Graphics
 * for VGA, applies the chart colours, draws one chart, and reads it back through colour_at pixels
 * and the placed texts. The GraphFoods fixture starts a Harness runtime and scripts the terminal:
 * typed food codes and keys are queued ahead, and then-callbacks check the screen at each point
 * while graphFoods runs inside h.run. Those runs cover one page per candidate food, sixel images,
 * an ASCII fallback, the 'e' key, empty or unknown entries, and error 1702 when chartCombinations
 * is called with false.
 */
#include "charts/graph_foods.h"

#include <gtest/gtest.h>

#include "analysis/determine_foods.h"
#include "app/shell.h"
#include "platform/files/errors.h"
#include "support/harness.h"
#include "support/raised.h"
#include "support/screen_region.h"

namespace dt {
namespace {

using test::Harness;

// The VGA row of ChartColours gives drawing colour 5, fill 2 and background 1. These constants are
// the colours the pixel checks expect from that setup.
constexpr int kDrawing = gfx::kMagenta;  // VGA: drawing colour 5
constexpr int kFill = gfx::kGreen;
constexpr int kBackground = gfx::kBlue;

// Only calories, fatShare and proEf vary between tests. Sodium 1100 is half its requirement and
// gives the bar that reaches the " 50 -" mark.
ResultLine values(double calories, double fatShare, double proEf) {
    ResultLine v{};
    v.name = "tuna";
    v.calories = calories;
    v.fat = 34;
    v.fatShare = fatShare;
    v.proEf = proEf;
    v.cholesterol = 225;
    v.sodium = 1100;
    v.fiber = 10;
    v.protein = 45;
    return v;
}

class Chart : public ::testing::Test {
protected:
    // initialise has to succeed before setChartColours, because a fresh Graphics starts from
    // defaults of background 0 and colour 15.
    Chart() {
        EXPECT_EQ(g.initialise(gfx::kVga, gfx::kVgaHi), gfx::kOk);
        setChartColours(g, gfx::kVga);
    }
    // Matches a text by its exact pixel origin and returns null when nothing starts there, so
    // callers assert non-null before dereferencing.
    const PageText* textAt(int x, int y) const {
        for (const auto& t : g.texts())
            if (t.x == x && t.y == y) return &t;
        return nullptr;
    }
    Graphics g;
};

TEST_F(Chart, AxisBaseLineAndScaleMarks) {
    drawRequirementChart(g, values(2025, 0.5, 4.5), "lentils", "rice brown");
    // The base line covers rows 359 exactly from x 50 to 600. The pixels just outside it pin both
    // ends.
    for (int x = 50; x <= 600; ++x) ASSERT_EQ(g.colour_at(x, 359), kDrawing) << x;
    EXPECT_NE(g.colour_at(49, 359), kDrawing);
    EXPECT_NE(g.colour_at(601, 359), kDrawing);
    for (int y = 120; y <= 359; ++y) ASSERT_EQ(g.colour_at(50, y), kDrawing) << y;
    ASSERT_NE(textAt(10, 120), nullptr);
    EXPECT_EQ(textAt(10, 120)->text, U"100 -");
    ASSERT_NE(textAt(10, 240), nullptr);
    EXPECT_EQ(textAt(10, 240)->text, U" 50 -");
    ASSERT_NE(textAt(56, 422), nullptr);  // cell (7, 22)
    EXPECT_EQ(textAt(56, 422)->text, U"  With:  ");
    ASSERT_NE(textAt(136, 19), nullptr);  // cell (17, 1)
    EXPECT_EQ(textAt(136, 19)->text, U"Percent of Combination to Daily Requirement");
}

TEST_F(Chart, BarsTopsAndDepths) {
    drawRequirementChart(g, values(2025, 0.5, 4.5), "lentils", "rice brown");
    // A total equal to its requirement reaches the "100 -" mark.
    for (int x = 60; x <= 120; ++x) ASSERT_EQ(g.colour_at(x, 120), kDrawing) << x;
    // Half of it reaches the " 50 -" mark (sodium 1100 of 2200).
    for (int x = 330; x <= 390; ++x) ASSERT_EQ(g.colour_at(x, 240), kDrawing) << x;
    // Fat share 0.5: depth round(23.95) = 24; the side face ends at
    // (right + depth, bottom - depth).
    EXPECT_EQ(g.colour_at(210 + 24, 359 - 24), kDrawing);
    // Probing one pixel past the depth pins the exact rounding of the side face, not just its
    // rough size.
    EXPECT_NE(g.colour_at(210 + 25, 359 - 25), kDrawing);
    // PRO EF 4.5: depth round(21.555) = 22.
    EXPECT_EQ(g.colour_at(570 + 22, 359 - 22), kDrawing);
    EXPECT_NE(g.colour_at(570 + 23, 359 - 23), kDrawing);
    // The other bars have depth 5.
    EXPECT_EQ(g.colour_at(120 + 5, 359 - 5), kDrawing);
}

TEST_F(Chart, BarFrontUsesInterleavePattern) {
    drawRequirementChart(g, values(2025, 0.5, 4.5), "", "lentils");
    // Rows alternate CC and 33: a set bit is the fill colour, a clear bit
    // the background colour.
    EXPECT_EQ(g.colour_at(64, 200), kFill);        // row 200 % 8 = 0: CC, x % 8 = 0 set
    EXPECT_EQ(g.colour_at(66, 200), kBackground);  // x % 8 = 2 clear
    EXPECT_EQ(g.colour_at(66, 201), kFill);        // 33: x % 8 = 2 set
    EXPECT_EQ(g.colour_at(64, 201), kBackground);
}

TEST_F(Chart, BarAboveTopEdgeIsClipped) {
    // Doubling the calories puts the bar's top above the screen. The sides are clipped at row 0
    // and no error is raised.
    drawRequirementChart(g, values(2025 * 2, 0.1, 0), "", "lentils");
    // The top lies above the screen; the sides run up to row 0, no error.
    EXPECT_EQ(g.colour_at(60, 0), kDrawing);
    EXPECT_EQ(g.colour_at(120, 0), kDrawing);
}

TEST_F(Chart, FigureLinesBelowTheBars) {
    drawRequirementChart(g, values(573, 0.16, 6.0), "lentils", "rice brown");
    // Cell (7, 23) is at (56, 441); the values follow the label as one run.
    std::u32string line;
    for (const auto& t : g.texts())
        if (t.y == 441) line += t.text;
    EXPECT_EQ(line, U"  Percent Calories from Fat: 0.16  Protein Efficiency:   6.0");
    std::u32string with;
    for (const auto& t : g.texts())
        if (t.y == 422) with += t.text;
    EXPECT_EQ(with, U"  With:  tuna   lentils   rice brown");
}

TEST(ChartColours, EveryAdapterRow) {
    struct Case {
        int driver, pattern, fill, background, colour;
    };
    // Defaults after initialisation: background 0, drawing colour 15.
    const Case cases[] = {
        {gfx::kCga, 9, 2, 3, 15},     {gfx::kMcga, 9, 2, 3, 15},   {gfx::kAtt400, 9, 2, 3, 15},
        {gfx::kHercMono, 9, 2, 0, 7}, {gfx::kEgaMono, 9, 7, 0, 7}, {gfx::kEga, 9, 2, 1, 3},
        {gfx::kVga, 9, 2, 1, 5},      {gfx::kEga64, 9, 2, 5, 2},   {gfx::kIbm8514, 9, 2, 5, 2},
        {gfx::kPc3270, 9, 2, 5, 2},
    };
    for (const auto& c : cases) {
        // A fresh Graphics per row stops one driver's colours from leaking into the next.
        // initialise always uses VGA, so only the driver passed to setChartColours changes the
        // result.
        Graphics g;
        ASSERT_EQ(g.initialise(gfx::kVga, gfx::kVgaHi), gfx::kOk);
        setChartColours(g, c.driver);
        EXPECT_EQ(g.fill_pattern(), c.pattern) << c.driver;
        EXPECT_EQ(g.fill_colour(), c.fill) << c.driver;
        EXPECT_EQ(g.background(), c.background) << c.driver;
        EXPECT_EQ(g.colour(), c.colour) << c.driver;
    }
}

class GraphFoods : public ::testing::Test {
protected:
    GraphFoods() { startUp(h.rt); }
    // Types the two food codes, each followed by Enter, and then six exclusion answers. Defaulted
    // empty answers type a bare Enter.
    void enter(std::string_view first, std::string_view second, std::array<std::string_view, 6> exclusions = {}) {
        h.term.type(first).type("\n").type(second).type("\n");
        for (auto e : exclusions) h.term.type(e).type("\n");
    }
    Harness h;
};

TEST_F(GraphFoods, OnePagePerCandidateThenThePromptInWindow12) {
    // The exclusions leave eleven candidate foods, each drawn on its own page, and the callbacks
    // count those pages.
    enter("tun", "sal", {"m", "d", "l", "g", "v", "s"});
    const char* expected[] = {"egg white",   "sunflower seeds", "peanut butter",  "peanuts",
                              "cashews",     "sesame seeds",    "pistachio nuts", "black walnuts",
                              "brazil nuts", "wheat germ",      "brewers yeast"};
    int page = 0;
    for (const char* name : expected) {
        h.term.then([&, name] {
            // "  With:  " stands in cell (22, 7), the names after it.
            const std::string with = "  With:  " + std::string(name) + "   tuna   salmon";
            SCOPED_TRACE(page);
            test::expect_text(h, 22, 7, with);
            test::expect_text(h, 24, 7, "  PRESS 'e' TO END; ENTER KEY TO CONTINUE GRAPHS");
            // The adapter's number stands on the first page only.
            EXPECT_EQ(h.cells(0, 0, 1) == "9", page == 0) << page;
            EXPECT_FALSE(h.term.cursor().visible) << "no cursor on a chart page, " << page;
            ++page;
        });
        h.term.keys({page % 2 ? key::kEnter : ' '});
    }
    h.term.then([&] {
        // Back in text as before graphics: windows 8, 7 and 12 blank in
        // attribute 7 over the code list, the prompt in window 12.
        test::expect_text(h, 1, 41, "  SPACE BAR:RE-ENTER  ESC:END", 7);
        for (int r = 1; r <= 5; ++r) {
            SCOPED_TRACE(r);
            test::expect_text(h, r, 2, std::string(37, ' '), 7);
        }
        test::expect_text(h, 8, 0, std::string(80, ' '), 7);
        EXPECT_TRUE(h.term.cursor().visible);
    });
    // graphFoods runs against the queued script. page reaching 11 shows that every page callback
    // ran.
    h.run([&] { graphFoods(h.rt); });
    EXPECT_EQ(page, 11);
    EXPECT_TRUE(h.term.script_done());
}

TEST_F(GraphFoods, PagesAsImagesWhereTheTerminalShowsThem) {
    // With an image area, each page goes out as 800 by 480 sixels. Row 24 is filled in the page's
    // blue, and the image is removed once, after the last page.
    h.term.image_area = ImageArea{ImageProtocol::sixel, 800, 480, 24};
    enter("tun", "sal", {"m", "d", "l", "g", "v", "s"});
    for (int page = 0; page < 11; ++page) {
        h.term.then([&, page] {
            EXPECT_EQ(h.term.images_shown, page + 1);
            EXPECT_TRUE(h.term.image.starts_with("\x1bP0;1;0q\"1;1;800;480")) << "the page's sixels for the area";
            EXPECT_EQ(h.term.image_rest.attr, make_attr(gfx::kLightGrey, kBackground))
                << "the last row in the page's blue";
            EXPECT_FALSE(h.term.cursor().visible);
            EXPECT_EQ(h.term.images_removed, 0);
        });
        h.term.keys({key::kEnter});
    }
    h.term.then([&] {
        EXPECT_EQ(h.term.images_removed, 1);
        test::expect_text(h, 1, 41, "  SPACE BAR:RE-ENTER  ESC:END");
    });
    h.run([&] { graphFoods(h.rt); });
    EXPECT_TRUE(h.term.script_done());
}

TEST_F(GraphFoods, PagesInAsciiWhereTheTerminalShowsNoUnicode) {
    // Without Unicode, every cell must be printable ASCII. More than 200 non-blank cells show that
    // the bars were still drawn.
    h.term.unicode = false;
    enter("tun", "sal");
    h.term.then([&] {
        int drawn = 0;
        for (int r = 0; r < kScreenRows; ++r)
            for (int c = 0; c < kScreenCols; ++c) {
                const char32_t ch = h.term.screen().at(r, c).ch;
                EXPECT_TRUE(ch >= U' ' && ch < 0x7F)
                    << "U+" << std::hex << static_cast<unsigned>(ch) << " at " << std::dec << r << "," << c;
                if (ch != U' ') ++drawn;
            }
        EXPECT_GT(drawn, 200) << "the bars are drawn in characters\n" << h.dump();
        test::expect_text(h, 24, 7, "  PRESS 'e' TO END; ENTER KEY TO CONTINUE GRAPHS");
    });
    h.term.keys({'e'});
    h.run([&] { graphFoods(h.rt); });
}

TEST_F(GraphFoods, EOnAPageStartsANewEntry) {
    enter("tun", "sal");
    // A space moves past the first page, and an uppercase 'E' ends the charts and goes back to
    // entering Food 1.
    h.term.keys({' ', 'E'});
    h.term.then([&] {
        test::expect_text(h, 1, 3, "Enter Food 1:");
        test::expect_text(h, 6, 0, "   Type foods ");
    });
    h.run([&] { graphFoods(h.rt); });
    EXPECT_TRUE(h.term.script_done());
}

TEST_F(GraphFoods, EmptySecondFoodGivesPromptWithoutGraphics) {
    enter("tun", "");
    h.term.then([&] { test::expect_text(h, 1, 41, "  SPACE BAR:RE-ENTER  ESC:END"); });
    // An empty second food leads straight to the prompt. Esc there throws ReturnToMenu, which the
    // test catches.
    h.term.keys({key::kEsc});
    bool left = false;
    h.run([&] {
        try {
            graphFoods(h.rt);
        } catch (const ReturnToMenu&) {
            left = true;
        }
    });
    EXPECT_TRUE(left);
}

TEST_F(GraphFoods, UnknownCodeGivesPromptInEntryWindow) {
    // An unknown code leads to the prompt, drawn in the entry window instead of window 12.
    h.term.type("zzz\n");
    // The prompt clears the entry window it lands in.
    h.term.then([&] { test::expect_text(h, 1, 2, "  SPACE BAR:RE-ENTER  ESC:END"); });
    h.run([&] { graphFoods(h.rt); });
    EXPECT_TRUE(h.term.script_done());
}

TEST_F(GraphFoods, NoGraphicsHardwareIsError1702WithTextScreenRestored) {
    h.rt.select_window(12);
    const Grid before = h.screen();
    FoodEntry entry{"tuna", "salmon", {}};
    // After error 1702, the screen must equal the one taken before the call, which shows the text
    // screen was put back.
    EXPECT_EQ(test::raised_error([&] { chartCombinations(h.rt, entry, false); }), 1702);
    EXPECT_EQ(h.screen(), before);
}

}  // namespace
}  // namespace dt
