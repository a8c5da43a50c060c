// The 8 x 8 bitmap font in which the graphics page writes its texts.
#pragma once

#include <array>
#include <cstdint>

namespace dt {

// One character: eight rows, top first; bit 0x80 is the leftmost pixel.
struct FontGlyph {
    char32_t code;
    std::array<std::uint8_t, 8> rows;
};

// The glyph of `c`; a character the font lacks gets the replacement glyph
// (U+FFFD), so a text always advances one glyph per character.
const FontGlyph& font8x8_glyph(char32_t c);

// Whether the font has its own glyph for `c`.
bool font8x8_has(char32_t c);

}  // namespace dt
