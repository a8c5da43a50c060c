// The graphics library: results, state, and the pixels each operation paints.
#include "platform/graphics/graphics.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/font8x8.h"

namespace dt {
namespace {

using Point = std::pair<int, int>;

// Opens a page by auto-detection, which on default hardware yields 640 by 480 in high-resolution
// VGA. The result is checked with EXPECT rather than ASSERT, because a fatal assertion cannot
// return from a helper that returns a value.
Graphics open_page() {
    Graphics g;
    EXPECT_EQ(g.initialise(gfx::kDetect, 0, ""), gfx::kOk);
    return g;
}

// Every pixel of the page whose stored index is `index`.
std::set<Point> pixels_of(const Graphics& g, int index) {
    // Scans every coordinate from 0 to max_x and max_y inclusive, so on a 640 by 480 page it calls
    // index_at 307,200 times. A closed page scans nothing, because both limits then fall below
    // zero.
    std::set<Point> out;
    for (int y = 0; y <= g.max_y(); ++y)
        for (int x = 0; x <= g.max_x(); ++x)
            if (g.index_at(x, y) == index) out.insert({x, y});
    return out;
}

// Counts over the flat buffer from pixels() rather than by coordinates. A fresh page therefore
// counts 640 × 480 = 307,200 for index 0.
std::size_t count_of(const Graphics& g, int index) {
    const auto px = g.pixels();
    return static_cast<std::size_t>(std::count(px.begin(), px.end(), index));
}

// Reproduces the interleave bitmap independently of the library. Row y % 8 selects a byte and
// column x % 8 selects a bit, with the most significant bit as the leftmost pixel. For example,
// (10, 3) reads kRows[3] & (0x80 >> 2). Because of this, the pattern repeats every 8 pixels from
// the page origin.
bool interleave_bit(int x, int y) {
    static constexpr std::uint8_t kRows[8] = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};
    return (kRows[y % 8] & (0x80 >> (x % 8))) != 0;
}

// ---- results and state -------------------------------------------------

TEST(GraphicsResults, EveryOperationOutsideGraphicsIsNotInitialised) {
    // Each operation is paired with its name so that a failure reports which call misbehaved.
    // max_x and max_y are included because they are also expected to report the not-initialised
    // result.
    const std::vector<std::pair<const char*, std::function<int(Graphics&)>>> ops = {
        {"set_fill_style", [](Graphics& g) { return g.set_fill_style(gfx::kSolidFill, 2); }},
        {"set_user_fill_pattern", [](Graphics& g) { return g.set_user_fill_pattern({}, 2); }},
        {"set_background", [](Graphics& g) { return g.set_background(1); }},
        {"set_colour", [](Graphics& g) { return g.set_colour(5); }},
        {"move_to", [](Graphics& g) { return g.move_to(10, 10); }},
        {"line", [](Graphics& g) { return g.line(0, 0, 10, 10); }},
        {"bar_3d", [](Graphics& g) { return g.bar_3d(10, 10, 20, 20, 5, true); }},
        {"write_text", [](Graphics& g) { return g.write_text("9"); }},
        {"clear", [](Graphics& g) { return g.clear(); }},
        {"max_x", [](Graphics& g) { return g.max_x(); }},
        {"max_y", [](Graphics& g) { return g.max_y(); }},
        {"close", [](Graphics& g) { return g.close(); }},
    };
    // Every operation is tried on three pages that were never properly opened: one that was never
    // initialised, one opened and closed again, and one whose initialisation failed. Each page is
    // fresh, so one call's result cannot affect the next.
    for (const auto& [name, op] : ops) {
        Graphics never;
        EXPECT_EQ(op(never), gfx::kNotInitialised) << name << " before initialisation";
        // close is itself one of the listed operations, so closing this page a second time must
        // also report kNotInitialised.
        Graphics closed = open_page();
        ASSERT_EQ(closed.close(), gfx::kOk);
        EXPECT_EQ(op(closed), gfx::kNotInitialised) << name << " after closing";
        Graphics failed;
        // Mode 7 is outside the three VGA modes, so initialisation is rejected with kInvalidMode
        // and must leave the object unopened.
        ASSERT_EQ(failed.initialise(gfx::kVga, 7, ""), gfx::kInvalidMode);
        EXPECT_EQ(op(failed), gfx::kNotInitialised) << name << " after a failed initialisation";
    }
}

// A default-constructed Graphics behaves as if a VGA adapter were present, so detection reports
// the high-resolution mode.
TEST(GraphicsResults, DetectsVgaInHighResolution) {
    Graphics g;
    Adapter a = g.detect();
    EXPECT_EQ(a.driver, gfx::kVga);
    EXPECT_EQ(a.mode, gfx::kVgaHi);
}

// Each case lists the expected result and the resulting max_y; max_x follows from the result. A
// failed initialisation must leave both limits at -1, which is what the table expects.
TEST(GraphicsResults, InitialisationByDriverAndMode) {
    struct Case {
        int driver, mode, result, max_y;
    };
    // The width is always 640, and the mode alone sets the height: 480, 350 or 200 rows, so max_y
    // is 479, 349 or 199. EGA, CGA and PC3270 are valid driver numbers, but this emulated hardware
    // has none of them, so they report kNotDetected instead of kInvalidDriver.
    const Case cases[] = {
        {gfx::kDetect, 0, gfx::kOk, 479},  // detection ignores the mode asked for
        {gfx::kDetect, 99, gfx::kOk, 479},
        {gfx::kVga, gfx::kVgaHi, gfx::kOk, 479},
        {gfx::kVga, gfx::kVgaMed, gfx::kOk, 349},
        {gfx::kVga, gfx::kVgaLo, gfx::kOk, 199},
        {gfx::kVga, 3, gfx::kInvalidMode, -1},
        {gfx::kVga, -1, gfx::kInvalidMode, -1},
        {11, 0, gfx::kInvalidDriver, -1},
        {-1, 0, gfx::kInvalidDriver, -1},
        {-2, 0, gfx::kInvalidDriver, -1},
        {gfx::kEga, 1, gfx::kNotDetected, -1},  // a valid driver, but no such adapter here
        {gfx::kCga, 0, gfx::kNotDetected, -1},
        {gfx::kPc3270, 0, gfx::kNotDetected, -1},
    };
    for (const Case& c : cases) {
        Graphics g;
        EXPECT_EQ(g.initialise(c.driver, c.mode, ""), c.result) << c.driver << "/" << c.mode;
        EXPECT_EQ(g.max_y(), c.max_y) << c.driver << "/" << c.mode;
        EXPECT_EQ(g.max_x(), c.result == gfx::kOk ? 639 : -1) << c.driver << "/" << c.mode;
    }
}

// Constructing with false removes the adapter. Every route then fails with kNotDetected: feeding
// detect's own answer back in, auto-detection, and naming VGA directly. The page stays closed, so
// drawing reports kNotInitialised.
TEST(GraphicsResults, WithoutHardwareNothingIsDetectedAndInitialisationFails) {
    Graphics g(false);
    EXPECT_EQ(g.detect().driver, gfx::kNotDetected);
    EXPECT_EQ(g.initialise(g.detect().driver, g.detect().mode, ""), gfx::kNotDetected);
    EXPECT_EQ(g.initialise(gfx::kDetect, 0, ""), gfx::kNotDetected);
    EXPECT_EQ(g.initialise(gfx::kVga, gfx::kVgaHi, ""), gfx::kNotDetected);
    EXPECT_FALSE(g.is_open());
    EXPECT_EQ(g.line(0, 0, 5, 5), gfx::kNotInitialised);
}

// The expected defaults are a white drawing colour, a solid white fill, a black background, the
// position at the origin, no recorded text, and every pixel holding index 0.
TEST(GraphicsResults, DefaultsAfterInitialisation) {
    Graphics g = open_page();
    EXPECT_EQ(g.colour(), gfx::kWhite);
    EXPECT_EQ(g.fill_pattern(), gfx::kSolidFill);
    EXPECT_EQ(g.fill_colour(), gfx::kWhite);
    EXPECT_EQ(g.background(), gfx::kBlack);
    EXPECT_EQ(g.x(), 0);
    EXPECT_EQ(g.y(), 0);
    EXPECT_TRUE(g.texts().empty());
    // Pixels store palette indices, not colours. Index 0 stands for whatever the background
    // currently is.
    EXPECT_EQ(count_of(g, 0), 640u * 480u);
}

// Calling initialise on an already open page must discard all earlier state: colour, background,
// fill, position, recorded text and painted pixels.
TEST(GraphicsResults, InitialisingAgainStartsFromTheDefaults) {
    Graphics g = open_page();
    g.set_colour(5);
    g.set_background(1);
    g.set_fill_style(gfx::kInterleaveFill, 2);
    g.move_to(100, 100);
    g.write_text("x");
    g.line(0, 0, 639, 479);
    // Re-initialising directly, with no close in between, must succeed.
    ASSERT_EQ(g.initialise(gfx::kDetect, 0, ""), gfx::kOk);
    EXPECT_EQ(g.colour(), gfx::kWhite);
    EXPECT_EQ(g.background(), gfx::kBlack);
    EXPECT_EQ(g.fill_pattern(), gfx::kSolidFill);
    EXPECT_EQ(g.x(), 0);
    EXPECT_TRUE(g.texts().empty());
    EXPECT_EQ(count_of(g, 0), 640u * 480u);
}

// The setters are checked at both sides of their ranges: fill patterns 0 to 12, colours 0 to 15.
// Each rejected call must return kError and leave the earlier valid setting untouched.
TEST(GraphicsResults, SettingsOutOfRangeAreAnErrorAndKeepTheSetting) {
    Graphics g = open_page();
    ASSERT_EQ(g.set_fill_style(gfx::kInterleaveFill, 2), gfx::kOk);
    ASSERT_EQ(g.set_colour(5), gfx::kOk);
    ASSERT_EQ(g.set_background(1), gfx::kOk);
    // 13 is the first pattern number past kUserFill (12), and -1 is the first below kEmptyFill.
    EXPECT_EQ(g.set_fill_style(13, 3), gfx::kError);
    EXPECT_EQ(g.set_fill_style(-1, 3), gfx::kError);
    EXPECT_EQ(g.set_fill_style(gfx::kSolidFill, 16), gfx::kError);
    EXPECT_EQ(g.set_user_fill_pattern({}, -1), gfx::kError);
    EXPECT_EQ(g.set_colour(16), gfx::kError);
    EXPECT_EQ(g.set_colour(-7), gfx::kError);
    EXPECT_EQ(g.set_background(-1), gfx::kError);
    EXPECT_EQ(g.set_background(16), gfx::kError);
    // The rejected user pattern must not switch the style to kUserFill, nor overwrite the fill
    // colour 2.
    EXPECT_EQ(g.fill_pattern(), gfx::kInterleaveFill);
    EXPECT_EQ(g.fill_colour(), 2);
    EXPECT_EQ(g.colour(), 5);
    EXPECT_EQ(g.background(), 1);
}

// ---- lines ---------------------------------------------------------------

TEST(GraphicsLine, PaintsBothEndsAndOnePixelPerStep) {
    // Each case is a start point and an end point. The set covers a single point, both horizontal
    // and vertical lines, a drawing in reverse direction, and both shallow and steep slopes.
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {50, 359, 600, 359},   // the base line
        {50, 359, 50, 120},    // the axis, drawn upwards
        {10, 10, 10, 10},      // a single point
        {0, 0, 639, 479},      // corner to corner
        {600, 20, 3, 31},      // shallow, right to left
        {200, 400, 215, 100},  // steep
    };
    for (const Case& c : cases) {
        Graphics g = open_page();
        g.set_colour(5);
        ASSERT_EQ(g.line(c.x1, c.y1, c.x2, c.y2), gfx::kOk);
        const auto painted = pixels_of(g, 5);
        // A line covers one pixel per unit along its longer axis, plus the start. For example,
        // (600, 20) to (3, 31) has 597 steps, so 598 pixels are expected.
        const std::size_t steps = static_cast<std::size_t>(std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)));
        EXPECT_EQ(painted.size(), steps + 1) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
        EXPECT_TRUE(painted.count({c.x1, c.y1})) << "start of " << c.x1 << "," << c.y1;
        EXPECT_TRUE(painted.count({c.x2, c.y2})) << "end of " << c.x2 << "," << c.y2;
        // One pixel for each step along the longer axis.
        const bool x_major = std::abs(c.x2 - c.x1) >= std::abs(c.y2 - c.y1);
        // If the painted pixels hold as many distinct major-axis coordinates as there are pixels,
        // no step painted two pixels.
        std::set<int> majors;
        for (auto [x, y] : painted) majors.insert(x_major ? x : y);
        EXPECT_EQ(majors.size(), painted.size());
    }
}

// The expected pixels round the ideal line at each step. For y = x / 3, x = 2 gives 0.67, which
// rounds to 1, and x = 5 gives 1.67, which rounds to 2.
TEST(GraphicsLine, FollowsTheIdealLineRounded) {
    Graphics g = open_page();
    g.set_colour(4);
    g.line(0, 0, 6, 2);  // y = x / 3
    EXPECT_EQ(pixels_of(g, 4), (std::set<Point>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}));
    g.clear();
    // Drawing the line end-to-start must round the same way, so that both directions give an
    // identical pixel set.
    g.line(6, 2, 0, 0);  // the same line drawn the other way
    EXPECT_EQ(pixels_of(g, 4), (std::set<Point>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}));
    g.clear();
    // On a steep line the roles swap: y steps by one and x is rounded. For example, y = 12 gives x
    // = 10 + 2/3, which rounds to 11.
    g.line(10, 10, 12, 16);  // x = 10 + (y - 10) / 3
    EXPECT_EQ(pixels_of(g, 4), (std::set<Point>{{10, 10}, {10, 11}, {11, 12}, {11, 13}, {11, 14}, {12, 15}, {12, 16}}));
}

// Endpoints far off the page are accepted with kOk. Only the on-page pixels are painted, and only
// the one row that is hit.
TEST(GraphicsLine, IsClippedAtTheEdges) {
    Graphics g = open_page();
    g.set_colour(5);
    EXPECT_EQ(g.line(-1000, 240, 1000, 240), gfx::kOk);
    std::set<Point> row;
    for (int x = 0; x < 640; ++x) row.insert({x, 240});
    EXPECT_EQ(pixels_of(g, 5), row);

    // From far beyond the page: only the part on it, exactly the diagonal.
    g.clear();
    // Endpoints at the limits of int must not disturb the slope. The visible part is exactly the
    // 480 diagonal pixels (k, k), because the page is 480 rows tall.
    EXPECT_EQ(g.line(INT_MIN, INT_MIN, INT_MAX, INT_MAX), gfx::kOk);
    std::set<Point> diagonal;
    for (int k = 0; k < 480; ++k) diagonal.insert({k, k});
    EXPECT_EQ(pixels_of(g, 5), diagonal);

    g.clear();
    // A line lying wholly above and to the left of the page returns kOk and paints nothing.
    EXPECT_EQ(g.line(-50, -50, -10, -90), gfx::kOk);
    EXPECT_TRUE(pixels_of(g, 5).empty());
}

TEST(GraphicsLine, ClippingKeepsThePixelsOfTheWholeLine) {
    // The visible part of a line that starts off the page is the same as
    // that part of the line drawn in full.
    Graphics whole = open_page();
    whole.line(100, 100, 400, 250);
    Graphics cut = open_page();
    // (-500, -200) lies on the same slope-1/2 line through (100, 100). Clipping must therefore
    // pick the very pixels the short line rounds to, not restart the rounding at the page edge.
    cut.line(-500, -200, 400, 250);  // the same line (slope 1/2), longer
    // The compared window spans the visible part from x = 100 to 400, plus a margin of 10 rows
    // around its y range.
    for (int x = 100; x <= 400; ++x)
        for (int y = 90; y <= 260; ++y) EXPECT_EQ(cut.index_at(x, y), whole.index_at(x, y)) << x << "," << y;
}

// A line drawn in index 0 stores index 0. colour_at resolves index 0 through the current
// background, so a later background change recolours the line too.
TEST(GraphicsLine, ColourZeroShowsTheBackground) {
    Graphics g = open_page();
    g.set_fill_style(gfx::kSolidFill, 2);
    g.bar_3d(0, 0, 100, 100, 0, false);
    g.set_colour(0);
    g.line(10, 50, 90, 50);
    // The background changes after drawing. Row 50 must show 3, while the fill next to it stays 2.
    g.set_background(3);
    EXPECT_EQ(g.colour_at(50, 50), 3);
    EXPECT_EQ(g.colour_at(50, 51), 2);
}

// ---- the 3-D bar -----------------------------------------------------------

struct Bar {
    // The default bar sits well inside the page, so its front face, top face and side face are all
    // fully visible.
    int left = 100, top = 200, right = 160, bottom = 300, depth = 10;
};

// Before drawing, the cursor is moved to (33, 44) so that callers can check that bar_3d leaves the
// current position alone.
Graphics chart_bar(const Bar& b, bool top_flag) {
    Graphics g = open_page();
    g.set_fill_style(gfx::kInterleaveFill, 2);
    g.set_background(1);
    g.set_colour(5);
    g.move_to(33, 44);
    EXPECT_EQ(g.bar_3d(b.left, b.top, b.right, b.bottom, b.depth, top_flag), gfx::kOk);
    return g;
}

// Each front pixel must be exactly one of the following: the outline colour 5 on the border, fill
// colour 2 where the interleave bit is set, or index 0 where it is clear.
TEST(GraphicsBar, FrontIsFilledWithThePatternAndOutlined) {
    const Bar b;
    Graphics g = chart_bar(b, true);
    for (int y = b.top; y <= b.bottom; ++y) {
        for (int x = b.left; x <= b.right; ++x) {
            const bool edge = x == b.left || x == b.right || y == b.top || y == b.bottom;
            // Clear bits store index 0, which is the background, rather than leaving whatever was
            // underneath.
            const int want = edge ? 5 : (interleave_bit(x, y) ? 2 : 0);
            ASSERT_EQ(g.index_at(x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(g.x(), 33) << "the position is not changed";
    EXPECT_EQ(g.y(), 44);
}

// With depth d = 10, the faces lean up and to the right. The back corners lie at (110, 190) and
// (170, 190), and the side's lower back corner lies at (170, 290). Both slanted edges pass through
// the +5 points.
TEST(GraphicsBar, TopAndSideFacesAreOutlinesOnly) {
    const Bar b;
    Graphics g = chart_bar(b, true);
    // Expected points are derived from the default bar: left 100, top 200, right 160, bottom 300.
    const int d = b.depth;
    // Outline corners and mid points of the faces.
    for (Point p : std::vector<Point>{{b.left + d, b.top - d},
                                      {b.right + d, b.top - d},
                                      {130, b.top - d},
                                      {b.left + 5, b.top - 5},
                                      {b.right + 5, b.top - 5},
                                      {b.right + d, 250},
                                      {b.right + d, b.bottom - d},
                                      {b.right + 5, b.bottom - 5}})
        EXPECT_EQ(g.index_at(p.first, p.second), 5) << p.first << "," << p.second;
    // Inside the faces: untouched background, never the fill.
    for (Point p : std::vector<Point>{
             {130, b.top - 5}, {b.left + 8, b.top - 3}, {b.right + 5, 250}, {b.right + 3, b.bottom - 10}})
        EXPECT_EQ(g.index_at(p.first, p.second), 0) << p.first << "," << p.second;
    // Nothing beyond the faces.
    for (int x = 0; x < 640; ++x) EXPECT_EQ(g.index_at(x, b.top - d - 1), 0) << x;
    // Column right + d + 1 = 171 and row top - d - 1 = 189 lie just beyond the faces, so they must
    // stay at index 0 for the whole page.
    for (int y = 0; y < 480; ++y) EXPECT_EQ(g.index_at(b.right + d + 1, y), 0) << y;
}

// With top_flag false, the top face disappears: its back edge at row 190 and its slanted edge at
// (105, 195). The side face remains, including its top-right corner at (170, 190).
TEST(GraphicsBar, WithoutTopFlagOnlyTheSideFace) {
    const Bar b;
    Graphics g = chart_bar(b, false);
    EXPECT_EQ(g.index_at(130, b.top - b.depth), 0);
    EXPECT_EQ(g.index_at(b.left + 5, b.top - 5), 0);
    EXPECT_EQ(g.index_at(b.right + b.depth, b.top - b.depth), 5);
    EXPECT_EQ(g.index_at(b.right + b.depth, 250), 5);
    EXPECT_EQ(g.index_at(b.right + 5, b.bottom - 5), 5);
}

// With depth 0 there is no slant. Nothing may be painted right of column 160 or above row 200.
TEST(GraphicsBar, DepthZeroHasNoSideFace) {
    Bar b;
    b.depth = 0;
    Graphics g = chart_bar(b, true);
    for (int y = 0; y < 480; ++y)
        for (int x = b.right + 1; x < 640; ++x) ASSERT_EQ(g.index_at(x, y), 0) << x << "," << y;
    for (int y = 0; y < b.top; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(g.index_at(x, y), 0) << x << "," << y;
}

// A bar given bottom-first must paint a pixel buffer identical to the same bar given top-first.
TEST(GraphicsBar, TopAndBottomInEitherOrder) {
    const Bar b;
    Graphics g = chart_bar(b, true);
    Graphics swapped = chart_bar({b.left, b.bottom, b.right, b.top, b.depth}, true);
    // std::equal with four iterators also requires both buffers to be the same length.
    EXPECT_TRUE(std::equal(g.pixels().begin(), g.pixels().end(), swapped.pixels().begin(), swapped.pixels().end()));
}

// The top at -76 is off the page, so the front's top outline is clipped away. Every visible row
// from 0 to 358 shows the border at columns 330 and 390 and the pattern between them.
TEST(GraphicsBar, ReachingAboveTheTopEdgeIsClippedNotAnError) {
    // A bar of more than one and a half times the requirement.
    Bar b{330, -76, 390, 359, 5};
    // The bar is drawn with depth 5.
    Graphics g = chart_bar(b, true);
    for (int y = 0; y < 359; ++y) {
        for (int x = b.left + 1; x < b.right; ++x)
            ASSERT_EQ(g.index_at(x, y), interleave_bit(x, y) ? 2 : 0) << x << "," << y;
        EXPECT_EQ(g.index_at(b.left, y), 5);
        EXPECT_EQ(g.index_at(b.right, y), 5);
        // The side face's back edge at x = 395 runs from top - 5 to bottom - 5. On the page it
        // therefore covers rows 0 to 354, and below that row it is absent.
        EXPECT_EQ(g.index_at(b.right + 5, y), y <= 354 ? 5 : 0) << "side face at " << y;
    }
    // And wholly off the page, on every side.
    Graphics off = open_page();
    // Bars wholly above-left of the page, wholly below-right of it, or spanning half the int range
    // must still return kOk, not an error.
    EXPECT_EQ(off.bar_3d(-300, -300, -200, -100, 5, true), gfx::kOk);
    EXPECT_EQ(off.bar_3d(700, 500, 800, 900, 5, true), gfx::kOk);
    EXPECT_EQ(off.bar_3d(INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2, 0, false), gfx::kOk);
}

// ---- fill patterns and colours -----------------------------------------------

TEST(GraphicsFill, InterleaveSetBitsTakeTheFillColourClearBitsTheBackground) {
    // Index 0 outlines keep the border the same as unpainted page, so they do not disturb the
    // pattern check.
    Graphics g = open_page();
    g.set_colour(0);  // outlines in the background, out of the way
    g.set_fill_style(gfx::kSolidFill, 4);
    g.bar_3d(0, 0, 63, 63, 0, false);
    g.set_fill_style(gfx::kInterleaveFill, 2);
    // The second bar covers the first exactly. This shows the interleave bar writes 0 where its
    // bits are clear instead of letting the solid index 4 show through.
    g.bar_3d(0, 0, 63, 63, 0, false);  // over the red: clear bits are not transparent
    const int rows[8] = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};
    // The check reads the second 8 by 8 tile, away from the border at row and column 0.
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            EXPECT_EQ(g.index_at(x, y), (rows[y % 8] & (0x80 >> (x % 8))) ? 2 : 0) << x << "," << y;
    EXPECT_EQ(gfx::fill_pattern_rows(gfx::kInterleaveFill),
              (std::array<std::uint8_t, 8>{0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33}));
}

// The bar's interior starts at (102, 204), which is not a multiple of 8. The interleave bit is
// still taken from the page coordinates, so adjacent bars share one continuous pattern.
TEST(GraphicsFill, PatternIsAnchoredToThePageNotTheBar) {
    Graphics g = open_page();
    g.set_fill_style(gfx::kInterleaveFill, 2);
    g.bar_3d(101, 203, 150, 250, 0, false);
    for (int y = 204; y < 250; ++y)
        for (int x = 102; x < 150; ++x) ASSERT_EQ(g.index_at(x, y), interleave_bit(x, y) ? 2 : 0);
}

// The empty pattern has no set bits. Redrawing over the solid bar therefore resets the interior to
// index 0, and colour_at then shows the later background 6.
TEST(GraphicsFill, EmptyPatternPaintsTheBackground) {
    Graphics g = open_page();
    g.set_fill_style(gfx::kSolidFill, 4);
    g.bar_3d(10, 10, 50, 50, 0, false);
    g.set_fill_style(gfx::kEmptyFill, 4);
    g.bar_3d(10, 10, 50, 50, 0, false);
    g.set_background(6);
    for (int y = 11; y < 50; ++y)
        for (int x = 11; x < 50; ++x) ASSERT_EQ(g.colour_at(x, y), 6) << x << "," << y;
}

// Every predefined pattern from kEmptyFill to kCloseDotFill is drawn in colour 14 and compared
// with its own rows from fill_pattern_rows, read MSB-first.
TEST(GraphicsFill, EachPatternPaintsItsBitmap) {
    for (int p = gfx::kEmptyFill; p <= gfx::kCloseDotFill; ++p) {
        Graphics g = open_page();
        g.set_colour(0);
        g.set_fill_style(p, 14);
        g.bar_3d(0, 0, 31, 31, 0, false);
        const auto& rows = gfx::fill_pattern_rows(p);
        // Rows and columns 0 and 31 are skipped. They hold the index 0 outline, which would clash
        // with a set pattern bit there.
        for (int y = 1; y < 31; ++y)
            for (int x = 1; x < 31; ++x)
                ASSERT_EQ(g.index_at(x, y), (rows[static_cast<std::size_t>(y % 8)] & (0x80 >> (x % 8))) ? 14 : 0)
                    << "pattern " << p << " at " << x << "," << y;
    }
    EXPECT_EQ(gfx::fill_pattern_rows(gfx::kEmptyFill), (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(gfx::fill_pattern_rows(gfx::kSolidFill),
              (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// The user pattern has a single bit, at the top-left of the tile. The painted pixels are therefore
// those where x % 8 == 0 and y % 8 == 0 inside the interior 1 to 39: x and y each in {8, 16, 24,
// 32}, giving 16 pixels.
TEST(GraphicsFill, UserPattern) {
    Graphics g = open_page();
    g.set_colour(0);
    // A successful set_user_fill_pattern also switches the style to kUserFill.
    ASSERT_EQ(g.set_user_fill_pattern({0x80, 0, 0, 0, 0, 0, 0, 0}, 3), gfx::kOk);
    EXPECT_EQ(g.fill_pattern(), gfx::kUserFill);
    g.bar_3d(0, 0, 40, 40, 0, false);
    EXPECT_EQ(pixels_of(g, 3), (std::set<Point>{{8, 8},
                                                {16, 8},
                                                {24, 8},
                                                {32, 8},
                                                {8, 16},
                                                {16, 16},
                                                {24, 16},
                                                {32, 16},
                                                {8, 24},
                                                {16, 24},
                                                {24, 24},
                                                {32, 24},
                                                {8, 32},
                                                {16, 32},
                                                {24, 32},
                                                {32, 32}}));
    // Selecting pattern 12 by number uses the same pattern.
    g.clear();
    g.set_fill_style(gfx::kSolidFill, 1);
    // Choosing kUserFill by number after using solid fill must recall the stored user bitmap,
    // which again gives 16 pixels.
    ASSERT_EQ(g.set_fill_style(gfx::kUserFill, 3), gfx::kOk);
    g.bar_3d(0, 0, 40, 40, 0, false);
    EXPECT_EQ(count_of(g, 3), 16u);
}

// The default chart bar has background 1. Both a clear pattern bit and the bare page hold index 0,
// so both follow a background change immediately, with no redraw.
TEST(GraphicsColours, BackgroundChangeShowsAtOnce) {
    Graphics g = chart_bar(Bar{}, true);
    // A clear bit of the bar's front and a pixel of the empty page.
    ASSERT_FALSE(interleave_bit(102, 202));
    // (102, 202) lies inside the front face, past the border at column 100 and row 200.
    EXPECT_EQ(g.colour_at(102, 202), 1);
    EXPECT_EQ(g.colour_at(500, 10), 1);
    ASSERT_EQ(g.set_background(gfx::kCyan), gfx::kOk);
    EXPECT_EQ(g.colour_at(102, 202), gfx::kCyan);
    EXPECT_EQ(g.colour_at(500, 10), gfx::kCyan);
    // (101, 202) is a set interleave bit, stored as index 2. A background change must not affect
    // it.
    EXPECT_EQ(g.colour_at(101, 202), 2) << "a set bit keeps the fill colour";
    EXPECT_EQ(g.colour_at(100, 250), 5) << "the outline keeps the drawing colour";
}

// The expected table gives, for each index from 0 to 15, the 24-bit value pc_rgb must return.
TEST(GraphicsColours, PcPalette) {
    const std::uint32_t want[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(gfx::pc_rgb(c), want[c]) << c;
}

// ---- clearing and text -------------------------------------------------------

TEST(GraphicsClear, FillsWithTheBackgroundAndResetsThePosition) {
    // Text at (300, 200) and a background change precede clear. This checks that clear uses the
    // current background and forgets the recorded text.
    Graphics g = chart_bar(Bar{}, true);
    g.move_to(300, 200);
    g.write_text("Fat");
    g.set_background(gfx::kBrown);
    ASSERT_EQ(g.clear(), gfx::kOk);
    EXPECT_EQ(g.x(), 0);
    EXPECT_EQ(g.y(), 0);
    EXPECT_TRUE(g.texts().empty());
    // Every pixel must resolve to brown. Drawn pixels must therefore be reset to index 0, not just
    // hidden.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(g.colour_at(x, y), gfx::kBrown) << x << "," << y;
    // The settings stay.
    EXPECT_EQ(g.colour(), 5);
    EXPECT_EQ(g.fill_pattern(), gfx::kInterleaveFill);
}

// The advance is 8 pixels for each character, not each byte. "caf\xC3\xA9" is 5 bytes but 4
// characters, so it advances 32. The 43-character caption advances 344. An empty string leaves x
// unchanged, and y never moves.
TEST(GraphicsText, AdvancesEightPixelsPerCharacter) {
    struct Case {
        const char* text;
        int advance;
    };
    // The cases cover a single character, spaces at both ends, a long caption and a multi-byte
    // UTF-8 character.
    const Case cases[] = {
        {"9", 8},          {"100 -", 40},       {"Percent of Combination to Daily Requirement", 43 * 8},
        {"", 0},           {"caf\xC3\xA9", 32},  // UTF-8: four characters, five bytes
        {"  With:  ", 72},
    };
    for (const Case& c : cases) {
        Graphics g = open_page();
        g.move_to(56, 422);
        ASSERT_EQ(g.write_text(c.text), gfx::kOk);
        EXPECT_EQ(g.x(), 56 + c.advance) << c.text;
        EXPECT_EQ(g.y(), 422) << c.text;
    }
}

// Each write_text starts where the previous one ended. "  With:  " moves from 56 to 128, "tuna"
// from 128 to 160, and three spaces from 160 to 184, which is 56 + 16 × 8.
TEST(GraphicsText, ConsecutiveTextsFollowEachOther) {
    Graphics g = open_page();
    g.move_to(56, 422);
    g.write_text("  With:  ");
    g.write_text("tuna");
    g.write_text("   ");
    // The three texts total 16 characters: 9 + 4 + 3.
    EXPECT_EQ(g.x(), 56 + 16 * 8);
    ASSERT_EQ(g.texts().size(), 3u);
    // Each record keeps its start position, the text decoded to UTF-32, and the drawing colour in
    // effect when it was written.
    EXPECT_EQ(g.texts()[1], (PageText{128, 422, U"tuna", gfx::kWhite}));
    EXPECT_EQ(g.texts()[2].x, 160);
}

// The glyphs of "AB" are compared pixel by pixel with font8x8_glyph, one 8-pixel cell per
// character.
TEST(GraphicsText, DrawsTheGlyphsInTheDrawingColourOverWhatIsThere) {
    Graphics g = open_page();
    g.set_fill_style(gfx::kSolidFill, 2);
    g.set_colour(2);
    g.bar_3d(0, 0, 100, 50, 0, false);
    g.set_colour(5);
    g.move_to(10, 20);
    ASSERT_EQ(g.write_text("AB"), gfx::kOk);
    for (int k = 0; k < 2; ++k) {
        const FontGlyph& glyph = font8x8_glyph(k == 0 ? U'A' : U'B');
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col) {
                // Bits are read most significant first, as in the fill patterns. Clear bits must
                // keep the solid index 2 underneath, so text has no background of its own.
                const bool ink = glyph.rows[static_cast<std::size_t>(row)] & (0x80 >> col);
                EXPECT_EQ(g.index_at(10 + 8 * k + col, 20 + row), ink ? 5 : 2)
                    << "glyph " << k << " at " << col << "," << row;
            }
    }
    EXPECT_EQ(g.texts(), (std::vector<PageText>{{10, 20, U"AB", 5}}));
}

// Text running past the page edge is clipped. It still returns kOk, still advances (636 + 2 × 8 =
// 652), and is still added to texts().
TEST(GraphicsText, OffThePageIsClippedButRecorded) {
    Graphics g = open_page();
    g.move_to(636, 476);
    ASSERT_EQ(g.write_text("WW"), gfx::kOk);
    // The position may go past max_x; it is not clamped.
    EXPECT_EQ(g.x(), 652);
    EXPECT_EQ(g.texts().size(), 1u);
    g.move_to(-100, -100);
    EXPECT_EQ(g.write_text("far"), gfx::kOk);
    EXPECT_EQ(g.texts().size(), 2u);
}

// In shape_pixels, outline pixels carry kStroke OR'd onto their index, and fill pixels keep their
// plain index. The 8 by 8 cell of the glyph "M" reads 0, as if the text were never drawn.
TEST(GraphicsText, ShapePixelsLeaveOutTheGlyphsAndMarkStrokes) {
    Graphics g = open_page();
    g.set_fill_style(gfx::kSolidFill, 2);
    g.set_colour(5);
    g.bar_3d(0, 0, 20, 20, 0, false);
    g.move_to(30, 30);
    g.write_text("M");
    const auto shapes = g.shape_pixels();
    // shape_pixels is read row-major with a stride of 640, so (x, y) sits at y × 640 + x.
    auto at = [&](int x, int y) { return shapes[static_cast<std::size_t>(y * 640 + x)]; };
    // (0, 5) lies on the left border of the bar, which is outlined in colour 5.
    EXPECT_EQ(at(0, 5), 5 | Graphics::kStroke);  // outline
    EXPECT_EQ(at(5, 5), 2);                      // fill
    for (int y = 30; y < 38; ++y)
        for (int x = 30; x < 38; ++x) EXPECT_EQ(at(x, y), 0) << x << "," << y;
}

// ---- the font ----------------------------------------------------------------

TEST(Font8x8, HasEveryPrintableAsciiCharacter) {
    // 0x20 to 0x7E is the printable ASCII range. Each character must have a glyph, and among them
    // only the space may be blank.
    for (char32_t c = 0x20; c < 0x7F; ++c) {
        EXPECT_TRUE(font8x8_has(c)) << static_cast<int>(c);
        const auto& rows = font8x8_glyph(c).rows;
        const bool blank = std::all_of(rows.begin(), rows.end(), [](std::uint8_t r) { return r == 0; });
        // A blank glyph anywhere except the space would draw visibly empty text.
        EXPECT_EQ(blank, c == U' ') << static_cast<int>(c);
    }
    // Distinct glyphs for characters that are easily confused.
    EXPECT_NE(font8x8_glyph(U'0').rows, font8x8_glyph(U'O').rows);
    EXPECT_NE(font8x8_glyph(U'1').rows, font8x8_glyph(U'l').rows);
}

// CJK U+4E2D has no glyph, so lookup returns the glyph whose code is U+FFFD. Characters from the
// DOS code page 437 set, such as é and ▒, are present.
TEST(Font8x8, UnknownCharactersGetTheReplacementGlyph) {
    EXPECT_FALSE(font8x8_has(U'\u4E2D'));
    EXPECT_EQ(font8x8_glyph(U'\u4E2D').code, U'\uFFFD');
    EXPECT_TRUE(font8x8_has(U'\u00E9'));  // code page 437 characters are there
    EXPECT_TRUE(font8x8_has(U'\u2592'));
}

}  // namespace
}  // namespace dt
