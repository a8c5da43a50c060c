// The page as a pixel image: where it lands in the terminal's area, how it
// is enlarged or pressed with its lines and texts whole, and its sixel and
// PNG forms read back pixel for pixel.
#include "platform/graphics/page_image.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/graphics/font8x8.h"
#include "platform/terminal/image_protocols.h"

namespace dt {
namespace {

constexpr int kBackground = gfx::kBlue;
constexpr int kFill = gfx::kGreen;
constexpr int kInk = gfx::kMagenta;

// A chart-like page: axis and base line, one bar in the interleave fill
// with its depth faces, and a text below the base line.
Graphics test_page() {
    Graphics g;
    g.initialise(gfx::kVga, gfx::kVgaHi);
    g.set_fill_style(gfx::kInterleaveFill, kFill);
    g.set_background(kBackground);
    g.set_colour(kInk);
    g.line(50, 359, 50, 120);
    g.line(50, 359, 600, 359);
    g.bar_3d(60, 200, 120, 359, 5, true);
    // The text starts at page x 56 and y 383; the leading space fills x 56 to 63, so
    // KeepsTheGlyphsWhole finds the 'C' of "Calories" at x 64 and reads each glyph from row(383).
    g.move_to(56, 383);
    g.write_text(" Calories");
    return g;
}

// --- Layout -------------------------------------------------------------

TEST(PageLayout, WholeNumbersAndAnEvenBorder) {
    struct Case {
        int width, height;
        std::optional<PageLayout> layout;
    };
    // Each layout is {scale, left, top, width, height}. For 800 x 500, the page stays at 640 x 480
    // with a border of (800 - 640) / 2 = 80 and (500 - 480) / 2 = 10. For 801 x 501, the odd pixel
    // is dropped, since 161 / 2 is 80. Scale 0 marks a page pressed to the area's height. A
    // nullopt means no layout fits.
    const Case cases[] = {
        {640, 480, PageLayout{1, 0, 0, 640, 480}},
        {800, 500, PageLayout{1, 80, 10, 640, 480}},
        {801, 501, PageLayout{1, 80, 10, 640, 480}},
        {1280, 960, PageLayout{2, 0, 0, 1280, 960}},
        {1300, 1000, PageLayout{2, 10, 20, 1280, 960}},
        {2000, 960, PageLayout{2, 360, 0, 1280, 960}},  // the same number across and down
        {800, 475, PageLayout{0, 80, 0, 640, 475}},     // pressed
        {640, 225, PageLayout{0, 0, 0, 640, 225}},      // text rows 9 pixels apart
        {640, 224, std::nullopt},
        {639, 480, std::nullopt},  // an 8-pixel glyph needs an 8-pixel cell
    };
    for (const Case& c : cases)
        EXPECT_EQ(page_layout(480, c.width, c.height), c.layout) << c.width << " x " << c.height;
    // With the fourth argument at 1, 1280 x 960 keeps scale 1 although scale 2 would fit, so the
    // border becomes (1280 - 640) / 2 = 320 and (960 - 480) / 2 = 240.
    EXPECT_EQ(page_layout(480, 1280, 960, 1), (PageLayout{1, 320, 240, 640, 480})) << "a smaller scale asked for";
}

// --- Raster -------------------------------------------------------------

TEST(PageRaster, EnlargedPixelForPixel) {
    const Graphics g = test_page();
    for (const auto& [width, height] : {std::pair{800, 500}, std::pair{1300, 1000}}) {
        const auto at = *page_layout(480, width, height);
        const PageRaster r = page_raster(g, width, height);
        ASSERT_EQ(r.width, width);
        ASSERT_EQ(r.height, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Each terminal pixel is mapped back to a page pixel. At 1300 x 1000 (scale 2,
                // left 10), x 111 gives px 101, and integer division picks page column 50, the
                // axis.
                const int px = x - at.left, py = y - at.top;
                const bool on_page = px >= 0 && px < at.width && py >= 0 && py < at.height;
                const int want = on_page ? g.colour_at(px / at.scale, py / at.scale) : kBackground;
                ASSERT_EQ(r.at(x, y), want) << width << " x " << height << " at " << x << ", " << y;
            }
    }
}

TEST(PageRaster, NothingWhereThereIsNoPageOrNoRoom) {
    EXPECT_TRUE(page_raster(Graphics(), 800, 500).colours.empty()) << "never initialised";
    // A width of 600 is under the 640 that page_layout needs, so there is no raster, as with the
    // 639-wide case above.
    EXPECT_TRUE(page_raster(test_page(), 600, 500).colours.empty());
}

// Every pressed raster is 800 wide, so the page sits 80 pixels in from the left and page x maps to
// 80 + x.
class Pressed : public ::testing::TestWithParam<int> {
protected:
    const Graphics g = test_page();
    const int height = GetParam();
    const PageRaster r = page_raster(g, 800, height);
    // Maps a page row to its pressed row by integer scaling. At height 300, row(359) is 107700 /
    // 480 = 224.
    int row(int page_y) const { return page_y * height / 480; }
};

TEST_P(Pressed, KeepsEveryLine) {
    ASSERT_EQ(r.height, height);
    // One entry per page pixel, indexed y * 640 + x; the kStroke bit marks the pixels of drawn
    // lines, and each such pixel must still show as ink after pressing.
    const auto shapes = g.shape_pixels();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (shapes[static_cast<std::size_t>(y * 640 + x)] & Graphics::kStroke) {
                ASSERT_EQ(r.at(80 + x, row(y)), kInk) << "line pixel " << x << ", " << y;
            }
        }
    // The base line is one row, no thicker.
    EXPECT_NE(r.at(80 + 300, row(359) - 1), kInk);
    // Together with the check above, this shows the base line was not widened to make up for the
    // rows it lost.
    EXPECT_NE(r.at(80 + 300, row(359) + 1), kInk);
}

TEST_P(Pressed, KeepsTheGlyphsWhole) {
    // The glyphs keep their 8 rows unpressed. At height 225, top is 383 * 225 / 480 = 179, so each
    // glyph fills rows 179 to 186.
    const int top = row(383);
    for (int k = 0; k < 8; ++k) {
        const FontGlyph& glyph = font8x8_glyph(U"Calories"[k]);
        for (int gy = 0; gy < 8; ++gy)
            for (int gx = 0; gx < 8; ++gx) {
                // Bit 0x80 of a glyph row is its leftmost pixel.
                const bool ink = glyph.rows[static_cast<std::size_t>(gy)] & (0x80 >> gx);
                ASSERT_EQ(r.at(80 + 64 + 8 * k + gx, top + gy), ink ? kInk : kBackground)
                    << "glyph " << k << " at " << gx << ", " << gy;
            }
    }
}

// The bar's front spans page x 60 to 120 and y 200 to 359. The reads stay two pixels inside it,
// and no two vertically adjacent pixels may match, so the fill alternates row by row even after
// pressing.
TEST_P(Pressed, KeepsTheFillACheckerboard) {
    // Inside the bar's front, away from its outline.
    for (int y = row(200) + 2; y < row(359) - 1; ++y)
        for (int x = 80 + 62; x < 80 + 118; ++x) {
            ASSERT_TRUE(r.at(x, y) == kFill || r.at(x, y) == kBackground) << x << ", " << y;
            ASSERT_NE(r.at(x, y), r.at(x, y + 1)) << x << ", " << y;
        }
}

// 225 is the smallest height page_layout still accepts.
INSTANTIATE_TEST_SUITE_P(Heights, Pressed, ::testing::Values(475, 450, 400, 300, 225));

// --- Sixels -------------------------------------------------------------

// Reads a sixel image back: the register of every pixel (-1 where none
// painted), and the colours defined, in per cent.
struct Sixels {
    int width = 0, height = 0;
    std::vector<int> pixels;
    // Register number to its red, green and blue in per cent, filled only from '#' entries that
    // carry a definition.
    std::map<int, std::array<int, 3>> registers;
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Sixels read_sixels(const std::string& s) {
    Sixels out;
    EXPECT_TRUE(s.starts_with("\x1bP0;1;0q\"1;1;")) << s.substr(0, 20);
    EXPECT_TRUE(s.ends_with("\x1b\\"));
    std::size_t i = s.find('"') + 1;
    // Reads decimal digits from i and leaves i on the first non-digit; with no digits it returns
    // 0.
    auto number = [&] {
        int v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
        return v;
    };
    number(), ++i, number(), ++i;  // the pixel's shape, 1:1
    out.width = number();
    ++i;
    out.height = number();
    // -1 stays wherever no sixel sets a bit, so an unpainted pixel never compares equal to a
    // colour.
    out.pixels.assign(static_cast<std::size_t>(out.width * out.height), -1);
    // x is the column, band is the top row of the current six-row band, and colour is the register
    // in use.
    int x = 0, band = 0, colour = 0;
    // Stops before the closing two-character "\x1b\\".
    while (i < s.size() - 2) {
        const char c = s[i++];
        if (c == '#') {
            colour = number();
            // '#n' alone selects a register. '#n;2;r;g;b' also defines it, where 2 marks RGB in
            // per cent.
            if (s[i] == ';') {
                ++i;
                EXPECT_EQ(number(), 2) << "RGB";
                std::array<int, 3> rgb{};
                for (int& v : rgb) ++i, v = number();
                out.registers[colour] = rgb;
            }
        } else if (c == '$') {
            x = 0;
        } else if (c == '-') {
            x = 0;
            band += 6;
        } else {
            int count = 1;
            char ch = c;
            // '!n' repeats the following sixel n times.
            if (c == '!') {
                count = number();
                ch = s[i++];
            }
            // A sixel character minus 63 gives six bits, and bit 0 is the band's top row. '~'
            // (126) gives 63, all six rows painted.
            EXPECT_TRUE(ch >= 63 && ch <= 126) << "at " << i;
            for (int k = 0; k < count; ++k, ++x)
                for (int bit = 0; bit < 6; ++bit)
                    if (((ch - 63) >> bit) & 1) {
                        EXPECT_LT(x, out.width);
                        EXPECT_LT(band + bit, out.height);
                        // Out-of-range bits are reported above and skipped here, so a bad image
                        // cannot write past the vector.
                        if (x < out.width && band + bit < out.height)
                            out.pixels[static_cast<std::size_t>((band + bit) * out.width + x)] = colour;
                    }
        }
    }
    return out;
}

TEST(SixelImage, ReadsBackAsTheRaster) {
    const Graphics g = test_page();
    // 961 is 160 bands plus 1 row, so the last band is partly outside the image.
    for (const auto& [width, height] : {std::pair{800, 480}, std::pair{800, 475}, std::pair{1280, 961}}) {
        const PageRaster r = page_raster(g, width, height);
        const Sixels s = read_sixels(sixel_image(r));
        ASSERT_EQ(s.width, width);
        ASSERT_EQ(s.height, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(s.at(x, y), r.at(x, y)) << width << " x " << height << " at " << x << ", " << y;
        // One register per colour in use, each the PC colour in per cent.
        EXPECT_EQ(s.registers.size(), 3u);
        EXPECT_EQ(s.registers.at(kBackground), (std::array<int, 3>{0, 0, 67}));
        EXPECT_EQ(s.registers.at(kFill), (std::array<int, 3>{0, 67, 0}));
        EXPECT_EQ(s.registers.at(kInk), (std::array<int, 3>{67, 0, 67}));
    }
}

TEST(SixelImage, ABlankAreaIsOneRunABand) {
    PageRaster r{800, 12, std::vector<std::uint8_t>(800 * 12, gfx::kWhite)};
    // 12 rows make two bands. Each band selects register 15 again and paints one run of 800 full
    // sixels. A '-' separates the bands, with none after the last.
    EXPECT_EQ(sixel_image(r), "\x1bP0;1;0q\"1;1;800;12#15;2;100;100;100#15!800~-#15!800~\x1b\\");
    // An empty raster gives no sequence at all.
    EXPECT_EQ(sixel_image(PageRaster{}), "");
}

// --- PNG ----------------------------------------------------------------

std::uint32_t be32(const std::string& s, std::size_t at) {
    // Reads four bytes big-endian, as PNG stores its lengths, sizes and checksums.
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
    return v;
}

TEST(PngImage, ReadsBackAsTheRaster) {
    const PageRaster r = page_raster(test_page(), 801, 475);
    const std::string png = png_image(r);
    ASSERT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
    std::map<std::string, std::string> chunks;
    // Each chunk is a length, a four-byte type, the data and a CRC-32 over type and data; the walk
    // steps 12 + length bytes.
    for (std::size_t at = 8; at < png.size();) {
        const std::uint32_t length = be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, length);
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        EXPECT_EQ(be32(png, at + 8 + length), crc) << type;
        chunks[type] = data;
        at += 12 + length;
    }
    // Chunks are keyed by type, so this means four distinct types. Only one IDAT survives in the
    // map, and the decompression below expects all rows in it.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_TRUE(chunks.contains("IEND"));
    const std::string& header = chunks["IHDR"];
    EXPECT_EQ(be32(header, 0), 801u);
    EXPECT_EQ(be32(header, 4), 475u);
    // The bytes are bit depth 4, colour type 3 (palette), then zero for compression, filter and
    // interlace.
    EXPECT_EQ(header.substr(8), std::string("\x04\x03\x00\x00\x00", 5)) << "4-bit palette";
    for (int c = 0; c < 16; ++c) {
        const std::uint32_t rgb = gfx::pc_rgb(c);
        // A zero byte is prepended so be32 reads the three palette bytes as 0x00RRGGBB, the form
        // pc_rgb returns.
        EXPECT_EQ(be32(std::string(1, '\0') + chunks["PLTE"].substr(static_cast<std::size_t>(c) * 3, 3), 0), rgb) << c;
    }

    // One filter byte plus two pixels per byte: 1 + 802 / 2 = 402 bytes a row, the odd 801st pixel
    // taking a high nibble alone.
    const std::size_t stride = 1 + (801 + 1) / 2;
    std::string rows(stride * 475, '\0');
    uLongf size = static_cast<uLongf>(rows.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                         reinterpret_cast<const Bytef*>(chunks["IDAT"].data()), chunks["IDAT"].size()),
              Z_OK);
    // The exact size shows the data holds all 475 rows and no more.
    ASSERT_EQ(size, rows.size());
    for (int y = 0; y < 475; ++y) {
        ASSERT_EQ(rows[static_cast<std::size_t>(y) * stride], 0) << "filter";
        for (int x = 0; x < 801; ++x) {
            const auto byte = static_cast<unsigned char>(
                rows[static_cast<std::size_t>(y) * stride + 1 + static_cast<std::size_t>(x / 2)]);
            // An even x is the byte's high nibble and an odd x its low nibble.
            ASSERT_EQ(x % 2 ? byte & 15 : byte >> 4, r.at(x, y)) << x << ", " << y;
        }
    }
}

// --- For the terminal ---------------------------------------------------

TEST(PageImage, InTheProtocolsForm) {
    const Graphics g = test_page();
    // The sixel form is a device control string. Kitty and iTerm2 are given PNG bytes.
    EXPECT_TRUE(page_image(g, {ImageProtocol::sixel, 800, 480, 24}).starts_with("\x1bP"));
    EXPECT_TRUE(page_image(g, {ImageProtocol::kitty, 800, 500, 25}).starts_with("\x89PNG"));
    EXPECT_TRUE(page_image(g, {ImageProtocol::iterm2, 800, 480, 24}).starts_with("\x89PNG"));
    EXPECT_EQ(page_image(g, {ImageProtocol::sixel, 600, 480, 24}), "") << "no room: symbols";
    EXPECT_EQ(page_image(g, {ImageProtocol::none, 800, 480, 24}), "");
}

TEST(PageImage, ASixelImageTooLargeForTheWireIsMadeSmaller) {
    // A page all interleaved, which no run length shortens.
    Graphics g;
    g.initialise(gfx::kVga, gfx::kVgaHi);
    g.set_fill_style(gfx::kInterleaveFill, kFill);
    g.set_background(kBackground);
    g.bar_3d(0, 0, 639, 479, 0, false);
    const ImageArea area{ImageProtocol::sixel, 1280, 960, 25};
    // This precondition guards the case: drawn directly at scale 2, the image must overflow the
    // limit, or the shrinking is never tested.
    ASSERT_GT(sixel_image(page_raster(g, 1280, 960)).size(), kLargestImage) << "the case needs a large image";
    const std::string image = page_image(g, area);
    // The limit applies to the whole framed sequence that image_sequence builds, not only to the
    // sixel data.
    EXPECT_LE(image_sequence(area, image).size(), kLargestImage);
    const Sixels s = read_sixels(image);
    // The shrunken image still fills the whole width, with the page at scale 1 in a border of
    // (1280 - 640) / 2 = 320.
    EXPECT_EQ(s.width, 1280);
    // The page at its own size in a border: its outline, then the fill,
    // two pixels on and two off.
    EXPECT_EQ(s.at(319, 250), kBackground);
    EXPECT_EQ(s.at(320, 250), gfx::kWhite);
    EXPECT_EQ(s.at(328, 250), kFill);
    EXPECT_EQ(s.at(330, 250), kBackground);

    // The chart page keeps its double size.
    const std::string chart = page_image(test_page(), area);
    EXPECT_EQ(read_sixels(chart).at(0, 0), kBackground);
    // At 1280 x 960 there is no border and scale 2, so axis x 50 becomes columns 100 and 101, and
    // base-line y 359 becomes rows 718 and 719.
    EXPECT_EQ(read_sixels(chart).at(101, 718), kInk) << "the axis at x 50 and 359, doubled";
}

TEST(BackgroundCell, InThePagesBackgroundColour) {
    const Graphics g = test_page();
    EXPECT_EQ(background_cell(g).ch, U' ');
    // The cell is a blank in the background colour set on the page.
    EXPECT_EQ(attr_background(background_cell(g).attr), gfx::kBlue);
}

}  // namespace
}  // namespace dt
