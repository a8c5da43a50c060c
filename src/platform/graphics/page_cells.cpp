// A graphics page as cells of the text screen (through libchafa), and as a
// sixel image.
#include "platform/graphics/page_cells.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <chafa.h>

#include "platform/files/unicode.h"

namespace dt {
namespace {

constexpr int kCellPixels = 8;  // libchafa's cell is 8 x 8 pixels
constexpr int kImageWidth = kScreenCols * kCellPixels;
constexpr int kImageHeight = kScreenRows * kCellPixels;

// libchafa's 16 colours come in ANSI order; ours in PC order. Same names.
constexpr std::array<int, 16> kAnsiToPc = {
    gfx::kBlack,     gfx::kRed,          gfx::kGreen,     gfx::kBrown,    gfx::kBlue,       gfx::kMagenta,
    gfx::kCyan,      gfx::kLightGrey,    gfx::kDarkGrey,  gfx::kLightRed, gfx::kLightGreen, gfx::kYellow,
    gfx::kLightBlue, gfx::kLightMagenta, gfx::kLightCyan, gfx::kWhite,
};

int floor_div(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<int>(q);
}

// The shapes reduced to quarter cells (160 x 50 blocks, one a quadrant
// symbol can show), drawn as libchafa's 640 x 200 RGB pixels. A block takes
// the colour of its outlines if it has any, else that of its fill, else the
// background, each the most frequent one of its kind: a one-pixel line
// survives the reduction instead of fading into what surrounds it.
constexpr int kBlocksX = kScreenCols * 2;
constexpr int kBlocksY = kScreenRows * 2;
constexpr int kBlockPixels = kCellPixels / 2;

// `colours`, when given, receives the PC colour of each block, row by row.
std::vector<std::uint8_t> reduce(const Graphics& page, std::vector<std::uint8_t>* colours = nullptr) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kImageWidth * kImageHeight * 3));
    const auto src = page.shape_pixels();
    const int h = page.height();
    std::array<std::uint32_t, 16> shown{};
    for (int i = 0; i < 16; ++i) shown[static_cast<std::size_t>(i)] = gfx::pc_rgb(page.shown(i));

    // Per block: how many pixels of each index, filled (0-15) or stroked (16-31).
    std::array<std::array<int, 32>, kBlocksX> counts{};
    static_assert(Graphics::kWidth == kBlocksX * kBlockPixels);
    std::array<std::uint32_t, kBlocksX> block{};
    for (int r = 0; r < kBlocksY; ++r) {
        for (auto& c : counts) c.fill(0);
        for (int y = r * h / kBlocksY; y < (r + 1) * h / kBlocksY; ++y) {
            const std::uint8_t* row = src.data() + static_cast<std::size_t>(y) * Graphics::kWidth;
            for (int x = 0; x < Graphics::kWidth; ++x)
                ++counts[static_cast<std::size_t>(x / kBlockPixels)][row[x] & 0x1F];
        }
        for (std::size_t b = 0; b < counts.size(); ++b) {
            const auto& c = counts[b];
            auto most = [&](std::size_t from, std::size_t to) {
                std::size_t pick = to;
                for (std::size_t i = from; i < to; ++i)
                    if (c[i] > 0 && (pick == to || c[i] > c[pick])) pick = i;
                return pick == to ? -1 : static_cast<int>(pick & 15);
            };
            int pick = most(16, 32);
            if (pick < 0) pick = most(1, 16);
            if (pick < 0) pick = 0;
            block[b] = shown[static_cast<std::size_t>(pick)];
            if (colours != nullptr) colours->push_back(static_cast<std::uint8_t>(page.shown(pick)));
        }
        for (int oy = r * kBlockPixels; oy < (r + 1) * kBlockPixels; ++oy) {
            std::uint8_t* out = rgb.data() + static_cast<std::size_t>(oy) * kImageWidth * 3;
            for (int x = 0; x < kImageWidth; ++x, out += 3) {
                const std::uint32_t v = block[static_cast<std::size_t>(x / kBlockPixels)];
                out[0] = static_cast<std::uint8_t>(v >> 16);
                out[1] = static_cast<std::uint8_t>(v >> 8);
                out[2] = static_cast<std::uint8_t>(v);
            }
        }
    }
    return rgb;
}

int pc_from_ansi(int ansi) { return ansi >= 0 && ansi < 16 ? kAnsiToPc[static_cast<std::size_t>(ansi)] : -1; }

// The colour of the cell's own blocks nearest to `colour` (-1 stays): the
// ASCII symbols cover a cell's blocks too roughly for libchafa's colours to
// be the page's, and a mixed colour (a brown between blue and green) would
// put a colour on the screen that the page does not have.
int page_colour(int colour, const std::vector<std::uint8_t>& blocks, int row, int col) {
    if (colour < 0) return colour;
    auto distance = [](std::uint32_t a, std::uint32_t b) {
        int d = 0;
        for (int shift : {16, 8, 0}) {
            const int x = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            d += x * x;
        }
        return d;
    };
    int best = -1;
    for (int y = row * 2; y < row * 2 + 2; ++y)
        for (int x = col * 2; x < col * 2 + 2; ++x) {
            const int c = blocks[static_cast<std::size_t>(y * kBlocksX + x)];
            if (c == colour) return colour;
            if (best < 0 ||
                distance(gfx::pc_rgb(c), gfx::pc_rgb(colour)) < distance(gfx::pc_rgb(best), gfx::pc_rgb(colour)))
                best = c;
        }
    return best;
}

// Pairs of symbols that show the same cell with the colours swapped.
constexpr std::array<std::pair<char32_t, char32_t>, 8> kInverse = {{
    {U' ', U'\u2588'},       // blank, full block
    {U'\u2580', U'\u2584'},  // upper half, lower half
    {U'\u258C', U'\u2590'},  // left half, right half
    {U'\u2598', U'\u259F'},  // upper left, all but upper left
    {U'\u259D', U'\u2599'},  // upper right, all but upper right
    {U'\u2596', U'\u259C'},  // lower left, all but lower left
    {U'\u2597', U'\u259B'},  // lower right, all but lower right
    {U'\u259A', U'\u259E'},  // the two diagonals
}};

char32_t inverse_symbol(char32_t c) {
    for (auto [a, b] : kInverse) {
        if (c == a) return b;
        if (c == b) return a;
    }
    return 0;
}

// A cell in one colour: a blank on that background where the attribute can
// hold it (no glyph needed), else a full block.
Cell solid_cell(int colour) {
    if (colour < 8) return {U' ', make_attr(colour, colour)};
    return {U'\u2588', make_attr(colour, colour & 7)};
}

// A cell from libchafa's symbol and colours (-1: a colour the symbol does not
// use). The attribute byte holds only the eight dark backgrounds: a light one
// swaps places with the foreground through the inverse symbol.
Cell make_cell(char32_t ch, int fg, int bg) {
    if (fg < 0 && bg < 0) return solid_cell(gfx::kBlack);
    if (fg < 0 || ch == U' ') return solid_cell(bg < 0 ? fg : bg);
    if (bg < 0 || ch == U'\u2588' || fg == bg) return solid_cell(fg);
    if (bg >= 8) {
        const char32_t inv = inverse_symbol(ch);
        if (inv != 0 && fg < 8) {
            std::swap(fg, bg);
            ch = inv;
        } else {
            bg &= 7;
        }
    }
    return {ch, make_attr(fg, bg)};
}

}  // namespace

CellPos text_cell(int x, int y, int page_height) {
    const long long mid_x = static_cast<long long>(x) + 4;
    const long long mid_y = static_cast<long long>(y) + 4;
    return {floor_div(mid_y * kScreenRows, page_height), floor_div(mid_x, kCellPixels)};
}

struct PageCells::Chafa {
    ChafaSymbolMap* symbols = nullptr;
    ChafaCanvasConfig* config = nullptr;
    ChafaCanvas* canvas = nullptr;

    explicit Chafa(CellSymbols set) {
        symbols = chafa_symbol_map_new();
        const auto tags = set == CellSymbols::ascii ? CHAFA_SYMBOL_TAG_ASCII | CHAFA_SYMBOL_TAG_SPACE
                                                    : CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_HALF |
                                                          CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID;
        chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(tags));
        config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, kScreenCols, kScreenRows);
        // 16 foreground and 8 background colours: what a PC attribute holds.
        chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_16_8);
        chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
        chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
        chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        if (set == CellSymbols::ascii) chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
        chafa_canvas_config_set_symbol_map(config, symbols);
        canvas = chafa_canvas_new(config);
    }
    ~Chafa() {
        chafa_canvas_unref(canvas);
        chafa_canvas_config_unref(config);
        chafa_symbol_map_unref(symbols);
    }
};

PageCells::PageCells(CellSymbols symbols) : chafa_(std::make_unique<Chafa>(symbols)) {}
PageCells::~PageCells() = default;

void PageCells::render(const Graphics& page, Grid& grid) {
    if (page.shape_pixels().empty()) {
        grid.fill({U' ', make_attr(gfx::kBlack, gfx::kBlack)});
        return;
    }
    std::vector<std::uint8_t> blocks;
    blocks.reserve(static_cast<std::size_t>(kBlocksX * kBlocksY));
    const std::vector<std::uint8_t> rgb = reduce(page, &blocks);
    chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGB8, rgb.data(), kImageWidth, kImageHeight,
                                 kImageWidth * 3);
    for (int row = 0; row < kScreenRows; ++row) {
        for (int col = 0; col < kScreenCols; ++col) {
            gint fg = -1;
            gint bg = -1;
            chafa_canvas_get_raw_colors_at(chafa_->canvas, col, row, &fg, &bg);
            const gunichar ch = chafa_canvas_get_char_at(chafa_->canvas, col, row);
            grid.at(row, col) = make_cell(static_cast<char32_t>(ch), page_colour(pc_from_ansi(fg), blocks, row, col),
                                          page_colour(pc_from_ansi(bg), blocks, row, col));
        }
    }

    // The texts, as characters. A blank glyph paints nothing, so it leaves
    // the cell's symbol alone.
    const int text_bg = page.background() & 7;
    for (const PageText& text : page.texts()) {
        const CellPos first = text_cell(text.x, text.y, page.height());
        if (first.row < 0 || first.row >= kScreenRows) continue;
        const Attr attr = make_attr(page.shown(text.colour), text_bg);
        for (std::size_t k = 0; k < text.text.size(); ++k) {
            const long long col = static_cast<long long>(first.col) + static_cast<long long>(k);
            if (col < 0) continue;
            if (col >= kScreenCols) break;
            const char32_t c = text.text[k];
            if (c == U' ' || c == U'\u00A0') continue;
            grid.at(first.row, static_cast<int>(col)) = {cell_char(c), attr};
        }
    }
}

Grid page_cells(const Graphics& page, CellSymbols symbols) {
    Grid grid;
    PageCells cells(symbols);
    cells.render(page, grid);
    return grid;
}

namespace {

// libchafa's 16 colour registers carry its own shades of the ANSI colours;
// they are defined anew as the PC colours of the same names. A definition is
// "#n;2;r;g;b" in per cent; a ';' appears nowhere else in sixel data.
std::string with_pc_registers(std::string_view sixels) {
    std::string out;
    out.reserve(sixels.size());
    std::size_t i = 0;
    while (i < sixels.size()) {
        const char c = sixels[i];
        if (c != '#') {
            out += c;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int reg = 0;
        while (j < sixels.size() && sixels[j] >= '0' && sixels[j] <= '9') reg = reg * 10 + (sixels[j++] - '0');
        if (j >= sixels.size() || sixels[j] != ';' || reg >= 16) {
            out.append(sixels.substr(i, j - i));
            i = j;
            continue;
        }
        std::size_t end = j;
        int fields = 0;
        while (end < sixels.size() && (sixels[end] == ';' || (sixels[end] >= '0' && sixels[end] <= '9')))
            fields += sixels[end++] == ';';
        if (fields != 4) {
            out.append(sixels.substr(i, end - i));
            i = end;
            continue;
        }
        const std::uint32_t rgb = gfx::pc_rgb(kAnsiToPc[static_cast<std::size_t>(reg)]);
        auto percent = [](std::uint32_t v) { return std::to_string(((v & 0xFF) * 100 + 127) / 255); };
        out += '#' + std::to_string(reg) + ";2;" + percent(rgb >> 16) + ';' + percent(rgb >> 8) + ';' + percent(rgb);
        i = end;
    }
    return out;
}

}  // namespace

std::string page_sixels(const Graphics& page) {
    const auto src = page.pixels();
    if (src.empty()) return {};
    // Whole cells of 8 x 8 and whole sixel bands of 6 rows, so libchafa draws
    // the page pixel for pixel; rows beyond the page show the background.
    const int h = (page.height() + 23) / 24 * 24;
    std::array<std::uint32_t, 16> shown{};
    for (int i = 0; i < 16; ++i) shown[static_cast<std::size_t>(i)] = gfx::pc_rgb(page.shown(i));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Graphics::kWidth * h) * 3);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
        const std::uint32_t v = shown[i < src.size() ? src[i] & 15 : 0];
        rgb[i * 3] = static_cast<std::uint8_t>(v >> 16);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>(v >> 8);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>(v);
    }

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
    // Its fixed 16 colours: each PC colour lands on the register of its name.
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_16);
    chafa_canvas_config_set_cell_geometry(config, kCellPixels, kCellPixels);
    chafa_canvas_config_set_geometry(config, Graphics::kWidth / kCellPixels, h / kCellPixels);
    chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), Graphics::kWidth, h, Graphics::kWidth * 3);
    ChafaTermInfo* info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    GString* out = chafa_canvas_print(canvas, info);
    std::string result = with_pc_registers(std::string_view(out->str, out->len));
    g_string_free(out, TRUE);
    chafa_term_info_unref(info);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    return result;
}

}  // namespace dt
