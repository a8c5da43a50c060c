// How the 16 PC colours of a cell attribute reach a terminal: the PC
// colours' own values where the terminal takes 24-bit colour, else the
// terminal's colours of the same names, else (NO_COLOR, or a terminal
// without colours) reverse, bold and underline in their place.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/screen.h"

namespace dt {

// The standard PC palette, 0xRRGGBB: 0 black 000000, 1 blue 0000AA, ...
// 14 yellow FFFF55, 15 white FFFFFF.
std::uint32_t pc_colour_rgb(int colour);

enum class ColourMode {
    none,     // no colours: reverse, bold and underline
    eight,    // the terminal's 8 colours; bright ones bold
    sixteen,  // the terminal's 16 colours
    exact,    // the PC colours' own values as 24-bit colours
};

// From what the terminal has (`terminal_colours`, its terminfo count),
// $NO_COLOR (`no_color`: any non-empty value, no colours), $COLORTERM
// (`colorterm`: "truecolor" or "24bit", exact colours) and the user's own
// choice (`palette`: "pc", exact colours, or "terminal", the terminal's;
// either overrides the other two).
ColourMode colour_mode(int terminal_colours, const char* no_color, const char* colorterm, const char* palette);

// How an attribute looks without colours. Dark text on a lighter
// background is reversed, bright text bold, and coloured text reversed on
// a lighter background underlined too, so that windows, frames, selections
// and marked blocks, told apart by their colours, stay apart.
struct MonoStyle {
    bool reverse = false;
    bool bold = false;
    bool underline = false;
    friend bool operator==(const MonoStyle&, const MonoStyle&) = default;
};
MonoStyle mono_style(Attr a);

// One SGR sequence that sets everything about `a` from the terminal's
// default: "ESC [ 0 ; ... m".
std::string sgr(Attr a, ColourMode mode);

}  // namespace dt
