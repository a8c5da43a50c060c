// The page as a pixel image: layout, raster, and the sixel and PNG forms.
#include "platform/graphics/page_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <zlib.h>

#include "platform/terminal/image_protocols.h"

namespace dt {
namespace {

constexpr int kPageWidth = Graphics::kWidth;

// The colour each palette index of the page shows.
std::array<std::uint8_t, 16> shown_colours(const Graphics& page) {
    std::array<std::uint8_t, 16> shown{};
    for (int i = 0; i < 16; ++i) shown[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(page.shown(i));
    return shown;
}

// Enlarged by `scale`: every pixel a square of scale x scale.
void draw_enlarged(const Graphics& page, const PageLayout& at, PageRaster& out) {
    const auto shown = shown_colours(page);
    const auto src = page.pixels();
    const auto width = static_cast<std::size_t>(out.width);
    for (int y = 0; y < page.height(); ++y) {
        std::uint8_t* first = out.colours.data() + static_cast<std::size_t>(at.top + y * at.scale) * width +
                              static_cast<std::size_t>(at.left);
        const std::uint8_t* row = src.data() + static_cast<std::size_t>(y) * kPageWidth;
        std::uint8_t* o = first;
        for (int x = 0; x < kPageWidth; ++x, o += at.scale) std::fill_n(o, at.scale, shown[row[x] & 15]);
        for (int k = 1; k < at.scale; ++k) std::copy_n(first, kPageWidth * at.scale, first + k * width);
    }
}

// Pressed to fewer rows: each row of the area stands for one or a few rows
// of the page. A line in any of them wins, so no one-pixel line is lost; else
// the fill is taken from a row of the same evenness as the area's row, so
// an interleaved fill stays a clean checkerboard. The texts are then drawn
// again at full size where their rows landed, glyph pixel for glyph pixel.
void draw_pressed(const Graphics& page, const PageLayout& at, PageRaster& out) {
    const auto shown = shown_colours(page);
    const auto shapes = page.shape_pixels();
    const auto pixels = page.pixels();
    const int page_height = page.height();
    const auto width = static_cast<std::size_t>(out.width);
    auto shape = [&](int x, int y) {
        return shapes[static_cast<std::size_t>(y) * kPageWidth + static_cast<std::size_t>(x)];
    };
    // Page row y lands on area row y * height / page_height (rounded down),
    // so area row r stands for the page rows from row_of(r) to row_of(r + 1).
    auto row_of = [&](int r) {
        return static_cast<int>((static_cast<long long>(r) * page_height + at.height - 1) / at.height);
    };

    for (int r = 0; r < at.height; ++r) {
        const int first = row_of(r);
        const int end = row_of(r + 1);
        // Rows of the right evenness to take the fill from: in the range, or
        // else next to it on either side, where no line is in the way.
        std::array<int, 2> fill{first, -1};
        if ((first & 1) != (r & 1)) {
            fill = {first + 1, first + 1 < end ? -1 : first - 1};
            if (fill[0] >= page_height) fill[0] = -1;
        }
        std::uint8_t* o =
            out.colours.data() + static_cast<std::size_t>(at.top + r) * width + static_cast<std::size_t>(at.left);
        for (int x = 0; x < kPageWidth; ++x) {
            std::uint8_t v = 0;
            bool stroke = false;
            for (int y = first; y < end && !stroke; ++y) {
                v = shape(x, y);
                stroke = (v & Graphics::kStroke) != 0;
            }
            if (!stroke) {
                v = shape(x, first);
                for (int y : fill) {
                    if (y < 0) continue;
                    if (const std::uint8_t w = shape(x, y); !(w & Graphics::kStroke)) {
                        v = w;
                        break;
                    }
                }
            }
            o[x] = shown[v & 15];
        }
    }

    // Where a text pixel shows on the page, it differs from the shape under it.
    for (const PageText& text : page.texts()) {
        const int top =
            at.top + static_cast<int>(static_cast<long long>(std::max(text.y, 0)) * at.height / page_height);
        const int right = std::min<long long>(kPageWidth, text.x + 8LL * static_cast<long long>(text.text.size()));
        for (int y = std::max(text.y, 0); y < std::min(text.y + 8, page_height); ++y) {
            const int oy = top + (y - std::max(text.y, 0));
            if (oy >= at.top + at.height) break;
            for (int x = std::max(text.x, 0); x < right; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kPageWidth + static_cast<std::size_t>(x);
                if ((pixels[i] & 15) != (shapes[i] & 15))
                    out.colours[static_cast<std::size_t>(oy) * width + static_cast<std::size_t>(at.left + x)] =
                        shown[pixels[i] & 15];
            }
        }
    }
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>((v >> shift) & 0xFF);
}

void put_chunk(std::string& out, const char* type, std::string_view data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out.append(data);
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    put_u32(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

// Sixel colour components are per cent.
std::string sixel_register(int colour) {
    const std::uint32_t rgb = gfx::pc_rgb(colour);
    auto percent = [](std::uint32_t v) { return std::to_string(((v & 0xFF) * 100 + 127) / 255); };
    return '#' + std::to_string(colour) + ";2;" + percent(rgb >> 16) + ';' + percent(rgb >> 8) + ';' + percent(rgb);
}

// One sixel character `count` times: "!n" and the character where that is
// shorter.
void put_run(std::string& out, int count, char c) {
    if (count >= 4) {
        out += '!';
        out += std::to_string(count);
        out += c;
    } else {
        out.append(static_cast<std::size_t>(count), c);
    }
}

}  // namespace

std::optional<PageLayout> page_layout(int page_height, int width, int height, int largest_scale) {
    if (page_height <= 0 || width < kPageWidth || height * 32 < page_height * 15) return std::nullopt;
    const int scale = std::min({width / kPageWidth, height / page_height, std::max(largest_scale, 1)});
    if (scale == 0) return PageLayout{0, (width - kPageWidth) / 2, 0, kPageWidth, height};
    const int w = kPageWidth * scale;
    const int h = page_height * scale;
    return PageLayout{scale, (width - w) / 2, (height - h) / 2, w, h};
}

PageRaster page_raster(const Graphics& page, int width, int height, int largest_scale) {
    if (page.pixels().empty()) return {};
    const auto at = page_layout(page.height(), width, height, largest_scale);
    if (!at) return {};
    PageRaster out{width, height, {}};
    out.colours.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                       static_cast<std::uint8_t>(page.shown(0)));
    if (at->scale > 0)
        draw_enlarged(page, *at, out);
    else
        draw_pressed(page, *at, out);
    return out;
}

std::string sixel_image(const PageRaster& r) {
    if (r.colours.empty()) return {};
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(r.width) + ';' + std::to_string(r.height);
    std::array<bool, 16> used{};
    for (std::uint8_t c : r.colours) used[c & 15] = true;
    for (int c = 0; c < 16; ++c)
        if (used[static_cast<std::size_t>(c)]) out += sixel_register(c);

    // Per colour, the six-bit column of each x in the band.
    const auto width = static_cast<std::size_t>(r.width);
    std::vector<std::uint8_t> masks(16 * width);
    auto mask_row = [&](int c) { return masks.data() + static_cast<std::size_t>(c) * width; };
    for (int top = 0; top < r.height; top += 6) {
        const int rows = std::min(6, r.height - top);
        std::fill(masks.begin(), masks.end(), 0);
        for (int k = 0; k < rows; ++k) {
            const std::uint8_t* row = r.colours.data() + static_cast<std::size_t>(top + k) * width;
            const auto bit = static_cast<std::uint8_t>(1 << k);
            for (std::size_t x = 0; x < width; ++x) masks[(row[x] & 15u) * width + x] |= bit;
        }
        std::array<int, 16> count{};
        for (int c = 0; c < 16; ++c)
            if (used[static_cast<std::size_t>(c)])
                for (std::size_t x = 0; x < width; ++x)
                    count[static_cast<std::size_t>(c)] += std::popcount(mask_row(c)[x]);
        const auto base = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
        out += '#' + std::to_string(base);
        put_run(out, r.width, static_cast<char>(63 + (1 << rows) - 1));
        for (int c = 0; c < 16; ++c) {
            if (c == base || count[static_cast<std::size_t>(c)] == 0) continue;
            const std::uint8_t* m = mask_row(c);
            std::size_t end = width;
            while (end > 0 && m[end - 1] == 0) --end;
            out += "$#" + std::to_string(c);
            for (std::size_t x = 0; x < end;) {
                std::size_t run = x + 1;
                while (run < end && m[run] == m[x]) ++run;
                put_run(out, static_cast<int>(run - x), static_cast<char>(63 + m[x]));
                x = run;
            }
        }
        if (top + 6 < r.height) out += '-';
    }
    out += "\x1b\\";
    return out;
}

std::string png_image(const PageRaster& r) {
    if (r.colours.empty()) return {};
    // Four bits a pixel, each row after its filter byte (0: none).
    const std::size_t stride = 1 + (static_cast<std::size_t>(r.width) + 1) / 2;
    std::string rows(stride * static_cast<std::size_t>(r.height), '\0');
    for (int y = 0; y < r.height; ++y) {
        char* o = rows.data() + static_cast<std::size_t>(y) * stride + 1;
        const std::uint8_t* in = r.colours.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width);
        for (int x = 0; x < r.width; x += 2) {
            const int hi = in[x] & 15;
            const int lo = x + 1 < r.width ? in[x + 1] & 15 : 0;
            o[x / 2] = static_cast<char>(hi << 4 | lo);
        }
    }
    // The smallest zlib makes: a few milliseconds more than its fastest
    // level halve the bytes every page sends.
    std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
    uLongf packed_size = static_cast<uLongf>(packed.size());
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packed_size);

    std::string header;
    put_u32(header, static_cast<std::uint32_t>(r.width));
    put_u32(header, static_cast<std::uint32_t>(r.height));
    header += std::string("\x04\x03\x00\x00\x00", 5);  // 4 bits, palette, deflate, no filter set, no interlace
    std::string palette;
    for (int c = 0; c < 16; ++c) {
        const std::uint32_t rgb = gfx::pc_rgb(c);
        for (int shift : {16, 8, 0}) palette += static_cast<char>((rgb >> shift) & 0xFF);
    }
    std::string out = "\x89PNG\r\n\x1a\n";
    put_chunk(out, "IHDR", header);
    put_chunk(out, "PLTE", palette);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

std::string page_image(const Graphics& page, const ImageArea& area) {
    const bool sixels = area.protocol == ImageProtocol::sixel;
    if (area.protocol == ImageProtocol::none) return {};
    for (int largest = 16;; --largest) {
        const PageRaster raster = page_raster(page, area.width, area.height, largest);
        if (raster.colours.empty()) return {};
        std::string image = sixels ? sixel_image(raster) : png_image(raster);
        const auto at = page_layout(page.height(), area.width, area.height, largest);
        if (at->scale <= 1 || image_sequence(area, image).size() <= kLargestImage) return image;
        largest = at->scale;
    }
}

Cell background_cell(const Graphics& page) { return {U' ', make_attr(gfx::kLightGrey, page.shown(0) & 7)}; }

}  // namespace dt
