// The graphics library of the charts: a 640 x 480 page of 16 palette indices,
// drawn with the conventions of the classic DOS graphics interface (adapter
// and mode numbers, result codes, fill patterns, 3-D bars, 8 x 8 text at the
// current position). page_cells.h shows the page on the text screen.
//
// The library knows nothing of the console. Where the classic interface saved
// the text screen on initialisation and restored it on closing, the caller
// does it: keep the console's screen and windows before initialise(), and put
// them back after close() and after an initialise() that failed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dt {

namespace gfx {

// Adapters (driver numbers); kDetect asks initialise() to detect one.
inline constexpr int kDetect = 0;
inline constexpr int kCga = 1;
inline constexpr int kMcga = 2;
inline constexpr int kEga = 3;
inline constexpr int kEga64 = 4;
inline constexpr int kEgaMono = 5;
inline constexpr int kIbm8514 = 6;
inline constexpr int kHercMono = 7;
inline constexpr int kAtt400 = 8;
inline constexpr int kVga = 9;
inline constexpr int kPc3270 = 10;

// Modes of the VGA adapter: 640 x 200, 640 x 350, 640 x 480.
inline constexpr int kVgaLo = 0;
inline constexpr int kVgaMed = 1;
inline constexpr int kVgaHi = 2;

// Results. A negative one is run-time error 1700 + |result| for the program.
inline constexpr int kOk = 0;
inline constexpr int kNotInitialised = -1;
inline constexpr int kNotDetected = -2;
inline constexpr int kFileNotFound = -3;
inline constexpr int kInvalidDriver = -4;
inline constexpr int kNoLoadMemory = -5;
inline constexpr int kInvalidMode = -10;
inline constexpr int kError = -11;
inline constexpr int kIoError = -12;

// Fill patterns.
inline constexpr int kEmptyFill = 0;
inline constexpr int kSolidFill = 1;
inline constexpr int kLineFill = 2;
inline constexpr int kLightSlashFill = 3;
inline constexpr int kSlashFill = 4;
inline constexpr int kBackslashFill = 5;
inline constexpr int kLightBackslashFill = 6;
inline constexpr int kHatchFill = 7;
inline constexpr int kCrossHatchFill = 8;
inline constexpr int kInterleaveFill = 9;
inline constexpr int kWideDotFill = 10;
inline constexpr int kCloseDotFill = 11;
inline constexpr int kUserFill = 12;

// The standard PC palette.
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

// 0xRRGGBB of a PC colour 0-15.
std::uint32_t pc_rgb(int colour);

// The 8 x 8 bitmap of a fill pattern 0-11; a set bit paints the fill colour.
const std::array<std::uint8_t, 8>& fill_pattern_rows(int pattern);

}  // namespace gfx

struct Adapter {
    int driver;
    int mode;
};

// A text written on the page, so that a display can show it as characters.
struct PageText {
    int x;  // top left corner of the first glyph
    int y;
    std::u32string text;
    int colour;  // the drawing colour it was written in (a palette index)
    friend bool operator==(const PageText&, const PageText&) = default;
};

class Graphics {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    // `hardware` false stands for a machine without graphics: detection finds
    // nothing and initialisation fails, so callers can test that path.
    explicit Graphics(bool hardware = true);

    // The adapter present: VGA in its 640 x 480 mode, or driver -2 when there
    // is none. Needs no initialisation.
    Adapter detect() const;

    // Enters graphics with the defaults: drawing colour white, solid fill in
    // white, background black, position (0, 0), a cleared page. Driver 0
    // detects; the path is accepted and unused (the drivers are built in).
    int initialise(int driver, int mode, std::string_view path = "");
    int close();

    // Every operation below returns kNotInitialised outside graphics, and
    // kError for a pattern or colour out of range (the setting is then kept).
    int set_fill_style(int pattern, int colour);
    // Makes `rows` the user pattern (12) and selects it.
    int set_user_fill_pattern(const std::array<std::uint8_t, 8>& rows, int colour);
    // What palette index 0 shows: everything in it changes at once.
    int set_background(int colour);
    int set_colour(int colour);
    int move_to(int x, int y);
    // One pixel wide, both end points included; clipped at the page's edges.
    int line(int x1, int y1, int x2, int y2);
    // Front filled and outlined, top (if `top_flag`) and side faces outlined
    // only; clipped, never an error; the position is not changed.
    int bar_3d(int left, int top, int right, int bottom, int depth, bool top_flag);
    // Writes UTF-8 `text` at the position in the drawing colour, each glyph
    // 8 x 8 with its top left corner at the position, which moves 8 pixels
    // right per character.
    int write_text(std::string_view text);
    // Fills the page with the background colour; position to (0, 0).
    int clear();
    int max_x() const;
    int max_y() const;

    // Reading the page, for the display and for tests.
    bool is_open() const { return open_; }
    int height() const { return height_; }  // rows the mode uses
    int colour() const { return colour_; }
    int background() const { return background_; }
    int fill_pattern() const { return fill_pattern_; }
    int fill_colour() const { return fill_colour_; }
    int x() const { return x_; }
    int y() const { return y_; }
    // The palette index stored at a pixel, -1 outside the mode's page.
    int index_at(int x, int y) const;
    // The PC colour a pixel shows (index 0 shows the background colour).
    int colour_at(int x, int y) const;
    int shown(int index) const { return index == 0 ? background_ : index; }
    const std::vector<PageText>& texts() const { return texts_; }
    // Row-major palette indices, kWidth x height().
    std::span<const std::uint8_t> pixels() const;
    // The same page without the glyphs of its texts, for a display that
    // writes the texts as characters: the palette index in the low four bits,
    // and kStroke where a line (an outline) drew the pixel last, so that the
    // display can keep thin strokes visible when it shrinks the page.
    static constexpr std::uint8_t kStroke = 0x10;
    std::span<const std::uint8_t> shape_pixels() const;

private:
    enum class Ink { text, fill, stroke };
    void put(int x, int y, std::uint8_t index, Ink ink);
    void draw_line(int x1, int y1, int x2, int y2);
    void fill_rect(int left, int top, int right, int bottom);

    bool hardware_;
    bool open_ = false;
    int height_ = kHeight;
    int colour_ = gfx::kWhite;
    int background_ = gfx::kBlack;
    int fill_pattern_ = gfx::kSolidFill;
    int fill_colour_ = gfx::kWhite;
    std::array<std::uint8_t, 8> user_pattern_{};
    int x_ = 0;
    int y_ = 0;
    std::vector<std::uint8_t> page_;
    std::vector<std::uint8_t> shapes_;
    std::vector<PageText> texts_;
};

}  // namespace dt
