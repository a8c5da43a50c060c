// The graphics library of the charts: drawing on the page of palette indices.
#include "platform/graphics/graphics.h"

#include <algorithm>
#include <cstdlib>

#include "platform/files/unicode.h"
#include "platform/graphics/font8x8.h"
#include "platform/terminal/palette.h"

namespace dt {
namespace gfx {
namespace {

using Rows = std::array<std::uint8_t, 8>;
// Indexed by fill pattern number 0-11. fill_rect tests row y & 7 against bit 0x80 >> (x & 7), so a
// pattern tiles from the page's origin, not from a rectangle's corner. Pattern 12 lives in
// user_pattern_ instead.
constexpr std::array<Rows, 12> kPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // line
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slash
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // slash
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // backslash
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // light backslash
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleave
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // wide dot
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // close dot
}};

// The 16 PC colours. Each setter rejects any other value with kError and keeps its old setting.
bool valid_colour(int c) { return c >= 0 && c <= 15; }

}  // namespace

std::uint32_t pc_rgb(int colour) { return pc_colour_rgb(colour); }

const std::array<std::uint8_t, 8>& fill_pattern_rows(int pattern) {
    // Clamping keeps any number inside the table: -3 gives pattern 0's rows, and 12 or more gives
    // pattern 11's. fill_rect never asks for 12; it takes user_pattern_ itself.
    return kPatterns[static_cast<std::size_t>(std::clamp(pattern, 0, 11))];
}

}  // namespace gfx

// The user pattern starts with every bit set, so selecting pattern 12 before any
// set_user_fill_pattern fills every pixel.
Graphics::Graphics(bool hardware) : hardware_(hardware) { user_pattern_.fill(0xFF); }

Adapter Graphics::detect() const {
    if (!hardware_) return {gfx::kNotDetected, 0};
    return {gfx::kVga, gfx::kVgaHi};
}

int Graphics::initialise(int driver, int mode, std::string_view /*path*/) {
    // Cleared first, so every failing return below leaves the object closed. The page of an
    // earlier session stays readable through pixels() and index_at().
    open_ = false;
    if (!hardware_) return gfx::kNotDetected;
    // The range check comes before detection: a number outside 0-10 is kInvalidDriver, while a
    // known adapter other than VGA falls through to kNotDetected below.
    if (driver < gfx::kDetect || driver > gfx::kPc3270) return gfx::kInvalidDriver;
    // With driver 0 the requested mode is ignored and the detected one, mode 2, is used.
    if (driver == gfx::kDetect) {
        Adapter a = detect();
        driver = a.driver;
        mode = a.mode;
    }
    // The only adapter there is: asking for another finds no such hardware.
    if (driver != gfx::kVga) return gfx::kNotDetected;
    static constexpr std::array<int, 3> kModeRows = {200, 350, 480};
    // The mode is checked before it indexes kModeRows. Mode 1, for example, gives height_ 350, so
    // max_y() is 349 and the page holds 640 * 350 = 224000 bytes.
    if (mode < gfx::kVgaLo || mode > gfx::kVgaHi) return gfx::kInvalidMode;

    height_ = kModeRows[static_cast<std::size_t>(mode)];
    colour_ = gfx::kWhite;
    background_ = gfx::kBlack;
    fill_pattern_ = gfx::kSolidFill;
    fill_colour_ = gfx::kWhite;
    user_pattern_.fill(0xFF);
    x_ = y_ = 0;
    // Every pixel starts as index 0, so it shows whatever background colour is set later.
    page_.assign(static_cast<std::size_t>(kWidth * height_), 0);
    // shapes_ parallels page_ pixel for pixel but never receives text glyphs.
    shapes_.assign(page_.size(), 0);
    texts_.clear();
    open_ = true;
    return gfx::kOk;
}

int Graphics::close() {
    // Closing keeps the page, shapes and texts, so they stay readable after close().
    if (!open_) return gfx::kNotInitialised;
    open_ = false;
    return gfx::kOk;
}

int Graphics::set_fill_style(int pattern, int colour) {
    if (!open_) return gfx::kNotInitialised;
    // Pattern 12 is accepted here; it selects the stored user rows without changing them.
    if (pattern < gfx::kEmptyFill || pattern > gfx::kUserFill || !gfx::valid_colour(colour)) return gfx::kError;
    fill_pattern_ = pattern;
    fill_colour_ = colour;
    return gfx::kOk;
}

int Graphics::set_user_fill_pattern(const std::array<std::uint8_t, 8>& rows, int colour) {
    if (!open_) return gfx::kNotInitialised;
    if (!gfx::valid_colour(colour)) return gfx::kError;
    // The rows are copied, so later changes to the caller's array do not affect fills.
    user_pattern_ = rows;
    fill_pattern_ = gfx::kUserFill;
    fill_colour_ = colour;
    return gfx::kOk;
}

int Graphics::set_background(int colour) {
    if (!open_) return gfx::kNotInitialised;
    if (!gfx::valid_colour(colour)) return gfx::kError;
    background_ = colour;
    return gfx::kOk;
}

int Graphics::set_colour(int colour) {
    if (!open_) return gfx::kNotInitialised;
    if (!gfx::valid_colour(colour)) return gfx::kError;
    colour_ = colour;
    return gfx::kOk;
}

int Graphics::move_to(int x, int y) {
    if (!open_) return gfx::kNotInitialised;
    // No range check: an off-page position is kept, and text written there is clipped pixel by
    // pixel but still recorded in texts_.
    x_ = x;
    y_ = y;
    return gfx::kOk;
}

int Graphics::line(int x1, int y1, int x2, int y2) {
    if (!open_) return gfx::kNotInitialised;
    draw_line(x1, y1, x2, y2);
    return gfx::kOk;
}

int Graphics::bar_3d(int left, int top, int right, int bottom, int depth, bool top_flag) {
    if (!open_) return gfx::kNotInitialised;
    // Only the corners are ordered; depth is used as given, so a negative depth draws the faces
    // down and to the left.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    fill_rect(left, top, right, bottom);
    draw_line(left, top, right, top);
    draw_line(right, top, right, bottom);
    draw_line(right, bottom, left, bottom);
    draw_line(left, bottom, left, top);
    if (top_flag) {
        // The top face recedes depth pixels up and right: with depth 5, the corner (10, 20) joins
        // (15, 15).
        draw_line(left, top, left + depth, top - depth);
        draw_line(left + depth, top - depth, right + depth, top - depth);
        draw_line(right + depth, top - depth, right, top);
    }
    // The back edge and lower diagonal of the side face are drawn only when depth is nonzero.
    if (depth != 0) {
        draw_line(right + depth, top - depth, right + depth, bottom - depth);
        draw_line(right + depth, bottom - depth, right, bottom);
    }
    return gfx::kOk;
}

int Graphics::write_text(std::string_view text) {
    if (!open_) return gfx::kNotInitialised;
    std::u32string chars = decode_text(text);
    // Text that decodes to no characters adds nothing to texts_ and leaves the position unchanged.
    if (chars.empty()) return gfx::kOk;
    // Glyph pixels go in as Ink::text, so they change page_ only; shape_pixels() still shows what
    // lies beneath them.
    const auto ink = static_cast<std::uint8_t>(colour_);
    int gx = x_;
    for (char32_t c : chars) {
        const FontGlyph& glyph = font8x8_glyph(c);
        for (int row = 0; row < 8; ++row) {
            const std::uint8_t bits = glyph.rows[static_cast<std::size_t>(row)];
            for (int col = 0; col < 8; ++col)
                if (bits & (0x80 >> col)) put(gx + col, y_ + row, ink, Ink::text);
        }
        gx += 8;
    }
    // The text is recorded with its start position and colour even when it lies partly or wholly
    // off the page. "AB" written at (10, 20) moves the position to (26, 20).
    texts_.push_back({x_, y_, std::move(chars), colour_});
    x_ = gx;
    return gfx::kOk;
}

int Graphics::clear() {
    if (!open_) return gfx::kNotInitialised;
    // Zero is index 0, which shown() maps to the background, so no colour is needed here.
    std::fill(page_.begin(), page_.end(), 0);
    std::fill(shapes_.begin(), shapes_.end(), 0);
    texts_.clear();
    x_ = y_ = 0;
    return gfx::kOk;
}

// Outside graphics both return -1 (kNotInitialised). When open, max_y() is 199, 349 or 479
// depending on the mode.
int Graphics::max_x() const { return open_ ? kWidth - 1 : gfx::kNotInitialised; }
int Graphics::max_y() const { return open_ ? height_ - 1 : gfx::kNotInitialised; }

int Graphics::index_at(int x, int y) const {
    // The bound is the mode's height_, not kHeight. page_ is empty until the first successful
    // initialise().
    if (page_.empty() || x < 0 || x >= kWidth || y < 0 || y >= height_) return -1;
    return page_[static_cast<std::size_t>(y * kWidth + x)];
}

int Graphics::colour_at(int x, int y) const {
    int index = index_at(x, y);
    return index < 0 ? -1 : shown(index);
}

std::span<const std::uint8_t> Graphics::pixels() const { return page_; }
std::span<const std::uint8_t> Graphics::shape_pixels() const { return shapes_; }

void Graphics::put(int x, int y, std::uint8_t index, Ink ink) {
    // Every write clips here, so callers may pass any coordinate.
    if (x < 0 || x >= kWidth || y < 0 || y >= height_) return;
    const auto at = static_cast<std::size_t>(y * kWidth + x);
    page_[at] = index;
    // A fill stores its index, including 0 in a pattern's gaps. A stroke adds kStroke: a red (4)
    // outline stores 0x14.
    if (ink == Ink::fill) shapes_[at] = index;
    if (ink == Ink::stroke) shapes_[at] = index | kStroke;
}

// Bresenham: step along the longer axis, the other coordinate being the
// rounded position on the ideal line (halves away from the start). Only the
// steps that fall on the page are visited, so a line far off the page costs
// no more than one across it.
void Graphics::draw_line(int x1, int y1, int x2, int y2) {
    const auto ink = static_cast<std::uint8_t>(colour_);
    // Differences are taken in 64 bits, so a line from INT_MIN to INT_MAX cannot overflow.
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;
    const long long adx = std::llabs(dx);
    const long long ady = std::llabs(dy);
    // On a tie (|dx| == |dy|) the line steps along x. A single point has steps 0, and the loop
    // then runs once with offset 0.
    const bool x_major = adx >= ady;
    const long long steps = x_major ? adx : ady;
    const long long minor = x_major ? ady : adx;
    const int major_dir = (x_major ? dx : dy) < 0 ? -1 : 1;
    const int minor_dir = (x_major ? dy : dx) < 0 ? -1 : 1;
    const long long start = x_major ? x1 : y1;
    const long long limit = x_major ? kWidth - 1 : height_ - 1;

    // Steps i with 0 <= start + major_dir * i <= limit.
    long long lo = major_dir > 0 ? -start : start - limit;
    long long hi = major_dir > 0 ? limit - start : start;
    lo = std::max(lo, 0LL);
    hi = std::min(hi, steps);
    // The whole major range misses the page, so nothing is drawn.
    if (lo > hi) return;

    // offset(i) = floor((2 i minor + steps) / (2 steps)), kept as a quotient
    // and remainder from the first visited step on; the first product may
    // not fit in 64 bits when the line comes from far off the page.
    __extension__ typedef unsigned __int128 Wide;
    const long long den = 2 * steps;
    long long offset = 0;
    long long rem = 0;
    if (steps != 0) {
        // Example with minor 1 and steps 4: offset is floor((2i + 4) / 8), so 0 for i 0-1 and 1
        // from i 2, the half step rounding away from the start.
        const Wide num = Wide(2) * Wide(lo) * Wide(minor) + Wide(steps);
        offset = static_cast<long long>(num / Wide(den));
        rem = static_cast<long long>(num % Wide(den));
    }
    const long long minor_start = x_major ? y1 : x1;
    for (long long i = lo; i <= hi; ++i) {
        const long long major_pos = start + major_dir * i;
        // The minor coordinate can still fall off the page; the test below skips such pixels.
        const long long minor_pos = minor_start + minor_dir * offset;
        const long long px = x_major ? major_pos : minor_pos;
        const long long py = x_major ? minor_pos : major_pos;
        if (px >= 0 && px < kWidth && py >= 0 && py < height_)
            put(static_cast<int>(px), static_cast<int>(py), ink, Ink::stroke);
        // Because minor <= steps, rem stays below 2 * den, so one subtraction per step is enough.
        rem += 2 * minor;
        if (steps != 0 && rem >= den) {
            rem -= den;
            ++offset;
        }
    }
}

void Graphics::fill_rect(int left, int top, int right, int bottom) {
    // After clipping, left > right or top > bottom simply makes the loops empty.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, kWidth - 1);
    bottom = std::min(bottom, height_ - 1);
    const auto& rows = fill_pattern_ == gfx::kUserFill ? user_pattern_ : gfx::fill_pattern_rows(fill_pattern_);
    const auto ink = static_cast<std::uint8_t>(fill_colour_);
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t bits = rows[static_cast<std::size_t>(y & 7)];
        // Pattern gaps write index 0 rather than leaving what was there, so a fill covers earlier
        // drawing with the background.
        for (int x = left; x <= right; ++x) put(x, y, (bits & (0x80 >> (x & 7))) ? ink : std::uint8_t{0}, Ink::fill);
    }
}

}  // namespace dt
