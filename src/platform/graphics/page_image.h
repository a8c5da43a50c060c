// A graphics page as a pixel image for a terminal that shows one: laid into
// the pixels of the text area it covered in DOS, and encoded as sixels or
// as a PNG file. Every one-pixel line and every glyph of the 8 x 8 font
// stays whole and evenly spaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/terminal/terminal.h"

namespace dt {

// Where the page lands in an area of `width` x `height` pixels: enlarged by
// the same whole number across and down where the area allows, the rest an
// even border; where the area has fewer rows than the page, at its own
// width and pressed to the area's height, its lines kept and its texts at
// full size. None when the area is narrower than the page, or too low to
// keep the page's lines of text (19.2 pixels apart) 9 pixels apart.
struct PageLayout {
    int scale = 1;  // 0: pressed to fewer rows
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PageLayout&, const PageLayout&) = default;
};
std::optional<PageLayout> page_layout(int page_height, int width, int height, int largest_scale = 16);

// The pixels of an area as PC colours (0-15), row by row.
struct PageRaster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> colours;
    int at(int x, int y) const {
        return colours[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// The page laid into the area as page_layout says, the border in the page's
// background colour. Empty when the page was never initialised or there is
// no layout.
PageRaster page_raster(const Graphics& page, int width, int height, int largest_scale = 16);

// A raster as one sixel image: one colour register per PC colour in use,
// each band painted in its commonest colour first, the others over it in
// run lengths.
std::string sixel_image(const PageRaster& raster);
// A raster as a PNG file with the 16 PC colours as its palette.
std::string png_image(const PageRaster& raster);

// What a page costs on the wire at most, in either protocol.
inline constexpr std::size_t kLargestImage = 64 * 1024;

// The page for a terminal's area, in its protocol's form (see ImageMaker);
// a sixel image that would pass kLargestImage is made at a smaller scale.
std::string page_image(const Graphics& page, const ImageArea& area);

// A cell in the page's background colour, for text rows that the image
// leaves.
Cell background_cell(const Graphics& page);

}  // namespace dt
