// The graphics page on the text screen: block symbols in the PC colours, the
// texts as characters in their cells, and the sixel image.
#include "platform/graphics/page_cells.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/unicode.h"
#include "support/grid_text.h"
#include "support/screen_region.h"

namespace dt {
namespace {

using test::screen_dump;

// The colours of a cell's quarters: upper left, upper right, lower left,
// lower right. Fails the test for a symbol that is not a block of quarters.
std::array<int, 4> quarters(const Cell& cell) {
    // Each symbol's four bits say which quarters show the foreground: bit 3 is upper left, bit 2
    // upper right, bit 1 lower left and bit 0 lower right, as 0b1000 >> q picks them. For example,
    // 0b1100 gives the foreground above and the background below.
    static const std::map<char32_t, int> kInk = {
        {U' ', 0b0000},      {U'\u2588', 0b1111}, {U'\u2580', 0b1100}, {U'\u2584', 0b0011},
        {U'\u258C', 0b1010}, {U'\u2590', 0b0101}, {U'\u2598', 0b1000}, {U'\u259D', 0b0100},
        {U'\u2596', 0b0010}, {U'\u2597', 0b0001}, {U'\u259A', 0b1001}, {U'\u259E', 0b0110},
        {U'\u259B', 0b1110}, {U'\u259C', 0b1101}, {U'\u2599', 0b1011}, {U'\u259F', 0b0111},
    };
    auto it = kInk.find(cell.ch);
    if (it == kInk.end()) {
        ADD_FAILURE() << "not a block symbol: U+" << std::hex << static_cast<unsigned>(cell.ch);
        // No colour is -1, so the caller's comparison fails as well.
        return {-1, -1, -1, -1};
    }
    std::array<int, 4> out{};
    for (int q = 0; q < 4; ++q)
        out[static_cast<std::size_t>(q)] =
            (it->second & (0b1000 >> q)) ? attr_foreground(cell.attr) : attr_background(cell.attr);
    return out;
}

std::array<int, 4> all(int c) { return {c, c, c, c}; }

Graphics open_page() {
    Graphics g;
    // The tests below draw on this page as 640 x 480 pixels.
    EXPECT_EQ(g.initialise(gfx::kDetect, 0, ""), gfx::kOk);
    return g;
}

// A filled rectangle in one colour, outline included.
void block(Graphics& g, int left, int top, int right, int bottom, int colour) {
    g.set_fill_style(gfx::kSolidFill, colour);
    g.set_colour(colour);
    // With the fill and the drawing colour set to the same colour, the bar's inside and its
    // outline agree, so the result is a solid rectangle.
    g.bar_3d(left, top, right, bottom, 0, false);
}

TEST(PageCellsTextCell, CellUnderTheMiddleOfTheFirstGlyph) {
    struct Case {
        int x, y;
        CellPos want;
    };
    // Cells are 8 pixels wide and 480 / 25 = 19.2 high. Taking the middle as 4 pixels in from (x,
    // y) fits every case: (10, 120) gives x 14, column 1, and y 124, 124 / 19.2 = 6.5, row 6. Off
    // the screen the division floors, so (-8, -24) gives -4 / 8 = -0.5, column -1, and -20 / 19.2,
    // row -2.
    const Case cases[] = {
        {10, 120, {6, 1}},                          // "100 -"
        {10, 240, {12, 1}},                         // " 50 -"
        {136, 19, {1, 17}},                         // the title
        {56, 422, {22, 7}},                         // "  With:  "
        {56, 441, {23, 7}},                         // the fat share line
        {0, 0, {0, 0}},                             // the driver number
        {632, 471, {24, 79}}, {-8, -24, {-2, -1}},  // off the screen
    };
    for (const Case& c : cases) EXPECT_EQ(text_cell(c.x, c.y), c.want) << c.x << "," << c.y;
    // A 640 x 200 page has cells of 8 x 8.
    EXPECT_EQ(text_cell(10, 60, 200), (CellPos{8, 1}));
    EXPECT_EQ(text_cell(10, 3, 200), (CellPos{0, 1}));
}

TEST(PageCellsShapes, TwoColourPage) {
    Graphics g = open_page();
    block(g, 0, 0, 319, 479, gfx::kRed);
    // x 320 starts column 40, so every cell lies wholly in one colour.
    block(g, 320, 0, 639, 479, gfx::kBlue);
    const Grid grid = page_cells(g);
    for (int row = 0; row < kScreenRows; ++row)
        for (int col = 0; col < kScreenCols; ++col)
            ASSERT_EQ(quarters(grid.at(row, col)), all(col < 40 ? gfx::kRed : gfx::kBlue)) << row << "," << col << "\n"
                                                                                           << screen_dump(grid);
}

TEST(PageCellsShapes, SplitsInsideACellBecomeBlockSymbols) {
    Graphics g = open_page();
    block(g, 0, 0, 323, 479, gfx::kRed);  // to the middle of column 40
    block(g, 324, 0, 639, 479, gfx::kBlue);
    Grid grid = page_cells(g);
    for (int row = 0; row < kScreenRows; ++row)
        EXPECT_EQ(quarters(grid.at(row, 40)), (std::array<int, 4>{4, 1, 4, 1})) << row;
    // A split cell shows a symbol, not a blank.
    EXPECT_NE(grid.at(5, 40).ch, U' ');

    g.clear();
    block(g, 0, 0, 639, 239, gfx::kGreen);  // to the middle of row 12
    block(g, 0, 240, 639, 479, gfx::kMagenta);
    grid = page_cells(g);
    for (int col = 0; col < kScreenCols; ++col) {
        EXPECT_EQ(quarters(grid.at(11, col)), all(gfx::kGreen)) << col;
        // Row 12 covers y 230.4 to 249.6, so y 240 is its middle: the upper quarters are green (2)
        // and the lower ones magenta (5).
        EXPECT_EQ(quarters(grid.at(12, col)), (std::array<int, 4>{2, 2, 5, 5})) << col;
        EXPECT_EQ(quarters(grid.at(13, col)), all(gfx::kMagenta)) << col;
    }
}

TEST(PageCellsShapes, EveryPcColourKeepsItsName) {
    // Sixteen stripes of five cells, colour 0 to 15 from the left.
    Graphics g = open_page();
    // Each stripe is 40 pixels, which is five cells, so cells 5c to 5c + 4 must carry colour c
    // unchanged, the light colours 8 to 15 included.
    for (int c = 0; c < 16; ++c) block(g, 40 * c, 0, 40 * c + 39, 479, c);
    const Grid grid = page_cells(g);
    for (int c = 0; c < 16; ++c)
        for (int col = 5 * c; col < 5 * c + 5; ++col)
            for (int row : {0, 12, 24})
                EXPECT_EQ(quarters(grid.at(row, col)), all(c)) << "colour " << c << " at " << row << "," << col << "\n"
                                                               << screen_dump(grid);
}

TEST(PageCellsShapes, ThinLinesStayVisible) {
    Graphics g = open_page();
    g.set_background(gfx::kBlue);
    g.set_colour(gfx::kMagenta);
    g.line(0, 240, 639, 240);  // the lower half of row 12
    g.line(50, 0, 50, 479);    // the left half of column 6
    const Grid grid = page_cells(g);
    for (int col = 0; col < kScreenCols; ++col) {
        // The two lines cross in this cell, so it is not checked.
        if (col == 6) continue;
        // A one-pixel line still colours the whole quarter it falls in, so it does not vanish. x
        // 50 lies in x 48 to 51, the left half of column 6.
        EXPECT_EQ(quarters(grid.at(12, col)), (std::array<int, 4>{1, 1, 5, 5})) << col;
        EXPECT_EQ(quarters(grid.at(11, col)), all(gfx::kBlue)) << col;
        EXPECT_EQ(quarters(grid.at(13, col)), all(gfx::kBlue)) << col;
    }
    for (int row = 0; row < kScreenRows; ++row) {
        if (row == 12) continue;
        EXPECT_EQ(quarters(grid.at(row, 6)), (std::array<int, 4>{5, 1, 5, 1})) << row;
        EXPECT_EQ(quarters(grid.at(row, 5)), all(gfx::kBlue)) << row;
    }
}

TEST(PageCellsShapes, OutlineWinsOverFillAndFillOverBackground) {
    // A bar in the interleave pattern: its front shows as the fill colour,
    // its outline in the drawing colour.
    Graphics g = open_page();
    g.set_fill_style(gfx::kInterleaveFill, gfx::kGreen);
    g.set_background(gfx::kBlue);
    g.set_colour(gfx::kMagenta);
    // x 160 to 319 is the 20 columns from column 20; y 96 / 19.2 = 5 and 383 / 19.2 = 19.9.
    g.bar_3d(160, 96, 319, 383, 0, false);  // columns 20-39, rows 5-19
    const Grid grid = page_cells(g);
    // Inside the bar, the interleave pattern shows as the plain fill colour, not a mix with the
    // background.
    EXPECT_EQ(quarters(grid.at(12, 30)), all(gfx::kGreen));
    // The outline (5) takes the outer halves of the edge cells and the fill (2) takes the inner
    // halves.
    EXPECT_EQ(quarters(grid.at(12, 20)), (std::array<int, 4>{5, 2, 5, 2})) << screen_dump(grid);
    EXPECT_EQ(quarters(grid.at(12, 39)), (std::array<int, 4>{2, 5, 2, 5})) << screen_dump(grid);
    EXPECT_EQ(quarters(grid.at(5, 30)), (std::array<int, 4>{5, 5, 2, 2})) << screen_dump(grid);
    EXPECT_EQ(quarters(grid.at(12, 19)), all(gfx::kBlue));
    EXPECT_EQ(quarters(grid.at(4, 30)), all(gfx::kBlue));
}

TEST(PageCellsShapes, BackgroundColourOfThePage) {
    Graphics g = open_page();
    // A page just opened has a black background.
    EXPECT_EQ(quarters(page_cells(g).at(10, 10)), all(gfx::kBlack));
    g.set_background(gfx::kCyan);
    EXPECT_EQ(quarters(page_cells(g).at(10, 10)), all(gfx::kCyan));
    g.set_background(gfx::kLightBlue);  // a light colour: a full block
    const Cell cell = page_cells(g).at(10, 10);
    // A light background is carried as the foreground of a full block, not in the attribute's
    // background.
    EXPECT_EQ(cell.ch, U'\u2588');
    EXPECT_EQ(attr_foreground(cell.attr), gfx::kLightBlue);
}

TEST(PageCellsShapes, PageNeverInitialisedIsBlack) {
    Graphics g;
    Grid grid;
    // The grid is filled with 'x' beforehand, so passing shows that render overwrote every cell.
    grid.fill({U'x', 0x1F});
    PageCells cells;
    cells.render(g, grid);
    for (int row = 0; row < kScreenRows; ++row)
        for (int col = 0; col < kScreenCols; ++col) ASSERT_EQ(quarters(grid.at(row, col)), all(0));
}

TEST(PageCellsShapes, SmallerModesFillTheScreen) {
    Graphics g;
    ASSERT_EQ(g.initialise(gfx::kVga, gfx::kVgaLo, ""), gfx::kOk);
    block(g, 0, 0, 639, 99, gfx::kRed);
    block(g, 0, 100, 639, 199, gfx::kGreen);
    const Grid grid = page_cells(g);
    EXPECT_EQ(quarters(grid.at(11, 3)), all(gfx::kRed));
    // The 200-line page fills all 25 rows at 8 lines each: row 12 covers y 96 to 103, red to y 99
    // above and green from y 100 below.
    EXPECT_EQ(quarters(grid.at(12, 3)), (std::array<int, 4>{4, 4, 2, 2}));
    EXPECT_EQ(quarters(grid.at(24, 3)), all(gfx::kGreen));
}

TEST(PageCellsShapes, OneConverterForManyPages) {
    PageCells cells;
    Grid reused;
    Graphics a = open_page();
    block(a, 0, 0, 319, 479, gfx::kRed);
    Graphics b = open_page();
    block(b, 100, 100, 500, 300, gfx::kYellow);
    // Rendering b over a grid that held a, and then a again, must give what a fresh conversion
    // gives, so nothing of an earlier page stays in the converter or the grid.
    cells.render(a, reused);
    cells.render(b, reused);
    EXPECT_EQ(reused, page_cells(b));
    cells.render(a, reused);
    EXPECT_EQ(reused, page_cells(a));
}

// In ASCII a symbol covers its cell too roughly for libchafa's own colours
// to be the page's: a cell of blue, magenta and green came out brown.
TEST(PageCellsShapes, AsciiSymbolsKeepThePageColours) {
    Graphics g = open_page();
    g.set_background(gfx::kBlue);
    g.set_colour(gfx::kMagenta);
    g.set_fill_style(9, gfx::kGreen);  // interleave, as the chart's bars
    // Bars stand at left 60, 150 and so on to 510, with their tops at 120 + left / 3, that is y
    // 140 to 290.
    for (int left = 60; left < 600; left += 90) g.bar_3d(left, 120 + left / 3, left + 60, 360, 5, true);
    g.line(50, 360, 600, 360);
    std::set<int> on_page;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < Graphics::kWidth; ++x) on_page.insert(g.colour_at(x, y));
    const Grid grid = page_cells(g, CellSymbols::ascii);
    for (int row = 0; row < kScreenRows; ++row)
        for (int col = 0; col < kScreenCols; ++col) {
            const Cell& c = grid.at(row, col);
            // Each cell's background, and the foreground of any non-blank cell, must be one of
            // those page colours.
            EXPECT_TRUE(on_page.contains(attr_background(c.attr))) << row << "," << col << "\n" << screen_dump(grid);
            if (c.ch != U' ') {
                EXPECT_TRUE(on_page.contains(attr_foreground(c.attr))) << row << "," << col << "\n"
                                                                       << screen_dump(grid);
            }
        }
}

// ---- texts ---------------------------------------------------------------------

// The texts of a chart page, on a blue page in magenta.
Graphics chart_texts() {
    Graphics g = open_page();
    g.write_text("9");  // in white, before the chart colours are set
    g.set_background(gfx::kBlue);
    g.set_colour(gfx::kMagenta);
    g.move_to(10, 120);
    g.write_text("100 -");
    g.move_to(10, 240);
    g.write_text(" 50 -");
    g.move_to(136, 19);
    g.write_text("Percent of Combination to Daily Requirement");
    g.move_to(56, 422);
    g.write_text("  With:  ");
    // Writes continue where the last one ended and the empty write moves nothing, so the With line
    // reads on as one text.
    g.write_text("tuna");
    g.write_text("   ");
    g.write_text("");
    g.write_text("   ");
    g.write_text("lentils");
    return g;
}

TEST(PageCellsText, TextsStandInTheirCells) {
    const Grid grid = page_cells(chart_texts());
    test::expect_text(grid, 6, 1, "100 -");
    test::expect_text(grid, 12, 1, " 50 -");
    test::expect_text(grid, 1, 17, "Percent of Combination to Daily Requirement");
    // 27 cells: the 26 written characters and one blank after them, showing that nothing else
    // follows.
    test::expect_text(grid, 22, 7, "  With:  tuna      lentils ");
    test::expect_text(grid, 0, 0, "9 ");
}

TEST(PageCellsText, TextsTakeTheDrawingColourOnThePageBackground) {
    const Grid grid = page_cells(chart_texts());
    EXPECT_EQ(grid.at(6, 1).attr, make_attr(gfx::kMagenta, gfx::kBlue));
    // Column 59 holds the title's last character: 43 characters starting at column 17.
    EXPECT_EQ(grid.at(1, 59).attr, make_attr(gfx::kMagenta, gfx::kBlue));
    EXPECT_EQ(grid.at(22, 9).attr, make_attr(gfx::kMagenta, gfx::kBlue));
    EXPECT_EQ(grid.at(0, 0).attr, make_attr(gfx::kWhite, gfx::kBlue)) << "the colour it was written in";
}

TEST(PageCellsText, GlyphsLeaveNoFragmentsInNeighbouringCells) {
    // The title's glyphs start at y 19, in the last pixel row of cell row 0.
    const Grid grid = page_cells(chart_texts());
    // Column 0 is skipped because the 9 stands there. The title's pixels, from y 19 down into row
    // 1, must leave rows 0 and 2 plain blue.
    for (int col = 1; col < kScreenCols; ++col)
        EXPECT_EQ(quarters(grid.at(0, col)), all(gfx::kBlue)) << col << "\n" << screen_dump(grid);
    for (int col = 16; col < 62; ++col) EXPECT_EQ(quarters(grid.at(2, col)), all(gfx::kBlue)) << col;
}

TEST(PageCellsText, BlanksOfATextLeaveTheShapesBeneath) {
    Graphics g = open_page();
    block(g, 0, 96, 639, 134, gfx::kGreen);  // all of row 5 and 6
    g.set_colour(gfx::kYellow);
    g.move_to(8, 120);
    g.write_text("A B");
    const Grid grid = page_cells(g);
    // The A takes the drawing colour on the page's black background, not on the green beneath it,
    // and the blank between A and B leaves the green block showing.
    EXPECT_EQ(grid.at(6, 1), (Cell{U'A', make_attr(gfx::kYellow, gfx::kBlack)}));
    EXPECT_EQ(quarters(grid.at(6, 2)), all(gfx::kGreen));
    EXPECT_EQ(grid.at(6, 3).ch, U'B');
}

TEST(PageCellsText, LightBackgroundFoldsToItsDarkPartnerUnderText) {
    Graphics g = open_page();
    g.set_background(gfx::kLightCyan);
    g.set_colour(gfx::kRed);
    g.move_to(80, 240);
    g.write_text("Fat");
    g.set_colour(0);  // shows as the background, as on the page
    g.write_text("!");
    const Grid grid = page_cells(g);
    // The cell background is cyan, the dark partner of light cyan. The ! in colour 0 carries the
    // light cyan page background as its foreground, in column 13 just after the three letters of
    // Fat.
    EXPECT_EQ(grid.at(12, 10), (Cell{U'F', make_attr(gfx::kRed, gfx::kCyan)}));
    EXPECT_EQ(grid.at(12, 13), (Cell{U'!', make_attr(gfx::kLightCyan, gfx::kCyan)}));
}

TEST(PageCellsText, TextsOffTheScreenAreCut) {
    Graphics g = open_page();
    g.move_to(616, 460);
    g.write_text("Protein");
    g.move_to(-16, 100);
    g.write_text("Fiber");
    g.move_to(100, 500);
    g.write_text("below");
    g.move_to(100, -40);
    g.write_text("above");
    const Grid grid = page_cells(g);
    // Protein starts at x 616, column 77, so only three letters fit. Fiber starts at -16, column
    // -2, so "ber" begins at column 0 with a blank after it. y 500 and y -40 fall in rows 26 and
    // -2, off the screen, so row 0 stays blank.
    test::expect_text(grid, 24, 77, "Pro");
    test::expect_text(grid, 5, 0, "ber ");
    test::expect_text(grid, 0, 0, std::string(80, ' '));
}

TEST(PageCellsText, CharactersThatTakeNoSingleCellArePlaceholders) {
    Graphics g = open_page();
    g.move_to(0, 240);
    g.write_text("\xE4\xB8\xAD!");  // a wide character, then "!"
    const Grid grid = page_cells(g);
    // The wide character takes one cell as a placeholder, and the ! goes in the very next cell.
    EXPECT_EQ(grid.at(12, 0).ch, kPlaceholder);
    EXPECT_EQ(grid.at(12, 1).ch, U'!');
}

// ---- the sixel image -------------------------------------------------------------

struct Rgb {
    int r, g, b;  // per cent, as sixel colour registers hold them
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

Rgb percent(std::uint32_t rgb) {
    // Rounds v * 100 / 255 to the nearest whole per cent by adding 127, about half of 255. For
    // example, 170 gives 17127 / 255 = 67, where plain division would give 66.
    auto p = [](std::uint32_t v) { return static_cast<int>(((v & 0xFF) * 100 + 127) / 255); };
    return {p(rgb >> 16), p(rgb >> 8), p(rgb)};
}

struct SixelImage {
    int width = 0;
    int height = 0;
    // Both vectors hold width * height entries, row by row from the top. painted marks each pixel
    // that some sixel set, so any gap in the image is caught.
    std::vector<Rgb> pixels;
    std::vector<bool> painted;
};

// A decoder of what sixel images need here: raster attributes, colour
// registers in RGB, repeats, carriage returns and line feeds.
SixelImage decode_sixels(std::string_view s) {
    SixelImage img;
    std::size_t i = s.find('q');
    // The image must open with ESC P, and its parameters run to the q, after which the data
    // starts.
    if (s.substr(0, 2) != "\x1bP" || i == std::string_view::npos) {
        ADD_FAILURE() << "no sixel introducer";
        return img;
    }
    ++i;
    // Reads the decimal digits at i and returns 0 when there are none.
    auto number = [&]() {
        int n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
        return n;
    };
    std::map<int, Rgb> registers;
    int current = 0;
    int x = 0;
    int band = 0;
    int repeat = 1;
    while (i < s.size()) {
        const char c = s[i];
        // ESC starts the closing string terminator.
        if (c == '\x1b') break;
        // Raster attributes: two numbers the decoder does not use, then the width and height, with
        // each ++i stepping over a separator. The image is sized here.
        if (c == '"') {
            ++i;
            number();
            ++i;
            number();
            ++i;
            img.width = number();
            ++i;
            img.height = number();
            img.pixels.assign(static_cast<std::size_t>(img.width * img.height), {});
            img.painted.assign(img.pixels.size(), false);
        } else if (c == '#') {
            ++i;
            const int n = number();
            if (i < s.size() && s[i] == ';') {
                ++i;
                EXPECT_EQ(number(), 2) << "RGB register";
                ++i;
                Rgb v{};
                v.r = number();
                ++i;
                v.g = number();
                ++i;
                v.b = number();
                registers[n] = v;
            } else {
                current = n;
            }
        } else if (c == '!') {
            ++i;
            repeat = number();
        } else if (c == '$') {
            x = 0;
            ++i;
        } else if (c == '-') {
            x = 0;
            ++band;
            ++i;
        } else if (c >= '?' && c <= '~') {
            const int bits = c - '?';
            for (int k = 0; k < repeat; ++k, ++x)
                for (int b = 0; b < 6; ++b) {
                    const int y = band * 6 + b;
                    if ((bits & (1 << b)) && x < img.width && y < img.height) {
                        const auto at = static_cast<std::size_t>(y * img.width + x);
                        img.pixels[at] = registers[current];
                        img.painted[at] = true;
                    }
                }
            repeat = 1;
            ++i;
        } else {
            ++i;
        }
    }
    return img;
}

TEST(PageSixels, EveryPixelInItsPcColour) {
    Graphics g = chart_texts();
    g.set_background(gfx::kBlack);
    // Stripes of colours 1 to 15 run along the bottom, leaving black in the first 40 pixels. The
    // bar's top lies above the page, so its clipped part must not show.
    for (int c = 1; c < 16; ++c) block(g, 40 * c, 300, 40 * c + 39, 479, c);
    g.set_fill_style(gfx::kInterleaveFill, gfx::kGreen);
    g.set_colour(gfx::kMagenta);
    g.bar_3d(60, -76, 120, 359, 5, true);
    const std::string sixels = page_sixels(g);
    const SixelImage img = decode_sixels(sixels);
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const auto at = static_cast<std::size_t>(y * 640 + x);
            // Every pixel must be painted and must hold, in per cent, the page colour at that
            // point.
            ASSERT_TRUE(img.painted[at]) << x << "," << y;
            ASSERT_EQ(img.pixels[at], percent(gfx::pc_rgb(g.colour_at(x, y)))) << x << "," << y;
        }
    // The image ends with ESC backslash, the string terminator.
    EXPECT_EQ(sixels.substr(sixels.size() - 2), "\x1b\\");
}

TEST(PageSixels, SmallerModeAndNoPage) {
    Graphics g;
    // A page that was never opened gives no image at all.
    EXPECT_EQ(page_sixels(g), "");
    ASSERT_EQ(g.initialise(gfx::kVga, gfx::kVgaMed, ""), gfx::kOk);
    g.set_background(gfx::kBrown);
    block(g, 0, 0, 639, 349, gfx::kYellow);
    const SixelImage img = decode_sixels(page_sixels(g));
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 360);
    for (int y = 0; y < 360; ++y)
        for (int x : {0, 333, 639})
            EXPECT_EQ(img.pixels[static_cast<std::size_t>(y * 640 + x)],
                      percent(gfx::pc_rgb(y < 350 ? gfx::kYellow : gfx::kBrown)))
                << x << "," << y;
}

}  // namespace
}  // namespace dt
